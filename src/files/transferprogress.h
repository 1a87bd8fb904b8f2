#pragma once
// Progress and speed of the main session's transfers. The logic lives here;
// the window shows it through ITransferProgressView.

#include "ftptypes.h"

class ITransferProgressView {
public:
    virtual ~ITransferProgressView() = default;
    virtual void ShowBar(bool Visible, bool Marquee) = 0;
    virtual void SetPosition(int Position) = 0;     // 0..1000
    virtual void SetPanelText(const QString &Text) = 0; // status panel 0, not spoken
    virtual void ProcessEvents() = 0;
    virtual bool SearchRunning() const = 0;
    virtual void AnnounceFocus() = 0;
};

class TTransferProgress : public ITransferObserver {
public:
    void SetView(ITransferProgressView *View) { FView = View; }
    qint64 TransferSize = 0;   // 0: size unknown
    qint64 TransferStartMs = 0; // 0: none (monotonic clock)
    bool ShowTransferProgress = false;

    void WorkBegin(TWorkMode Mode, qint64 CountMax) override;
    void Work(TWorkMode Mode, qint64 Count) override;
    void WorkEnd(TWorkMode Mode) override;

    // SFTP transfers report no progress: the bar runs (marquee) while one
    // lasts and is hidden again (unless a file search shows it) after it.
    void RunningBar(bool On);
    // The steps of a transfer that runs on a worker (TTransferRelay), shown
    // as the main session's own, and its end.
    void Step(TWorkMode Mode, qint64 Count, qint64 Size, qint64 ElapsedMs);
    void StepsDone();

    // KB/s of Count bytes over ElapsedMs, two places in the language's form.
    static QString SpeedText(qint64 Count, qint64 ElapsedMs);
    // The whole percent of Size that Count bytes are (0..100; 0 while the
    // size is unknown): 100 only when every byte is through.
    static int Percent(qint64 Count, qint64 Size);
    QString LastPanelText() const { return FLastText; }
    int LastPosition() const { return FLastPos; }
    bool LastMarquee() const { return FMarquee; }

private:
    ITransferProgressView *FView = nullptr;
    bool FInEvents = false;
    QString FLastText;
    int FLastPos = 0;
    bool FMarquee = false;
};

#pragma once
// The updater's one window: a caption line showing the state, driven by one
// timer. Waits for the old process, checks the new executable against the
// signed manifest, puts it in place atomically, restarts it with "UPDATED",
// deletes the ".neu" file and ends.

#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class TUpdaterForm : public QWidget {
    Q_OBJECT
public:
    // Args: the command line without the program name; Dir: the updater's own folder.
    TUpdaterForm(const QStringList &Args, const QString &Dir, QWidget *Parent = nullptr);
    // -1 while running (or closed by the user); 0 after "Update OK"; > 0 a refusal.
    int ExitCode() const { return FExitCode; }

    // How many times the copy is tried before giving up.
    static constexpr int MaxTries = 60;

private:
    void Timer1Timer();
    void Show(const QString &Text);
    void Finish(int Code, int DelayMs);
    bool OldProcessRuns() const;
    bool Verify(QString &Error) const;
    bool Install(QString &Error) const;
    int Interval(int Ms) const;

    QLabel *Label1 = nullptr;
    QTimer Timer1;
    bool FClosing = false;
    int FExitCode = -1;
    int FTries = 0;
    bool FVerified = false;
    bool FFast = false;
    qint64 FWaitPid = 0;
    QString FDir, FTarget;
    QStringList FRest;
    bool FArgsOk = true;
};

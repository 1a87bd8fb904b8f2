#pragma once
// The tags panel of the main window: the cue rows, the tag grid with its
// change detection, opening and closing over the left pages, and the
// handlers of its controls, which the cue and tag editor (TCueEditor) runs.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QAbstractButton;
class QFrame;
class QLabel;
class QScrollArea;
class QSlider;
class QSpinBox;
class QTableWidget;
class QWidget;
class ITagsHost;
class TCueEditor;
class TPaintBox;

// The panel's own controls as it builds them; the cue editor and the
// waveform tools work on these (the waveform part also in full screen, out
// of the window).
struct TTagsControls {
    QWidget *Wave = nullptr;          // "PnlWave": the waveform with its tool bar
    TPaintBox *PaintBox = nullptr;    // "PaintBoxWave"
    QLabel *Pos = nullptr;            // "LblTagsPos"
    QSlider *TrackGain = nullptr;
    QLabel *LblGain = nullptr;
    QSpinBox *TargetLufs = nullptr;   // "SpinEditTargetLufs"
    QAbstractButton *SetGain = nullptr, *CalcBPM = nullptr, *FetchTags = nullptr, *FetchYear = nullptr;
};

// "modified_..." rows hold a date-time serial (days since 30 December 1899)
// as a number in text form, written with "." whatever the workstation's
// number format; shown as "dd.MM.yyyy hh:mm:ss". Text that is no number
// stays as it is.
QString TagDateText(const QString &Value);

// Width of the cue rows' radio buttons: the widest caption + 22, at least
// 113, but never past the play buttons (PlayLeft - StaticWidth - 27).
int CueRadioWidth(const QList<int> &CaptionWidths, int PlayLeft, int StaticWidth);

class TTagsPanel : public QObject {
public:
    explicit TTagsPanel(ITagsHost &Host);

    // Start: the target loudness from [Start] "TargetLUFS".
    void StartUp();
    void ApplyTexts();

    bool Shown() const;
    // Cues, level or tag rows hold edits no save confirmed.
    bool Changed() const;
    // The Tags button (and Ctrl+T): open or close.
    void BitBtnTagsClick();
    // Saves through the cue editor in the background (the close questions);
    // Saved runs once nothing is left unsaved. A save that did not happen
    // is said and keeps the changes.
    void SaveTags(std::function<void()> Saved = {});
    // Before the player takes another file: unsaved changes are saved,
    // dropped or kept. False: the file stays for now; a save was asked for,
    // Then (may be empty) runs once it is done. QueryKey: the question,
    // which names what comes next.
    bool MayLeaveFile(std::function<void()> Then = {}, const QString &QueryKey = QStringLiteral("Cue-Chg-Load-Qry"));
    // Ctrl+T and Ctrl+S of the window; true when handled.
    bool ShortCut(int Key, Qt::KeyboardModifiers Modifiers);
    // The ten radio buttons as wide as their captions need (after a language load).
    void LayoutCueRows();

    // The tag grid. Rows are counted from 1, as the grid's header row is 0.
    void MakeARow(const QString &Name, const QString &Value, int Table, bool IsReadOnly);
    void BaselineReset();
    void SelectCell(int ACol, int ARow);
    void SetEditText(int ACol, int ARow, const QString &Value);
    int RowCount() const;
    QString RowName(int ARow) const;
    QString RowValue(int ARow) const;
    int RowTable(int ARow) const;
    bool RowReadOnly(int ARow) const;
    int OrigRow() const { return FOrigRow; }
    QString OrigValue() const { return FOrigValue; }
    QTableWidget *Grid() const { return FGrid; }
    void ClearRows();

    TCueEditor &Editor() const { return *FEditor; }
    const TTagsControls &Controls() const { return FControls; }
    // The control of a cue row (1..10): "Radio", "StaticText", "PlayButton"
    // or "DelButton"; nullptr for any other.
    QWidget *CueControl(int Row, const char *Part) const;

private:
    void Build();
    void Open();
    void Close();
    // Unsaved changes: asks QueryKey (No drops them); false: keep them for
    // now. Yes saves in the background and Then (may be empty) runs once the
    // save is done. SayDropped: changed cues of a voice track or message,
    // which go without a question, are said to be dropped (else the caller
    // says it).
    bool AskUnsaved(const QString &QueryKey, bool SayDropped = true, std::function<void()> Then = {});
    // Says Text once the window is active again (after a question box),
    // then runs Then.
    void SayOnceSettled(const QString &Text, const std::function<void()> &Then = {});
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    // The row changed while a save is on its way: said to be not in it.
    void SayNotInSave(int ARow);

    ITagsHost &FHost;
    // Handed over once: the window's frame the panel fills.
    QPointer<QFrame> FFrame;
    // The control that had the focus when the panel opened (the song's row):
    // it has the focus again when the panel closes.
    QPointer<QWidget> FOpener;
    TTagsControls FControls;
    QList<QWidget *> FCueRows; // per row: radio, value, play, delete
    QTableWidget *FGrid = nullptr;
    QScrollArea *FCues = nullptr;
    QLabel *FPos = nullptr;
    QWidget *FCueBox = nullptr;
    QList<QAbstractButton *> FRadios;
    int FOrigRow = -1;
    QString FOrigValue;
    int FLaterRow = -1; // typed while a save waits: said once its editor closes
    bool FFilling = false;
    TCueEditor *FEditor = nullptr;
};

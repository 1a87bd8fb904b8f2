#pragma once
// The scheduler event editor: one event, attribute by attribute, on six
// tabs, every control announced as it is entered and every change said.
// The values live in a TSchedEditState; the form shows them and pulls them
// back. Creating the dialog writes nothing: not the event, not the INI file.

#include "scheduler/schedcontext.h"
#include "scheduler/schededitdoc.h"
#include "scheduler/schededitstate.h"
#include "widgets/programend.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QWidget;
class TSchedEvent;

class TSchedEditForm : public QDialog {
    Q_OBJECT
public:
    // Ev is edited in place by OK; the caller passes a working copy. Doc is
    // the edit this opening belongs to (a fresh one, or the one whose write
    // failed): what counts as changed is what it says.
    TSchedEditForm(const TSchedContext &Ctx, TSchedEvent *Ev, TSchedEditDoc &Doc, const QStringList &Groups,
                   bool IsNew, QWidget *Owner = nullptr);
    ~TSchedEditForm() override;

    // The values on the screen now.
    const TSchedEditState &State();
    // OK: stores the controls into the event; the dialog closes only when
    // that succeeded, and where the window sends it, once the playout
    // system confirmed what it holds (an edit made meanwhile keeps it open).
    void OkClick();
    void SaveAttributeTemplate();

    QTabWidget *Pages() const { return FPages; }
    QPlainTextEdit *Memo() const { return FMemoAct; }
    QPushButton *BtnOK() const { return FBtnOK; }
    QPushButton *BtnCancel() const { return FBtnCancel; }
    QPushButton *BtnTpl() const { return FBtnTpl; }

    // Escape: after a change the presenter is asked first ("Cancel" drops
    // the change and says so). While a write is on its way nothing is
    // dropped: Escape says that the change waits for the playout system.
    void reject() override;
    // Closed by a presenter's end that gave up the write on its way: the
    // edit is kept as a copy first.
    void done(int Result) override;
    // The editor holds what the playout system was not confirmed to hold.
    bool Changed();
    // Opened on an edit kept as a copy.
    bool OpenedOnKept() const { return FOpenedOnKept; }
    // The checks OK and the template share, without a question: a value
    // they refuse is said and the focus goes to it (a kept edit's half-filled field).
    void SayWhatCannotBeStored();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // The values of every control (Escape and Cancel compare them).
    TSchedEditState ControlValues();
    TSchedEditDoc &FDoc;
    bool FClosedByAnswer = false; // a write's answer closed it
    // A dialog of the editor's own (the command wizard, the path picker, a
    // question) is open: a write's answer that comes meanwhile is held, and
    // judged once the dialog returned and what it changed is on the screen.
    int FOwnDialogs = 0;
    struct THeldAnswer {
        bool Confirmed;
        std::function<void()> Say, After;
    };
    QList<THeldAnswer> FHeld;
    bool FOpenedOnKept = false;
    // Runs Body, which may open a dialog of the editor's own; the answers
    // held meanwhile are taken afterwards.
    void WithOwnDialog(const std::function<void()> &Body);
    void TakeAnswer(bool Confirmed, const std::function<void()> &Say, const std::function<void()> &After);
    // Escape while a write is on its way: the first says that the editor
    // closes with the confirming answer, a second hands the write over and
    // closes at once (its outcome is said when it comes; a refusal opens the
    // editor again on the edit). An edit made since the write stays open.
    void EscapeWhileWriting();
    bool FCloseAsked = false;
    void BuildGeneral(QWidget *Tab, const QStringList &Groups);
    void BuildTime(QWidget *Tab);
    void BuildExpiry(QWidget *Tab);
    void BuildRepeat(QWidget *Tab);
    void BuildOptions(QWidget *Tab);
    void BuildOverride(QWidget *Tab);
    void BuildButtons();
    // Takes part in the announcements (and the tab chain of its tab).
    void Hook(QWidget *Control);
    void Chain(const QList<QWidget *> &Order);

    void LoadEventToControls(const TSchedEvent &Ev);
    void Push();
    void Pull();
    void UpdateEnables();
    void ControlEnter(QWidget *Control);
    void AnnounceTab();
    // Ctrl+Tab (1) and Ctrl+Shift+Tab (-1).
    void StepTab(int Delta);
    void OptionClick(QCheckBox *Box);
    void TimeTypeClick(QRadioButton *Button);
    void ExpireChange();
    void MuteChange();
    void HoursSet(bool On);
    void SpeakActionLine(bool Force);
    void SpeakActClick();
    void UpdateActionsHint();
    void WizardEditClick(bool New);
    void WizardDeleteClick();
    void PickPathClick(bool Folder);
    int CaretLine() const;
    void SetMemoLines(int CaretLine);
    void ShowFailure(const TSchedStoreResult &R);
    QWidget *FieldOf(TSchedEdField Field) const;

    TSchedContext FCtx;
    TSchedEditState FState;
    TSchedEvent *FEvent = nullptr;
    // A change not yet taken by OK: an end with nobody to ask keeps it as a copy.
    std::shared_ptr<void> FUnsaved;
    ISchedCopies &Copies() const;
    QByteArray UnsavedEvent();
    int FLastActLine = -1;
    bool FLoading = true;
    int FLastGroup = 0; // 0 none, 1 hours, 2 weekdays, 3 weeks

    QTabWidget *FPages = nullptr;
    QWidget *FTabGen = nullptr, *FTabTime = nullptr, *FTabExp = nullptr, *FTabRep = nullptr, *FTabOpt = nullptr,
            *FTabOver = nullptr;
    // General
    QLineEdit *FEdName = nullptr;
    QComboBox *FCbGroup = nullptr;
    QCheckBox *FChkEnabled = nullptr;
    QPlainTextEdit *FMemoAct = nullptr;
    QPushButton *FBtnWizEdit = nullptr, *FBtnWizNew = nullptr, *FBtnWizDel = nullptr;
    QCheckBox *FChkSpeakAct = nullptr;
    // Time
    QRadioButton *FRbFixed = nullptr, *FRbGrid = nullptr;
    QLineEdit *FEdTime = nullptr, *FEdMinutes = nullptr, *FEdSeconds = nullptr;
    QGroupBox *FGbHours = nullptr, *FGbDays = nullptr, *FGbWeeks = nullptr;
    std::array<QCheckBox *, 24> FChkHour{};
    std::array<QCheckBox *, 7> FChkDay{};
    std::array<QCheckBox *, 5> FChkWeek{};
    QCheckBox *FChkUseDays = nullptr, *FChkUseWeeks = nullptr, *FChkUseDate = nullptr, *FChkEveryYear = nullptr;
    QDateEdit *FDtDate = nullptr;
    QPushButton *FBtnHoursAll = nullptr, *FBtnHoursNone = nullptr;
    // Expiry
    QComboBox *FCbExpire = nullptr;
    QCheckBox *FChkExpUseDate = nullptr, *FChkExpEveryYr = nullptr, *FChkDuration = nullptr;
    QDateEdit *FDtExpDate = nullptr;
    QLineEdit *FEdExpTime = nullptr, *FEdDuration = nullptr;
    QGroupBox *FGbDTMF = nullptr;
    QCheckBox *FChkDTMFOn = nullptr, *FChkDTMFOnly = nullptr, *FChkDTMFExit = nullptr;
    QLineEdit *FEdDTMF = nullptr, *FEdDTMFExit = nullptr;
    // Repeat
    QGroupBox *FGbRepeat = nullptr, *FGbWait = nullptr;
    QCheckBox *FChkRepeat = nullptr, *FChkRepeatLim = nullptr, *FChkMaxWait = nullptr;
    QLineEdit *FEdRepeatPer = nullptr, *FEdRepeatCnt = nullptr, *FEdWaitMin = nullptr, *FEdWaitSec = nullptr;
    QComboBox *FCbWaitAction = nullptr;
    // Options
    QCheckBox *FChkNameTitle = nullptr, *FChkArtwork = nullptr, *FChkNoIfSched = nullptr, *FChkNoIfStop = nullptr,
              *FChkImm = nullptr, *FChkEarlier = nullptr, *FChkShuffle = nullptr;
    QLineEdit *FEdArtwork = nullptr;
    QPushButton *FBtnArtwork = nullptr;
    QComboBox *FCbInsertPos = nullptr, *FCbInsertAs = nullptr;
    // Override
    QCheckBox *FChkAbove = nullptr, *FChkPause = nullptr, *FChkOverRelay = nullptr, *FChkFillers = nullptr,
              *FChkFillerRec = nullptr, *FChkFillerAny = nullptr, *FChkFillerMult = nullptr;
    QSlider *FTrkMute = nullptr;
    QLabel *FLblMute = nullptr;
    QGroupBox *FGbFiller = nullptr;
    QLineEdit *FEdFillerSrc = nullptr, *FEdFillerMax = nullptr, *FEdFillerMin = nullptr;
    QPushButton *FBtnFillerSrc = nullptr;
    // Bottom row
    QPushButton *FBtnOK = nullptr, *FBtnTpl = nullptr, *FBtnCancel = nullptr;
};

// Opens the editor on Ev (modal, through the dialog service as "SchedEdit");
// true when it closed with OK, Ev then holding the edited attributes.
bool EditSchedEvent(const TSchedContext &Ctx, TSchedEvent &Ev, const QStringList &Groups, bool IsNew,
                    TSchedEditDoc &Doc);

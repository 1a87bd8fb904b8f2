#pragma once
// The scheduler window: the playout system's events with their time, days,
// group, state and first action, and the actions on them (on/off of the
// whole scheduler, enable or disable, run now, new, edit, delete, restore
// from a backup, the week view). Every outcome goes to the status bar, the
// voice guide and an information box. Each call addresses the instance the
// main window's "Intern" box names at that moment.

#include "scheduler/schedcontext.h"
#include "scheduler/schedformstate.h"
#include "widgets/programend.h"

#include <QByteArray>
#include <QDialog>

class QCheckBox;
class QPushButton;
class QTreeWidgetItem;
class TSchedListView;

class TSchedForm : public QDialog {
    Q_OBJECT
public:
    explicit TSchedForm(const TSchedContext &Ctx, QWidget *Owner = nullptr);

    // Re-reads the events and the state on a worker; KeepId: the event to
    // select (empty: the selected row's).
    void ReloadSchedEvents(const QString &KeepId = QString());
    TSchedFormState &State() { return FState; }
    int SelectedRow() const;

    TSchedListView *List() const { return FList; }
    QCheckBox *ChkColors() const { return FChkColors; }
    QPushButton *Button(const char *Name) const;

    // The window was closed while a change was on its way: it stays hidden
    // until the answer, whose outcome is still said, and then goes.
    void FreeAfterAnswer();
    // After its modal run: freed now, or with a change on its way once its
    // answer came.
    void Closed();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    // Escape and Close: while a change is on its way the first says that the
    // window waits for its answer; it closes when the answer comes.
    void reject() override;

private:
    QPushButton *MakeButton(const char *Name, const QString &Cap, const QString &Hnt, int Top);
    void Fill();
    // After a request started or was answered: the list again when a listing
    // came, the state button and the caption always.
    void Sync();
    void UpdateStateDisplay();
    void FitColumns();
    void SpeakSchedSelection(bool Append = false);
    void BtnRestoreClick();
    void BtnWeekClick();
    void ColorsClick();

    TSchedContext FCtx;
    TSchedFormState FState;
    int FShownGeneration = -1;
    bool FFilling = false;
    bool FJustOpened = true;
    bool FListedOnce = false;
    QWidget *FRight = nullptr;
    TSchedListView *FList = nullptr;
    QPushButton *FBtnRefresh = nullptr, *FBtnState = nullptr, *FBtnToggle = nullptr, *FBtnRun = nullptr,
                *FBtnRunSkip = nullptr, *FBtnNew = nullptr, *FBtnEdit = nullptr, *FBtnDel = nullptr,
                *FBtnRestore = nullptr, *FBtnWeek = nullptr, *FBtnClose = nullptr;
    QCheckBox *FChkColors = nullptr;
};

// The window for one use: "Sched-Caption" announced, shown modally (through
// the dialog service as "SchedForm"), freed.
void ShowSchedForm(const TSchedContext &Ctx);

// An event's edit that an end kept as a copy (the copy's content, or its
// file), opened again: the scheduler window as ShowSchedForm opens it and,
// once its list is read, the event editor with every value the copy holds,
// as an unsaved edit of that event (a new event when the copy has no Id);
// what its checks would refuse is said. False, with Why for the log, when it
// is no such copy; nothing opens then.
// Written runs once RadioBOSS confirmed a write of the edit; KeptAgain once
// an end wrote a newer copy of it (the one opened is done with then).
bool OpenKeptSchedEdit(const TSchedContext &Ctx, const QByteArray &Copy, QString *Why = nullptr,
                       std::function<void()> Written = {}, std::function<void()> KeptAgain = {});
bool OpenKeptSchedEditFile(const TSchedContext &Ctx, const QString &Path, QString *Why = nullptr);

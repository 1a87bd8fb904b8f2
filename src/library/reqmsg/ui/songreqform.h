#pragma once
// The song-request dialog: the listeners' requests of the playout instance
// the on-air list shows, with new, delete, clear, and insert into the
// playlist editor or the live on-air list (a request's message as an entry
// of its own just before the title). Every call to the playout system runs
// in the background; the dialog stays responsive meanwhile.

#include "library/reqmsg/songreqcalls.h"
#include "library/reqmsg/songreqstate.h"
#include "library/reqmsg/ui/dialogparts.h"

#include <QDialog>

class QAction;
class QGroupBox;
class QMenu;
class QPushButton;
class QRadioButton;
class QTimer;
class QTreeWidget;
class QWidget;

class TSongReqForm : public QDialog {
    Q_OBJECT
public:
    // Ctl: the backend's request control (taken on the window's thread).
    TSongReqForm(IReqMsgHost &Host, ISongRequestControlPtr Ctl, QWidget *Parent = nullptr);

    // F5 and the refresh button; Then gets whether the load worked. The
    // chosen requests stay chosen by their id (the chosen one is said); one
    // that is gone leaves no choice, which is said unless it is in Leaving
    // (requests the action that reloads has taken out).
    void ReloadSongRequests(std::function<void(bool Ok)> Then = {}, const TSongRequests &Leaving = {});
    void NewSongRequest();
    // The pop-up items (Position: TInsertPos).
    void InsertSelectedRequests(int Position);
    void DeleteSelectedRequests();
    void ClearSongRequests();
    void SpeakSelectedRequest();

    const TSongReqState &State() const { return FState; }
    QTreeWidget *List() const { return FList; }
    QMenu *Popup() const { return FPopup; }
    QList<QPushButton *> Buttons() const;
    QRadioButton *RbTTS() const { return FRbTTS; }
    QRadioButton *RbNote() const { return FRbNote; }
    // Something is still on its way to or from the playout system.
    bool Busy() const { return FCalls->Pending() > 0 || FInserting > 0; }
    // Loads finished so far (tests wait for the next one).
    int Loads() const { return FLoads; }
    // The pop-up's enabled states as they are set when it opens.
    void UpdatePopup();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void Build();
    void FillRows();
public:
    // What the request at Index of Reqs is known by across reloads: its id,
    // or its file and message with the number of the alike ones before it.
    static QString KeyOf(const TSongRequests &Reqs, int Index);

private:
    const TSongRequest *RequestOfRow(int Row) const;
    void FitColumns();
    TSongRequests SelectedRequests() const;
    bool RefuseWhileBusy();
    // Says what the dialog waits for (the list, an insert); false when it waits for nothing.
    bool SayWaiting(bool Append);
    // A wait not over within a moment is said, once for each request.
    void SayWaitingSoon();
    // A call of Key's kind (delete, clear, new) is on its way: its wait is said soon.
    void Waiting(const char *Key);
    void InsertLiveDone(const TSongRequests &Reqs, const TLiveItemsOutcome &Outcome, int Outside, bool Local);
    // Refusal: what is said of a refusal in the playout's words (empty: none
    // came); Unsure: what is known only in part.
    void FinishInsert(int Outside, int Failed, const TSongRequests &Inserted, int Deleted, int FailedDeletes,
                      const QString &Refusal = {}, const QStringList &Unsure = {});
    void SetMode(int Mode);

    IReqMsgHost &FHost;
    TSongReqCalls *FCalls;
    TSongReqState FState;
    QWidget *FRight = nullptr;
    QTreeWidget *FList = nullptr;
    QGroupBox *FGrpMsg = nullptr;
    QRadioButton *FRbTTS = nullptr, *FRbNote = nullptr;
    QPushButton *FBtnRefresh = nullptr, *FBtnNew = nullptr, *FBtnInsert = nullptr, *FBtnDelete = nullptr,
                *FBtnClear = nullptr, *FBtnClose = nullptr;
    QMenu *FPopup = nullptr;
    TInsertActions FInsertItems;
    bool FQuiet = false;
    int FInserting = 0;
    QString FPlace; // where the last insert put the requests, for its report
    QStringList FShown; // ... or what the list read after it shows instead
    int FLoads = 0;
    // Follow-ups of the loads on their way, run with the answer that is shown.
    QList<std::function<void(bool Ok)>> FThens;
    // The choice to find again in the list a load brings (by KeyOf), taken
    // when the first of the loads on their way started.
    QStringList FKeep;
    QString FKeepCurrent;
    bool FLoading = false;
    QString FWaitKey; // what the delete, clear or new on its way waits for
    QTimer *FWaitSay = nullptr;
};

// Ctrl+W: the dialog, modal, for the instance the on-air list shows.
void ShowSongReqForm(IReqMsgHost &Host, QWidget *Parent);

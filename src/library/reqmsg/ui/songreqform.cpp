/*
 * Lists song requests and lets the user add, insert, delete or clear them. Calls to the playout go
 * through FCalls and answer later, so each callback checks a QPointer before touching the dialog.
 * An action normally ends in ReloadSongRequests with a follow-up that reports its outcome once the
 * fresh list is in FState.Reqs, so deletions are judged by what is still listed. Rows are tied to
 * requests by a key, which also carries the choice across a reload. FLoading, FWaitKey and the
 * FWaitSay timer decide which wait is spoken, and FQuiet mutes the selection handler while rows
 * are replaced.
 */
#include "songreqform.h"
#include "dialogparts.h"

#include "backend/bossinstances.h"
#include "backend/radiobossbackend.h"
#include "core/dialogs.h"
#include "core/entrykinds.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/rootmapping.h"
#include "widgets/dialoglook.h"
#include "widgets/focusannounce.h"
#include "widgets/layouthelpers.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <utility>

using namespace ReqMsgLayout;

namespace {

void Report(const QString &Text, bool Box) { StatusMsg(Text, true, Box); }
} // namespace

// The mode has to be known before Build, which checks the matching radio button. The timer has to
// exist before the first ReloadSongRequests, which starts it.
TSongReqForm::TSongReqForm(IReqMsgHost &Host, ISongRequestControlPtr Ctl, QWidget *Parent)
    : QDialog(Parent), FHost(Host), FCalls(new TSongReqCalls(std::move(Ctl), this)) {
    FState.MsgMode = TSongReqState::ModeOf(FHost.ReqMsgMode());
    Build();
    FWaitSay = new QTimer(this);
    FWaitSay->setSingleShot(true);
    FWaitSay->setInterval(400);
    connect(FWaitSay, &QTimer::timeout, this, [this] { SayWaiting(true); });
    ReloadSongRequests();
}

void TSongReqForm::Build() {
    setObjectName(QStringLiteral("SongReqForm"));
    setWindowTitle(Tr(QStringLiteral("Req-Caption")));
    resize(900, 520);

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    FList = MakeRowList(this, QStringLiteral("ReqList"),
                        {Tr(QStringLiteral("Req-Col-Title")), Tr(QStringLiteral("Req-Col-Msg")),
                         Tr(QStringLiteral("Req-Col-State")), Tr(QStringLiteral("Req-Col-Age")),
                         Tr(QStringLiteral("Req-Col-Path"))},
                        {260, 240, 90, 70, 200}, Tr(QStringLiteral("Req-List-Hnt")), this);
    outer->addWidget(FList, 1);

    FRight = new QWidget(this);
    FRight->setObjectName(QStringLiteral("ReqRight"));
    FRight->setFixedWidth(RightWidth);
    outer->addWidget(FRight);

    auto btn = [](QPushButton **Ptr, const char *Name, int Top, const char *Cap, const char *Hnt) {
        return TColumnButton{Ptr, Name, Top, Tr(QLatin1String(Cap)), Tr(QLatin1String(Hnt))};
    };
    const QList<TColumnButton> btns = {
        btn(&FBtnRefresh, "BtnRefresh", 8, "Req-Refresh-Cap", "Req-Refresh-Hnt"),
        btn(&FBtnNew, "BtnNew", 48, "Req-New-Cap", "Req-New-Hnt"),
        btn(&FBtnInsert, "BtnInsert", 96, "Req-Insert-Cap", "Req-Insert-Hnt"),
        btn(&FBtnDelete, "BtnDelete", 136, "Req-Del-Cap", "Req-Del-Hnt"),
        btn(&FBtnClear, "BtnClear", 184, "Req-Clear-Cap", "Req-Clear-Hnt"),
        btn(&FBtnClose, "BtnClose", 232, "Req-Close-Cap", "Req-Close-Hnt"),
    };
    // The buttons are made first because both the group box below and WidenButtonColumn need the
    // width that results.
    const int widest = MakeButtonColumn(FRight, btns, this);

    FGrpMsg = new QGroupBox(Tr(QStringLiteral("Req-Msg-Grp-Cap")), FRight);
    FGrpMsg->setObjectName(QStringLiteral("GrpMsg"));
    FGrpMsg->setToolTip(Tr(QStringLiteral("Req-Msg-Grp-Hnt")));
    FGrpMsg->setAccessibleDescription(Tr(QStringLiteral("Req-Msg-Grp-Hnt")));
    // WidenButtonColumn resizes just the buttons, so the group box takes the widest width from the
    // start to line up with them.
    FGrpMsg->setGeometry(BtnLeft, 288, widest, 80);
    FRbTTS = new QRadioButton(Tr(QStringLiteral("Req-Msg-TTS-Cap")), FGrpMsg);
    FRbNote = new QRadioButton(Tr(QStringLiteral("Req-Msg-Note-Cap")), FGrpMsg);
    FRbTTS->setObjectName(QStringLiteral("RbTTS"));
    FRbNote->setObjectName(QStringLiteral("RbNote"));
    for (auto [rb, hint, top] : {std::tuple{FRbTTS, "Req-Msg-TTS-Hnt", 22}, {FRbNote, "Req-Msg-Note-Hnt", 46}}) {
        rb->setToolTip(Tr(QLatin1String(hint)));
        rb->setAccessibleDescription(Tr(QLatin1String(hint)));
        rb->setGeometry(10, top, 160, 22);
        rb->installEventFilter(this);
    }
    (FState.MsgMode == 1 ? FRbNote : FRbTTS)->setChecked(true);
    // clicked comes from the user, not from setChecked, so presetting the button above neither
    // writes the mode back to the host nor speaks.
    connect(FRbTTS, &QRadioButton::clicked, this, [this] { SetMode(0); });
    connect(FRbNote, &QRadioButton::clicked, this, [this] { SetMode(1); });

    // A caption wider than the column widens the column and the form.
    WidenButtonColumn(this, FRight, Buttons(), widest);

    FPopup = MakeInsertMenu(this, QStringLiteral("ReqPopup"), FInsertItems,
                            [this](int Pos) { InsertSelectedRequests(Pos); }, [this] { UpdatePopup(); });

    setTabOrder(FList, FBtnRefresh);
    setTabOrder(FBtnRefresh, FBtnNew);
    setTabOrder(FBtnNew, FBtnInsert);
    setTabOrder(FBtnInsert, FBtnDelete);
    setTabOrder(FBtnDelete, FBtnClear);
    setTabOrder(FBtnClear, FBtnClose);
    setTabOrder(FBtnClose, FRbTTS);
    setTabOrder(FRbTTS, FRbNote);

    connect(FBtnRefresh, &QPushButton::clicked, this, [this] { ReloadSongRequests(); });
    connect(FBtnNew, &QPushButton::clicked, this, [this] { NewSongRequest(); });
    connect(FBtnInsert, &QPushButton::clicked, this,
            [this] { FPopup->popup(FBtnInsert->mapToGlobal(QPoint(0, FBtnInsert->height()))); });
    connect(FBtnDelete, &QPushButton::clicked, this, [this] { DeleteSelectedRequests(); });
    connect(FBtnClear, &QPushButton::clicked, this, [this] { ClearSongRequests(); });
    connect(FBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    // While FQuiet is set, rows are being replaced and the selection changes are not the user's.
    connect(FList, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!FQuiet)
            SpeakSelectedRequest();
    });
    connect(FList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &P) { FPopup->popup(FList->viewport()->mapToGlobal(P)); });
    FList->setFocus();
}

QList<QPushButton *> TSongReqForm::Buttons() const {
    return {FBtnRefresh, FBtnNew, FBtnInsert, FBtnDelete, FBtnClear, FBtnClose};
}

// --- Loading

namespace {
// Each row carries the key of its request: every action reads the row's
// request by it, never by the row's place.
constexpr int KeyRole = Qt::UserRole;
} // namespace

// The prefixes keep ids and file names from ever matching each other. Two requests without id for
// a.mp3 with the message Hi get the endings 0 and 1. That number is counted within the list passed
// in, so a key made from another list, such as a selection, may differ for the same request; keys
// with an id do not have this limit.
QString TSongReqForm::KeyOf(const TSongRequests &Reqs, int Index) {
    const TSongRequest &req = Reqs.at(Index);
    if (!req.Id.isEmpty())
        return QStringLiteral("i:") + req.Id;
    // A request without id is known by its file, its message and which of
    // the requests that share both it is: two alike are never one.
    int occurrence = 0;
    for (int i = 0; i < Index; ++i)
        if (Reqs.at(i).Id.isEmpty() && Reqs.at(i).FileName == req.FileName && Reqs.at(i).Message == req.Message)
            ++occurrence;
    return QStringLiteral("f:") + req.FileName + QLatin1Char('\n') + req.Message + QLatin1Char('\n') +
           QString::number(occurrence);
}

// Returns null for a row out of range and for a row whose key is not in FState.Reqs. The pointer
// leads into FState.Reqs and is good only until that list changes, so callers that wait for an
// answer keep copies.
const TSongRequest *TSongReqForm::RequestOfRow(int Row) const {
    const QTreeWidgetItem *it = Row >= 0 && Row < FList->topLevelItemCount() ? FList->topLevelItem(Row) : nullptr;
    if (!it)
        return nullptr;
    const QString key = it->data(0, KeyRole).toString();
    for (int i = 0; i < FState.Reqs.size(); ++i)
        if (KeyOf(FState.Reqs, i) == key)
            return &FState.Reqs.at(i);
    return nullptr;
}

// Copies the requests, because the reload after an action clears FState.Reqs while the action's
// callbacks still need them.
TSongRequests TSongReqForm::SelectedRequests() const {
    TSongRequests out;
    for (int i = 0; i < FList->topLevelItemCount(); ++i)
        if (FList->topLevelItem(i)->isSelected())
            if (const TSongRequest *r = RequestOfRow(i))
                out.append(*r);
    return out;
}

// Remembers the chosen keys, empties the list and asks for a new one; the answer refills the rows
// and then runs the follow-ups. Leaving holds the requests an action has just tried to take out:
// their keys are dropped from the choice, so FillRows does not report them as a lost selection.
void TSongReqForm::ReloadSongRequests(std::function<void(bool)> Then, const TSongRequests &Leaving) {
    // Loads that overtake each other keep the choice the first one found.
    if (!FLoading) {
        FKeep.clear();
        for (int i = 0; i < FList->topLevelItemCount(); ++i)
            if (FList->topLevelItem(i)->isSelected() && RequestOfRow(i))
                FKeep << FList->topLevelItem(i)->data(0, KeyRole).toString();
        // With no current row, or one that is not selected, cur is -1; RequestOfRow then gives
        // null and no current key is kept.
        const int cur = FList->currentItem() && FList->currentItem()->isSelected()
                            ? FList->indexOfTopLevelItem(FList->currentItem())
                            : -1;
        FKeepCurrent = RequestOfRow(cur) ? FList->currentItem()->data(0, KeyRole).toString() : QString();
    }
    // Only requests with an id can be taken out.
    for (int i = 0; i < Leaving.size(); ++i)
        if (!Leaving.at(i).Id.isEmpty())
            FKeep.removeAll(KeyOf(Leaving, i));
    // From here until the answer, another call skips the collecting above: the list is empty by
    // then and would wipe the remembered choice.
    FLoading = true;
    FQuiet = true;
    FList->clear();
    FQuiet = false;
    // Rows and requests are emptied together, so no action can find a request that has no row.
    FState.Reqs.clear();
    // A newer load drops the answer of an older one: the older load's
    // follow-up (an action's outcome) then runs with the newer answer.
    if (Then)
        FThens.append(std::move(Then));
    QPointer<TSongReqForm> self = this;
    SayWaitingSoon();
    FCalls->List(OnAirLocal, [self](bool Ok, bool NoAnswer, const TSongRequests &Reqs) {
        if (!self)
            return;
        // Failed answers count as well; FillRows uses the number to recognise the first load.
        ++self->FLoads;
        self->FLoading = false;
        // Answered: its wait is no longer to be said (an action's still is).
        if (self->FWaitKey.isEmpty())
            self->FWaitSay->stop();
        // The follow-ups are taken out before they run, since one of them can start another load
        // and queue its own, which must wait for that load's answer.
        const QList<std::function<void(bool)>> thens = std::exchange(self->FThens, {});
        // The new list is in place before the follow-ups, because CountStillListed has to look at
        // it. They run after a failed load too, with false, so an action's outcome is not lost.
        if (Ok) {
            self->FState.Loaded(Reqs);
            self->FillRows();
        }
        // An action's outcome first; the list it could not read after it
        // follows without a box of its own.
        for (const auto &then : thens)
            then(Ok);
        // The dialog may have gone while a follow-up ran, hence the second check. The box is asked
        // for only when no follow-up was waiting, so even an empty one turns it off.
        if (!Ok && self)
            Report(Tr(NoAnswer ? QStringLiteral("Req-Load-NoAnswer-Msg") : QStringLiteral("Req-Load-Err-Msg")),
                   thens.isEmpty());
    });
}

void TSongReqForm::FillRows() {
    const bool first = FLoads <= 1;
    // Taken and emptied in one step, so this choice is not applied again by a later load.
    const QStringList keep = std::exchange(FKeep, {});
    const QString keepCurrent = std::exchange(FKeepCurrent, {});
    FQuiet = true;
    FList->clear();
    QList<QTreeWidgetItem *> chosen;
    QTreeWidgetItem *current = nullptr;
    for (int i = 0; i < FState.Reqs.size(); ++i) {
        const TReqRow r = FState.RowOf(i);
        const QString key = KeyOf(FState.Reqs, i);
        // Rows are added in the order of FState.Reqs, so row i shows request i;
        // SpeakSelectedRequest relies on this.
        auto *it = new QTreeWidgetItem(FList, {r.Title, r.Message, r.State, r.Age, r.Path});
        it->setData(0, KeyRole, key);
        if (keep.contains(key))
            chosen << it;
        if (!keepCurrent.isEmpty() && key == keepCurrent)
            current = it;
    }
    // The first load starts at the first row; later loads choose only what
    // the presenter had chosen.
    if (first && FList->topLevelItemCount() > 0)
        chosen = {FList->topLevelItem(0)};
    // Example: the requests with ids 7 and 9 were chosen, 7 was current, and the new list holds 3
    // and 9. The row of 9 is selected, becomes current in place of 7 and is announced after the
    // count. If neither were left, no row would be chosen and the loss would be said.
    if (!chosen.isEmpty()) {
        if (!current)
            current = chosen.first();
        // NoUpdate leaves the selection to the loop that follows, so several chosen rows survive
        // the change of the current one.
        FList->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
        for (QTreeWidgetItem *it : std::as_const(chosen))
            it->setSelected(true);
        FList->scrollToItem(current);
    }
    FQuiet = false;
    FitColumns();
    const int n = int(FState.Reqs.size());
    Report(TrCount(n, QStringLiteral("Req-Loaded-Msg"), {n}), false);
    if (first)
        return;
    if (!chosen.isEmpty())
        StatusAdd(FState.Announcement(FList->indexOfTopLevelItem(current)), true);
    else if (!keep.isEmpty())
        StatusAdd(Tr(QStringLiteral("Req-Sel-Gone-Msg")), true);
}

void TSongReqForm::FitColumns() { AutoSizeColumns(FList, {180, 160, 90, 100, 140}, 1); }

void TSongReqForm::resizeEvent(QResizeEvent *Event) {
    QDialog::resizeEvent(Event);
    if (FList)
        FitColumns();
}

void TSongReqForm::SpeakSelectedRequest() {
    const int row = FirstSelectedRow(FList);
    // Null with nothing selected and also during a load, when there are no requests; the row is
    // then not spoken.
    if (!RequestOfRow(row))
        return;
    // The ages have grown since the list was read: the column shows them as
    // they are now, as the row is said.
    for (int i = 0; i < FList->topLevelItemCount() && i < FState.Reqs.size(); ++i)
        FList->topLevelItem(i)->setText(3, FState.RowOf(i).Age);
    StatusNew(FState.Announcement(row));
}

// A list on its way goes before an action's wait. The result tells whether anything was said,
// which is how HandleListKeys knows to take the key. With Append the text follows what is being
// said, otherwise it starts anew.
bool TSongReqForm::SayWaiting(bool Append) {
    // An insert's wait is the on-air change's to say: it names the title.
    const QString key = FLoading ? QStringLiteral("Req-Wait-List-Msg") : FWaitKey;
    if (key.isEmpty())
        return false;
    if (Append)
        StatusAdd(Tr(key), true);
    else
        StatusNew(Tr(key));
    return true;
}

// Starting a running timer begins its 400 ms again, so the delay counts from the latest call or
// load.
void TSongReqForm::SayWaitingSoon() { FWaitSay->start(); }

// The answer's callback has to clear FWaitKey before it reloads. Left set, it would keep the
// list's answer from stopping the timer, and an action already finished would be said to be waited
// for.
void TSongReqForm::Waiting(const char *Key) {
    FWaitKey = QLatin1String(Key);
    SayWaitingSoon();
}

// True means the caller has to stop; the reason has been said by then.
bool TSongReqForm::RefuseWhileBusy() {
    if (!Busy())
        return false;
    StatusAdd(Tr(QStringLiteral("Req-Busy-Msg")), true);
    return true;
}

void TSongReqForm::SetMode(int Mode) {
    // FState holds the mode for this dialog, and the host keeps it for the next one, whose
    // constructor reads it back.
    FState.MsgMode = Mode;
    FHost.SetReqMsgMode(Mode);
    StatusNew((Mode == 1 ? FRbNote : FRbTTS)->toolTip());
}

// --- New request

void TSongReqForm::NewSongRequest() {
    // Checked before anything is asked, so the user does not pick a file for a request that cannot
    // be sent.
    if (RefuseWhileBusy())
        return;
    StatusAdd(Tr(QStringLiteral("Req-New-Spk")), true);
    QString drive;
    // Cancelling the file choice ends the whole action, unlike cancelling the message below.
    if (!FHost.PickAudioFile(drive) || drive.isEmpty())
        return;
    QString message;
    // A cancelled message box still adds the request, just with no message.
    if (!Dialogs().InputQuery(Tr(QStringLiteral("Req-New-Tit")), Tr(QStringLiteral("Req-New-Inp")), message))
        message.clear();
    QPointer<TSongReqForm> self = this;
    Waiting("Req-Wait-New-Msg");
    FCalls->Add(drive, message, OnAirLocal, [self, drive](bool Ok, bool NoAnswer) {
        if (!self)
            return;
        self->FWaitKey.clear();
        if (NoAnswer) {
            // Said now, not behind the list's read, which a silent RadioBOSS holds as long again.
            Report(TransLang(QStringLiteral("Req-New-NoAnswer-Msg"), {WinExtractFileName(drive)}), true);
            // The empty follow-up is not useless: its presence makes a failed reload report
            // without a second box after the one just shown.
            self->ReloadSongRequests([](bool) {});
            return;
        }
        if (!Ok) {
            Report(Tr(QStringLiteral("Req-New-Err-Msg")), true);
            return;
        }
        // Success is said once the list has been read, whether or not that reading worked, as the
        // adding itself is already confirmed. A plain failure above leaves the list unread.
        self->ReloadSongRequests([drive](bool) {
            Report(TransLang(QStringLiteral("Req-New-OK-Msg"), {WinExtractFileName(drive)}), true);
        });
    });
}

// --- Inserting

void TSongReqForm::UpdatePopup() {
    // Counts the requests found for the chosen rows, so during a load the menu is set for a
    // selection of 0.
    const TInsertMenu m = InsertMenuState(int(SelectedRequests().size()), FHost.InsertTarget());
    FInsertItems.Update(m);
}

// Checks the target anew, because it may have changed since the menu was set. Editor rows go in
// directly and the requests are marked at once; a live insert is sent as one change, and its
// requests are marked when the answer shows them applied. Both ways end in FinishInsert, which
// reads FPlace and FShown, so these are set for each insert.
void TSongReqForm::InsertSelectedRequests(int Position) {
    const TSongRequests sel = SelectedRequests();
    if (sel.isEmpty()) {
        Report(Tr(QStringLiteral("Req-NoSel-Msg")), true);
        return;
    }
    const TInsertTarget target = FHost.InsertTarget();
    if (target.Page == TInsertPage::Other) {
        Report(Tr(QStringLiteral("Req-NoTarget-Msg")), true);
        return;
    }
    if (!InsertMenuState(int(sel.size()), target).Allows(Position) || RefuseWhileBusy())
        return;
    const bool live = target.Page == TInsertPage::Live;
    int index = InsertStartIndex(Position, target);
    FPlace = InsertPlaceText(Position, target);
    // Emptied so that a report without a live answer does not show the result of an earlier
    // insert.
    FShown.clear();
    TSongRequests order = sel;
    // Each lands right after the playing entry: reversed, they keep the list's order.
    if (live && Position == ipNext)
        std::reverse(order.begin(), order.end());
    int outside = 0;
    TSongRequests go;
    for (const TSongRequest &r : std::as_const(order)) {
        if (TSongReqState::Insertable(r))
            go.append(r);
        else
            ++outside;
    }

    if (!live) {
        // The rows go in at once; their lengths and titles follow from the background.
        for (const TSongRequest &r : std::as_const(go)) {
            // One request can give several rows, so the index runs on across the inner loop: from
            // 4, a request with two rows fills 4 and 5 and the next one starts at 6.
            for (const TEditorRow &row : FState.EditorRowsOf(r, ImgSong))
                FHost.InsertEditorRow(index++, row);
            MarkRequestHandled(r);
        }
        if (!go.isEmpty())
            FHost.EditorChanged();
        QPointer<TSongReqForm> self = this;
        // A deleted count of -1 is passed wherever no deletion was made or its result is unknown,
        // which keeps it apart from 0 deleted. Nothing can be refused in the editor, so failed is
        // 0.
        ReloadSongRequests([self, outside, go](bool) {
            if (self)
                self->FinishInsert(outside, 0, go, -1, 0);
        });
        return;
    }

    if (go.isEmpty()) {
        // With an empty outcome this comes down to reloading the list and reporting how many were
        // outside.
        InsertLiveDone(go, {}, outside, target.Local); // nothing the playout could reach
        return;
    }
    QList<TInsertItem> items;
    QStringList names;
    for (const TSongRequest &r : std::as_const(go)) {
        // Items and names are filled in step with go, so outcome number i belongs to request i
        // when the answer comes.
        items.append(FState.ItemOf(r));
        names << WinExtractFileName(r.FileName);
    }
    TLiveItemsChange change = LiveItemsChange(items, names, Position, target);
    if (LiveChangeNeverAirs(change.Change)) {
        // Beside a played entry a request would never air: nothing goes.
        Report(TransLang(QStringLiteral("OAL-Ins-Played-Msg"), {target.RowCaption}), false);
        return;
    }
    // Said below in the requests' words, once the list read after the insert
    // told where they stand.
    change.Change.OwnWords = true;
    // Kept for the deletion that may follow, so it is sent with the same Local setting as the
    // insert.
    const bool local = target.Local;
    // Its wait is said by the on-air change itself, which names the title.
    ++FInserting;
    QPointer<TSongReqForm> self = this;
    FHost.SendChange(change.Change, [self, change, go, outside, local](const TLiveAnswer &Answer) {
        const TLiveItemsOutcome o = LiveItemsOutcome(change, Answer);
        // Taken whether or not the dialog is still open; one without an
        // answer may or may not be on air and stays open.
        for (int i = 0; i < o.Outcomes.size() && i < go.size(); ++i)
            if (o.Outcomes.at(i) == TLiveOutcome::Applied)
                MarkRequestHandled(go.at(i));
        if (!self)
            return;
        --self->FInserting;
        // Has to be set before InsertLiveDone, which can reach FinishInsert without another wait.
        self->FShown = o.Shown;
        self->InsertLiveDone(go, o, outside, local);
    });
}

// Takes one of three ways: with nothing inserted and some unanswered it reports first and reloads
// after; with inserted requests that have ids it offers to delete them; otherwise it reloads and
// then reports.
void TSongReqForm::InsertLiveDone(const TSongRequests &Reqs, const TLiveItemsOutcome &Outcome, int Outside,
                                  bool Local) {
    TSongRequests inserted;
    // A request beyond the end of the outcomes counts as not sent: with three requests and two
    // outcomes, the third is neither taken as inserted nor offered for deletion.
    for (int i = 0; i < Reqs.size(); ++i)
        if (Outcome.Outcomes.value(i, TLiveOutcome::NotSent) == TLiveOutcome::Applied)
            inserted.append(Reqs.at(i));
    // Not counted: those without an answer and those not sent.
    const int failed = Outcome.Count(TLiveOutcome::Refused);
    const QString refusal = Outcome.Refusal;
    const QStringList unsure = Outcome.Unsure;
    QPointer<TSongReqForm> self = this;
    if (inserted.isEmpty() && !unsure.isEmpty()) {
        // RadioBOSS did not answer: said now, not behind the list's read,
        // which a silent RadioBOSS holds as long again. The list follows.
        FinishInsert(Outside, failed, inserted, -1, 0, refusal, unsure);
        // Checked again because the dialog can be closed while the report is shown.
        if (self)
            ReloadSongRequests([](bool) {});
        return;
    }
    if (!inserted.isEmpty() && TSongReqState::HasRequestIds(inserted)) {
        const int n = int(inserted.size());
        const QString q = TrCount(n, QStringLiteral("Req-Ins-Del-Qry"), {n});
        StatusAdd(q, true);
        // The dialog is tested after the question has been answered, since it can disappear while
        // the question is open. A No falls through to the plain reload at the end.
        if (Dialogs().MessageDlg(QString(), q, mtConfirmation, mbYes | mbNo, mbYes) == mrYes && self) {
            Waiting("Req-Wait-Del-Msg");
            FCalls->Delete(inserted, Local, [self, inserted, Outside, failed, refusal, unsure](int, int Bad,
                                                                                               bool NoAnswer) {
                if (!self)
                    return;
                self->FWaitKey.clear();
                if (NoAnswer) {
                    // The insert is said with what is not known of the delete.
                    self->FinishInsert(Outside, failed, inserted, -1, 0, refusal, unsure);
                    Report(Tr(QStringLiteral("Req-Del-NoAnswer-Msg")), true);
                    self->ReloadSongRequests([](bool) {});
                    return;
                }
                self->ReloadSongRequests(
                    [self, inserted, Outside, failed, Bad, refusal, unsure](bool Ok) {
                        if (!self)
                            return;
                        // The fresh list decides how many deletions failed; the count from the
                        // call serves only when that list could not be read. With three inserted
                        // and one still listed, two are reported deleted and one failed.
                        const int failedDel = Ok ? self->FState.CountStillListed(inserted) : Bad;
                        self->FinishInsert(Outside, failed, inserted, int(inserted.size()) - failedDel, failedDel,
                                           refusal, unsure);
                    },
                    inserted);
            });
            return;
        }
    }
    if (!self)
        return;
    ReloadSongRequests([self, inserted, Outside, failed, refusal, unsure](bool) {
        if (self)
            self->FinishInsert(Outside, failed, inserted, -1, 0, refusal, unsure);
    });
}

// FPlace and FShown come from the insert in progress, not from the arguments, so the call is right
// only until the next insert overwrites them.
void TSongReqForm::FinishInsert(int Outside, int Failed, const TSongRequests &Inserted, int Deleted,
                                int FailedDeletes, const QString &Refusal, const QStringList &Unsure) {
    const TReqReport r = TSongReqState::InsertReport(Outside, Failed, int(Inserted.size()), Deleted, FailedDeletes,
                                                     Refusal, FPlace, Unsure, FShown);
    Report(r.Text, r.Box);
}

// --- Deleting and clearing

void TSongReqForm::DeleteSelectedRequests() {
    // The copies taken here are what is deleted and later counted, even if the rows change while
    // the question is open.
    const TSongRequests sel = SelectedRequests();
    if (sel.isEmpty()) {
        Report(Tr(QStringLiteral("Req-NoSel-Msg")), true);
        return;
    }
    if (!TSongReqState::HasRequestIds(sel)) {
        Report(Tr(QStringLiteral("Req-Del-NoId-Msg")), true);
        return;
    }
    if (RefuseWhileBusy())
        return;
    StatusAdd(Tr(QStringLiteral("Req-Del-Spk")), true);
    const int n = int(sel.size());
    if (Dialogs().MessageDlg(QString(), TrCount(n, QStringLiteral("Req-Del-Qry"), {n}), mtConfirmation,
                             mbYes | mbNo, mbYes) != mrYes)
        return;
    QPointer<TSongReqForm> self = this;
    Waiting("Req-Wait-Del-Msg");
    FCalls->Delete(sel, OnAirLocal, [self, sel](int, int Bad, bool NoAnswer) {
        if (!self)
            return;
        self->FWaitKey.clear();
        if (NoAnswer) {
            Report(Tr(QStringLiteral("Req-Del-NoAnswer-Msg")), true);
            // The chosen requests are passed as leaving although it is not known whether they
            // went, so they are no longer chosen if they are still listed.
            self->ReloadSongRequests([](bool) {}, sel);
            return;
        }
        self->ReloadSongRequests(
            [self, sel, Bad](bool Ok) {
                if (!self)
                    return;
                // As after an insert, the new list outranks the count from the call: of four
                // chosen with one still listed, three are reported deleted and one failed.
                const int failed = Ok ? self->FState.CountStillListed(sel) : Bad;
                const TReqReport r = TSongReqState::DeleteReport(int(sel.size()) - failed, failed);
                Report(r.Text, r.Box);
            },
            sel);
    });
}

void TSongReqForm::ClearSongRequests() {
    if (RefuseWhileBusy())
        return;
    StatusAdd(Tr(QStringLiteral("Req-Clear-Spk")), true);
    // No is the preset answer here, while the other questions preset Yes, so a hasty Enter does
    // not empty the whole list.
    if (Dialogs().MessageDlg(QString(), Tr(QStringLiteral("Req-Clear-Qry")), mtWarning, mbYes | mbNo, mbNo) != mrYes)
        return;
    QPointer<TSongReqForm> self = this;
    Waiting("Req-Wait-Clear-Msg");
    FCalls->Clear(OnAirLocal, [self](bool Ok, bool NoAnswer) {
        if (!self)
            return;
        self->FWaitKey.clear();
        if (NoAnswer) {
            Report(Tr(QStringLiteral("Req-Clear-NoAnswer-Msg")), true);
            self->ReloadSongRequests([](bool) {});
            return;
        }
        if (!Ok) {
            Report(Tr(QStringLiteral("Req-Clear-Err-Msg")), true);
            return;
        }
        // The clearing has been confirmed by now, so its success is said even if the list could
        // not be read afterwards.
        self->ReloadSongRequests([](bool) { Report(Tr(QStringLiteral("Req-Clear-OK-Msg")), true); });
    });
}

// --- Keys and focus

bool TSongReqForm::eventFilter(QObject *Watched, QEvent *Event) {
    // The list's keys are held back only while its rows are being loaded. During an action's wait
    // the rows are still there, so moving through them stays possible.
    const TListKeys keys{FList, FPopup, [this] { SpeakSelectedRequest(); }, [this] { DeleteSelectedRequests(); },
                         [this] { return FLoading && SayWaiting(false); }};
    return HandleListKeys(keys, Watched, Event) || QDialog::eventFilter(Watched, Event);
}

void TSongReqForm::keyPressEvent(QKeyEvent *Event) {
    if (Event->key() == Qt::Key_F5 && Event->modifiers() == Qt::NoModifier) {
        // F5 is not refused while an action or another load is running; ReloadSongRequests keeps
        // the choice and the queued follow-ups across overlapping loads.
        ReloadSongRequests();
        Event->accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void ShowSongReqForm(IReqMsgHost &Host, QWidget *Parent) {
    // The form is destroyed on return, and answers arriving later find their QPointer null. A live
    // insert answered after that still marks its requests as handled, but nothing more is reported
    // here.
    TSongReqForm form(Host, GetBackend()->Requests(), Parent);
    Dialogs().ShowModal(QStringLiteral("SongReqForm"), [&form] { return form.exec() == QDialog::Accepted; });
}

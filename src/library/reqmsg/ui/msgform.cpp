/*
 * Shows the watcher's messages as rows and lets the user play, insert or trash the chosen ones.
 * Rows are filled from FState, which reads the watcher, and are rebuilt when the watcher reports a
 * poll; FPollAsked tells a listing the dialog asked for from a timed one. Choices are kept and
 * looked up by message name, since row numbers shift with each listing. FQuiet mutes the selection
 * handler while code changes the rows. Live inserts and moves answer later, so their callbacks
 * hold a QPointer to the dialog and lower FInserting or FMoving when it still exists.
 */
#include "msgform.h"
#include "dialogparts.h"

#include "core/dialogs.h"
#include "core/entrykinds.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "library/msgwatch/msgwatch.h"
#include "widgets/dialoglook.h"
#include "widgets/focusannounce.h"
#include "widgets/layouthelpers.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <memory>

using ReqMsgLayout::RightWidth;

namespace {
// Each row carries the name of its message: every action on a row reads it.
constexpr int NameRole = Qt::UserRole;
} // namespace

// Build comes first, because ReloadMessages works on the list it creates. Polled is connected
// before PollNow, so the answer cannot arrive unheard. If no poll could be started, the error is
// said and the old rows are shown with their count.
TMsgForm::TMsgForm(IReqMsgHost &Host, TMsgWatch &Watch, QWidget *Parent)
    : QDialog(Parent), FHost(Host), FWatch(Watch), FState(Watch) {
    Build();
    connect(&FWatch, &TMsgWatch::Polled, this, [this](bool Ok) { Polled(Ok); });
    // The rows of the last listing show at once; the new listing follows.
    if (FWatch.PollNow()) {
        FPollAsked = true;
        ReloadMessages(false);
    } else {
        StatusMsg(Tr(QStringLiteral("Msg-Load-Err-Msg")), true, true);
        ReloadMessages();
    }
    FWatch.ClearNew();
}

TMsgForm::~TMsgForm() { FWatch.ClearNewList(); }

void TMsgForm::Build() {
    setObjectName(QStringLiteral("MsgForm"));
    setWindowTitle(Tr(QStringLiteral("Msg-Caption")));
    resize(820, 480);

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The list is created with this dialog as its event filter, so its keys and focus go through
    // eventFilter below.
    FList = MakeRowList(this, QStringLiteral("MsgList"),
                        {Tr(QStringLiteral("Msg-Col-File")), Tr(QStringLiteral("Msg-Col-Time")),
                         Tr(QStringLiteral("Msg-Col-State"))},
                        {360, 170, 110}, Tr(QStringLiteral("Msg-List-Hnt")), this);
    outer->addWidget(FList, 1);

    FRight = new QWidget(this);
    FRight->setObjectName(QStringLiteral("MsgRight"));
    FRight->setFixedWidth(RightWidth);
    outer->addWidget(FRight);

    const QList<TColumnButton> btns = {
        {&FBtnRefresh, "BtnRefresh", 8, Tr(QStringLiteral("Msg-Refresh-Cap")), Tr(QStringLiteral("Msg-Refresh-Hnt"))},
        {&FBtnPlay, "BtnPlay", 48, Tr(QStringLiteral("Msg-Play-Cap")), Tr(QStringLiteral("Msg-Play-Hnt"))},
        {&FBtnInsert, "BtnInsert", 88, Tr(QStringLiteral("Msg-Insert-Cap")), Tr(QStringLiteral("Msg-Insert-Hnt"))},
        {&FBtnTrash, "BtnTrash", 128, MsgText(QStringLiteral("Msg-Trash-Cap"), QStringLiteral("&Trash")),
         MsgText(QStringLiteral("Msg-Trash-Hnt"),
                 QStringLiteral("Moving the chosen messages into the folder %s. The files stay on the server."),
                 {FWatch.DirTrash()})},
        {&FBtnClose, "BtnClose", 176, Tr(QStringLiteral("Msg-Close-Cap")), Tr(QStringLiteral("Msg-Close-Hnt"))},
    };
    WidenButtonColumn(this, FRight, Buttons(), MakeButtonColumn(FRight, btns, this));

    FPopup = MakeInsertMenu(this, QStringLiteral("MsgPopup"), FInsertItems, [this](int Pos) { InsertMessages(Pos); },
                            [this] { UpdatePopup(); });

    setTabOrder(FList, FBtnRefresh);
    setTabOrder(FBtnRefresh, FBtnPlay);
    setTabOrder(FBtnPlay, FBtnInsert);
    setTabOrder(FBtnInsert, FBtnTrash);
    setTabOrder(FBtnTrash, FBtnClose);

    connect(FBtnRefresh, &QPushButton::clicked, this, [this] { RefreshMessages(); });
    connect(FBtnPlay, &QPushButton::clicked, this, [this] { PlayMessage(); });
    // The button opens the same menu as a right click or Enter on a row, placed at its own lower
    // left corner, so it works without a mouse position.
    connect(FBtnInsert, &QPushButton::clicked, this,
            [this] { FPopup->popup(FBtnInsert->mapToGlobal(QPoint(0, FBtnInsert->height()))); });
    connect(FBtnTrash, &QPushButton::clicked, this, [this] { MoveMessagesToTrash(); });
    connect(FBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Losing the choice sends nothing to the watcher: its selected name changes here just when a
    // row is chosen. With several rows chosen the topmost one counts, whichever was clicked last.
    connect(FList, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (FQuiet)
            return;
        const QString name = MessageAt(FirstSelectedRow(FList));
        if (!name.isEmpty()) {
            FWatch.SetSelected(name);
            SpeakSelectedMessage();
        }
    });
    connect(FList, &QTreeWidget::itemDoubleClicked, this, [this] { PlayMessage(); });
    connect(FList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &P) { FPopup->popup(FList->viewport()->mapToGlobal(P)); });
    FList->setFocus();
}

QList<QPushButton *> TMsgForm::Buttons() const { return {FBtnRefresh, FBtnPlay, FBtnInsert, FBtnTrash, FBtnClose}; }

// Rows out of range give an empty name, so the -1 of FirstSelectedRow can be passed in directly
// and the callers test for an empty string.
QString TMsgForm::MessageAt(int Row) const {
    const QTreeWidgetItem *it = Row >= 0 && Row < FList->topLevelItemCount() ? FList->topLevelItem(Row) : nullptr;
    return it ? it->data(0, NameRole).toString() : QString();
}

QStringList TMsgForm::SelectedNames() const {
    QStringList out;
    for (int i = 0; i < FList->topLevelItemCount(); ++i)
        if (FList->topLevelItem(i)->isSelected())
            out.append(MessageAt(i));
    return out;
}

// The names come in display order, because Polled compares them with FState.Names() and a mere
// change of order also has to rebuild the rows.
QStringList TMsgForm::RowNames() const {
    QStringList out;
    for (int i = 0; i < FList->topLevelItemCount(); ++i)
        out.append(MessageAt(i));
    return out;
}

void TMsgForm::FitColumns() { AutoSizeColumns(FList, {260, 170, 110}, 0); }

void TMsgForm::resizeEvent(QResizeEvent *Event) {
    QDialog::resizeEvent(Event);
    // A resize can arrive before Build has made the list.
    if (FList)
        FitColumns();
}

void TMsgForm::ReloadMessages(bool Report) {
    // The chosen rows are kept by their names: a listing may have put other
    // messages above them. Only the opening's rows start at the first row;
    // a chosen message that is gone leaves no choice, never another one.
    const QStringList chosen = SelectedNames();
    // The current row matters only if it is also selected; otherwise the keyboard position would
    // return to a row the user had left unchosen.
    const QTreeWidgetItem *cur = FList->currentItem();
    const QString current = cur && cur->isSelected() ? cur->data(0, NameRole).toString() : QString();
    // Clearing and filling change the selection many times; unmuted, each change could be spoken
    // and sent to the watcher.
    FQuiet = true;
    FList->clear();
    const int n = FState.Count();
    QTreeWidgetItem *focus = nullptr;
    QList<QTreeWidgetItem *> keep;
    for (int i = 0; i < n; ++i) {
        const TMsgRow r = FState.RowOf(i);
        auto *it = new QTreeWidgetItem(FList, {r.Name, r.Time, r.State});
        it->setData(0, NameRole, r.Name);
        if (chosen.contains(r.Name))
            keep.append(it);
        if (!current.isEmpty() && r.Name == current)
            focus = it;
    }
    // An empty first listing leaves FOpening set, so if the stored list is empty and the poll then
    // brings three messages, the first of the three is chosen.
    if (FOpening && n > 0 && chosen.isEmpty())
        keep.append(FList->topLevelItem(0));
    if (n > 0)
        FOpening = false;
    // Example: A and C were chosen, C was current, and the new rows are D, A, B. Only A is kept,
    // and as C is gone the focus falls to A. Had C alone been chosen, nothing is selected, the
    // watcher's name is emptied and the loss is said at the end, even with Report off.
    if (!keep.isEmpty()) {
        if (!focus)
            focus = keep.first();
        // NoUpdate moves the keyboard position without touching the selection; the plain call
        // would select by the list's own rules. The kept rows are then selected one by one.
        FList->setCurrentItem(focus, 0, QItemSelectionModel::NoUpdate);
        for (QTreeWidgetItem *it : std::as_const(keep))
            it->setSelected(true);
        FList->scrollToItem(focus);
        FWatch.SetSelected(MessageAt(FirstSelectedRow(FList)));
    } else if (!chosen.isEmpty()) {
        FWatch.SetSelected(QString());
    }
    FQuiet = false;
    FitColumns();
    if (Report)
        StatusAdd(TrCount(n, QStringLiteral("Msg-Loaded-Msg"), {n}), true);
    if (keep.isEmpty() && !chosen.isEmpty())
        StatusAdd(Tr(QStringLiteral("Msg-Sel-Gone-Msg")), true);
}

// The old rows stay until Polled answers. The timer is bound to this dialog, so closing it within
// the 400 ms cancels the message, and an answer in that time clears FPollAsked and keeps it
// silent.
void TMsgForm::RefreshMessages() {
    if (FWatch.PollNow()) {
        FPollAsked = true;
        // A listing not back within a moment is said to be waited for.
        QTimer::singleShot(400, this, [this] {
            if (FPollAsked)
                StatusAdd(Tr(QStringLiteral("Msg-Wait-Msg")), true);
        });
        return;
    }
    StatusMsg(Tr(QStringLiteral("Msg-Load-Err-Msg")), true, true);
}

// A failed timed poll is passed over without a word, and a successful one rebuilds only when the
// names or their order differ. A failed poll the user asked for is reported and leaves the rows as
// they were.
void TMsgForm::Polled(bool Ok) {
    if (!FPollAsked) {
        // A timed poll: the rows follow a changed list quietly (the watcher
        // announces new messages itself).
        if (Ok && RowNames() != FState.Names())
            ReloadMessages(false);
        return;
    }
    // Cleared before either outcome, so the next timed poll is not taken for an asked one.
    FPollAsked = false;
    if (!Ok) {
        StatusMsg(Tr(QStringLiteral("Msg-Load-Err-Msg")), true, true);
        return;
    }
    ReloadMessages();
    FWatch.ClearNew();
}

void TMsgForm::SpeakSelectedMessage() {
    const QString name = MessageAt(FirstSelectedRow(FList));
    if (!name.isEmpty())
        StatusNew(FState.Announcement(name));
}

// Only the first chosen row is played, even when several are chosen.
void TMsgForm::PlayMessage() {
    const QString name = MessageAt(FirstSelectedRow(FList));
    if (name.isEmpty()) {
        StatusMsg(Tr(QStringLiteral("Msg-NoSel-Msg")), true, true);
        return;
    }
    StatusNew(TransLang(QStringLiteral("Msg-Play-Spk"), {name}));
    // Override cursors stack, so each set needs its restore; the wait cursor stands until PlayTrk
    // returns.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FHost.PlayTrk(FWatch.PathOf(name));
    QApplication::restoreOverrideCursor();
}

void TMsgForm::UpdatePopup() {
    const TInsertMenu m = InsertMenuState(int(SelectedNames().size()), FHost.InsertTarget());
    FInsertItems.Update(m);
}

// The target is read again here and the position checked against it, since the page or the row may
// have changed after UpdatePopup set the menu. Names the playout has no drive path for are counted
// as outside and left out; the rest go either into the editor at once or to the live list as a
// single change.
void TMsgForm::InsertMessages(int Position) {
    QStringList names = SelectedNames();
    if (names.isEmpty()) {
        StatusMsg(Tr(QStringLiteral("Msg-NoSel-Msg")), true, true);
        return;
    }
    const TInsertTarget target = FHost.InsertTarget();
    if (target.Page == TInsertPage::Other) {
        StatusMsg(Tr(QStringLiteral("Msg-NoTarget-Msg")), true, true);
        return;
    }
    if (!InsertMenuState(int(names.size()), target).Allows(Position))
        return;
    const bool live = target.Page == TInsertPage::Live;
    int index = InsertStartIndex(Position, target);
    // Entries put in next each land directly behind the playing one, pushing earlier ones down.
    // Chosen A, B, C are sent as C, B, A and so stand as A, B, C.
    if (live && Position == ipNext)
        std::reverse(names.begin(), names.end());
    int outside = 0;
    QStringList go;
    for (const QString &n : std::as_const(names)) {
        if (FState.DrivePathOf(n).isEmpty())
            ++outside;
        else
            go.append(n);
    }
    const QString place = InsertPlaceText(Position, target);
    // Captures the place by value and touches no member, so it can still report a live insert
    // after the dialog has closed.
    auto report = [place](int Outside, int Inserted, int Failed, const QString &Refusal = {},
                          const QStringList &Unsure = {}, const QStringList &Shown = {}) {
        bool box = false;
        const QString text =
            TMsgFormState::InsertReport(Outside, Inserted, Failed, box, Refusal, place, Unsure, Shown);
        StatusMsg(text, true, box);
    };

    if (!live) {
        // The rows go in at once; their lengths and titles follow from the background.
        for (const QString &n : std::as_const(go))
            FHost.InsertEditorRow(index++, FState.EditorRowOf(n, ImgSong));
        if (!go.isEmpty())
            FHost.EditorChanged();
        report(outside, int(go.size()), 0);
        return;
    }

    if (go.isEmpty()) {
        report(outside, 0, 0); // nothing the playout could reach
        return;
    }
    QList<TInsertItem> items;
    for (const QString &n : std::as_const(go))
        items.append({QString(), FState.DrivePathOf(n)});
    TLiveItemsChange change = LiveItemsChange(items, go, Position, target);
    // Said below in the messages' words, once the list read after the insert
    // told where they stand.
    change.Change.OwnWords = true;
    // Raised before sending, so an answer that comes back during the call finds the count it
    // lowers.
    ++FInserting;
    QPointer<TMsgForm> self = this;
    // The change is captured because LiveItemsOutcome needs it to match the answer to the items.
    // The report is made with or without the dialog; only the counter needs it.
    FHost.SendChange(change.Change, [self, change, outside, report](const TLiveAnswer &Answer) {
        if (self)
            --self->FInserting;
        // Not counted: those without an answer and those not sent.
        const TLiveItemsOutcome o = LiveItemsOutcome(change, Answer);
        report(outside, o.Count(TLiveOutcome::Applied), o.Count(TLiveOutcome::Refused), o.Refusal, o.Unsure,
               o.Shown);
    });
}

void TMsgForm::MoveMessagesToTrash() {
    const QStringList names = SelectedNames();
    if (names.isEmpty()) {
        StatusMsg(Tr(QStringLiteral("Msg-NoSel-Msg")), true, true);
        return;
    }
    // One message with a move still pending stops the whole batch before the question, so no file
    // is asked to move twice.
    for (const QString &name : names)
        if (FWatch.MovePending(name)) {
            StatusMsg(Tr(QStringLiteral("Msg-Trash-Pending-Msg")), true, true);
            return;
        }
    const int n = int(names.size());
    const QString q = TMsgFormState::TrashQuestion(n);
    StatusAdd(q, true);
    if (Dialogs().MessageDlg(QString(), q, mtConfirmation, mbYes | mbNo, mbYes) != mrYes)
        return;
    // A listing still on its way (the opening's, F5's) brings no news now:
    // its rows follow quietly, the trash's outcome is what is said.
    FPollAsked = false;
    // The moves run on the watcher's worker; each row goes as its move
    // reports, and the outcome is said when the last one has.
    struct TTally {
        int Left = 0, Moved = 0, Failed = 0;
        QString Why; // the first refusal's reason
    };
    auto tally = std::make_shared<TTally>();
    // Set to the full number before the first Move. Were it raised move by move, an answer
    // arriving within the loop would bring it to 0 and pass for the last.
    tally->Left = n;
    QPointer<TMsgForm> self = this;
    for (const QString &name : names) {
        ++FMoving;
        // The tally is shared by the callbacks and the timer, so it outlives this method. It is
        // counted even when the dialog is gone, but then neither rows nor report follow. Of three
        // moves with one failure, the first two answers update the tally and rows; the third
        // reloads the list and reports 2 moved, 1 failed.
        FWatch.Move(name, FWatch.DirTrash(), [self, tally, name](bool Ok, const QString &, const QString &Why) {
            ++(Ok ? tally->Moved : tally->Failed);
            // The first reason that is not empty is kept; later ones are dropped.
            if (tally->Why.isEmpty())
                tally->Why = Why;
            const bool last = --tally->Left == 0;
            if (!self)
                return;
            --self->FMoving;
            if (Ok)
                self->RemoveRow(name);
            if (!last)
                return;
            self->ReloadMessages(false);
            bool box = false;
            const QString text = TMsgFormState::TrashReport(tally->Moved, tally->Failed, box, tally->Why);
            StatusMsg(text, true, box);
        });
    }
    // As the file tab's waits: said when the server has not answered within a moment.
    QTimer::singleShot(600, this, [tally] {
        if (tally->Left > 0)
            StatusAdd(Tr(QStringLiteral("Msg-Trash-Wait-Msg")), true);
    });
}

void TMsgForm::RemoveRow(const QString &Name) {
    for (int i = 0; i < FList->topLevelItemCount(); ++i) {
        if (MessageAt(i) != Name)
            continue;
        // The presenter moved it away: no other row takes its choice.
        FQuiet = true;
        // takeTopLevelItem hands the item over to the caller, so it has to be deleted here. It is
        // muted because removing a row can shift the selection.
        delete FList->takeTopLevelItem(i);
        FQuiet = false;
        // The watcher's selected name is replaced only if it was empty or named the removed row;
        // it becomes the topmost row still chosen, or empty when none is.
        if (FWatch.SelectedFile().isEmpty() || FWatch.SelectedFile() == Name)
            FWatch.SetSelected(MessageAt(FirstSelectedRow(FList)));
        return;
    }
}

bool TMsgForm::eventFilter(QObject *Watched, QEvent *Event) {
    // The rows of the last listing stay while a new one is read: the keys work on them.
    const TListKeys keys{FList, FPopup, [this] { SpeakSelectedMessage(); }, [this] { MoveMessagesToTrash(); }, {}};
    // The base class sees only events the list handling did not take.
    return HandleListKeys(keys, Watched, Event) || QDialog::eventFilter(Watched, Event);
}

void TMsgForm::keyPressEvent(QKeyEvent *Event) {
    // F5 with a modifier goes on to QDialog like other keys.
    if (Event->key() == Qt::Key_F5 && Event->modifiers() == Qt::NoModifier) {
        RefreshMessages();
        Event->accept();
        return;
    }
    QDialog::keyPressEvent(Event);
}

void ShowMsgForm(IReqMsgHost &Host, TMsgWatch &Watch, QWidget *Parent) {
    // The form lives on the stack and is destroyed on return; callbacks still on their way then
    // find their QPointer null.
    TMsgForm form(Host, Watch, Parent);
    Dialogs().ShowModal(QStringLiteral("MsgForm"), [&form] { return form.exec() == QDialog::Accepted; });
}

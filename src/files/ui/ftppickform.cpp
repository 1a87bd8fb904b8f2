/*
 * Runs a modal browser over a file server's folders, to open a file, name a file to save or choose
 * a folder. Navigate sends a numbered request to the lister; Listed takes the answer, lets FState
 * accept or refuse it, then rebuilds the crumbs and the rows. Keys, double clicks, buttons and
 * crumbs lead back to Navigate or on to OkClick. The list shows the rows of FState in the same
 * order, so one row number serves both. FQuiet silences the selection speech while code, not the
 * user, moves the selection.
 */
#include "ftppickform.h"

#include "core/dialogs.h"
#include "widgets/focusannounce.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "widgets/dialoglook.h"
#include "files/dirlister.h"
#include "files/fileserver.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Dynamic property holding the folder a crumb opens. Separators do not get it, and that is how
// eventFilter tells them from clickable crumbs.
const char *const kCrumbPath = "CrumbPath";
} // namespace

TFTPPickForm::TFTPPickForm(TPickMode AMode, const QString &AExts, TFileServer &Server, const QString &FTPRootDir,
                           QWidget *Parent, TDirLister *Lister)
    : QDialog(Parent), FServer(Server), FLister(Lister) {
    if (!FLister) {
        FOwnLister = std::make_unique<TDirLister>();
        FLister = FOwnLister.get();
    }
    FState.Mode = AMode;
    FState.Exts = ParsePickExts(AExts);
    // An empty root becomes "/" because BackspaceTarget compares the shown folder with it. Left
    // empty it would not match "/", and Backspace at the top would list "/" again instead of
    // saying that this is the top.
    FState.FTPRoot = FTPRootDir.isEmpty() ? QStringLiteral("/") : FTPRootDir;
    setObjectName(QStringLiteral("FTPPickForm"));
    FCaption = Tr(AMode == pmFile   ? QStringLiteral("Pick-Caption-File")
                  : AMode == pmSave ? QStringLiteral("Pick-Caption-Save")
                                    : QStringLiteral("Pick-Caption-Dir"));
    ShowCaption();
    resize(620, 480);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    FTop = new QFrame(this);
    FTop->setFixedHeight(28);
    FTop->setFocusPolicy(Qt::NoFocus);
    FFlow = new QHBoxLayout(FTop);
    // Centres one line of text in the 28 pixel bar: a font height of 16 gives (28 - 16 - 2) / 2 =
    // 5. A font too tall for the bar gives 0, not a negative margin.
    const int topMargin = qMax(0, (28 - fontMetrics().height() - 2) / 2);
    FFlow->setContentsMargins(4, topMargin, 0, 0);
    FFlow->setSpacing(0);
    FFlow->addStretch(1);
    outer->addWidget(FTop);

    FList = new QTreeWidget(this);
    FList->setObjectName(QStringLiteral("PickList"));
    FList->setColumnCount(1);
    FList->setHeaderLabels({Tr(QStringLiteral("Pick-Col-Name"))});
    FList->setColumnWidth(0, 400);
    FList->setRootIsDecorated(false);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setToolTip(Tr(QStringLiteral("Pick-List-Hnt")));
    FList->setAccessibleDescription(Tr(QStringLiteral("Pick-List-Hnt")));
    FList->installEventFilter(this);
    outer->addWidget(FList, 1);

    if (AMode == pmSave) {
        // The name to save under, typed; choosing a file's row fills it.
        auto *row = new QFrame(this);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(8, 6, 8, 0);
        auto *label = new QLabel(Tr(QStringLiteral("Pick-Name-Cap")), row);
        FName = new QLineEdit(row);
        FName->setObjectName(QStringLiteral("PickName"));
        FName->setAccessibleName(label->text().remove(QLatin1Char('&')));
        FName->setToolTip(Tr(QStringLiteral("Pick-Name-Hnt")));
        FName->setAccessibleDescription(Tr(QStringLiteral("Pick-Name-Hnt")));
        label->setBuddy(FName);
        FName->installEventFilter(this);
        h->addWidget(label);
        h->addWidget(FName, 1);
        outer->addWidget(row);
    }

    FBottom = new QFrame(this);
    FBottom->setFixedHeight(48);
    outer->addWidget(FBottom);
    const bool file = AMode != pmDir;
    const bool save = AMode == pmSave;
    struct TBtn {
        QPushButton **Ptr;
        const char *Name;
        QString Cap, Hnt;
    };
    // Ptr is the address of the member, so the loop below creates a button and stores it in one
    // go. The order here is the order on screen, left to right; the tab order is set separately.
    const TBtn btns[] = {
        {&FBtnUp, "BtnUp", QStringLiteral("Pick-Up-Cap"), QStringLiteral("Pick-Up-Hnt")},
        {&FBtnRefresh, "BtnRefresh", QStringLiteral("Pick-Refresh-Cap"), QStringLiteral("Pick-Refresh-Hnt")},
        {&FBtnOk, "BtnOk",
         save ? QStringLiteral("Pick-Ok-Cap-Save") : file ? QStringLiteral("Pick-Ok-Cap-File") : QStringLiteral("Pick-Ok-Cap-Dir"),
         save ? QStringLiteral("Pick-Ok-Hnt-Save") : file ? QStringLiteral("Pick-Ok-Hnt-File") : QStringLiteral("Pick-Ok-Hnt-Dir")},
        {&FBtnCancel, "BtnCancel", QStringLiteral("Pick-Cancel-Cap"), QStringLiteral("Pick-Cancel-Hnt")},
    };
    int left = 8;
    for (const TBtn &b : btns) {
        auto *btn = new QPushButton(Tr(b.Cap), FBottom);
        btn->setObjectName(QLatin1String(b.Name));
        btn->setToolTip(Tr(b.Hnt));
        btn->setAccessibleDescription(Tr(b.Hnt));
        btn->setGeometry(left, 8, 120, 32);
        LookFitButton(btn, 120, 300);
        // right() is the last pixel inside the button, hence the + 1 before the gap of 6. A button
        // at 8 that is 120 wide ends at 127, so the next one starts at 134.
        left = btn->geometry().right() + 1 + 6;
        btn->installEventFilter(this);
        *b.Ptr = btn;
    }
    FBtnOk->setDefault(true);
    // The buttons are placed by hand and not by a layout, so nothing else would widen the window
    // for long captions. 16 pixels stay free to the right of the last button.
    if (width() < FBtnCancel->geometry().right() + 1 + 16)
        resize(FBtnCancel->geometry().right() + 1 + 16, height());
    if (FName) {
        setTabOrder(FList, FName);
        setTabOrder(FName, FBtnUp);
    } else {
        setTabOrder(FList, FBtnUp);
    }
    setTabOrder(FBtnUp, FBtnRefresh);
    setTabOrder(FBtnRefresh, FBtnOk);
    setTabOrder(FBtnOk, FBtnCancel);

    connect(FList, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
    connect(FList, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *It) { OpenRow(FList->indexOfTopLevelItem(It)); });
    // Goes by the path alone, so unlike Backspace it does not stop at FTPRoot; at "/" it lists "/"
    // again.
    connect(FBtnUp, &QPushButton::clicked, this, [this] { Navigate(ParentDir(FState.Dir)); });
    connect(FBtnRefresh, &QPushButton::clicked, this, [this] { Navigate(FState.Dir); });
    connect(FBtnOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(FBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The dialog's own lister (tests, no main window) waits for its listing;
// the file panels' lister outlives the dialog and drops the answer.
TFTPPickForm::~TFTPPickForm() = default;

void TFTPPickForm::ShowCaption() {
    setWindowTitle(FWaiting.isEmpty() ? FCaption : FCaption + QStringLiteral(" - ") + FWaiting);
}

// Sends the request and leaves the old folder and its rows in place until Listed gets a usable
// answer. Each call raises FRequest, which makes the answer and the waiting message of an earlier
// call void.
void TFTPPickForm::Navigate(const QString &Folder, const QString &Fallback) {
    QString folder = TrimSlash(Folder);
    if (folder.isEmpty())
        folder = QStringLiteral("/");
    const quint64 request = ++FRequest;
    FLoading = true;
    FSaidDir.clear();
    FWaiting = TransLang(QStringLiteral("Pick-Wait-Msg"), {folder});
    ShowCaption();
    // Said only when the server keeps the window waiting.
    QTimer::singleShot(300, this, [this, request] {
        // The number is compared as well as FLoading, since after 300 ms the wait may be for a
        // newer folder. That request has a timer of its own and speaks for itself.
        if (FLoading && request == FRequest)
            StatusNew(FWaiting);
    });
    TDirRequest req;
    req.Settings = FServer.BgSettings();
    req.Dir = folder;
    req.Panel = TPanelKind::Other;
    // Callers put FQuiet back as soon as Navigate returns, while the answer may come later, so the
    // value is copied here and set again around Listed. A window not yet shown counts as quiet, so
    // the first listing gets its first row selected without speech.
    const bool quiet = FQuiet || !isVisible();
    FLister->List(req, this, [this, request, folder, Fallback, quiet](const TLoadDirResult &R) {
        if (request != FRequest)
            return; // another folder was asked for since
        const bool was = FQuiet;
        FQuiet = quiet;
        Listed(request, folder, Fallback, R);
        FQuiet = was;
    });
}

void TFTPPickForm::Listed(quint64 Request, const QString &Folder, const QString &Fallback, const TLoadDirResult &R) {
    Q_UNUSED(Request)
    FLoading = false;
    FWaiting.clear();
    ShowCaption();
    FLastOk = FState.ApplyListing(Folder, R, IsFtpMode(FServer.Settings().Mode));
    if (!FLastOk) {
        // The fallback is tried once at most, as the second Navigate carries none. It is passed
        // over when a folder is already shown or when it is the very folder that failed; trimming
        // makes "/music/" equal to "/music" here.
        if (!Fallback.isEmpty() && FState.Dir.isEmpty() && TrimSlash(Fallback) != Folder) {
            Navigate(Fallback);
            return;
        }
        // The waiting OK was meant for the folder that failed. Kept, it would be carried out on
        // whatever folder is listed next.
        FOkPending = false;
        StatusMsg(TransLang(QStringLiteral("Pick-Nav-Err-Msg"), {Folder}), true, true);
        return;
    }
    BuildCrumbs();
    FillList();
    // After opening a folder row, after Backspace and on the first listing the first row is
    // selected. After Up, Refresh or a crumb in the visible window no row is selected here.
    if (FQuiet)
        SelectFirstQuietly();
    StatusNew(FState.DirAnnouncement());
    FSaidDir = FState.Dir;
    // Comes last: OkClick needs FLoading off, and in file mode it acts on the new rows and their
    // selection.
    if (FOkPending)
        OkClick();
}

// Makes one item for each row of FState, in the same order. SelectedRow and OpenRow rely on this,
// as they use the item's index directly in FState.Rows. FQuiet is set because clearing the list
// can change the selection when Rows already belong to the new folder.
void TFTPPickForm::FillList() {
    const bool was = FQuiet;
    FQuiet = true;
    FList->clear();
    for (const TListRow &row : FState.Rows) {
        auto *it = new QTreeWidgetItem(FList, {row.Caption});
        it->setIcon(0, LookIcon(row.ImageIndex));
    }
    FQuiet = was;
}

void TFTPPickForm::SelectFirstQuietly() {
    if (FList->topLevelItemCount() == 0)
        return;
    const bool was = FQuiet;
    FQuiet = true;
    FList->setCurrentItem(FList->topLevelItem(0));
    FList->topLevelItem(0)->setSelected(true);
    FQuiet = was;
}

QList<QLabel *> TFTPPickForm::CrumbLabels() const {
    QList<QLabel *> out;
    // The stretch at the end is a layout item without a widget; qobject_cast gives null for it, so
    // it is left out.
    for (int i = 0; i < FFlow->count(); ++i)
        if (auto *l = qobject_cast<QLabel *>(FFlow->itemAt(i)->widget()))
            out << l;
    return out;
}

void TFTPPickForm::BuildCrumbs() {
    while (FFlow->count() > 0) {
        QLayoutItem *it = FFlow->takeAt(0);
        // A label may be the one whose click got us here: it goes later.
        if (QWidget *w = it->widget()) {
            // Hidden at once, because deleteLater acts only when the event loop runs again and the
            // old label would stay visible beside the new ones until then.
            w->hide();
            w->deleteLater();
        }
        // takeAt hands the layout item to the caller. Deleting it does not delete the label it
        // held.
        delete it;
    }
    for (const TPickState::TCrumbLabel &c : FState.Breadcrumb()) {
        auto *l = new QLabel(c.Caption, FTop);
        l->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        if (!c.Separator) {
            l->setCursor(Qt::PointingHandCursor);
            l->setToolTip(c.Root ? Tr(QStringLiteral("FTP-Root-Desc")) : c.Path);
            // The crumb shown as "/" opens FTPRoot and not the path Breadcrumb gives it: with the
            // root "/music" a click on it lists "/music".
            l->setProperty(kCrumbPath, c.Root ? FState.FTPRoot : c.Path);
            if (c.Root)
                l->setProperty("tag", 1);
            l->installEventFilter(this);
        }
        FFlow->addWidget(l);
    }
    // The loop above took the old stretch out too. Without a new one the labels would spread over
    // the whole bar.
    FFlow->addStretch(1);
}

int TFTPPickForm::SelectedRow() const {
    const QList<QTreeWidgetItem *> sel = FList->selectedItems();
    return sel.isEmpty() ? -1 : FList->indexOfTopLevelItem(sel.first());
}

void TFTPPickForm::SelectionChanged() {
    if (FQuiet)
        return;
    const int row = SelectedRow();
    // A folder or the up row leaves the typed name alone, so the user can type a name first and
    // then look for the folder.
    if (FName && row >= 0 && !FState.IsFolderRow(row) && !FState.IsUpRow(row))
        FName->setText(FState.Rows[row].Caption);
    StatusNew(FState.SelectionText(row));
}

// Acts on a row by its kind. A folder or the up row is listed, a file ends the dialog in file
// mode, and in save mode a file goes through the checks of OkClick. In folder mode a file does
// nothing, nor does row -1 in any mode.
void TFTPPickForm::OpenRow(int Row) {
    const QString target = FState.OpenTarget(Row);
    if (!target.isEmpty()) {
        const bool was = FQuiet;
        FQuiet = true;
        Navigate(target);
        FQuiet = was;
        return;
    }
    if (Row >= 0 && FState.Mode == pmFile) {
        FResult = JoinPath(FState.Dir, FState.Rows[Row].Caption);
        accept();
    } else if (Row >= 0 && FName) {
        FName->setText(FState.Rows[Row].Caption);
        OkClick();
    }
}

void TFTPPickForm::OkClick() {
    if (FLoading) {
        // The rows are not those of the folder asked for yet: the choice is
        // made when they are there (Esc still leaves meanwhile).
        FOkPending = true;
        StatusNew(FWaiting);
        return;
    }
    FOkPending = false;
    if (FName) {
        // The path comes back empty for a blank name, for "." and "..", and for a name with a
        // slash or backslash, so what is typed cannot lead out of the folder shown.
        const QString path = FState.SavePath(FName->text());
        if (path.isEmpty()) {
            StatusMsg(Tr(QStringLiteral("Pick-NoName-Msg")), true, true);
            FName->setFocus();
            return;
        }
        // Another file of that name is replaced only when the user says so;
        // a name an unread line of the listing may be is not written at all,
        // and why is said (the write itself looks again just before it writes).
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        bool folder = false;
        // Looks for the name cut from the path, not the one typed, since SavePath may have added
        // an extension: "mix" becomes "mix.txt" when ".txt" is the first one allowed.
        const TExists taken = FState.SaveTarget(name, &folder);
        if (taken == TExists::CannotTell || (taken == TExists::Present && folder)) {
            TServerWriteResult refused;
            refused.Folder = true;
            refused.Outcome = TWriteOutcome::Exists;
            StatusMsg(taken == TExists::CannotTell ? FState.SaveUnknownText(name) : ServerWriteRefusalText(refused, name),
                      true, true);
            FName->setFocus();
            return;
        }
        FConsent.reset();
        if (taken == TExists::Present) {
            // Without a yes the dialog stays open with the focus on the name, so that another can
            // be typed.
            FConsent = TReplaceConsent::Ask(path, TransLang(QStringLiteral("Pick-Save-Exists-Qry"), {name}));
            if (!FConsent) {
                FName->setFocus();
                return;
            }
        }
        FResult = path;
        accept();
        return;
    }
    // The result is the folder shown, not the row selected: with "/a" open and "b" selected it is
    // "/a". To choose "/a/b" the user opens it first.
    if (FState.Mode == pmDir) {
        FResult = FState.Dir;
        accept();
        return;
    }
    const int row = SelectedRow();
    if (row < 0) {
        StatusMsg(Tr(QStringLiteral("Pick-NoFile-Msg")), true, true);
        FList->setFocus();
        return;
    }
    // Goes through OpenRow, so OK on a folder's row opens that folder and the dialog stays.
    OpenRow(row);
}

void TFTPPickForm::showEvent(QShowEvent *Event) {
    QDialog::showEvent(Event);
    // The FocusIn branch of eventFilter reads the selected row, so one is selected before the list
    // gets the focus.
    if (FList->topLevelItemCount() > 0 && FList->selectedItems().isEmpty())
        SelectFirstQuietly();
    if (FName)
        FName->setFocus();
    else
        FList->setFocus();
}

void TFTPPickForm::resizeEvent(QResizeEvent *Event) {
    QDialog::resizeEvent(Event);
    FList->setColumnWidth(0, qMax(0, FList->viewport()->width() - 4));
}

bool TFTPPickForm::eventFilter(QObject *Watched, QEvent *Event) {
    if (Watched == FList && Event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(Event);
        // Enter on the number pad carries KeypadModifier; masked out, it counts as plain Enter.
        // With Ctrl, Shift or Alt held the key is left to the list.
        const bool plain = (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            // Returning true keeps Enter from the default button. In folder mode this matters:
            // Enter opens the selected folder, where OK would take the folder already shown.
            OpenRow(SelectedRow());
            return true;
        }
        if (plain && k->key() == Qt::Key_Backspace) {
            const QString target = FState.BackspaceTarget();
            if (target.isEmpty())
                StatusNew(Tr(QStringLiteral("FTP-Nav-Top-Msg")));
            else {
                const bool was = FQuiet;
                FQuiet = true;
                Navigate(target);
                FQuiet = was;
            }
            return true;
        }
    }
    if (Event->type() == QEvent::FocusIn) {
        // Before the first listing there is no folder to name: the wait is said.
        if (Watched == FList) {
            if (FLoading && FState.Dir.isEmpty()) {
                StatusNew(FWaiting);
            } else if (FSaidDir == FState.Dir) {
                if (const QString row = FState.SelectionText(SelectedRow()); !row.isEmpty())
                    StatusNew(row);
            } else {
                StatusNew(FState.ListEnterText(SelectedRow()));
                FSaidDir = FState.Dir;
            }
        } else if (auto *w = qobject_cast<QPushButton *>(Watched)) {
            // The focus has gone from the list to another control, so coming back to the list
            // names the folder again and not the row alone.
            FSaidDir.clear();
            FormFieldEnter(w);
        } else if (Watched == FName) {
            FSaidDir.clear();
            FormFieldEnter(FName);
        }
    }
    if (auto *l = qobject_cast<QLabel *>(Watched); l && l->property(kCrumbPath).isValid()) {
        if (Event->type() == QEvent::MouseButtonRelease) {
            Navigate(l->property(kCrumbPath).toString());
            return true;
        }
        // The hover hooks are optional, so they are tested before the call. The event then goes on
        // to QDialog as usual.
        if (Event->type() == QEvent::Enter && DialogLook().CrumbEnter)
            DialogLook().CrumbEnter(l);
        if (Event->type() == QEvent::Leave && DialogLook().CrumbLeave)
            DialogLook().CrumbLeave(l);
    }
    return QDialog::eventFilter(Watched, Event);
}

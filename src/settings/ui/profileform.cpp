/*
 * Shows the profiles as a list beside a column of buttons that create, copy, rename, delete,
 * activate and edit them. FState supplies the names and knows which one is active, while FHost
 * does the switching and editing. After a change the handlers rebuild the list through FillList
 * instead of patching rows, so list, title and selection follow FState. Results that FState
 * returns are spoken through Report. Both objects are held by reference and must outlive the
 * dialog.
 */
#include "profileform.h"

#include "core/dialogs.h"
#include "widgets/focusannounce.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

namespace {
// Tests for null, not for empty: an argument that is empty but not null still goes through
// TransLang.
QString Fmt(const QString &Key, const QString &Arg) {
    return Arg.isNull() ? Tr(Key) : TransLang(Key, {Arg});
}
} // namespace

TProfileForm::TProfileForm(TProfileManagerState &State, IProfileFormHost &Host, QWidget *Parent)
    : QDialog(Parent), FState(State), FHost(Host) {
    setObjectName(QStringLiteral("ProfileForm"));
    resize(520, 360);
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("ProfileList"));
    FList->setToolTip(Tr(QStringLiteral("Profile-List-Hnt")));
    FRight = new QWidget(this);
    lay->addWidget(FList, 1);
    lay->addWidget(FRight);

    struct TBtn {
        QPushButton **Ptr;
        const char *Name, *Cap, *Hnt;
        int Top;
    } btns[] = {
        {&FBtnNew, "BtnNew", "Profile-New-Cap", "Profile-New-Hnt", 8},
        {&FBtnDup, "BtnDup", "Profile-Dup-Cap", "Profile-Dup-Hnt", 48},
        {&FBtnRen, "BtnRen", "Profile-Ren-Cap", "Profile-Ren-Hnt", 88},
        {&FBtnDel, "BtnDel", "Profile-Del-Cap", "Profile-Del-Hnt", 128},
        {&FBtnActivate, "BtnActivate", "Profile-Act-Cap", "Profile-Act-Hnt", 176},
        {&FBtnEdit, "BtnEdit", "Profile-Edit-Cap", "Profile-Edit-Hnt", 216},
        {&FBtnClose, "BtnClose", "Profile-Close-Cap", "Profile-Close-Hnt", 288},
    };
    // Buttons grow with their captions (154 to 400 pixels), all to the widest.
    int widest = 154;
    for (TBtn &b : btns) {
        auto *p = new QPushButton(Tr(QLatin1String(b.Cap)), FRight);
        p->setObjectName(QLatin1String(b.Name));
        p->setToolTip(Tr(QLatin1String(b.Hnt)));
        // Push buttons in a dialog are auto-default otherwise, and Enter in the list would then
        // press one of them.
        p->setAutoDefault(false);
        // The 24 is room around the text: a caption 200 pixels wide asks for 224, one of 390 is
        // held at 400.
        widest = std::max(widest, std::min(400, p->fontMetrics().horizontalAdvance(p->text()) + 24));
        *b.Ptr = p;
    }
    // A second pass, because the common width is known only after every caption has been measured.
    for (TBtn &b : btns)
        (*b.Ptr)->setGeometry(8, b.Top, widest, 32);
    FRight->setFixedWidth(widest + 16);
    // The dialog grows by what the buttons gained, so the list keeps its width: with 224 it
    // becomes 520 + 70 = 590 wide.
    if (widest > 154)
        resize(width() + widest - 154, height());
    // The lowest button ends at 288 + 32 = 320.
    setMinimumHeight(330);
    QWidget::setTabOrder(FList, FBtnNew);
    QWidget *prev = FBtnNew;
    for (QWidget *w : {static_cast<QWidget *>(FBtnDup), static_cast<QWidget *>(FBtnRen),
                       static_cast<QWidget *>(FBtnDel), static_cast<QWidget *>(FBtnActivate),
                       static_cast<QWidget *>(FBtnEdit), static_cast<QWidget *>(FBtnClose)}) {
        QWidget::setTabOrder(prev, w);
        prev = w;
    }
    connect(FBtnNew, &QPushButton::clicked, this, &TProfileForm::BtnNewClick);
    connect(FBtnDup, &QPushButton::clicked, this, &TProfileForm::BtnDupClick);
    connect(FBtnRen, &QPushButton::clicked, this, &TProfileForm::BtnRenClick);
    connect(FBtnDel, &QPushButton::clicked, this, &TProfileForm::BtnDelClick);
    connect(FBtnActivate, &QPushButton::clicked, this, &TProfileForm::BtnActivateClick);
    connect(FBtnEdit, &QPushButton::clicked, this, &TProfileForm::BtnEditClick);
    connect(FBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(FList, &QListWidget::itemClicked, this, [this] { SpeakSelection(); });
    FList->installEventFilter(this);
    InstallFormFieldEnter(this);
    FillList();
    FList->setFocus();
}

void TProfileForm::UpdateCaption() {
    setWindowTitle(Tr(QStringLiteral("Profile-Caption")) + QStringLiteral(" - ") + FState.Active());
}

// Selects by name, since rows can shift after a change; without Select it takes the active
// profile. A name that is not found falls back to row 0. An empty list gets row -1, so Selected
// returns an empty string and the handlers that need a profile stop. Setting the row here does not
// call SpeakSelection, which runs on clicks and keys only.
void TProfileForm::FillList(const QString &Select) {
    FList->clear();
    FList->addItems(FState.Names());
    UpdateCaption();
    const QString want = Select.isEmpty() ? FState.Active() : Select;
    int row = -1;
    for (int i = 0; i < FList->count(); ++i)
        if (FList->item(i)->text().compare(want, Qt::CaseInsensitive) == 0) {
            row = i;
            break;
        }
    if (row < 0 && FList->count() > 0)
        row = 0;
    FList->setCurrentRow(row);
}

// Returned by value, so the name stays usable after FillList has cleared the items.
QString TProfileForm::Selected() const {
    const QListWidgetItem *it = FList->currentItem();
    return it ? it->text() : QString();
}

void TProfileForm::SpeakSelection() {
    const QString n = Selected();
    if (n.isEmpty())
        return;
    StatusNew(TransLang(FState.IsActive(n) ? QStringLiteral("Profile-Sel-Active-Msg") : QStringLiteral("Profile-Sel-Msg"),
                        {n}));
}

// An empty Key means there is nothing to say, whether or not the action was done.
void TProfileForm::Report(const TProfileResult &R) {
    if (!R.Key.isEmpty())
        StatusMsg(Fmt(R.Key, R.Arg), true, true);
}

void TProfileForm::BtnNewClick() {
    QString name;
    if (!Dialogs().InputQuery(Tr(QStringLiteral("Profile-New-Tit")), Tr(QStringLiteral("Profile-New-Inp")), name) ||
        name.trimmed().isEmpty())
        return;
    // The name is passed on as typed, blanks included; the row to select comes from r.Arg, not
    // from the input.
    const TProfileResult r = FState.New(name);
    if (r.Done)
        FillList(r.Arg);
    Report(r);
}

void TProfileForm::BtnDupClick() {
    const QString from = Selected();
    if (from.isEmpty())
        return;
    QString name = TProfileManagerState::DuplicateProposal(from);
    if (!Dialogs().InputQuery(Tr(QStringLiteral("Profile-Dup-Tit")), Tr(QStringLiteral("Profile-Dup-Inp")), name) ||
        name.trimmed().isEmpty())
        return;
    const TProfileResult r = FState.Duplicate(from, name);
    if (r.Done)
        FillList(r.Arg);
    Report(r);
}

// Unlike New and Duplicate, a blank name is not stopped here but goes to FState.Rename, whose
// result decides.
void TProfileForm::BtnRenClick() {
    const QString old = Selected();
    if (old.isEmpty())
        return;
    QString name = old;
    if (!Dialogs().InputQuery(Tr(QStringLiteral("Profile-Ren-Tit")), Tr(QStringLiteral("Profile-Ren-Inp")), name))
        return;
    // Must be read before Rename, because afterwards the old name no longer stands for the
    // profile.
    const bool wasActive = FState.IsActive(old);
    const TProfileResult r = FState.Rename(old, name);
    if (r.Done) {
        if (wasActive)
            FHost.ActiveRenamed(r.Arg);
        FillList(r.Arg);
    }
    Report(r);
}

void TProfileForm::BtnDelClick() {
    const QString n = Selected();
    if (n.isEmpty())
        return;
    // A Key in this result is a refusal. Checking first spares the user a question about a delete
    // that would not be carried out.
    const TProfileResult check = FState.CheckDelete(n);
    if (!check.Key.isEmpty()) {
        Report(check);
        return;
    }
    const QString q = TransLang(QStringLiteral("Profile-Del-Qry"), {n});
    StatusMsg(q, true, false);
    if (Dialogs().MessageDlg(QString(), q, mtConfirmation, mbYes | mbNo, mbNo) != mrYes)
        return;
    const TProfileResult r = FState.Delete(n);
    // The deleted name cannot be selected again, so the selection goes to the active profile.
    if (r.Done)
        FillList();
    Report(r);
}

void TProfileForm::BtnActivateClick() {
    const QString n = Selected();
    if (n.isEmpty())
        return;
    if (FState.IsActive(n)) {
        Report(TProfileResult::Fail(QStringLiteral("Profile-Already-Msg"), n));
        return;
    }
    // The host switches first, then FState records the name, and FillList comes last because the
    // window title reads FState.Active().
    FHost.SwitchProfile(n);
    FState.SetActive(n);
    FillList(n);
}

void TProfileForm::BtnEditClick() {
    const QString n = Selected();
    if (n.isEmpty())
        return;
    const bool ok = FHost.EditProfile(n);
    // An accepted edit of the active profile runs the host's switch again, though the name stays
    // the same; other profiles are only edited.
    if (ok && FState.IsActive(n))
        FHost.SwitchProfile(FState.Active());
    FillList(n);
}

void TProfileForm::keyPressEvent(QKeyEvent *Event) {
    if (Event->key() == Qt::Key_Escape) {
        Event->accept();
        reject();
        return;
    }
    QDialog::keyPressEvent(Event);
}

// Listens for the release because the list moves its current row on the press, so Selected already
// gives the new row. The event is passed on to the base class, not swallowed.
bool TProfileForm::eventFilter(QObject *Watched, QEvent *Event) {
    if (Watched == FList && Event->type() == QEvent::KeyRelease) {
        const int k = static_cast<QKeyEvent *>(Event)->key();
        if (k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Home || k == Qt::Key_End)
            SpeakSelection();
    }
    return QDialog::eventFilter(Watched, Event);
}

// The result of exec is not needed: each button acts on State or Host at once, so closing the
// dialog takes nothing back.
void ShowProfileManager(TProfileManagerState &State, IProfileFormHost &Host, QWidget *Parent) {
    StatusAdd(Tr(QStringLiteral("Profile-Caption")), true);
    TProfileForm f(State, Host, Parent);
    f.exec();
}

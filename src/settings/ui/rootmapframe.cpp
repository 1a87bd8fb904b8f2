/*
 * Builds the editor for the root rows and keeps the list, the three fields and FState in step. A
 * line's position in the list is the row's index in FState, so after a change the list is rebuilt
 * from the rows instead of being patched. The buttons hand the field texts to FState and pass the
 * answer to Apply, which rebuilds or reports a refusal. Typed text reaches the rows through Add or
 * Update alone; selecting another line replaces it.
 */
#include "rootmapframe.h"

#include "widgets/focusannounce.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TRootMapFrame::TRootMapFrame(QWidget *Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("RootMapFrame"));
    auto *lay = new QVBoxLayout(this);
    auto *listLabel = new QLabel(Tr(QStringLiteral("Set-Root-List-Capt")), this);
    LBRoots = new QListWidget(this);
    LBRoots->setObjectName(QStringLiteral("LBRoots"));
    LBRoots->setToolTip(Tr(QStringLiteral("Set-Root-List-Hnt")));
    // The buddy gives the list its label's shortcut key and, for screen readers, its name.
    listLabel->setBuddy(LBRoots);
    lay->addWidget(listLabel);
    lay->addWidget(LBRoots, 1);

    auto *grid = new QGridLayout();
    // Each entry holds the address of the member to fill, so the loop both builds the widget and
    // stores its pointer; the order here is the order on screen.
    struct TField {
        QLineEdit **Ptr;
        const char *Name, *Cap, *Hnt;
    } fields[] = {
        {&EditRootFtp, "EditRootFtp", "Set-Root-Ftp-Capt", "Set-Root-Ftp-Hnt"},
        {&EditRootDrive, "EditRootDrive", "Set-Root-Drive-Capt", "Set-Root-Drive-Hnt"},
        {&EditRootLocal, "EditRootLocal", "Set-Root-Local-Capt", "Set-Root-Local-Hnt"},
    };
    int row = 0;
    for (const TField &f : fields) {
        auto *l = new QLabel(Tr(QLatin1String(f.Cap)), this);
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(f.Name));
        e->setPlaceholderText(Tr(QLatin1String(f.Cap)));
        e->setToolTip(Tr(QLatin1String(f.Hnt)));
        l->setBuddy(e);
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row, 1);
        *f.Ptr = e;
        ++row;
    }
    lay->addLayout(grid);

    auto *btns = new QHBoxLayout();
    struct TBtn {
        QPushButton **Ptr;
        const char *Name, *Cap, *Hnt;
    } buttons[] = {
        {&BtnRootAdd, "BtnRootAdd", "Set-Root-Add-Capt", "Set-Root-Add-Hnt"},
        {&BtnRootUpd, "BtnRootUpd", "Set-Root-Upd-Capt", "Set-Root-Upd-Hnt"},
        {&BtnRootDel, "BtnRootDel", "Set-Root-Del-Capt", "Set-Root-Del-Hnt"},
    };
    for (const TBtn &b : buttons) {
        auto *p = new QPushButton(Tr(QLatin1String(b.Cap)), this);
        p->setObjectName(QLatin1String(b.Name));
        p->setToolTip(Tr(QLatin1String(b.Hnt)));
        // Push buttons in a QDialog are auto-default, so Enter in a field could otherwise press
        // one of these.
        p->setAutoDefault(false);
        btns->addWidget(p);
        *b.Ptr = p;
    }
    btns->addStretch(1);
    lay->addLayout(btns);

    // Both signals are needed. Clicking the line that is already current changes no row but still
    // restores its values and announces it; moving with the arrow keys fills the fields without
    // the status text.
    connect(LBRoots, &QListWidget::itemClicked, this, [this] { LBRootsClick(); });
    connect(LBRoots, &QListWidget::currentRowChanged, this, [this](int R) { ShowRow(R); });
    connect(BtnRootAdd, &QPushButton::clicked, this, &TRootMapFrame::BtnRootAddClick);
    connect(BtnRootUpd, &QPushButton::clicked, this, &TRootMapFrame::BtnRootUpdClick);
    connect(BtnRootDel, &QPushButton::clicked, this, &TRootMapFrame::BtnRootDelClick);
}

void TRootMapFrame::LoadRoots(const TIniFile &Ini, const QString &Section, const QString &FileDefRoot) {
    // Loaded into a temporary state that then replaces FState as a whole, so unsaved edits of the
    // previous section are dropped.
    TRootMapEditState rows;
    rows.Load(Ini, Section, FileDefRoot);
    ShowRoots(rows);
}

void TRootMapFrame::ShowRoots(const TRootMapEditState &Rows) {
    FState = Rows;
    RebuildList(FState.Count() > 0 ? 0 : -1);
}

// An index outside the rows, such as -1 for no selection, shows an empty row and so clears the
// fields.
void TRootMapFrame::ShowRow(int Index) {
    const bool ok = Index >= 0 && Index < FState.Count();
    const TRootMap r = ok ? FState.Rows().at(Index) : TRootMap();
    EditRootFtp->setText(r.FtpRoot);
    EditRootDrive->setText(r.DriveRoot);
    EditRootLocal->setText(r.LocalRoot);
}

void TRootMapFrame::RebuildList(int Select) {
    // Clearing and refilling move the current row, and each move would run ShowRow on a half-built
    // list. As the signals are blocked until the end, ShowRow has to be called by hand below.
    const QSignalBlocker b(LBRoots);
    LBRoots->clear();
    for (const TRootMap &r : FState.Rows())
        LBRoots->addItem(TRootMapEditState::LineText(r));
    // A Select out of range leaves nothing selected.
    LBRoots->setCurrentRow(Select >= 0 && Select < LBRoots->count() ? Select : -1);
    ShowRow(LBRoots->currentRow());
}

void TRootMapFrame::LBRootsClick() {
    const int i = LBRoots->currentRow();
    ShowRow(i);
    if (i < 0 || i >= FState.Count())
        return;
    const TRootMap &r = FState.Rows().at(i);
    QString s = TransLang(QStringLiteral("Set-Root-Sel-Spk"), {r.FtpRoot, r.DriveRoot});
    // The local folder is mentioned just when the row has one.
    if (!r.LocalRoot.isEmpty())
        s += QLatin1Char(' ') + TransLang(QStringLiteral("Set-Root-Sel-Local-Spk"), {r.LocalRoot});
    StatusAdd(s, true);
}

// A refusal leaves the list and the fields as they are, so the typed text can be corrected;
// R.Select is then not used.
void TRootMapFrame::Apply(const TRootMapEditState::TResult &R) {
    if (!R.Done) {
        StatusMsg(Tr(R.Key), true, true);
        return;
    }
    RebuildList(R.Select);
    StatusAdd(Tr(R.Key), true);
}

void TRootMapFrame::BtnRootAddClick() {
    // Add derives the same root by itself, but on its own copy. Setting it here makes it visible
    // even if the row is refused: with the drive "D:\Musik" the field shows "/D/".
    if (EditRootFtp->text().trimmed().isEmpty() && !EditRootDrive->text().trimmed().isEmpty())
        EditRootFtp->setText(TRootMapEditState::DriveLetterRoot(EditRootDrive->text().trimmed()));
    Apply(FState.Add(EditRootFtp->text(), EditRootDrive->text(), EditRootLocal->text()));
}

void TRootMapFrame::BtnRootUpdClick() {
    // No test for a selection is needed: currentRow() is then -1, which Update refuses with its
    // own message key.
    Apply(FState.Update(LBRoots->currentRow(), EditRootFtp->text(), EditRootDrive->text(), EditRootLocal->text()));
}

// A missing selection and the last remaining row are both refused inside Delete.
void TRootMapFrame::BtnRootDelClick() { Apply(FState.Delete(LBRoots->currentRow())); }

/*
 * Runs a dialog with tabs for pages, sets and groups. A button hands the selected row to FState,
 * and a Fill method then rebuilds the list from it and, for sets and groups, the fields that go
 * with the selection. FLoading is up while that happens, so that signals raised by filling are not
 * taken for the user's doing. The show text is stored while it is typed and belongs to FShowSet,
 * the set whose fields were last shown, which need not be the selected one. Group fields wait for
 * the apply button.
 */
#include "pads/ui/padmanageform.h"

#include "core/dialogs.h"
#include "core/texts/outcomefirst.h"
#include "core/texts/status.h"
#include "pads/padstore.h"
#include "pads/padtexts.h"
#include "pads/ui/paddialogfocus.h"
#include "pads/ui/padsettingsform.h"
#include "widgets/pagestep.h"

#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

QString T(const char *AKey)
{
    return LpText(QLatin1String(AKey));
}

// Each column is a text key and a width in pixels. The rows are flat, so the space for branch
// arrows is left out.
QTreeWidget *List(QWidget *AParent, int AWidth, int AHeight, const QList<QPair<const char *, int>> &AColumns)
{
    auto *L = new QTreeWidget(AParent);
    L->setGeometry(8, 8, AWidth, AHeight);
    L->setRootIsDecorated(false);
    L->setSelectionMode(QAbstractItemView::SingleSelection);
    L->setSelectionBehavior(QAbstractItemView::SelectRows);
    L->setEditTriggers(QAbstractItemView::NoEditTriggers);
    L->setColumnCount(int(AColumns.size()));
    QStringList Captions;
    for (const auto &C : AColumns)
        Captions << T(C.first);
    L->setHeaderLabels(Captions);
    for (int I = 0; I < AColumns.size(); ++I)
        L->setColumnWidth(I, AColumns[I].second);
    return L;
}

QPushButton *Button(QWidget *AParent, const char *AKey, int ALeft, int ATop, int AWidth = 120)
{
    auto *B = new QPushButton(T(AKey), AParent);
    B->setGeometry(ALeft, ATop, AWidth, 28);
    // Push buttons in a dialog are auto-default; a focused one would take Enter away from the
    // close button.
    B->setAutoDefault(false);
    return B;
}

QLabel *Label(QWidget *AParent, const QString &AText, int ALeft, int ATop, int AWidth, QWidget *ABuddy)
{
    auto *L = new QLabel(AText, AParent);
    L->setGeometry(ALeft, ATop, AWidth, 16);
    // The buddy ties the caption to its field for shortcuts and screen readers, so the field has
    // to be created before its label.
    L->setBuddy(ABuddy);
    return L;
}

// Clearing drops the selection too, so a caller has to select a row afterwards. Subs fill the
// columns from 1 on, as column 0 holds the caption.
void FillRows(QTreeWidget *AList, const QList<TManageRow> &ARows)
{
    AList->clear();
    for (const TManageRow &R : ARows) {
        auto *It = new QTreeWidgetItem(AList);
        It->setText(0, R.Caption);
        for (int C = 0; C < R.Subs.size(); ++C)
            It->setText(C + 1, R.Subs[C]);
    }
}

void SelectRow(QTreeWidget *AList, int ARow)
{
    // Any row outside the list, -1 included, leaves nothing current and nothing selected.
    if (ARow < 0 || ARow >= AList->topLevelItemCount()) {
        AList->setCurrentItem(nullptr);
        AList->clearSelection();
        return;
    }
    QTreeWidgetItem *It = AList->topLevelItem(ARow);
    AList->setCurrentItem(It);
    It->setSelected(true);
    AList->scrollToItem(It);
}

int RowOf(const QTreeWidget *AList)
{
    QTreeWidgetItem *It = AList->currentItem();
    // An item can stay current after it was deselected, so being current alone does not count as
    // chosen.
    return It && It->isSelected() ? AList->indexOfTopLevelItem(It) : -1;
}

} // namespace

// Build has to come first, since the Fill methods write into its widgets. With nothing selected
// yet, each list starts on its first row.
TManageForm::TManageForm(QWidget *AOwner, TLaunchpadStore &AStore) : QDialog(AOwner), FState(AStore, Dialogs())
{
    setObjectName(QStringLiteral("PadManageForm"));
    Build();
    FillPages(QString());
    FillSets(0);
    FillGroups(AStore.Groups().isEmpty() ? QString() : AStore.Groups().first().Name);
    InstallPadFocusAnnounce(this);
    InstallPadPageSteps(this, [this](int D) { StepPageSaid(D); });
    FPageList->setFocus();
}

// Switching the tab and moving the focus would each be announced on their own. FStepping silences
// TabChanged during the step, and one text is said afterwards: the tab, then the control landed
// on, if there is one.
void TManageForm::StepPageSaid(int ADelta)
{
    FStepping = true;
    setProperty(PadQuietFocus, true);
    QWidget *Landed = StepPage(FTabs, ADelta);
    setProperty(PadQuietFocus, false);
    FStepping = false;
    QString Text = ControlDescription(PadControlFacts(FTabs->tabBar()));
    const QString Control = Landed ? ControlDescription(PadControlFacts(Landed)) : QString();
    if (!Control.isEmpty())
        Text += QStringLiteral(", ") + Control;
    AnnounceText(Landed ? Landed : FTabs->tabBar(), Text);
}

void TManageForm::Build()
{
    setWindowTitle(T("mg.title"));
    // The size is fixed because all controls are placed by absolute coordinates.
    setFixedSize(640, 470);
    FTabs = new QTabWidget(this);
    FTabs->setGeometry(8, 8, 624, 410);

    // Pages
    auto *Pages = new QWidget;
    FTabs->addTab(Pages, T("mg.tab.pages"));
    FPageList = List(Pages, 470, 360, {{"mg.col.name", 220}, {"mg.col.pads", 60}, {"mg.col.sets", 170}});
    FPageNew = Button(Pages, "mg.new", 486, 8);
    FPageRename = Button(Pages, "mg.rename", 486, 42);
    FPageDup = Button(Pages, "mg.dup", 486, 76);
    FPageDelete = Button(Pages, "mg.delete", 486, 110);

    // Sets
    auto *Sets = new QWidget;
    FTabs->addTab(Sets, T("mg.tab.sets"));
    FSetList = List(Sets, 300, 200, {{"mg.col.name", 150}, {"mg.col.show", 130}});
    FSetNew = Button(Sets, "mg.new", 316, 8);
    FSetRename = Button(Sets, "mg.rename", 316, 42);
    FSetDup = Button(Sets, "mg.dup", 316, 76);
    FSetDelete = Button(Sets, "mg.delete", 316, 110);
    auto *Levels = new QGroupBox(T("mg.levels"), Sets);
    Levels->setGeometry(8, 214, 600, 160);
    // Rows are 27 px apart, so the third box (I = 2) sits at 74. The index counts from 0, the
    // level handed on from 1. The activated signal comes only from a choice by the user, not from
    // filling the box.
    for (int I = 0; I < 5; ++I) {
        FLevel[I] = new QComboBox(Levels);
        FLevel[I]->setGeometry(90, 20 + I * 27, 200, 24);
        Label(Levels, LpFormat(QStringLiteral("mg.level"), {I + 1}), 10, 24 + I * 27, 78, FLevel[I]);
        connect(FLevel[I], &QComboBox::activated, this, [this, I] { LevelChosen(I + 1); });
    }
    FShowEdit = new QLineEdit(Levels);
    FShowEdit->setGeometry(310, 40, 280, 24);
    Label(Levels, T("mg.show"), 310, 20, 280, FShowEdit);
    // Stored with every change, as every other action of the dialog; a
    // refused text is told when the field is left.
    connect(FShowEdit, &QLineEdit::textEdited, this, [this] { StoreTypedShow(); });
    // This comes with Enter or when the field loses the focus; textEdited comes only from typing,
    // not from setText.
    connect(FShowEdit, &QLineEdit::editingFinished, this, [this] { CommitShow(); });

    // Groups
    auto *Groups = new QWidget;
    FTabs->addTab(Groups, T("mg.tab.groups"));
    FGroupList = List(Groups, 470, 200,
                      {{"mg.col.name", 130}, {"mg.col.rule", 80}, {"mg.col.fade", 110}, {"mg.col.color", 70},
                       {"mg.col.pads", 50}});
    FGroupNew = Button(Groups, "mg.new", 486, 8);
    FGroupDelete = Button(Groups, "mg.delete", 486, 42);
    FGroupName = new QLineEdit(Groups);
    FGroupName->setGeometry(160, 220, 200, 24);
    Label(Groups, T("mg.group.name"), 8, 224, 150, FGroupName);
    FGroupRule = new QComboBox(Groups);
    FGroupRule->setGeometry(160, 250, 440, 24);
    FGroupRule->addItems(TManageState::RuleItems());
    Label(Groups, T("mg.group.rule"), 8, 254, 150, FGroupRule);
    FGroupFade = new QLineEdit(Groups);
    FGroupFade->setGeometry(160, 280, 80, 24);
    // Only digits can be typed; an empty field is allowed too.
    FGroupFade->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), FGroupFade));
    Label(Groups, T("mg.group.fade"), 8, 284, 150, FGroupFade);
    FGroupColor = new QLineEdit(Groups);
    FGroupColor->setGeometry(160, 310, 100, 24);
    Label(Groups, T("mg.group.color"), 8, 314, 150, FGroupColor);
    FGroupColorBtn = Button(Groups, "mg.color", 270, 308);
    FGroupApply = Button(Groups, "mg.apply", 160, 344);

    FClose = new QPushButton(T("mg.close"), this);
    FClose->setGeometry(520, 430, 110, 30);
    FClose->setAutoDefault(false);
    FClose->setDefault(true);

    // Connected only now: adding the first tab already emits currentChanged, and TabChanged needs
    // the widgets of all three tabs.
    connect(FTabs, &QTabWidget::currentChanged, this, [this] { TabChanged(); });
    for (QTreeWidget *L : {FPageList, FSetList, FGroupList})
        connect(L, &QTreeWidget::itemSelectionChanged, this, [this, L] { ListSelected(L); });

    connect(FPageNew, &QPushButton::clicked, this, [this] {
        // The new page is said before the button the focus comes back to.
        TOutcomeFirst First;
        // An empty id means that no page was made, and the list stays as it is.
        const QString Id = FState.NewPage();
        if (Id.isEmpty())
            return;
        FillPages(Id);
        const QList<QTreeWidgetItem *> Sel = FPageList->selectedItems();
        const TPadPage *Page = FState.Store().FindPage(Id);
        if (Page && !Sel.isEmpty())
            StatusAdd(LpFormat(QStringLiteral("mg.newpage"), {Page->Name, FPageList->indexOfTopLevelItem(Sel.first()) + 1,
                                                               FPageList->topLevelItemCount()}),
                      true);
    });
    connect(FPageRename, &QPushButton::clicked, this, [this] {
        // The id is read again after the rename to select the same page in the rebuilt list.
        if (!FState.RenamePage(SelectedPageId()).isEmpty())
            FillPages(SelectedPageId());
    });
    connect(FPageDup, &QPushButton::clicked, this, [this] {
        const QString Id = FState.DuplicatePage(SelectedPageId());
        if (!Id.isEmpty())
            FillPages(Id);
    });
    connect(FPageDelete, &QPushButton::clicked, this, [this] {
        if (FState.DeletePage(SelectedPageId()))
            FillPages(QString());
    });

    connect(FSetNew, &QPushButton::clicked, this, [this] {
        // A negative index means there is no new set to show; otherwise it is the row to select.
        if (const int I = FState.NewSet(); I >= 0)
            FillSets(I);
    });
    connect(FSetRename, &QPushButton::clicked, this, [this] {
        if (const int I = FState.RenameSet(SelectedSet()); I >= 0)
            FillSets(I);
    });
    connect(FSetDup, &QPushButton::clicked, this, [this] {
        if (const int I = FState.DuplicateSet(SelectedSet()); I >= 0)
            FillSets(I);
    });
    connect(FSetDelete, &QPushButton::clicked, this, [this] {
        const int Before = SelectedSet();
        if (Before >= 0 && FState.Store().Sets().size() > 0) {
            const int Count = int(FState.Store().Sets().size());
            // The result alone does not decide: a negative index with fewer sets than before still
            // refills the list, and then selects the first row.
            const int I = FState.DeleteSet(Before);
            if (I >= 0 || int(FState.Store().Sets().size()) < Count)
                FillSets(std::max(I, 0));
        }
    });

    connect(FGroupNew, &QPushButton::clicked, this, [this] {
        // The name field gets the focus so that the new group can be named at once.
        const QString Name = FState.NewGroup();
        if (!Name.isEmpty()) {
            FillGroups(Name);
            FGroupName->setFocus();
        }
    });
    connect(FGroupDelete, &QPushButton::clicked, this, [this] {
        // An empty name stands for no particular group, so the selection goes back to the first
        // row.
        if (FState.DeleteGroup(SelectedGroup()))
            FillGroups(QString());
    });
    connect(FGroupApply, &QPushButton::clicked, this, [this] { ApplyGroup(); });
    connect(FGroupColorBtn, &QPushButton::clicked, this, [this] { ChooseColor(); });
    connect(FClose, &QPushButton::clicked, this, [this] { CloseClicked(); });
}

// Anchor has to be set before the dialog is shown, as the place is worked out from it here, ahead
// of the base class.
void TManageForm::showEvent(QShowEvent *AEvent)
{
    PlacePadDialog(this, Anchor);
    QDialog::showEvent(AEvent);
    AnnouncePadDialogShown(this, FPageList);
}

// Takes the list's rows to be in the store's order. The range check covers a list that has not
// been refilled since the store became shorter.
QString TManageForm::SelectedPageId() const
{
    const int Row = RowOf(FPageList);
    const auto &Pages = FState.Store().Pages();
    return Row >= 0 && Row < Pages.size() ? Pages[Row]->Id : QString();
}

int TManageForm::SelectedSet() const
{
    const int Row = RowOf(FSetList);
    // Nothing selected gives -1, just as a row beyond the store's sets does.
    return Row < FState.Store().Sets().size() ? Row : -1;
}

QString TManageForm::SelectedGroup() const
{
    const int Row = RowOf(FGroupList);
    const auto &Groups = FState.Store().Groups();
    return Row >= 0 && Row < Groups.size() ? Groups[Row].Name : QString();
}

void TManageForm::FillPages(const QString &ASelectId)
{
    // Read before the list is cleared, as the selection is lost then. After a deletion the old row
    // number meets the shorter store, so the page that moved up is kept; if the last row went, the
    // first one is selected.
    const QString Keep = ASelectId.isEmpty() ? SelectedPageId() : ASelectId;
    FLoading = true;
    FillRows(FPageList, FState.PageRows());
    int Row = 0;
    const auto &Pages = FState.Store().Pages();
    // Ids are compared without regard to case; without a match row 0 stays chosen.
    for (int I = 0; I < Pages.size(); ++I)
        if (Pages[I]->Id.compare(Keep, Qt::CaseInsensitive) == 0)
            Row = I;
    SelectRow(FPageList, Row);
    FLoading = false;
}

void TManageForm::FillSets(int AIndex)
{
    FLoading = true;
    FillRows(FSetList, FState.SetRows());
    const QStringList Items = FState.LevelItems();
    // The boxes offer the same items and are rebuilt each time, which loses their choice;
    // ShowSetFields puts it back.
    for (QComboBox *C : FLevel) {
        C->clear();
        C->addItems(Items);
    }
    SelectRow(FSetList, std::clamp(AIndex, 0, FSetList->topLevelItemCount() - 1));
    FLoading = false;
    // Called after FLoading is cleared, because the flag does not count: ShowSetFields raises and
    // clears it itself.
    ShowSetFields();
}

void TManageForm::ShowSetFields()
{
    FLoading = true;
    const int Set = SelectedSet();
    // Remembers whose text the show field holds, so that a later commit reaches this set even when
    // another row is selected by then.
    FShowSet = Set;
    for (int L = 0; L < 5; ++L) {
        FLevel[L]->setEnabled(Set >= 0);
        FLevel[L]->setCurrentIndex(FState.LevelIndex(Set, L + 1));
    }
    FShowEdit->setEnabled(Set >= 0);
    // Setting the text also clears the field's modified flag, so TabChanged commits only what was
    // typed.
    FShowEdit->setText(FState.ShowOf(Set));
    FLoading = false;
}

// Selects the first group whose name matches regardless of case, else the first row, and then
// loads its fields.
void TManageForm::FillGroups(const QString &ASelectName)
{
    FLoading = true;
    FillRows(FGroupList, FState.GroupRows());
    int Row = 0;
    const auto &Groups = FState.Store().Groups();
    for (int I = 0; I < Groups.size(); ++I)
        if (Groups[I].Name.compare(ASelectName, Qt::CaseInsensitive) == 0) {
            Row = I;
            break;
        }
    SelectRow(FGroupList, Row);
    FLoading = false;
    ShowGroupFields();
}

void TManageForm::ShowGroupFields()
{
    TGroupFields F;
    const bool Found = FState.GroupFields(SelectedGroup(), F);
    // Without a group the fields are disabled and emptied, and index -1 leaves the rule box
    // without a choice.
    for (QWidget *W : std::initializer_list<QWidget *>{FGroupName, FGroupRule, FGroupFade, FGroupColor, FGroupColorBtn,
                                                       FGroupApply, FGroupDelete})
        W->setEnabled(Found);
    FGroupName->setText(Found ? F.Name : QString());
    FGroupRule->setCurrentIndex(Found ? F.RuleIndex : -1);
    FGroupFade->setText(Found ? F.FadeText : QString());
    FGroupColor->setText(Found ? F.ColorText : QString());
}

void TManageForm::TabChanged()
{
    // A show typed and not yet stored belongs to the set it was typed for.
    if (FShowEdit->isModified())
        CommitShow();
    // Every tab is refilled, since a change on one can show on another, as in the sets column of
    // the pages. The show text had to be committed before this, because FillSets overwrites the
    // field.
    FillPages(QString());
    FillSets(SelectedSet());
    FillGroups(SelectedGroup());
    if (!FStepping)
        AnnouncePadControl(FTabs->tabBar());
}

void TManageForm::ListSelected(QTreeWidget *AList)
{
    if (FLoading)
        return;
    // A refused show text gets the focus back from CommitShow. The fields then stay with the set
    // they were loaded for, so the text can still be corrected.
    if (AList == FSetList) {
        // What was typed for the set shown so far belongs to that set.
        if (!FShowEdit->hasFocus())
            ShowSetFields();
    } else if (AList == FGroupList) {
        ShowGroupFields();
    }
    AnnounceListItem(AList, AList->hasFocus(), PadControlFacts(AList).CurrentRow);
}

bool TManageForm::CommitShow()
{
    // True means that nothing holds the caller up, also when there is nothing to store.
    // FCommitting blocks a second run when the focus moves during the commit and the field reports
    // editingFinished again.
    if (FLoading || FClosing || FCommitting || FShowSet < 0)
        return true;
    FCommitting = true;
    const int Set = FShowSet;
    const bool Ok = FState.StoreShow(Set, FShowEdit->text());
    if (Ok) {
        FShowEdit->setModified(false);
        // Only this cell is rewritten, with the text read back from the state; refilling the list
        // would disturb the selection and the field being typed in.
        if (Set < FSetList->topLevelItemCount())
            FSetList->topLevelItem(Set)->setText(1, FState.ShowOf(Set));
    }
    // The focus returns to the field while FCommitting is still up, so the move cannot start
    // another commit.
    if (!Ok)
        FShowEdit->setFocus();
    FCommitting = false;
    return Ok;
}

void TManageForm::StoreTypedShow()
{
    // A text that would be refused is passed over silently here, or a half-typed one would raise
    // the refusal at every key. It stays in the field until editingFinished.
    if (FLoading || FClosing || FCommitting || FShowSet < 0 ||
        !PadNameRefusal(FShowEdit->text().trimmed(), true).isEmpty())
        return;
    CommitShow();
}

void TManageForm::LevelChosen(int ALevel)
{
    if (FLoading || SelectedSet() < 0)
        return;
    // Levels count from 1, the boxes from 0: level 3 reads FLevel[2].
    FState.ChooseLevel(SelectedSet(), ALevel, FLevel[ALevel - 1]->currentIndex());
}

void TManageForm::ApplyGroup()
{
    // The selected row names the group to change, as the name field may already hold its new name.
    const QString Old = SelectedGroup();
    TGroupFields F{FGroupName->text(), FGroupRule->currentIndex(), FGroupFade->text(), FGroupColor->text()};
    switch (FState.ApplyGroup(Old, F)) {
    case gaDone:
        // The rebuilt list is searched by the new name, trimmed. The refusals below leave the
        // entries alone and only move the focus to the field to correct.
        FillGroups(F.Name.trimmed());
        break;
    case gaBadColor:
        FGroupColor->setFocus();
        break;
    case gaBadName:
    case gaExists:
        FGroupName->setFocus();
        break;
    case gaNothing:
        break;
    }
}

// Only fills the text field; the group gets the colour when ApplyGroup runs. A text that is no
// colour starts the picker at white.
void TManageForm::ChooseColor()
{
    QColor Chosen;
    const QColor Start(FGroupColor->text().trimmed());
    Dialogs().ShowModal(QStringLiteral("PadColor"), [&] {
        Chosen = QColorDialog::getColor(Start.isValid() ? Start : QColor(Qt::white), this, T("mg.color"));
        // A cancelled picker returns an invalid colour, and the field then keeps its text.
        return Chosen.isValid();
    });
    if (Chosen.isValid())
        FGroupColor->setText(TManageState::ColorText(Chosen.red(), Chosen.green(), Chosen.blue()));
}

void TManageForm::CloseClicked()
{
    // A refused show text keeps the dialog open. The field is disabled when no set is selected,
    // and then there is nothing to commit.
    if (FShowEdit->isEnabled() && !CommitShow())
        return;
    accept();
}

// The flag goes up before the base class hides the dialog: the field losing its focus would
// otherwise commit the text or report a refusal on the way out.
void TManageForm::reject()
{
    // Esc closes as the close button does: what is stored stays; a refused
    // show text (never stored) is left behind.
    FClosing = true;
    QDialog::reject();
}

// Returns only when the dialog is closed. The form holds on to the store while it runs, and Anchor
// is set ahead of exec because showEvent reads it.
void ShowManageDialog(TLaunchpadStore &AStore, const QRect &ARect)
{
    TManageForm Form(nullptr, AStore);
    Form.Anchor = ARect;
    Dialogs().ShowModal(QStringLiteral("PadManage"), [&Form] { return Form.exec() == QDialog::Accepted; });
}

void TManageForm::keyPressEvent(QKeyEvent *AEvent)
{
    // Enter in a text field stays there; elsewhere it presses the default button.
    if (PadFieldKeepsEnter(focusWidget(), AEvent->key(), AEvent->modifiers())) {
        // Accepting the event ends it here; QDialog would press the default button and so close
        // the dialog.
        AEvent->accept();
        return;
    }
    QDialog::keyPressEvent(AEvent);
}

// The pad window's changes: edit mode and edit panel, assigning sound files
// (file dialog, source lists, drops), moving and swapping pads, and the
// window's place.
#include "pads/ui/launchpadpadform.h"
#include "widgets/fullscreen.h"

#include "core/dialogs.h"
#include "core/endjoblist.h"
#include "core/netpool.h"
#include "core/entrykinds.h"
#include "core/settings/monitors.h"
#include "pads/padplayer.h"
#include "pads/padstore.h"
#include "pads/padtexts.h"
#include "pads/ui/paddialogfocus.h"
#include "pads/ui/padformrules.h"
#include "pads/ui/padgrid.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <utility>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace {
// The pads' fetches outlive the window that asked: their answers go to the
// window of then, or are parked or said (see StartAssign).
TEndJobList &PadFetches() {
    // Built on first use and shared by every pad window of the program, so a fetch stays held here
    // after the window that began it is destroyed.
    static TEndJobList jobs;
    return jobs;
}

QString T(const char *AKey)
{
    return LpText(QString::fromLatin1(AKey));
}

// The order of the play mode box. The first entry doubles as the fallback: LoadEditPanel shows it
// for a free cell and for a mode word the box does not hold.
const TPadMode kModes[] = {pmOnceFromStart, pmOnceResume, pmLoopFromStart, pmLoopResume, pmHold};

// The file dialog's filter from the text's "description|patterns|..." form.
QString QtFilter(const QString &AFilter)
{
    // Pairs of description and patterns become Qt's form: "Audio|*.wav;*.mp3|All|*.*" gives "Audio
    // (*.wav *.mp3);;All (*)". A description left over at the end without patterns is skipped by
    // the I + 1 bound.
    const QStringList Parts = AFilter.split(QLatin1Char('|'));
    QStringList Out;
    for (int I = 0; I + 1 < Parts.size(); I += 2) {
        QString Patterns = Parts[I + 1];
        Patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // A plain star also matches names without a dot.
        if (Patterns == QStringLiteral("*.*"))
            Patterns = QStringLiteral("*");
        Out << Parts[I] + QStringLiteral(" (") + Patterns + QLatin1Char(')');
    }
    return Out.join(QStringLiteral(";;"));
}

QString StoreErrorText(const std::exception &AError)
{
    // The store's own errors carry their message as a QString; for other exceptions what() is read
    // as UTF-8.
    if (const auto *Store = dynamic_cast<const EPadStoreError *>(&AError))
        return Store->Text;
    return QString::fromUtf8(AError.what());
}

} // namespace

void TLaunchpadPadForm::BuildEditPanel()
{
    FEditPanel = new QWidget(this);
    // The panel has no layout of its own: each control sits at fixed pixels, the lowest buttons
    // ending at 110 + 28 = 138. A further row needs more height here.
    FEditPanel->setFixedHeight(150);
    // Takes a control that already exists, because the label becomes its buddy. With no layout to
    // size it, the label has to fit itself to its text.
    auto Labelled = [this](QWidget *AControl, const char *AKey, int ALeft, int ATop) {
        auto *L = new QLabel(T(AKey), FEditPanel);
        L->move(ALeft, ATop);
        L->adjustSize();
        L->setBuddy(AControl);
    };
    FNameEdit = new QLineEdit(FEditPanel);
    FNameEdit->setGeometry(8, 24, 160, 24);
    Labelled(FNameEdit, "name", 8, 6);
    FFileBtn = new QPushButton(T("file"), FEditPanel);
    FFileBtn->setGeometry(180, 23, 140, 26);
    FSourceBtn = new QPushButton(T("fromsrc"), FEditPanel);
    FSourceBtn->setGeometry(330, 23, 140, 26);
    FFileLabel = new QLabel(FEditPanel);
    FFileLabel->setGeometry(480, 28, 270, 16);
    FColorEdit = new QLineEdit(FEditPanel);
    FColorEdit->setGeometry(8, 70, 90, 24);
    Labelled(FColorEdit, "colorlabel", 8, 52);
    FColorBtn = new QPushButton(T("color"), FEditPanel);
    FColorBtn->setGeometry(104, 69, 80, 26);
    FModeCombo = new QComboBox(FEditPanel);
    FModeCombo->setGeometry(200, 70, 200, 24);
    // Each entry shows the translated text and carries the mode's word as data. LoadEditPanel and
    // ApplyClick go by that word, so neither depends on the language or on the order of the
    // entries.
    for (TPadMode Mode : kModes)
        FModeCombo->addItem(LpText(QStringLiteral("mode.") + PadModeWord(Mode)), PadModeWord(Mode));
    Labelled(FModeCombo, "playmode", 200, 52);
    FVolumeEdit = new QSpinBox(FEditPanel);
    // LoadEditPanel clamps a stored volume to these same bounds; change both together.
    FVolumeEdit->setRange(0, 150);
    FVolumeEdit->setValue(100);
    FVolumeEdit->setGeometry(412, 70, 76, 24);
    Labelled(FVolumeEdit, "volume", 412, 52);
    FGroupCombo = new QComboBox(FEditPanel);
    FGroupCombo->setEditable(true);
    FGroupCombo->setGeometry(520, 70, 160, 24);
    Labelled(FGroupCombo, "group", 520, 52);
    FApplyBtn = new QPushButton(T("apply"), FEditPanel);
    FApplyBtn->setGeometry(8, 110, 120, 28);
    FDeleteBtn = new QPushButton(T("delete"), FEditPanel);
    FDeleteBtn->setGeometry(140, 110, 120, 28);

    // Controls and Hints are paired by index, ten of each. A control added to one list needs its
    // hint at the same place in the other, or the ones after it get the wrong hint.
    const QList<QWidget *> Controls = {FNameEdit,   FFileBtn,   FSourceBtn, FColorEdit, FColorBtn,
                                       FModeCombo, FVolumeEdit, FGroupCombo, FApplyBtn, FDeleteBtn};
    const char *Hints[] = {"h.name",     "h.file",   "h.fromsrc", "h.color", "h.colorbtn",
                           "h.playmode", "h.volume", "h.group",   "h.apply", "h.delete"};
    for (int I = 0; I < Controls.size(); ++I) {
        SetPadHint(Controls[I], QString::fromLatin1(Hints[I]));
        Controls[I]->installEventFilter(this);
    }
    // What the presenter types or chooses and has not applied yet.
    auto Typed = [this] {
        // LoadEditPanel fills the boxes through setCurrentIndex, setValue and setEditText, which
        // raise the same signals as the user's choice. Without this flag, merely showing a pad
        // would count as an unapplied edit.
        if (!FPanelLoading)
            FPanelEdits.Edit();
    };
    connect(FNameEdit, &QLineEdit::textEdited, this, Typed);
    connect(FColorEdit, &QLineEdit::textEdited, this, Typed);
    connect(FModeCombo, &QComboBox::currentIndexChanged, this, Typed);
    connect(FVolumeEdit, &QSpinBox::valueChanged, this, Typed);
    connect(FGroupCombo, &QComboBox::editTextChanged, this, Typed);
    connect(FApplyBtn, &QPushButton::clicked, this, &TLaunchpadPadForm::ApplyClick);
    connect(FDeleteBtn, &QPushButton::clicked, this, &TLaunchpadPadForm::DeleteClick);
    connect(FColorBtn, &QPushButton::clicked, this, &TLaunchpadPadForm::ColorClick);
    connect(FFileBtn, &QPushButton::clicked, this, &TLaunchpadPadForm::FileClick);
    connect(FSourceBtn, &QPushButton::clicked, this,
            [this] { FetchFromSource(nullptr, FState.SelRow, FState.SelCol); });
    FEditPanel->hide();
    // The cast is unchecked: the window must already have a QVBoxLayout as its layout, and FGrid
    // must exist too, since its handlers are set right below.
    static_cast<QVBoxLayout *>(layout())->addWidget(FEditPanel);

    // A press only notes a possible drag; DragRow 0 means there is none. It is cleared first for
    // each button, so a press on a free cell or outside edit mode cannot carry on an earlier drag.
    FGrid->OnMouseDown = [this](QMouseEvent *E) {
        FState.DragRow = 0;
        FState.GridMouse = E->button() == Qt::LeftButton;
        if (E->button() != Qt::LeftButton || !FState.EditMode)
            return;
        TPadPage *Page = CurrentPage();
        const auto Cell = FGrid->CellAt(E->position().toPoint());
        TPadDef Def;
        // CellAt counts from 0 with x as the column and y as the row, while pads count from 1: the
        // cell x = 2, y = 4 is row 5, column 3. The same conversion recurs wherever a point
        // becomes a cell.
        if (Page && Cell && Page->Find(Cell->y() + 1, Cell->x() + 1, Def)) {
            FState.DragRow = Cell->y() + 1;
            FState.DragCol = Cell->x() + 1;
            FState.DragPage = Page;
            FState.DragPt = E->position().toPoint();
        }
    };
    // The pad drag stays inside the window: the grid keeps the mouse while
    // the button is held, so resting on a tab switches the level and the
    // release over a cell drops the pad there.
    FGrid->OnMouseMove = [this](QMouseEvent *E) {
        if (!(E->buttons() & Qt::LeftButton) || FState.DragRow <= 0)
            return;
        const QPoint Pos = E->position().toPoint();
        FState.DragScreen = FGrid->mapToGlobal(Pos);
        if (!FState.Dragging) {
            // The point of the press is compared with the present one, so a slight movement during
            // a click does not turn it into a drag.
            if (!PadDragStarts(FState.DragPt, Pos))
                return;
            FState.Dragging = true;
            FState.HoverTab = -1;
            FHoverTimer->start();
        }
        // The selection follows the pointer to show where the pad would land. It is moved when the
        // cell changes, not with each mouse event.
        if (FState.EditMode && CurrentPage())
            if (const auto Cell = FGrid->CellAt(Pos))
                if (Cell->y() + 1 != FState.SelRow || Cell->x() + 1 != FState.SelCol)
                    SelectPad(Cell->y() + 1, Cell->x() + 1);
    };
    FGrid->OnMouseUp = [this](QMouseEvent *E) {
        // Without a drag the state stays as it is, GridMouse included, so the press can still
        // count as a click.
        if (!FState.Dragging)
            return;
        // With the list shown, or with the release outside the cells, there is no target: the drag
        // ends and the pad stays where it was.
        const auto Cell = FGrid->isVisible() ? FGrid->CellAt(E->position().toPoint()) : std::nullopt;
        if (Cell && FState.DragRow > 0 && FState.DragPage)
            MovePad(FState.DragPage, FState.DragRow, FState.DragCol, Cell->y() + 1, Cell->x() + 1);
        FState.DragRow = 0;
        FState.Dragging = false;
        FState.HoverTab = -1;
        // Pad drags and drags from elsewhere share the hover timer. Whichever ends first leaves it
        // running for the other; FileDragEnd does the same from its side.
        if (!FState.ExtDrag)
            FHoverTimer->stop();
        // The release ends a drag, it is no click.
        FState.GridMouse = false;
    };
    FGrid->OnDragOver = [this](QDragMoveEvent *E) {
        const QStringList Files = DraggedFiles(E->mimeData());
        // Files are looked at before the source lists, so a drag that carries local files is
        // judged as a file drop even when it starts at a control of the program.
        if (!Files.isEmpty()) {
            if (!FileDropAllowed())
                return false;
            FileDragMove(FGrid->mapToGlobal(E->position().toPoint()));
            return true;
        }
        if (!E->source() || !OnSourceCheck || !OnSourceCheck(E->source()) || !CurrentPage())
            return false;
        FState.ExtDrag = true;
        FState.DragScreen = FGrid->mapToGlobal(E->position().toPoint());
        FHoverTimer->start();
        if (const auto Cell = FGrid->CellAt(E->position().toPoint()))
            if (Cell->y() + 1 != FState.SelRow || Cell->x() + 1 != FState.SelCol)
                SelectPad(Cell->y() + 1, Cell->x() + 1);
        return true;
    };
    FGrid->OnDragLeave = [this] { FileDragEnd(); };
    FGrid->OnDrop = [this](QDropEvent *E) { HandleDrop(E, FGrid); };
}

// ---- edit mode and panel ----

void TLaunchpadPadForm::SetEditMode(bool AValue, bool ASay)
{
    // Set before anything else here, since LoadEditPanel returns at once outside edit mode and the
    // rebuilt view depends on it.
    FState.EditMode = AValue;
    FEditPanel->setVisible(AValue);
    // The button names the mode a click leads to, the label the mode that is on: in edit mode the
    // button reads "send" and the label "edit".
    FEditBtn->setText(T(AValue ? "send" : "edit"));
    FModeLabel->setText(T(AValue ? "edit" : "send"));
    if (ASay)
        RaiseAnnounce(T(AValue ? "editon" : "editoff"));
    RefreshGridHint();
    RefreshPadHint(FEditBtn);
    UpdateOccupiedVisible();
    RebuildView();
    FState.Signature.clear();
}

TPadWindowView TLaunchpadPadForm::View() const
{
    // Filled by position: the order must match the fields of TPadWindowView, where Level, Row and
    // Col are all ints and a mix-up would compile.
    return TPadWindowView{FState.EditMode, ListShown(), CurrentLevel(), FState.SelRow, FState.SelCol};
}

void TLaunchpadPadForm::ApplyView(const TPadWindowView &AView)
{
    // A level the tabs do not have leaves the present one. Tabs count from 0, so level 3 is index
    // 2. The signals are blocked because both branches at the end rebuild the view anyway, by then
    // with the list and the cell set as well.
    if (AView.Level >= 1 && AView.Level <= FTabs->count() && AView.Level != CurrentLevel()) {
        const QSignalBlocker Block(FTabs);
        FTabs->setCurrentIndex(AView.Level - 1);
    }
    ShowList(AView.List);
    SelectPad(AView.Row, AView.Col);
    // A shown window says the mode as it comes back; one still to be shown
    // says it as it opens.
    if (AView.EditMode != FState.EditMode)
        SetEditMode(AView.EditMode, isVisible());
    else
        RebuildView();
}

void TLaunchpadPadForm::LoadEditPanel()
{
    if (!FState.EditMode)
        return;
    TPadPage *Page = CurrentPage();
    // The key names page and cell, for instance "abc:3:5" for row 3, column 5 of page "abc";
    // without a page it is empty. It tells a refresh of the same pad from a change to another one.
    const QString Key = Page ? Page->Id + QString::asprintf(":%d:%d", FState.SelRow, FState.SelCol) : QString();
    FPanelLoading = true;
    TPadDef Def;
    const bool Used = Page && Page->Find(FState.SelRow, FState.SelCol, Def);
    // A refresh of the same pad must not wipe typed text: a sound assigned meanwhile changes the
    // file label, while the name being typed stays.
    if (Key == FPanelKey && FPanelEdits.Changed()) {
        // Typed and not applied: only what the presenter does not type follows.
        FFileLabel->setText(!Used ? QString() : Def.Origin.isEmpty() ? Def.FileName : Def.Origin);
        FPanelLoading = false;
        return;
    }
    FPanelKey = Key;
    // A fresh state, so what was typed for the pad shown before no longer counts as unsaved for
    // this one.
    FPanelEdits = TDocEdits();
    FGroupCombo->clear();
    for (const TGroupDef &Group : FStore->Groups())
        FGroupCombo->addItem(Group.Name);
    FNameEdit->clear();
    FColorEdit->clear();
    FFileLabel->clear();
    FModeCombo->setCurrentIndex(0);
    FVolumeEdit->setValue(100);
    FGroupCombo->setEditText(QString());
    if (Used) {
        FNameEdit->setText(Def.Name);
        FColorEdit->setText(Def.Color);
        FFileLabel->setText(Def.Origin.isEmpty() ? Def.FileName : Def.Origin);
        // findData gives -1 for a word the box does not hold; max turns that into the first mode
        // instead of an empty box.
        FModeCombo->setCurrentIndex(std::max(0, FModeCombo->findData(PadModeWord(Def.Mode))));
        // A stored 180 shows as 150, and Apply then stores the 150, because it writes what the box
        // shows.
        FVolumeEdit->setValue(std::clamp(Def.Volume, 0, 150));
        FGroupCombo->setEditText(Def.Group);
    }
    FPanelLoading = false;
}

bool TLaunchpadPadForm::SavePageOrRestore(TPadPage *APage, const TPadPage &ABefore)
{
    try {
        // Callers change the page in memory first, so they must copy it before the change and pass
        // that copy. On false they return before OnEdited, so the host is not told of a change
        // that was taken back.
        FStore->SavePage(APage);
        return true;
    } catch (const std::exception &E) {
        *APage = ABefore;
        LpLog(QStringLiteral("SavePage"), APage->Id + QStringLiteral(": ") + StoreErrorText(E));
        SetStatus(LpFormat(QStringLiteral("savefail"), {APage->Name, StoreErrorText(E)}));
        RebuildView();
        return false;
    }
}

void TLaunchpadPadForm::StopIfRunning(const TPadPage *APage, int ARow, int ACol)
{
    TPadDef Def;
    if (!FPlayer || !APage || !APage->Find(ARow, ACol, Def))
        return;
    // The player's key is built from the pad found at that cell. Call this while the pad is still
    // in its place: after a delete, a move or a new sound the key could no longer be found.
    const QString Key = FStore->PadSpec(APage, Def).Key;
    if (FPlayer->Running(Key))
        FPlayer->StopPad(Key, FPlayer->StopFadeMs());
}

void TLaunchpadPadForm::ApplyClick()
{
    TPadPage *Page = CurrentPage();
    TPadDef Def;
    // Apply changes a pad that exists. On a free cell it does nothing; a new pad comes from
    // assigning a sound in AssignDone.
    if (!Page || !Page->Find(FState.SelRow, FState.SelCol, Def))
        return;
    const QString Color = FColorEdit->text().trimmed();
    // An empty colour is allowed and is stored as such. Other text has to parse, or nothing is
    // saved and the focus goes to the field to correct it.
    if (!Color.isEmpty() && !ParseHexColor(Color)) {
        RaiseAnnounce(T("colorbad"));
        FColorEdit->setFocus();
        return;
    }
    // Def starts as the stored pad, so what the panel does not edit, such as file, origin, source
    // and cell, goes back unchanged.
    Def.Name = FNameEdit->text().trimmed();
    Def.Color = Color;
    TPadMode Mode;
    // A word that cannot be read leaves the pad's stored mode.
    if (FModeCombo->currentIndex() >= 0 && PadModeFromWord(FModeCombo->currentData().toString(), Mode))
        Def.Mode = Mode;
    Def.Volume = FVolumeEdit->value();
    Def.Group = FGroupCombo->currentText().trimmed();
    const TPadPage Before = *Page;
    // Each BeginSave is answered by either Saved or NotSaved with the same snapshot, so a failed
    // save leaves the typed fields counted as unsaved.
    const TDocEdits::TSnapshot Fields = FPanelEdits.BeginSave();
    Page->SetPad(Def);
    if (!SavePageOrRestore(Page, Before)) {
        FPanelEdits.NotSaved(Fields);
        return;
    }
    // Settled before the view is rebuilt: while edits count as unsaved, LoadEditPanel keeps the
    // typed text and would not show the trimmed name that was stored.
    FPanelEdits.Saved(Fields);
    if (OnEdited)
        OnEdited(Page);
    RebuildView();
    RaiseAnnounce(T("saved"));
}

void TLaunchpadPadForm::DeleteClick()
{
    TPadPage *Page = CurrentPage();
    if (!Page)
        return;
    // A pad that is gone from the page must not play on without a cell.
    StopIfRunning(Page, FState.SelRow, FState.SelCol);
    const TPadPage Before = *Page;
    // The pad goes with what was typed for it.
    const TDocEdits::TSnapshot Fields = FPanelEdits.BeginSave();
    Page->DeletePad(FState.SelRow, FState.SelCol);
    if (!SavePageOrRestore(Page, Before)) {
        FPanelEdits.NotSaved(Fields);
        return;
    }
    FPanelEdits.Saved(Fields);
    if (OnEdited)
        OnEdited(Page);
    RebuildView();
    RaiseAnnounce(T("deleted"));
}

void TLaunchpadPadForm::ColorClick()
{
    // A field that is empty or holds no valid colour opens the dialog at white.
    const QColor Start = ParseHexColor(FColorEdit->text().trimmed()) ? QColor(FColorEdit->text().trimmed())
                                                                       : QColor(Qt::white);
    const QColor C = QColorDialog::getColor(Start, this);
    // A cancelled dialog gives an invalid colour and the field stays as it is. Red 255, green 128,
    // blue 0 becomes "#FF8000".
    if (C.isValid())
        FColorEdit->setText(QString::asprintf("#%.2X%.2X%.2X", C.red(), C.green(), C.blue()));
}

void TLaunchpadPadForm::FileClick()
{
    TPadPage *Page = CurrentPage();
    if (!Page)
        return;
    QString Path;
    // The chosen path also serves as the origin, which the panel shows in place of the store's
    // file name. The source name stays empty, as no source list is involved.
    if (Dialogs().OpenFileDlgFilter(T("pick"), QtFilter(T("filter")), Path))
        AssignFile(Page, FState.SelRow, FState.SelCol, Path, Path, QString());
}

// ---- assigning files ----

bool TLaunchpadPadForm::AssignFile(TPadPage *APage, int ARow, int ACol, const QString &APath, const QString &AOrigin,
                                   const QString &ASource)
{
    // Folders and missing files are turned down here, before a job starts. True means that the
    // copy was started, not that the pad has it; the outcome comes through AssignDone.
    if (!APage || !QFileInfo(APath).isFile())
        return false;
    const std::shared_ptr<bool> Answered = StartAssign(APage, ARow, ACol, TPadFetch{APath, AOrigin, ASource, {}, {}});
    // A copy from a slow disk or mount: the wait is said while it lasts.
    QTimer::singleShot(AssignWaitSaidMs, this, [this, Answered, File = QFileInfo(APath).fileName()] {
        // The flag is shared with the answer, and both run on the window's thread, so a plain bool
        // will do. A copy done after 200 ms says nothing, one that takes 2 s is announced at 500
        // ms. With the window as its context, the timer does not fire once the window is gone.
        if (!*Answered)
            SetStatus(LpFormat(QStringLiteral("fetching"), {File}));
    });
    return true;
}

std::shared_ptr<bool> TLaunchpadPadForm::StartAssign(TPadPage *APage, int ARow, int ACol, const TPadFetch &AFetch)
{
    // The work is split in two: the first function runs on a worker and fills Got, the second
    // reads Got on the window's thread and finds a window to deliver to. Neither captures this or
    // the page pointer, since both may be gone by then.
    const auto Answered = std::make_shared<bool>(false);
    // The window may be replaced (the host opens it anew), closed, and its
    // page deleted before the file is there: the answer goes to the window
    // of then and finds the page again, or its drop is said.
    const QPointer<TLaunchpadPadForm> Self(this);
    const std::shared_ptr<TPadWindowSlot> Slot = FSlot;
    // The folder and the page's id are read now, on the window's thread, so the worker touches
    // neither the store object nor the page.
    const QString Files = FStore->FilesFolder(), PageId = APage->Id;
    const QString Held = CellHeld(APage, ARow, ACol);
    // One of the program end's jobs: given up at the end, its answer is dropped.
    struct TGot {
        bool Fetched = false;
        QString Name, Error;
    };
    const auto Got = std::make_shared<TGot>();
    PadFetches().Hold(TEndJobs::Start(TEndJobCaption(QStringLiteral("Pad-Fetch-Close-Wait-Spk"), {QFileInfo(AFetch.Path).fileName()}),
                           {QStringLiteral("pad fetch of ") + (AFetch.Origin.isEmpty() ? AFetch.Path : AFetch.Origin), [Slot, Alive = FAlive, Files, AFetch, Got] {
        // A file that is already local counts as fetched; the check below still asks whether it is
        // there.
        bool Fetched = !AFetch.Fetch;
        QString Name, Error;
        try {
            if (AFetch.Fetch)
                Fetched = AFetch.Fetch(AFetch.Path);
            // A fetch that reports success but leaves no file counts as failed.
            Fetched = Fetched && QFileInfo(AFetch.Path).isFile();
            // Copied while the asking window lives or the host still takes fetches; otherwise the
            // store would gain a file that no pad uses. Name then stays empty.
            if (Fetched && (*Alive || (Slot && Slot->Taking)))
                Name = TLaunchpadStore::CopyIntoFolder(Files, AFetch.Path);
        } catch (const std::exception &E) {
            // The error crosses to the window's thread as text, where AssignDone logs it.
            Error = StoreErrorText(E);
        }
        // Outside the try, so a fetched file is also given up after a failed or throwing fetch or
        // copy.
        if (AFetch.Release)
            AFetch.Release();
        *Got = {Fetched, Name, Error};
    }, [Self, Slot, PageId, ARow, ACol, Held, AFetch, Got, Answered] {
        const bool Fetched = Got->Fetched;
        const QString Name = Got->Name, Error = Got->Error;
        *Answered = true;
        // Captures by value because a parked delivery runs long after this function has returned.
        const auto Deliver = [=](TLaunchpadPadForm &To) {
            To.AssignDone(PageId, ARow, ACol, Held, AFetch, Fetched, Name, Error);
        };
        const QString File = QFileInfo(AFetch.Path).fileName();
        // Asked for the pads of a profile switched away from: not
        // for any window of the new one.
        if (Slot && Slot->Retired) {
            // Asked before any window is looked for: the window that began the fetch may still be
            // alive, yet its pads belong to the old profile.
            Slot->SayDropped(File);
            return;
        }
        // The asking window comes first, then the host's present one. With neither, the answer is
        // parked if a new window is on its way, or else dropped and said.
        if (TLaunchpadPadForm *To = Self ? Self.data() : Slot ? Slot->Current.data() : nullptr) {
            Deliver(*To);
            return;
        }
        if (Slot && Slot->Taking) {
            // The host opens the window anew: the answer waits for it.
            Slot->Parked.append({File, Deliver});
            return;
        }
        LpLog(QStringLiteral("AssignFile"), File + QStringLiteral(": no pad window to take it"));
        if (Slot && Slot->Say)
            Slot->Say(LpFormat(QStringLiteral("fetchnowindow"), {File}));
    }, {}}));
    return Answered;
}

QString TLaunchpadPadForm::CellHeld(const TPadPage *APage, int ARow, int ACol) const
{
    TPadDef Def;
    if (!APage || !APage->Find(ARow, ACol, Def))
        return QString();
    // A free cell gives an empty string, a pad its name, file and origin. Colour, mode, volume and
    // group are left out, so changing those during a fetch does not drop the answer, while
    // renaming the pad does. The line breaks keep "ab" + "c" apart from "a" + "bc".
    return Def.Name + QLatin1Char('\n') + Def.FileName + QLatin1Char('\n') + Def.Origin;
}

void TLaunchpadPadForm::AssignDone(const QString &APageId, int ARow, int ACol, const QString &AHeld,
                                   const TPadFetch &AFetch, bool AFetched, const QString &AStoreName,
                                   const QString &AError)
{
    // The page is looked up by id because it may have been deleted during the fetch. The checks go
    // from the place to the file: page, cell, fetch, copy; the pad is changed after all four have
    // passed.
    TPadPage *Page = FStore->FindPage(APageId);
    if (!Page) {
        LpLog(QStringLiteral("AssignFile"), AFetch.Path + QStringLiteral(": the page is gone: ") + APageId);
        SetStatus(LpFormat(QStringLiteral("fetchnopage"), {QFileInfo(AFetch.Path).fileName()}));
        return;
    }
    // The cell got another pad (or lost its pad) meanwhile: that pad keeps
    // its own sound.
    if (CellHeld(Page, ARow, ACol) != AHeld) {
        const QString File = QFileInfo(AFetch.Path).fileName();
        LpLog(QStringLiteral("AssignFile"), File + QStringLiteral(": the cell changed meanwhile: ") + APageId +
                                                QString::asprintf(" %d/%d", ARow, ACol));
        SetStatus(LpFormat(QStringLiteral("fetchdropped"), {File, QString::asprintf("%d/%d", ARow, ACol)}));
        return;
    }
    if (!AFetched) {
        // The error is empty when the fetch simply returned false or the file was missing.
        if (!AError.isEmpty())
            LpLog(QStringLiteral("FetchFromSource"), AFetch.Origin + QStringLiteral(": ") + AError);
        // With a fetch function the source list had nothing usable; without one the local file was
        // not there to copy.
        RaiseAnnounce(T(AFetch.Fetch ? "nosrc" : "copyfail"));
        return;
    }
    // Fetched but without a store name: the copy threw, or the worker skipped it because no window
    // was taking it.
    if (AStoreName.isEmpty()) {
        LpLog(QStringLiteral("AssignFile"), AFetch.Path + QStringLiteral(": ") + AError);
        RaiseAnnounce(T("copyfail"));
        return;
    }
    TPadDef Def;
    // A free cell gets a new pad with default values, named after the file: "news.2.wav" gives
    // "news.2". An existing pad keeps its name, colour, mode, volume and group and changes just
    // its sound.
    if (!Page->Find(ARow, ACol, Def)) {
        Def = TPadDef();
        Def.Used = true;
        Def.Row = ARow;
        Def.Col = ACol;
        Def.Mode = pmOnceFromStart;
        Def.Volume = 100;
        Def.Name = QFileInfo(AFetch.Path).completeBaseName();
    } else {
        // The pad gets another sound: the old one stops first.
        StopIfRunning(Page, ARow, ACol);
    }
    Def.FileName = AStoreName;
    Def.Origin = AFetch.Origin;
    Def.Source = AFetch.SourceName;
    const TPadPage Before = *Page;
    Page->SetPad(Def);
    if (!SavePageOrRestore(Page, Before))
        return;
    if (OnEdited)
        OnEdited(Page);
    // The outcome first: the rebuilt view may move the focus line.
    RaiseAnnounce(QStringLiteral("%1: %2").arg(T("saved"), Def.Name));
    RebuildView();
}

bool TLaunchpadPadForm::FetchFromSource(QObject *ASource, int ARow, int ACol)
{
    TPadPage *Page = CurrentPage();
    if (!Page || !OnSourceFetch)
        return false;
    TPadFetch Fetch;
    bool Found = false;
    try {
        // An exception from the host's handler is logged and then treated like an empty list, so
        // the presenter hears that there is no source.
        Found = OnSourceFetch(ASource, Fetch);
    } catch (const std::exception &E) {
        LpLog(QStringLiteral("FetchFromSource"), QString::fromUtf8(E.what()));
    }
    if (!Found) {
        RaiseAnnounce(T("nosrc"));
        return false;
    }
    // The fetch may take a while: said as it starts.
    SetStatus(LpFormat(QStringLiteral("fetching"), {QFileInfo(Fetch.Path).fileName()}));
    // The target is fixed here by page id and cell. Changing the level or the selection during the
    // fetch does not redirect the sound.
    StartAssign(Page, ARow, ACol, Fetch);
    return true;
}

// ---- moving and swapping ----

void TLaunchpadPadForm::MovePad(TPadPage *ASourcePage, int ASourceRow, int ASourceCol, int ARow, int ACol)
{
    TPadPage *Page = CurrentPage();
    if (!Page || !ASourcePage)
        return;
    TPadDef Source, Target;
    const bool SourceUsed = ASourcePage->Find(ASourceRow, ASourceCol, Source);
    const bool TargetUsed = Page->Find(ARow, ACol, Target);
    const bool Same = ASourcePage == Page && ASourceRow == ARow && ASourceCol == ACol;
    // None covers the moves that change nothing. It is settled before any pad is stopped, so
    // dropping a pad back on its own cell does not cut off its sound.
    const TPadMoveKind Kind = PadMoveKind(SourceUsed, TargetUsed, Same);
    if (Kind == TPadMoveKind::None)
        return;
    StopIfRunning(ASourcePage, ASourceRow, ASourceCol);
    if (TargetUsed)
        StopIfRunning(Page, ARow, ACol);
    // Full copies of both pages, taken before the first change. Within a single page they are
    // equal and just PageBefore is used.
    const TPadPage PageBefore = *Page, SourceBefore = *ASourcePage;
    Source.Row = ARow;
    Source.Col = ACol;
    if (ASourcePage == Page) {
        // The order matters in a swap. With A at 1/1 and B at 2/3, cell 1/1 is emptied, B is
        // written to 1/1, and then A takes 2/3 in place of B's old entry.
        Page->DeletePad(ASourceRow, ASourceCol);
        if (TargetUsed) {
            Target.Row = ASourceRow;
            Target.Col = ASourceCol;
            Page->SetPad(Target);
        }
        Page->SetPad(Source);
        if (!SavePageOrRestore(Page, PageBefore))
            return;
        if (OnEdited)
            OnEdited(Page);
    } else {
        // Across pages the source page loses the pad, or gets the target's pad in its cell, and
        // the shown page takes the source pad.
        ASourcePage->DeletePad(ASourceRow, ASourceCol);
        if (TargetUsed) {
            Target.Row = ASourceRow;
            Target.Col = ASourceCol;
            ASourcePage->SetPad(Target);
        }
        Page->SetPad(Source);
        // Both pages go to disk as one change: a write cut short leaves both
        // as they were, so no pad is doubled or lost.
        TPadPage *Failed = nullptr, *Partial = nullptr;
        try {
            FStore->SavePages({Page, ASourcePage}, &Failed, &Partial);
        } catch (const std::exception &E) {
            const QString Why = StoreErrorText(E);
            // Failed stays null when the store names no page; the shown page then stands in for it
            // in the log and in the message.
            LpLog(QStringLiteral("MovePad"), (Failed ? Failed->Id : Page->Id) + QStringLiteral(": ") + Why);
            const QString FailedName = Failed ? Failed->Name : Page->Name;
            if (!Partial) {
                *Page = PageBefore;
                *ASourcePage = SourceBefore;
                SetStatus(LpFormat(QStringLiteral("savefail"), {FailedName, Why}));
            } else {
                // One page holds the change on disk and could not be put
                // back: the window keeps the whole change (the presenter can
                // save it again), and says what is on disk meanwhile. The
                // page the pad went to holds it twice with its old page (and
                // lacks the pad it took the place of); the page it came from
                // lacks it (and holds that other pad twice).
                const bool TargetHoldsIt = Partial == Page;
                // Moving A to a free cell: if the target page is the one on disk, A is there
                // twice; if it is the source page, A is on neither. In a swap one pad is doubled
                // and the other missing, and the message names the doubled one first.
                if (!TargetUsed && TargetHoldsIt)
                    SetStatus(LpFormat(QStringLiteral("restorefail-double"), {FailedName, Why, Partial->Name, Source.Name}));
                else if (!TargetUsed)
                    SetStatus(LpFormat(QStringLiteral("restorefail"), {FailedName, Why, Partial->Name, Source.Name}));
                else
                    SetStatus(LpFormat(QStringLiteral("restorefail-swap"),
                                       {FailedName, Why, Partial->Name, TargetHoldsIt ? Source.Name : Target.Name,
                                        TargetHoldsIt ? Target.Name : Source.Name}));
                // Only this page's file has changed, so the host hears of this one alone.
                if (OnEdited)
                    OnEdited(Partial);
            }
            RebuildView();
            return;
        }
        if (OnEdited) {
            OnEdited(Page);
            OnEdited(ASourcePage);
        }
    }
    SelectPad(ARow, ACol);
    RebuildView();
    if (ASourcePage == Page)
        RaiseAnnounce(Kind == TPadMoveKind::Move ? T("moved") : T("swapped"));
    else
        RaiseAnnounce(Kind == TPadMoveKind::Move ? LpFormat(QStringLiteral("movedpage"), {Page->Name})
                                                 : LpFormat(QStringLiteral("swappedpage"), {ASourcePage->Name}));
}

bool TLaunchpadPadForm::CursorCell(int &ARow, int &ACol) const
{
    if (FList->isVisible()) {
        const QList<QTreeWidgetItem *> Sel = FList->selectedItems();
        if (Sel.isEmpty())
            return false;
        // A list row carries its cell as row * 10 + column: 35 is row 3, column 5. This works as
        // long as both stay below 10. A row without such data gives 0 and so counts as no cell.
        const int Data = Sel.first()->data(0, Qt::UserRole).toInt();
        ARow = Data / 10;
        ACol = Data % 10;
        return ARow > 0 && ACol > 0;
    }
    ARow = FState.SelRow;
    ACol = FState.SelCol;
    return true;
}

void TLaunchpadPadForm::TakePad()
{
    if (!FState.EditMode) {
        RaiseAnnounce(T("moveedit"));
        return;
    }
    TPadPage *Page = CurrentPage();
    int Row = 0, Col = 0;
    TPadDef Def;
    if (!Page || !CursorCell(Row, Col) || !Page->Find(Row, Col, Def)) {
        RaiseAnnounce(T("movenone"));
        return;
    }
    // Taking a pad notes its place and leaves the page as it is. PutPad looks the pad up again, so
    // a change made in between is carried along, and a deleted pad is noticed.
    FState.TakenPageId = Page->Id;
    FState.TakenRow = Row;
    FState.TakenCol = Col;
    RaiseAnnounce(LpFormat(QStringLiteral("movetake"), {Def.Name}));
}

void TLaunchpadPadForm::PutPad()
{
    if (!FState.EditMode) {
        RaiseAnnounce(T("moveedit"));
        return;
    }
    // Row 0 means nothing is taken. The page is found again by id, since it may have gone since
    // the pad was taken.
    TPadPage *Source = FState.TakenRow > 0 ? FStore->FindPage(FState.TakenPageId) : nullptr;
    TPadDef Def;
    int Row = 0, Col = 0;
    if (!Source || !Source->Find(FState.TakenRow, FState.TakenCol, Def) || !CurrentPage() || !CursorCell(Row, Col)) {
        FState.TakenRow = 0;
        RaiseAnnounce(T("movenone"));
        return;
    }
    // Cleared before the move, so a second Ctrl+V finds nothing taken and cannot move whatever
    // lies in the old cell by then.
    const int FromRow = std::exchange(FState.TakenRow, 0), FromCol = FState.TakenCol;
    if (Source == CurrentPage() && FromRow == Row && FromCol == Col) {
        RaiseAnnounce(T("movecancel"));
        return;
    }
    // The one path of a move, as a drag takes it: said and written there.
    MovePad(Source, FromRow, FromCol, Row, Col);
}

// ---- drags from elsewhere, tab hovering ----

bool TLaunchpadPadForm::TabUnder(const QPoint &AGlobal, int &ATab) const
{
    const QPoint Local = FTabs->mapFromGlobal(AGlobal);
    // Points arrive as screen coordinates because the drag events come from different widgets. A
    // point on the bar but beside its tabs also gives -1.
    ATab = FTabs->rect().contains(Local) ? FTabs->tabAt(Local) : -1;
    return ATab >= 0;
}

void TLaunchpadPadForm::HoverTick()
{
    if (!FState.Dragging && !FState.ExtDrag)
        return;
    // A pad drag ends in OnMouseUp, but a drag from elsewhere may end outside the window without a
    // word to it. The mouse button is therefore asked on each tick.
    if (!FState.Dragging && !(QApplication::mouseButtons() & Qt::LeftButton)) {
        FileDragEnd();
        FHoverTimer->stop();
        return;
    }
    int Tab = -1;
    // Leaving the tabs, or resting on the one already shown, starts the wait over.
    if (!TabUnder(FState.DragScreen, Tab) || Tab == FTabs->currentIndex()) {
        FState.HoverTab = -1;
        return;
    }
    const qint64 Now = QDateTime::currentMSecsSinceEpoch();
    // The wait counts from the first tick that sees the tab: seen at 1000 ms, it switches at the
    // first tick from 1400 ms on. Moving to another tab restarts it. The timer is needed because a
    // resting pointer sends no moves.
    if (Tab != FState.HoverTab) {
        FState.HoverTab = Tab;
        FState.HoverSince = Now;
    } else if (Now - FState.HoverSince >= 400) {
        FState.HoverTab = -1;
        const QSignalBlocker Block(FTabs);
        FTabs->setCurrentIndex(Tab);
        RebuildView();
    }
}

bool TLaunchpadPadForm::FileDropAllowed() const
{
    return CurrentPage() != nullptr;
}

void TLaunchpadPadForm::FileDragMove(const QPoint &AScreen)
{
    FState.ExtDrag = true;
    FState.DragScreen = AScreen;
    FHoverTimer->start();
    // With the list shown there is no cell to follow, but the tab hovering noted above still
    // works.
    if (!FGrid->isVisible())
        return;
    if (const auto Cell = FGrid->CellAt(FGrid->mapFromGlobal(AScreen)))
        if (Cell->y() + 1 != FState.SelRow || Cell->x() + 1 != FState.SelCol)
            SelectPad(Cell->y() + 1, Cell->x() + 1);
}

void TLaunchpadPadForm::FileDragEnd()
{
    FState.ExtDrag = false;
    FState.HoverTab = -1;
    // A pad drag that is still running needs the timer for its own tab switching.
    if (!FState.Dragging)
        FHoverTimer->stop();
}

bool TLaunchpadPadForm::FileDropAt(const QPoint &AScreen, const QString &APath)
{
    TPadPage *Page = CurrentPage();
    if (!Page)
        return false;
    // Only sound files become pads, by the same rule as everywhere else.
    if (!IsAudioFile(APath)) {
        SetStatus(LpFormat(QStringLiteral("noaudio"), {QFileInfo(APath).fileName()}));
        return false;
    }
    // Dropped outside the grid, on the list or the edit panel for example, the file goes to the
    // selected cell. Inside the grid the pointer decides, and a point between the cells is refused
    // instead of falling back to the selection.
    int Row = FState.SelRow, Col = FState.SelCol;
    const QPoint Local = FGrid->mapFromGlobal(AScreen);
    if (FGrid->isVisible() && FGrid->rect().contains(Local)) {
        const auto Cell = FGrid->CellAt(Local);
        if (!Cell)
            return false;
        Row = Cell->y() + 1;
        Col = Cell->x() + 1;
    }
    return AssignFile(Page, Row, Col, APath, APath, QString());
}

QStringList TLaunchpadPadForm::DraggedFiles(const QMimeData *AData)
{
    QStringList Files;
    if (!AData || !AData->hasUrls())
        return Files;
    for (const QUrl &Url : AData->urls())
        if (Url.isLocalFile())
            Files << Url.toLocalFile();
    return Files;
}

void TLaunchpadPadForm::dragEnterEvent(QDragEnterEvent *AEvent)
{
    // Entering is judged exactly like moving, which works because Qt's enter event is a kind of
    // move event.
    dragMoveEvent(AEvent);
}

void TLaunchpadPadForm::dragMoveEvent(QDragMoveEvent *AEvent)
{
    const QPoint Global = mapToGlobal(AEvent->position().toPoint());
    if (!DraggedFiles(AEvent->mimeData()).isEmpty()) {
        if (FileDropAllowed()) {
            FileDragMove(Global);
            AEvent->acceptProposedAction();
            return;
        }
    } else if (AEvent->source() && OnSourceCheck && OnSourceCheck(AEvent->source())) {
        // Over the tabs a source entry is not dropped, but resting there
        // switches the level.
        FState.ExtDrag = true;
        FState.DragScreen = Global;
        FHoverTimer->start();
    }
    AEvent->ignore();
}

void TLaunchpadPadForm::dragLeaveEvent(QDragLeaveEvent *)
{
    FileDragEnd();
}

void TLaunchpadPadForm::dropEvent(QDropEvent *AEvent)
{
    HandleDrop(AEvent, this);
}

void TLaunchpadPadForm::HandleDrop(QDropEvent *AEvent, QWidget *AReceiver)
{
    // Qt sends no leave event after a drop, so the drag's state is ended here. The drop position
    // is relative to the receiving widget, which is why the receiver maps it to the screen.
    FileDragEnd();
    const QPoint Screen = AReceiver->mapToGlobal(AEvent->position().toPoint());
    const QStringList Files = DraggedFiles(AEvent->mimeData());
    bool Taken = false;
    try {
        if (!Files.isEmpty()) {
            // Only the first file of several becomes a pad.
            Taken = FileDropAllowed() && FileDropAt(Screen, Files.first());
        } else if (AEvent->source() && OnSourceCheck && OnSourceCheck(AEvent->source())) {
            // A source entry needs a cell under the pointer; unlike a file it does not fall back
            // to the selected one.
            if (const auto Cell = FGrid->CellAt(FGrid->mapFromGlobal(Screen))) {
                SelectPad(Cell->y() + 1, Cell->x() + 1);
                Taken = FetchFromSource(AEvent->source(), Cell->y() + 1, Cell->x() + 1);
            }
        }
    } catch (const std::exception &E) {
        // Qt does not allow exceptions to pass through its event handling, so they end here and
        // the drop counts as refused.
        LpLog(QStringLiteral("Drop"), QString::fromUtf8(E.what()));
    }
    if (Taken)
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

// ---- place ----

QString TLaunchpadPadForm::PlacementText()
{
    // A window that is hidden, minimised or not yet created has no useful place to report, so the
    // last known one is given.
    if (!windowHandle() || !isVisible() || isMinimized())
        return FState.LastPlacement;
    // The place outside full screen and maximising is what gets kept, with maximised noted
    // separately. Full screen itself is not recorded.
    QRect Normal = InFullScreen() ? FFull->SavedBounds() : normalGeometry();
    if (!Normal.isValid())
        Normal = geometry();
    const QString Text = FormatPlacement(Normal, isMaximized() && !InFullScreen());
    if (Text.isEmpty())
        return FState.LastPlacement;
    FState.LastPlacement = Text;
    return Text;
}

void TLaunchpadPadForm::ApplyPlacementText(const QString &AText)
{
    const auto Place = ReadPlacement(AText);
    // Text that cannot be read leaves the window where it is.
    if (!Place)
        return;
    QScreen *Screen = QGuiApplication::screenAt(Place->Bounds.center());
    if (!Screen)
        Screen = QGuiApplication::primaryScreen();
    if (!Screen)
        return;
    // Nearest monitor: the one under the middle, else the one with the
    // shortest way to it.
    if (!QGuiApplication::screenAt(Place->Bounds.center())) {
        // The distance to a screen is the sideways plus the vertical way to its edge, 0 along an
        // axis where the point lies within. With a screen from 0 to 1919 and a middle at x = 2500,
        // Dx is 581. On a tie the first screen stays.
        int Best = INT_MAX;
        for (QScreen *S : QGuiApplication::screens()) {
            const QRect G = S->geometry();
            const QPoint C = Place->Bounds.center();
            const int Dx = std::max({G.left() - C.x(), 0, C.x() - G.right()});
            const int Dy = std::max({G.top() - C.y(), 0, C.y() - G.bottom()});
            if (Dx + Dy < Best) {
                Best = Dx + Dy;
                Screen = S;
            }
        }
    }
    // Fitted to the available area, which leaves out the taskbar and the like.
    const auto Fitted = FitPlacement(*Place, Screen->availableGeometry());
    if (!Fitted)
        return;
    setGeometry(Fitted->Bounds);
    // Maximising is just noted here; the geometry set above is the normal place to return to.
    FState.MaximizeAfterShow = Fitted->Maximized;
    FState.NormalPlace = Fitted->Bounds;
}

void TPadWindowSlot::TakeParked(TLaunchpadPadForm &AForm)
{
    // The list is emptied before the first delivery, so an answer parked while these run is
    // neither lost nor delivered twice.
    const QList<TParked> Waiting = std::exchange(Parked, {});
    for (const TParked &P : Waiting)
        P.Deliver(AForm);
}

void TPadWindowSlot::DropParked()
{
    const QList<TParked> Waiting = std::exchange(Parked, {});
    for (const TParked &P : Waiting)
        SayDropped(P.File);
}

void TPadWindowSlot::SayDropped(const QString &AFile) const
{
    LpLog(QStringLiteral("AssignFile"),
          AFile + (Retired ? QStringLiteral(": the pads' profile was switched") : QStringLiteral(": no pad window to take it")));
    // Say may be unset; the drop is then found in the log alone.
    if (Say)
        Say(LpFormat(Retired ? QStringLiteral("fetchprofile") : QStringLiteral("fetchnowindow"), {AFile}));
}

void TPadWindowSlot::Retire()
{
    // Retired comes before DropParked, because SayDropped chooses its words by it: what waited is
    // reported as dropped for the switched profile, not for want of a window.
    Retired = true;
    Taking = false;
    Current = nullptr;
    DropParked();
}

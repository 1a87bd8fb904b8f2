#pragma once
// The pad window: the on-screen cartwall of the current pad set, one tab per
// level, each page as an 8 x 8 grid of coloured cells or as a list. A click,
// Enter or Space plays a pad (Ctrl: on the preview output); in edit mode the
// same gestures choose a pad for the edit panel, and pads are assigned,
// changed, moved, swapped (also onto another level) and deleted. The window
// never plays audio and never reads or writes settings: the Launchpad host
// answers its events. It owns neither the store nor the player.

#include "core/docedits.h"
#include "pads/padtypes.h"
#include "pads/ui/padformstate.h"

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTabBar;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TFormFullScreen;
class TLaunchpadStore;
class TPadGrid;
class TPadPage;
class TPadPlayer;
struct TPadDef;

// A sound file on its way to a pad: the local file, where it came from and
// the source list's kind; Fetch (when set) brings the file to Path first and
// runs on a worker, as the copy into the store does; Release (when set) runs
// there once the file is copied or given up (the fetched file goes).
struct TPadFetch {
    QString Path, Origin, SourceName;
    std::function<bool(const QString &APath)> Fetch;
    std::function<void()> Release;
};

// Where the presenter works in the window: kept when the host opens the
// window anew (after the settings or the management dialog), so that a key
// meant for editing never plays a pad on air.
struct TPadWindowView {
    bool EditMode = false, List = false;
    int Level = 1, Row = 1, Col = 1;
};

class TLaunchpadPadForm;

// Where a file fetched for a pad goes when the window that asked for it has
// gone: the host opens a new window after "Verwalten…" or the settings' OK
// (Current), and the answer is that window's; one that comes while the host
// opens it anew waits for it (Parked, handed over by TakeParked); without a
// window, the drop is said (Say, the host's voice). Shared by the host and
// every window it opens.
struct TPadWindowSlot {
    QPointer<TLaunchpadPadForm> Current;
    std::function<void(const QString &AText)> Say;
    struct TParked {
        QString File;
        std::function<void(TLaunchpadPadForm &AForm)> Deliver;
    };
    QList<TParked> Parked;
    // The new window takes what waited for it.
    void TakeParked(TLaunchpadPadForm &AForm);
    // The presenter closed the window: what waited is dropped, each said.
    void DropParked();
    // A window of the host takes fetches: one is open, or the host opens it
    // anew; cleared when the presenter closes it and when the host goes (a
    // fetched file is then not copied into the store).
    std::atomic<bool> Taking{false};
    // The pads' profile was switched: what waits and what still comes is
    // for the old profile's pads, dropped and said as such.
    std::atomic<bool> Retired{false};
    // Retires the slot: nothing is taken any more, and what waited is
    // dropped, each said.
    void Retire();
    // Logs and says the drop of a fetched file nobody takes.
    void SayDropped(const QString &AFile) const;
};

class TLaunchpadPadForm : public QWidget {
    Q_OBJECT
public:
    TLaunchpadPadForm(QWidget *AOwner, TLaunchpadStore *AStore, TPadPlayer *APlayer);
    ~TLaunchpadPadForm() override;
    // The host's slot: fetches of this window answer the window of then.
    void SetWindowSlot(std::shared_ptr<TPadWindowSlot> ASlot) { FSlot = std::move(ASlot); }

    // Events, raised only when assigned.
    std::function<void(TPadPage *APage, int ARow, int ACol, bool APreview)> OnPress;
    std::function<void(const QString &AText)> OnAnnounce;
    std::function<void(TPadPage *APage)> OnEdited;
    std::function<void(const QString &ASetId)> OnSetChosen;
    std::function<void(const QString &AShow)> OnShowChosen;
    std::function<void()> OnOutputToggle, OnFollowChanged, OnSettings, OnManage, OnClosed;
    // Whether a control dragged from elsewhere in the program is a source
    // list whose entries can become pads.
    std::function<bool(QObject *ASource)> OnSourceCheck;
    // What to fetch for the selected entry of that source list (nullptr: of
    // the one the user works in): read from the lists at once, the file
    // itself fetched in the background; false when there is none.
    std::function<bool(QObject *ASource, TPadFetch &AFetch)> OnSourceFetch;

    void ChooseSet(const QString &AId);
    void SelectPad(int ARow, int ACol);
    void ShowList(bool AValue);
    bool ListShown() const;
    void LevelChosen(int ALevel);
    void ReportResult(TPadPage *APage, int ARow, int ACol, TPadResult AResult);
    void SetStatus(const QString &AText);
    QString StatusText() const;
    void ToggleFullScreen();
    bool InFullScreen() const;

    TPadWindowView View() const;
    // Before the window is shown its opening says the place and mode.
    void ApplyView(const TPadWindowView &AView);

    bool EditMode() const { return FState.EditMode; }
    // Say false: the mode is said by the caller (the window's opening).
    void SetEditMode(bool AValue, bool ASay = true);
    bool PreviewOutput() const { return FState.PreviewOutput; }
    void SetPreviewOutput(bool AValue);
    int NameMax() const { return FState.NameMax; }
    void SetNameMax(int AValue) { FState.NameMax = AValue; }
    QStringList NoteNames() const { return FState.NoteNames; }
    void SetNoteNames(const QStringList &ANames);
    bool FollowLevel() const;
    void SetFollowLevel(bool AValue);
    bool ExclusivePreview() const;
    void SetExclusivePreview(bool AValue);
    bool OccupiedFirst() const;
    void SetOccupiedFirst(bool AValue);
    QString FullScreenDevice() const { return FState.FullScreenDevice; }
    void SetFullScreenDevice(const QString &AValue) { FState.FullScreenDevice = AValue; }

    // Copies a sound file into the store and puts it on a pad. The copy
    // runs in the background; the pad gets it when it is done, while this
    // window and that page are still there. False when nothing was started.
    bool AssignFile(TPadPage *APage, int ARow, int ACol, const QString &APath, const QString &AOrigin,
                    const QString &ASource);
    bool FetchFromSource(QObject *ASource, int ARow, int ACol);
    // Moves the pad of the source cell to a cell of the shown page, swapping
    // with a pad there.
    void MovePad(TPadPage *ASourcePage, int ASourceRow, int ASourceCol, int ARow, int ACol);
    bool FileDropAllowed() const;
    void FileDragMove(const QPoint &AScreen);
    void FileDragEnd();
    // A file (the first of a drop) dropped at a screen point.
    bool FileDropAt(const QPoint &AScreen, const QString &APath);
    QString PlacementText();
    void ApplyPlacementText(const QString &AText);

    // The shown page, or nullptr.
    TPadPage *CurrentPage() const;
    TPadPage *LevelPage(int ALevel) const;
    int CurrentLevel() const;
    const TPadFormState &State() const { return FState; }
    // The 100 ms refresh, callable directly.
    void RefreshStates();
    TLpPadState PadState(const TPadPage *APage, const TPadDef &ADef) const;
    QString PadTime(const TPadPage *APage, const TPadDef &ADef, TLpPadState AState) const;

    // Controls, for the host's anchors and for tests.
    TPadGrid *Grid() const { return FGrid; }
    QTreeWidget *List() const { return FList; }
    QTabBar *Tabs() const { return FTabs; }
    QComboBox *SetCombo() const { return FSetCombo; }
    QComboBox *ShowCombo() const { return FShowCombo; }
    QPushButton *EditButton() const { return FEditBtn; }
    QPushButton *ListButton() const { return FListBtn; }
    QPushButton *OutputButton() const { return FOutBtn; }
    QPushButton *SettingsButton() const { return FSettingsBtn; }
    QPushButton *ManageButton() const { return FManageBtn; }
    QPushButton *FullButton() const { return FFullBtn; }
    QCheckBox *FollowCheck() const { return FFollowCheck; }
    QCheckBox *ExclusiveCheck() const { return FExclusiveCheck; }
    QCheckBox *OccupiedCheck() const { return FOccupiedCheck; }
    QWidget *EditPanel() const { return FEditPanel; }
    QLineEdit *NameEdit() const { return FNameEdit; }
    QLineEdit *ColorEdit() const { return FColorEdit; }
    QComboBox *ModeCombo() const { return FModeCombo; }
    QSpinBox *VolumeEdit() const { return FVolumeEdit; }
    QComboBox *GroupCombo() const { return FGroupCombo; }
    QPushButton *ApplyButton() const { return FApplyBtn; }
    QPushButton *DeleteButton() const { return FDeleteBtn; }
    QPushButton *FileButton() const { return FFileBtn; }
    QPushButton *SourceButton() const { return FSourceBtn; }
    QLabel *FileLabel() const { return FFileLabel; }

protected:
    void showEvent(QShowEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void moveEvent(QMoveEvent *) override;
    void closeEvent(QCloseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void dragEnterEvent(QDragEnterEvent *) override;
    void dragMoveEvent(QDragMoveEvent *) override;
    void dragLeaveEvent(QDragLeaveEvent *) override;
    void dropEvent(QDropEvent *) override;

private:
    void BuildControls();
    void BuildEditPanel();
    void LoadSets();
    void LoadShows();
    void SyncShowCombo();
    void UpdateTabCaptions();
    void RebuildView();
    void LoadEditPanel();
    void LayoutGrid();
    void DrawCell(QPainter &AP, int ARow, int ACol, const QRect &ACell, bool ASelected);
    void PressPad(int ARow, int ACol, bool APreview);
    void DescribeCell(int ARow, int ACol);
    // The pad's place with its name and state, or that it is free.
    QString CellText(int ARow, int ACol);
    // The grid's hint says what Enter does in the mode.
    void RefreshGridHint();
    void RaiseAnnounce(const QString &AText);
    void AnnounceFocus(QWidget *AControl);
    void SetChanged(int AIndex);
    void ShowChanged(int AIndex);
    void TabChanged(int AIndex);
    void ListButtonClick();
    void ListSelectionChanged();
    void ApplyClick();
    void DeleteClick();
    void ColorClick();
    void FileClick();
    void HoverTick();
    void UpdateOccupiedVisible();
    // Saves APage; a store that cannot write puts the page back as it was
    // (ABefore), says what failed and gives false.
    bool SavePageOrRestore(TPadPage *APage, const TPadPage &ABefore);
    // Fetches (when asked) and copies into the store on a worker; the answer
    // comes back queued and names the page by its id.
    // True in the result once the answer came (on the window's thread).
    std::shared_ptr<bool> StartAssign(TPadPage *APage, int ARow, int ACol, const TPadFetch &AFetch);
    // A copy not there by then is said as awaited.
    static constexpr int AssignWaitSaidMs = 500;
    // AHeld: what the cell held when the assignment started; an answer for a
    // cell that holds something else by then is dropped.
    void AssignDone(const QString &APageId, int ARow, int ACol, const QString &AHeld, const TPadFetch &AFetch,
                    bool AFetched, const QString &AStoreName, const QString &AError);
    QString CellHeld(const TPadPage *APage, int ARow, int ACol) const;
    // Stops the pad at that cell when the player runs it.
    void StopIfRunning(const TPadPage *APage, int ARow, int ACol);
    bool KeyPressed(QObject *AWatched, QKeyEvent *AEvent);
    // Edit mode's keys for moving: Ctrl+X takes the pad at the cursor,
    // Ctrl+V puts it on the cell at the cursor (of any level), Escape lets
    // it go. Each is said.
    void TakePad();
    void PutPad();
    // The cell at the cursor of the grid or the list.
    bool CursorCell(int &ARow, int &ACol) const;
    // The paths of the files a drag carries.
    static QStringList DraggedFiles(const class QMimeData *AData);
    void HandleDrop(QDropEvent *AEvent, QWidget *AReceiver);
    // A list row as the voice guide says it.
    QString ListRowText(const QTreeWidgetItem *AItem) const;
    bool TabUnder(const QPoint &AGlobal, int &ATab) const;

    TLaunchpadStore *FStore;
    TPadPlayer *FPlayer;
    TPadFormState FState;
    std::unique_ptr<TFormFullScreen> FFull;
    bool FRefreshing = false;
    bool FSyncingGrid = false;
    bool FShownOnce = false;
    // The pad the edit panel shows (page id, row, column) and the edits of
    // its fields: changed while the presenter typed what Apply has not
    // stored; those stay until the panel shows another pad.
    QString FPanelKey;
    TDocEdits FPanelEdits;
    bool FPanelLoading = false;

    QWidget *FTop = nullptr;
    QLabel *FSetLabel = nullptr, *FShowLabel = nullptr, *FModeLabel = nullptr;
    QComboBox *FSetCombo = nullptr, *FShowCombo = nullptr;
    QPushButton *FEditBtn = nullptr, *FListBtn = nullptr, *FOutBtn = nullptr, *FSettingsBtn = nullptr,
                *FManageBtn = nullptr, *FFullBtn = nullptr;
    QCheckBox *FFollowCheck = nullptr, *FExclusiveCheck = nullptr, *FOccupiedCheck = nullptr;
    QTabBar *FTabs = nullptr;
    QWidget *FBody = nullptr;
    TPadGrid *FGrid = nullptr;
    QTreeWidget *FList = nullptr;
    QWidget *FEditPanel = nullptr;
    QLineEdit *FNameEdit = nullptr, *FColorEdit = nullptr;
    QPushButton *FFileBtn = nullptr, *FSourceBtn = nullptr, *FColorBtn = nullptr, *FApplyBtn = nullptr,
                *FDeleteBtn = nullptr;
    QLabel *FFileLabel = nullptr;
    QComboBox *FModeCombo = nullptr, *FGroupCombo = nullptr;
    QSpinBox *FVolumeEdit = nullptr;
    QStatusBar *FStatus = nullptr;
    QLabel *FStatusLabel = nullptr;
    QTimer *FTimer = nullptr, *FHoverTimer = nullptr;
    // Cleared when the window goes: a background copy for it is not made.
    std::shared_ptr<std::atomic<bool>> FAlive = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<TPadWindowSlot> FSlot;
};

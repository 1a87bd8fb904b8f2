/*
 * Builds the main window, keeps its colours and visible parts in step with its settings, and takes
 * it through showing and closing. The constructor creates the controls, then lets each concern
 * install itself on them, and runs FormCreate after that. FormShow follows at the first show
 * event, while closing is agreed with the program end before FormClosed runs.
 */
#include "mainform.h"
#include "widgets/programend.h"
#include "mainwindow/playlists/playlisteditor.h"
#include "mainwindow/playlists/playlistentries.h"
#include "mainwindow/presets/presettree.h"
#include "mainwindow/audio/mainaudio.h"
#include "mainwindow/tags/tagshost.h"
#include "mainwindow/scheduler/schedopener.h"
#include "mainwindow/reqmsg/reqmsgconcern.h"

#include "core/kvxshared.h"
#include "core/log.h"
#include "backend/backendtypes.h"
#include "backend/requests/tagapi.h"
#include "core/texts/texts.h"
#include "core/settings/standortini.h"
#include "platform/appdirs.h"
#include "files/fileserver.h"
#include "mainwindow/filetab/filedrop.h"
#include "mainwindow/keys/keycontrol.h"
#include "mainwindow/filetab/filepanels.h"
#include "mainwindow/filetab/filesearch.h"
#include "mainwindow/locations/standortmenu.h"
#include "mainwindow/search/songsearch.h"
#include "mainstate.h"
#include "panelcolors.h"
#include "widgets/styles.h"
#include "mainwindow/player/mainplayer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QThread>

TMainForm *MainForm = nullptr;

TMainForm::TMainForm(QWidget *Parent) : QMainWindow(Parent) {
    setObjectName(QStringLiteral("MainForm"));
    MainForm = this;
    // The scheduler, song-request and tag controls of the playout backend.
    RegisterRadioBOSSControls();
    // The language layers follow the active backend kind and Launchpad switch.
    SetTransLayerSource([] { return BackendKindNames[ActiveKind()]; }, [] { return LaunchpadOn(); });
    // Has to come before the Install calls, which use the widgets; InstallSongSearch, for one,
    // copies their pointers.
    CreateControls();
    InstallFilePanels();
    InstallSourceLists();
    InstallSongSearch();
    InstallPlaylistHandlers();
    InstallAudio();
    InstallMainPlayer();
    InstallTagsPanel();
    InstallPresetTree();
    InstallEntries();
    (new TReqMsgConcern(this))->Install();
    InstallShortCuts();
    InstallHelp();
    InstallProfileManager();
    InstallSchedOpener(*this);
    FormCreate();
    InstallProgramEnd(this, {[this] { ProgramEndRefused(); }});
    WriteLog(true, QStringLiteral("MainForm"), QStringLiteral("FormCreate"),
             QStringLiteral("Kalvora %1 started").arg(OwnVersion()), AppDirs::ExePath());
}

TMainForm::~TMainForm() {
    UninstallProgramEnd(this);
    if (!FDestroyed) {
        FormDestroy();
        WriteLog(true, QStringLiteral("MainForm"), QStringLiteral("FormDestroy"), QStringLiteral("closed"));
    }
    // The file server is not owned by this window, so it must not keep a view that goes with it.
    MainFileServer().SetProgressView(nullptr);
    // Cleared only if it still points here, so another window that has taken the pointer over
    // keeps it.
    if (MainForm == this)
        MainForm = nullptr;
}

// The quit is queued, so the calling code finishes first. If this happens during construction,
// main sees Terminating() and neither shows the window nor enters the event loop.
void TMainForm::Terminate() {
    FTerminating = true;
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

// Waits while events go on being handled, so other handlers can run inside this call and change
// the window's state. zzz(100) makes 101 rounds of at least 1 ms each, plus the time the events
// take; a negative Duration returns at once.
void TMainForm::zzz(int Duration) {
    for (int i = 0; i <= Duration; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
}

// A style that could not be applied leaves FStyleName as it was, so FormAdjColors goes on choosing
// colours for the style in use.
void TMainForm::SetStyleName(const QString &Name) {
    if (!ApplyAppStyle(Name))
        return;
    FStyleName = Name;
}

void TMainForm::FormAdjColors() {
    const bool dark = IsDarkStyle(FStyleName);
    FieldColor = ColorFromName(dark ? QStringLiteral("clBlack") : QStringLiteral("clWindow"));
    FocusColor = ColorFromName(dark ? QStringLiteral("#090919") : QStringLiteral("clInfoBk"));
    int n = 0;
    const TPanelColor *table = PanelColors(&n);
    for (int i = 0; i < n; ++i) {
        auto *w = findChild<QWidget *>(QLatin1String(table[i].Name));
        if (!w)
            continue;
        // Works on a copy of the widget's own palette, so the other colour roles stay as they are.
        QPalette p = w->palette();
        const QColor c = ColorFromName(QLatin1String(dark ? table[i].Dark : table[i].Light));
        p.setColor(QPalette::Window, c);
        // Without this a plain child widget would not paint its Window colour and the parent would
        // show through.
        w->setAutoFillBackground(true);
        w->setPalette(p);
    }
    static const char *const lists[] = {"PlayList", "ListFTP", "PreTree", "OnAirList", "ListSong", "ListVT",
                                        "ListJingle", "ListDrop", "ListOpener", "ListPromo", "ListCont", "ListBoss"};
    for (const char *name : lists) {
        if (auto *w = findChild<QWidget *>(QLatin1String(name))) {
            QPalette p = w->palette();
            // Item views paint the ground behind their rows with Base, not with the Window role
            // used for the panels.
            p.setColor(QPalette::Base, FieldColor);
            w->setPalette(p);
        }
    }
}

// The wish is remembered even when the tab does not exist yet.
void TMainForm::SetTabBossVisible(bool V) {
    FTabBossVisible = V;
    if (PageCtrlSrc && TabBoss)
        PageCtrlSrc->setTabVisible(PageCtrlSrc->indexOf(TabBoss), V);
}

void TMainForm::SetTabOnAirPLVisible(bool V) {
    FTabOnAirPLVisible = V;
    if (PageCtrlLeft && TabOnAirPL)
        PageCtrlLeft->setTabVisible(PageCtrlLeft->indexOf(TabOnAirPL), V);
}

void TMainForm::SetPnlTopVisible(bool V) {
    FPnlTopVisible = V;
    if (PnlTop)
        PnlTop->setVisible(V);
    if (PnlTopTitles)
        PnlTopTitles->setVisible(V);
}

QString TMainForm::ProfileSection() const { return QStringLiteral("Server:") + ActiveServer; }

void TMainForm::showEvent(QShowEvent *Event) {
    QMainWindow::showEvent(Event);
    // A window gets a show event each time it is shown again, but FormShow must run only once.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TMainForm::closeEvent(QCloseEvent *Event) {
    // Every way out is the program's one end: the other windows close
    // first, and the end comes back here when they have.
    if (!ProgramEndOnMainClose()) {
        Event->ignore();
        return;
    }
    // The program end is told of either answer, a refusal too, before the event is settled.
    // FormClosed runs only after the close has been accepted.
    const bool closed = FormCloseQuery();
    ProgramEndMainAnswered(closed);
    if (!closed) {
        Event->ignore();
        return;
    }
    Event->accept();
    FormClosed();
}

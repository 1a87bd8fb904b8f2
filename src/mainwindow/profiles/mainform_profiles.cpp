// Server profiles in the main window: title, loading, the one-time
// migrations, the track-database connect, the background connect after a
// switch, and the switch itself.
#include "mainwindow/shell/mainform.h"
#include "mainwindow/playlists/playlisteditor.h"

#include "core/db/dbconnection.h"
#include "core/db/trackdblink.h"
#include "widgets/panel.h"
#include "widgets/trackbar.h"
#include "backend/backendtypes.h"
#include "backend/bossinstances.h"
#include "backend/scheduler/schedcontrol.h"
#include "core/log.h"
#include "core/settings/standortini.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "core/threadwatch.h"
#include "library/libraryservices.h"
#include "library/msgwatch/msgwatch.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/onair/onairrefresh.h"
#include "core/endjobs.h"
#include "core/netpool.h"
#include "pads/padservices.h"
#include "platform/appdirs.h"
#include "platform/inifile.h"
#include "mainwindow/profiles/rules/profilelinks.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QSlider>
#include <QTableWidget>
#include <QTreeWidget>

namespace {
const QString kInit = QStringLiteral("Init");

template <typename T> T *Child(QObject *Parent, const char *Name) {
    return Parent->findChild<T *>(QLatin1String(Name));
}
} // namespace

// ---- links ----

void TMainForm::SetProfileLinks(std::shared_ptr<IProfileLinks> Links) { FProfileLinks = std::move(Links); }

IProfileLinks &TMainForm::ProfileLinks() {
    if (!FProfileLinks)
        FProfileLinks = CreateProfileLinks(TrackDb());
    return *FProfileLinks;
}

TTrackDbLink *TMainForm::TrackDb() {
    if (!FTrackDb)
        FTrackDb = std::make_shared<TTrackDbLink>();
    return FTrackDb.get();
}

// ---- title ----

QString TMainForm::WindowTitlePart(const QString &Suffix) const {
    const int count = ServersIni ? ListServerProfiles(*ServersIni).size() : 0;
    QString loc;
    if (IniDatei && !IniDatei->Active().isEmpty())
        loc = TransLang(QStringLiteral("Loc-Title"), {IniDatei->Active()});
    return ProfileTitlePart(Suffix, count, ActiveServer, loc);
}

QString TMainForm::BuildWindowTitle(const QString &Suffix) {
    // An empty part leaves the text's blank before it: not part of the title.
    return TransLang(QStringLiteral("App-Title"), {WindowTitlePart(Suffix)}).trimmed();
}

// ---- loading ----

void TMainForm::MigrateLegacySettings() {
    if (!IniDatei || !ServersIni)
        return;
    if (!MigrateLegacyProfile(*IniDatei, *ServersIni, ProfileSectionName(ActiveServer), FileDefRoot))
        return;
    IniDatei->WriteString(kInit, QStringLiteral("ActiveServer"), ActiveServer);
    IniDatei->UpdateFile();
}

void TMainForm::MigrateProfileRoots(const QString &Section) {
    if (ServersIni)
        ::MigrateProfileRoots(*ServersIni, Section, FileDefRoot);
}

void TMainForm::LoadServerProfile(const QString &Section) {
    if (!ServersIni)
        return;
    Profile = ReadServerProfile(*ServersIni, Section, FileDefRoot);
    StationID = Profile.StationID;
    StationLive = Profile.StationLive;
    if (auto *live = Child<QWidget>(this, "BitBtnLive")) {
        live->setVisible(!StationLive.isEmpty());
        live->setEnabled(!StationLive.isEmpty());
    }
    FTPHost = Profile.FTPHost;
    FTPMode = Profile.FTPMode;
    FTPRoot = Profile.FTPRoot;
    FileDefRoot = Profile.FileDefRoot;
    FileRoot = Profile.FileRoot;
    FTPInitial = Profile.FTPInitial;
    RelayRoot = Profile.RelayRoot;
    TriggerRoot = Profile.TriggerRoot;
    BOSS_Site = Profile.BossSite;
    BOSS_User = Profile.BossUser;
    BOSS_Pass = Profile.BossPass;
    BOSS_L_Site = Profile.BossLSite;
    BOSS_L_User = Profile.BossLUser;
    BOSS_L_Pass = Profile.BossLPass;
    HandProfileToBackend();

    // The layer files of the language depend on the backend kind and the
    // Launchpad switch just handed on: reload only when the last load applied others.
    if (TransLayersChanged())
        LoadTrans();

    const bool local = Profile.LocalInstance();
    if (auto *chk = Child<QAbstractButton>(this, "ChkBossLocal")) {
        chk->setVisible(local);
        if (!local)
            chk->setChecked(false);
    }
    if (!local)
        OnAirLocal = false;

    NPPort = Profile.NPPort;
    NPEnabled = Profile.NPEnabled();
    NPLocal = Profile.NPLocal();

    MigrateProfileRoots(Section);
    LoadRoots(Section);
    if (FTPMode == 4)
        FTPHost = ServersIni->ReadString(Section, QStringLiteral("Root1-Local"), QString());
    ConfigureFileServer();
    MsgWatchSetup(Section);
    BuildMsgPanel();
    LaunchpadServerChanged();
}

void TMainForm::HandProfileToBackend() {
    // Requests read the instance settings at their start, from any thread.
    SetBossInstance(false, {BOSS_Site, BOSS_User, BOSS_Pass});
    SetBossInstance(true, {BOSS_L_Site, BOSS_L_User, BOSS_L_Pass});
    SetActiveKind(EffectiveKind(KindFromText(Profile.Backend), QString()));
    SetLaunchpadOn(Profile.LaunchpadOn);
    // Scheduler backups carry the profile's name.
    SetSchedProfileName(ActiveServer);
    // A scheduler operation still running for the profile before sends
    // nothing more: each request is bound to its station, and a change half
    // done (its backup taken) is never finished after the switch.
    SchedStationsChanged();
}

// ---- track database ----

bool TMainForm::TagsAvailable() {
    return ProfileLinks().DBConnected() || (!BOSS_Site.trimmed().isEmpty() && !BOSS_Pass.trimmed().isEmpty()) ||
           (!BOSS_L_Site.trimmed().isEmpty() && !BOSS_L_Pass.trimmed().isEmpty());
}

namespace {
// The newest connect of the track database; answers of older ones are dropped.
int gSqlConnectGen = 0;

void ShowTagsButton(TMainForm *F) {
    if (auto *b = F->findChild<QWidget *>(QStringLiteral("BitBtnTags")))
        b->setVisible(F->TagsAvailable());
}
} // namespace

void TMainForm::ConnectSqlProfile(const QString &Section, bool ShowError, std::function<void(bool)> Done) {
    IProfileLinks &links = ProfileLinks();
    links.DBDisconnect();
    ShowTagsButton(this);
    TDBProfile p;
    p.Host = ServersIni ? ServersIni->ReadString(Section, QStringLiteral("SQL-Host"), QString()) : QString();
    p.Port = ServersIni ? ServersIni->ReadString(Section, QStringLiteral("SQL-Port"), QString()) : QString();
    p.Database = ServersIni ? ServersIni->ReadString(Section, QStringLiteral("SQL-DB"), QString()) : QString();
    p.User = ServersIni ? ServersIni->ReadString(Section, QStringLiteral("SQL-User"), QString()) : QString();
    // Answers of a connect that a newer one replaced are dropped.
    const int gen = ++gSqlConnectGen;
    if (p.Host.isEmpty() || p.Port.isEmpty() || p.Database.isEmpty() || p.User.isEmpty()) {
        if (Done)
            Done(false);
        return;
    }
    p.Password = ReadProtected(*ServersIni, Section, QStringLiteral("SQL-Pass"), QString());
    p.SqlLib = ServersIni->ReadString(Section, QStringLiteral("SQL-Lib"), QString());
    // The connect runs on the database's own thread: a server that takes
    // the connection and then stalls never holds the window.
    links.DBConnect(p, this, [this, gen, Section, ShowError, host = p.Host, Done](const TDBConnectAnswer &A) {
        if (gen != gSqlConnectGen || Terminating())
            return;
        if (A.Connected && A.SqlLibChanged && ServersIni) {
            ServersIni->WriteString(Section, QStringLiteral("SQL-Lib"), A.SqlLib);
            ServersIni->UpdateFile();
        }
        if (!A.Connected) {
            WriteLog(false, QStringLiteral("MainForm"), QStringLiteral("ConnectSqlProfile"),
                     QStringLiteral("Track database not reachable"), QStringLiteral("Host: ") + host);
            if (ShowError)
                StatusMsg(SqlConnErrText(host), true, true);
        }
        ShowTagsButton(this);
        if (Done)
            Done(A.Connected);
    });
}

void TMainForm::ConnectProfileAsync(const QString &Section, bool ShowError, bool ConnectFtp) {
    ProfileLinks().DBDisconnect();
    ShowTagsButton(this);

    const QString dbHost = ServersIni ? ServersIni->ReadString(Section, QStringLiteral("SQL-Host"), QString()) : QString();
    const int dbPort = ServersIni ? ServersIni->ReadInteger(Section, QStringLiteral("SQL-Port"), 3306) : 3306;
    QString ftpHost;
    int ftpPort = 0;
    if (ConnectFtp && FTPMode != 4) {
        ftpHost = Profile.FTPHost;
        ftpPort = Profile.FTPPort;
    }
    const int gen = ++ProfileConnectGen;

    // The probes fill the host-failure memory, so the connects on the main
    // thread fail at once for a host that is down instead of blocking.
    std::shared_ptr<IProfileLinks> links = FProfileLinks;
    QPointer<TMainForm> self(this);
    TEndJobs::StartShort([links, self, dbHost, dbPort, ftpHost, ftpPort, gen, Section, ShowError,
                                          ConnectFtp] {
        try {
            links->HostUsable(dbHost, dbPort);
        } catch (...) {
        }
        try {
            links->HostUsable(ftpHost, ftpPort);
        } catch (...) {
        }
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, gen, Section, ShowError, ConnectFtp] {
            // Only the newest request, and only while its profile is still
            // the active one, may touch the window.
            if (!self || self->Terminating() || gen != ProfileConnectGen ||
                ProfileSectionName(ActiveServer) != Section)
                return;
            self->ConnectSqlProfile(Section, ShowError);
            if (ConnectFtp)
                self->FTPDoConnect(); // on a worker: the window goes on
        }, Qt::QueuedConnection);
    });
}

// ---- switching ----

void TMainForm::ApplyProfileTabs(const QString &Section) {
    SetTabBossVisible(ServersIni->ReadBool(Section, QStringLiteral("BossTab"), true));
    SetTabOnAirPLVisible(TabBossVisible() && !BOSS_Site.isEmpty() && !BOSS_Pass.isEmpty());
    SetPnlTopVisible(TabOnAirPLVisible() && ServersIni->ReadBool(Section, QStringLiteral("Show-On-Air"), true));
}

void TMainForm::ResetNowPlaying() {
    PlaybackAnswered = false;
    OnAirFeed().Reset(); // answers for the old instance are dropped
    if (auto *l = Child<QTreeWidget>(this, "OnAirList"))
        l->clear();
    else if (auto *lw = Child<QListWidget>(this, "OnAirList"))
        lw->clear();
    else if (auto *tw = Child<QTableWidget>(this, "OnAirList"))
        tw->setRowCount(0);
    OnAirPos = -1;
    PlayState = QStringLiteral("stop");
    ResetCueMark();
    for (const char *n : {"LblTopPrev", "LblTopCurr", "LblTopNext"})
        if (auto *l = Child<QLabel>(this, n))
            l->clear();
    if (auto *p = Child<QWidget>(this, "PnlTopPrev"))
        p->setToolTip(TransLang(QStringLiteral("API-PBI-Prev-Hnt"), {QString()}));
    if (auto *p = Child<QWidget>(this, "PnlTopCurr"))
        p->setToolTip(TransLang(QStringLiteral("API-PBI-Curr-Hnt"), {QString(), QString()}));
    if (auto *p = Child<QWidget>(this, "PnlTopNext"))
        p->setToolTip(TransLang(QStringLiteral("API-PBI-Next-Hnt"), {QString()}));
    if (TrackProg) {
        // The old title's intro and outro marks go with it.
        TrackProg->setMaximum(0);
        TrackProg->setValue(0);
        TrackProg->SetSelStart(0);
        TrackProg->SetSelEnd(0);
    } else if (auto *s = Child<QSlider>(this, "TrackProg")) {
        s->setMaximum(0);
        s->setValue(0);
    } else if (auto *b = Child<QProgressBar>(this, "TrackProg")) {
        b->setMaximum(0);
        b->setValue(0);
    }
    RefreshTicks = 0;
    CurDuration = CurIntroMs = CurOutroMs = 0;
    PlayRelayOn = PlayRelayActive = false;
    LaunchpadInstanceChanged();
}

void TMainForm::SwitchServerProfile(const QString &NewProfile) {
    // 1. Leave the old profile's connections.
    if (FTPIsConnected())
        FTPDisconnect();
    StopNowPlaying();
    OnAirLocal = false;

    // 2. Keep the old profile's upload folder.
    const QString oldSec = ProfileSection();
    if (ServersIni->SectionExists(oldSec))
        ServersIni->WriteString(oldSec, QStringLiteral("Usr-Upload-Dir"), UsrUploadDir);

    // 3. The new profile becomes the active one.
    ActiveServer = NewProfile;
    IniDatei->WriteString(kInit, QStringLiteral("ActiveServer"), NewProfile);
    IniDatei->UpdateFile();

    // 4. Load it.
    const QString sec = ProfileSection();
    LoadServerProfile(sec);
    UsrUploadDir = ServersIni->ReadString(sec, QStringLiteral("Usr-Upload-Dir"), QString());

    // 5. Dropped files go to the upload folder on the file and playlist tabs.
    QWidget *page = PageCtrlLeft ? PageCtrlLeft->currentWidget() : nullptr;
    const bool dropPage = page && (page == TabOnAirPL || page == TabPlay || page == Child<QWidget>(this, "TabFTP"));
    setAcceptDrops(!UsrUploadDir.isEmpty() && dropPage);

    // 6. Tabs and header; the options read only at start or switch.
    ApplyProfileTabs(sec);
    StartTabOnAir = ServersIni->ReadBool(sec, QStringLiteral("Start-Tab-On-Air"), false);
    BossListeners = ServersIni->ReadBool(sec, QStringLiteral("Boss-Listeners"), false);
    BossAlarm = ServersIni->ReadString(sec, QStringLiteral("Boss-Alarm"), QString());

    // 7. On-air display.
    ResetNowPlaying();
    if (TabOnAirPLVisible())
        OnAir_RefreshList(OnAirList, OnAirLocal);

    // 8. Database and file server in the background.
    ConnectProfileAsync(sec, false, true);

    // 9. Panels of the old profile.
    if (PnlPreset)
        PnlPreset->clear();
    for (const char *p : {"PnlFTP", "PnlSong", "PnlVT", "PnlJingle", "PnlDrop", "PnlOpener", "PnlPromo", "PnlCont"})
        SetPanelDir(QLatin1String(p), QString());

    // 10. The new profile's presets.
    OpenPresetsFile(sec);
    PreTreeGetEntries();
    if (auto *tree = Child<QTreeWidget>(this, "PreTree"); tree && tree->topLevelItemCount() > 0)
        tree->setCurrentItem(tree->topLevelItem(0));

    // The editor's document stays; its origin names the old profile's server,
    // so a save to the new one replaces a file of that name only on a yes.
    FEditor->ServerChanged();

    // 11. Listener and title.
    StartNowPlaying();
    setWindowTitle(BuildWindowTitle(QString()));

    // 12. Tell the presenter.
    StatusMsg(TransLang(QStringLiteral("Profile-Switched-Msg"), {ActiveServer}), true, true);
}

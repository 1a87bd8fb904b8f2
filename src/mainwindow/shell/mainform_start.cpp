// Program start: FormCreate and FormShow in their fixed order.
#include "mainform.h"
#include "mainwindow/admin/mainform_admin.h"

#include "core/dialogs.h"
#include "core/log.h"
#include "core/settings/standortini.h"
#include "files/lefttemps.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainwindow/shell/rules/inisavereport.h"
#include "library/libraryservices.h"
#include "mainstate.h"
#include "mainwindow/launchpad/mainform_launchpad.h"
#include "mainwindow/playlists/playlistcopyopener.h"
#include "pads/padservices.h"
#include "platform/appdirs.h"
#include "platform/inifile.h"
#include "mainwindow/shell/rules/startargs.h"
#include "mainwindow/tags/tagspanel.h"
#include "widgets/keptcopyoffer.h"
#include "widgets/statusbar.h"

#include <QApplication>
#include <QAction>
#include <QTreeWidget>

namespace {
const char *const kCueFields[] = {"fadein", "cuein", "intro", "hookin", "hookout",
                                  "mixstart", "mixpoint", "outro", "fadeout", "cueout"};
} // namespace

void TMainForm::FormCreate() {
    // 1. AppException is installed by TApplication::notify (application.cpp).

    // 2. The main INI file with its location layer; detect the location.
    IniDatei = new TStandortIni(AppDirs::MainIniPath(), AppDirs::ProgramDirSlash() + QStringLiteral("Standorte.ini"));
    WatchIniSaves(IniDatei);
    // Temporary files a write could not take away from the file server are
    // noted there, and go at the server's next connect.
    TLeftTemps::Keep(IniDatei);
    DetectAndActivateLocation();
    BuildStandortMenu();

    // 3. The server profiles.
    ServersIni = new TIniFile(AppDirs::ProgramDirSlash() + QStringLiteral("Servers.ini"));
    ServersIni->SetCreateMode(0600);
    WatchIniSaves(ServersIni);

    // 4. Language and UI texts.
    LangId = IniDatei->ReadString(QStringLiteral("Init"), QStringLiteral("Language"), QStringLiteral("de"));
    CuePoints.clear();
    for (int i = 0; i < 10; ++i)
        CuePoints.append(TpCuePoint());
    LoadTrans();

    // 5. Voice guide.
    if (IniDatei->ReadBool(QStringLiteral("Init"), QStringLiteral("VoiceGuide"), false))
        InitVoice();

    // 6. Title and window place.
    setWindowTitle(BuildWindowTitle(QString()));
    QCoreApplication::processEvents();
    ApplyWindowPlace();

    // 7. Verbose log.
    LogVerbose = IniDatei->ReadBool(QStringLiteral("Init"), QStringLiteral("LogVerbose"), false);
    StandortLog(QStringLiteral("Start"));

    // 8. The active server profile.
    ActiveServer = IniDatei->ReadString(QStringLiteral("Init"), QStringLiteral("ActiveServer"), QStringLiteral("Standard"));
    MigrateLegacySettings();
    LoadServerProfile(ProfileSection());

    const QString prof = ProfileSection();

    // 9. Move the old [Init] "UpdateFolder" into the profile, once.
    MoveInitKeyToProfile(QStringLiteral("UpdateFolderMoved"), QStringLiteral("UpdateFolder"), QStringLiteral("Update-Folder"));

    // 10. Self-update hand-off: true once Update runs and waits for this program's end.
    if (SelfUpdateCheck(ServersIni->ReadString(prof, QStringLiteral("Update-Folder"), QString()))) {
        UpdateStarted = true;
        Terminate();
    }
    if (Terminating())
        return;

    // 11. Options.
    ShowVU = IniDatei->ReadBool(QStringLiteral("Init"), QStringLiteral("Show-VU"), true);
    MouseMoveHints = IniDatei->ReadBool(QStringLiteral("Init"), QStringLiteral("Mouse-Move"), true);
    OpenFtpFolderOnEnter = IniDatei->ReadBool(QStringLiteral("Init"), QStringLiteral("OpenFtpFolderOnEnter"), false);

    // 12. Tabs and header.
    SetTabBossVisible(ServersIni->ReadBool(prof, QStringLiteral("BossTab"), true));
    SetTabOnAirPLVisible(TabBossVisible() && !BOSS_Site.isEmpty() && !BOSS_Pass.isEmpty());
    SetPnlTopVisible(TabOnAirPLVisible() && ServersIni->ReadBool(prof, QStringLiteral("Show-On-Air"), true));
    StartTabOnAir = ServersIni->ReadBool(prof, QStringLiteral("Start-Tab-On-Air"), false);
    BossListeners = ServersIni->ReadBool(prof, QStringLiteral("Boss-Listeners"), false);
    BossAlarm = ServersIni->ReadString(prof, QStringLiteral("Boss-Alarm"), QString());

    // 13. Now-playing listener.
    StartNowPlaying();

    // 14. Style.
    SetStyleName(IniDatei->ReadString(QStringLiteral("Start"), QStringLiteral("Style"), QStringLiteral("Windows10 Dark")));

    // 15. Move the old [Init] "UsrUploadDir" into the profile, once.
    MoveInitKeyToProfile(QStringLiteral("UsrUploadDirMoved"), QStringLiteral("UsrUploadDir"), QStringLiteral("Usr-Upload-Dir"));
    UsrUploadDir = ServersIni->ReadString(prof, QStringLiteral("Usr-Upload-Dir"), QString());

    // 16. Source width, waveform and cue points.
    if (PageCtrlSrc)
        PageCtrlSrc->setFixedWidth(IniDatei->ReadInteger(QStringLiteral("Start"), QStringLiteral("SrcWidth"),
                                                         PageCtrlSrc->width()));
    OldWavePos = -1;
    for (int i = 0; i < 10; ++i) {
        TpCuePoint &c = CuePoints[i];
        c.Field = QLatin1String(kCueFields[i]);
        c.Modified = false;
        c.Old = c.Pos = -1;
        c.Secs = 0;
        c.ToEnd = (i >= 5 && i <= 7);
        c.Prev = true;
    }
    TagsPanel().StartUp();

    // 17. Track database.
    QCoreApplication::processEvents();
    ConnectSqlProfile(prof, true);

    // 18. The settings item (F10): Linux desktops have no system menu for it.
    EnsureSettingsMenuItem();

    // 19. Presets file.
    OpenPresetsFile(prof);

    // 20. Colours.
    FormAdjColors();

    // 21. Audio start-up and the main timer.
    MainHandle = quintptr(winId());
    AudioStartUp();
    Timer1->setInterval(100);

    // 22. Services.
    if (Terminating())
        return;
    zzz(100);
    PresInUse = new QStringList();
    PreTreeGetEntries();
    InstallLaunchpadHost(*this);
    LaunchpadStart();
    InstallCueMark();
    InstallAdminTools(*this);
    SetRemoteApiHost(IniDatei, [this](TApiMark &Mark) { return MarkStateForApi(Mark); });
    RemoteApiStart();
    // A kept copy of a playlist opens into the playlist editor.
    new TPlaylistCopyOpener(PlaylistEditor(), [this] { PageCtrlLeft->setCurrentWidget(TabPlay); }, this);
}

void TMainForm::MoveInitKeyToProfile(const QString &MovedFlag, const QString &InitKey, const QString &ProfileKey) {
    const QString prof = ProfileSection();
    if (IniDatei->ReadBool(QStringLiteral("Init"), MovedFlag, false))
        return;
    if (IniDatei->ValueExists(QStringLiteral("Init"), InitKey) && !ServersIni->ValueExists(prof, ProfileKey)) {
        ServersIni->WriteString(prof, ProfileKey, IniDatei->ReadString(QStringLiteral("Init"), InitKey, QString()));
        ServersIni->UpdateFile();
    }
    IniDatei->WriteBool(QStringLiteral("Init"), MovedFlag, true);
    IniDatei->UpdateFile();
}

void TMainForm::FormShow() {
    if (IsUpdatedStart(QCoreApplication::arguments()))
        QMetaObject::invokeMethod(this, [this] { OpenVersionHistory(); }, Qt::QueuedConnection);

    if (!Terminating() && TabOnAirPLVisible() && StartTabOnAir) {
        PageCtrlLeft->setCurrentWidget(TabOnAirPL);
        PageCtrlLeftChange();
        // The presenter's keys go to the on-air list from the first second
        // (its page's tab would take Down and Up as nothing).
        if (OnAirList)
            OnAirList->setFocus(Qt::OtherFocusReason);
        const QString hint = TabOnAirPL->toolTip();
        if (StatusBar1)
            StatusBar1->SetPanelText(0, hint);
        if (!SearchRunning && !AdminRunning)
            StatusNew(hint);
    }

    // The last end kept unsaved work as copies (nobody was there to ask):
    // said once. Each copy waiting is named and offered once the window is
    // up, also those of earlier ends.
    if (!IniDatei->ReadString(QStringLiteral("Start"), QStringLiteral("Kept-Copies"), QString()).isEmpty()) {
        IniDatei->DeleteKey(QStringLiteral("Start"), QStringLiteral("Kept-Copies"));
        // Heard whole: the start's focus and list lines queue behind it until
        // the presenter's first key.
        HoldSpeechPurge(true);
        StatusAdd(Tr(QStringLiteral("App-Kept-Copies-Msg")), true);
    }
    OfferKeptCopies(this);

    // An incomplete setup: say so and offer the settings.
    const bool local = FTPMode == 4;
    if (FTPHost.trimmed().isEmpty()) {
        const QString p = local ? QStringLiteral("Setup-Incomplete-Loc-") : QStringLiteral("Setup-Incomplete-");
        QMetaObject::invokeMethod(this, [this, p] {
            StatusAdd(Tr(p + QStringLiteral("Spk")), true);
            if (Dialogs().MessageDlg(Tr(QStringLiteral("Setup-Incomplete-Tit")), Tr(p + QStringLiteral("Qry")),
                                     mtConfirmation, mbYes | mbNo, mbYes) == mrYes)
                Settings1Execute();
        }, Qt::QueuedConnection);
    }

    if (IniDatei->ReadBool(QStringLiteral("Init"), QStringLiteral("Vers-Upd-Rem"), true) &&
        ServersIni->ReadString(ProfileSection(), QStringLiteral("Update-Folder"), QString()).trimmed().isEmpty())
        StartUpdateReminder();
}

void TMainForm::EnsureSettingsMenuItem() {
    // Linux desktops have no system menu to extend: the settings item sits in
    // the window's program menu (built with the layout), with F10 as before;
    // here it gets its caption and hint from the loaded texts. The menu shows
    // the key beside the caption itself, so the caption does not repeat it.
    if (auto *item = findChild<QAction *>(QStringLiteral("SysMenuSettings"))) {
        item->setText(Tr(QStringLiteral("Menu-Main-Set-Capt")));
        item->setToolTip(Tr(QStringLiteral("Menu-Main-Set-Hint")));
        item->setStatusTip(item->toolTip());
    }
}

/*
 * Runs the main window's profile handling on ini files written into a test directory, with the
 * database and the host probe replaced by a recording fake. A test writes its files, builds the
 * form with Start(), acts on it and calls Settle(), which lets background probes and queued
 * answers arrive before the recordings are read. Much of the outcome lands in global variables
 * that outlive a form, so they are reset before a form that must prove it read them itself. The
 * later tests cover the window title, the location log and the stored window place.
 */
#include "core/kvxshared.h"
#include "core/log.h"
#include "core/settings/serverprofiles.h"
#include "core/settings/standortini.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/listrows.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/profiles/rules/profilelinks.h"
#include "mainwindow/locations/windowplace.h"
#include "platform/inifile.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QMutex>
#include <QPointer>
#include "core/netpool.h"

#include <QThreadPool>
#include <sys/stat.h>

namespace {

// Records what the profile routines ask of the database and the host probe.
class TFakeLinks : public IProfileLinks {
public:
    // Called from background probes, hence the lock around the list. It accepts every host, so
    // whether a connect follows depends on the form alone. An entry looks like "db.gamma:3308".
    bool HostUsable(const QString &Host, int Port) override {
        QMutexLocker l(&Lock);
        Probes << Host + QLatin1Char(':') + QString::number(Port);
        return true;
    }
    void DBDisconnect() override { Connected = false; }
    bool DBConnected() override { return Connected; }
    // Answers later, on the window's thread, as the database's own thread does.
    void DBConnect(const TDBProfile &P, QObject *Context, std::function<void(const TDBConnectAnswer &)> Done) override {
        // Empty fields keep their separators: Gamma, with neither password nor library, is
        // recorded as "db.gamma|3308|g|rg||".
        Connects << QStringList{P.Host, P.Port, P.Database, P.User, P.Password, P.SqlLib}.join(QLatin1Char('|'));
        // The result is fixed at the time of the call; changing Succeed afterwards does not alter
        // an answer already queued.
        Connected = Succeed;
        TDBConnectAnswer a{Succeed, false, P.SqlLib};
        // A null LibInUse means no substitution. Any other value that differs from the profile's
        // library is reported back as the one in use, with the changed flag set.
        if (Succeed && !LibInUse.isNull() && LibInUse != P.SqlLib) {
            a.SqlLib = LibInUse;
            a.SqlLibChanged = true;
        }
        // The call is posted to the application object, which outlives the window, so the window
        // may be gone when it runs. The guarded pointer is then null and Done is not called.
        QPointer<QObject> ctx(Context);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [ctx, a, Done] {
                if (ctx && Done)
                    Done(a);
            },
            Qt::QueuedConnection);
    }
    // Guards Probes, which background threads fill while the test may be reading it.
    QMutex Lock;
    QStringList Probes, Connects;
    bool Connected = false, Succeed = true;
    QString LibInUse;
};

class Profiles : public ::testing::Test {
protected:
    TProgramDir Dir;
    TScriptedDialogs Dlg;
    // Shared with the form through the factory below; the test's own reference keeps the
    // recordings readable after the form is destroyed.
    std::shared_ptr<TFakeLinks> Links = std::make_shared<TFakeLinks>();
    std::unique_ptr<TMainForm> Form;

    // Installs the fakes but builds no form: the constructor reads the ini files, and each test
    // has to write those first.
    void SetUp() override {
        ResetMainState();
        StatusMsg(QString(), false, false);
        SetStatusAcc(0); // an append of an earlier test must not reach this one
        SetProfileLinksFactoryForTests([this](TTrackDbLink *) { return Links; });
        SetMonitorSourcesForTests([] { return QList<TMonitorSource>{}; });
        SetAudioOutputNamesForTests([] { return QStringList{}; });
    }
    void TearDown() override {
        // The form goes first, then whatever it left running is drained while the fakes are still
        // installed. Clearing the hooks earlier would let late work meet a different setup.
        Form.reset();
        Settle();
        SetProfileLinksFactoryForTests({});
        SetMonitorSourcesForTests({});
        SetAudioOutputNamesForTests({});
    }
    // The assignment builds the new form before it destroys an old one. A test that restarts
    // therefore calls Form.reset() first, so that two forms do not exist side by side.
    void Start() { Form = std::make_unique<TMainForm>(); }
    // Lets the background probes finish and their hand-backs run.
    static void Settle() {
        // The pool is waited for first, because a finished probe hands its result back through the
        // event queue. Handling that result can start a connect whose answer is queued in turn,
        // which the second pass picks up.
        TNetPool::Idle(-1);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    QString OnDisk(const QString &File, const QString &Sec, const QString &Key) {
        TIniFile f(Dir.File(File), false);
        return f.ReadString(Sec, Key, QStringLiteral("<none>"));
    }
};

TEST_F(Profiles, LegacyKeysAreCopiedOnceAndNeverAgain) {
    // Only the old file is written. The start has to gather the keys of four sections into
    // Server:Standard, some under new names: Pass in Boss becomes Boss-Pass, ServerHost in SQL
    // becomes SQL-Host.
    Dir.WriteText(QStringLiteral("Kalvora.ini"),
                  QStringLiteral("[Init]\nStationID=Radio Nord\nFTP-Host=ftp.nord.test\nFTP-Port=2121\nFTP-Passive=1\n"
                                 "FTP-User=redaktion\nFTP-Pass=geheim\nBossTab=0\n"
                                 "[Boss]\nSite=http://10.0.0.5:9000\nPass=bosspw\nListeners=1\n"
                                 "[SQL]\nServerHost=db.nord.test\nDBPass=sqlpw\n"
                                 "[Start]\nPreset=Morgen\n"));
    Start();
    const QString sec = QStringLiteral("Server:Standard");
    TIniFile servers(Dir.File(QStringLiteral("Servers.ini")), false);
    EXPECT_EQ(servers.ReadString(sec, QStringLiteral("StationID"), {}), QStringLiteral("Radio Nord"));
    EXPECT_EQ(servers.ReadString(sec, QStringLiteral("FTP-Port"), {}), QStringLiteral("2121"));
    EXPECT_EQ(servers.ReadString(sec, QStringLiteral("FTP-Passive"), {}), QStringLiteral("1"));
    // This key is absent from the old file, so the value is a default the copy fills in; the same
    // goes for Datei-Def-Root, Show-On-Air, Preset-File and Admin-LocalPath below.
    EXPECT_EQ(servers.ReadString(sec, QStringLiteral("FTP-Root"), {}), QStringLiteral("/"));
    EXPECT_EQ(servers.ReadString(sec, QStringLiteral("Datei-Def-Root"), {}), QStringLiteral("E:\\"));
    EXPECT_EQ(servers.ReadString(sec, QStringLiteral("Boss-Site"), {}), QStringLiteral("http://10.0.0.5:9000"));
    EXPECT_EQ(servers.ReadString(sec, QStringLiteral("Boss-Listeners"), {}), QStringLiteral("1"));
    EXPECT_EQ(servers.ReadString(sec, QStringLiteral("BossTab"), {}), QStringLiteral("0"));
    EXPECT_EQ(servers.ReadString(sec, QStringLiteral("Show-On-Air"), {}), QStringLiteral("1"));
    EXPECT_EQ(servers.ReadString(sec, QStringLiteral("SQL-Host"), {}), QStringLiteral("db.nord.test"));
    EXPECT_EQ(servers.ReadString(sec, QStringLiteral("Preset"), {}), QStringLiteral("Morgen"));
    EXPECT_EQ(servers.ReadString(sec, QStringLiteral("Preset-File"), {}), QStringLiteral("Presets.ini"));
    EXPECT_EQ(servers.ReadString(sec, QStringLiteral("Admin-LocalPath"), {}), QStringLiteral("E:\\"));
    // Passwords arrive protected, never in the clear.
    for (const char *k : {"FTP-Pass", "Boss-Pass", "SQL-Pass"}) {
        const QString stored = servers.ReadString(sec, QLatin1String(k), {});
        EXPECT_FALSE(stored.isEmpty()) << k;
        EXPECT_FALSE(Dir.ReadText(QStringLiteral("Servers.ini")).contains(QStringLiteral("geheim")));
        // Both bosspw and sqlpw end in "pw", so one search for that ending before a line break
        // covers the two.
        EXPECT_FALSE(Dir.ReadText(QStringLiteral("Servers.ini")).contains(QStringLiteral("pw\r\n")));
    }
    // Reading back through ReadProtected shows that the stored form can still be turned into the
    // original password.
    EXPECT_EQ(ReadProtected(servers, sec, QStringLiteral("FTP-Pass"), {}), QStringLiteral("geheim"));
    EXPECT_EQ(ReadProtected(servers, sec, QStringLiteral("SQL-Pass"), {}), QStringLiteral("sqlpw"));
    EXPECT_EQ(OnDisk(QStringLiteral("Kalvora.ini"), QStringLiteral("Init"), QStringLiteral("ActiveServer")),
              QStringLiteral("Standard"));
    // The profile is what the window now uses.
    EXPECT_EQ(StationID, QStringLiteral("Radio Nord"));
    EXPECT_EQ(Form->Profile.FTPPass, QStringLiteral("geheim"));
    EXPECT_EQ(Form->BOSS_Pass, QStringLiteral("bosspw"));
    EXPECT_FALSE(Form->TabBossVisible());

    // The profiles hold secrets: created private.
    for (const char *f : {"Servers.ini"}) {
        struct stat st{};
        ASSERT_EQ(::stat(QFile::encodeName(Dir.File(QLatin1String(f))).constData(), &st), 0);
        // The mask drops the file type bits and leaves the permissions; 0600 is read and write for
        // the owner only.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
    }

    // The next start copies nothing, even when the old keys changed.
    Form.reset();
    TIniFile main(Dir.File(QStringLiteral("Kalvora.ini")), true);
    main.WriteString(QStringLiteral("Init"), QStringLiteral("StationID"), QStringLiteral("Radio Sued"));
    main.WriteString(QStringLiteral("Init"), QStringLiteral("FTP-Host"), QStringLiteral("ftp.sued.test"));
    // Without this reset StationID and FTPHost would still hold the first form's values, and the
    // checks below would pass even if the second start read nothing.
    ResetMainState();
    Start();
    EXPECT_EQ(OnDisk(QStringLiteral("Servers.ini"), sec, QStringLiteral("StationID")), QStringLiteral("Radio Nord"));
    EXPECT_EQ(StationID, QStringLiteral("Radio Nord"));
    EXPECT_EQ(FTPHost, QStringLiteral("ftp.nord.test"));
}

// Three profiles with deliberate gaps: Alpha sets nearly all keys, Beta leaves many out and Gamma
// has only a station and SQL keys. After a switch from Alpha to Beta, a key missing in Beta must
// give its default and not Alpha's leftover.
const char *const kTwoProfiles =
    "[Server:Alpha]\nStationID=Alpha FM\nStationLive=alpha-live\nFTP-Host=ftp.alpha\nFTP-Port=21\nFTP-Passive=1\n"
    "FTP-User=ua\nFTP-Pass=pa\nFTP-Root=/alpha\nDatei-Def-Root=A:\\\nDatei-Root=A:\\Musik\\\nFTP-Initial=/alpha/in\n"
    "Relay-Root=/relA\nTrigger-Root=/trA\nBoss-Site=http://alpha\nBoss-User=ba\nBoss-Pass=bpa\n"
    "Boss-L-Site=http://alpha-l\nBoss-L-User=bla\nBoss-L-Pass=blpa\nNP-Port=8001\nNP-ON=1\nNP-Int=0\n"
    "Usr-Upload-Dir=/up/alpha\nBoss-Alarm=JINGLE\nStart-Tab-On-Air=1\nBoss-Listeners=1\n"
    "SQL-Host=db.alpha\nSQL-Port=3306\nSQL-DB=radio\nSQL-User=ra\nSQL-Pass=sa\n"
    "[Server:Beta]\nStationID=Beta Radio\nFTP-Host=/srv/beta\nFTP-Port=2222\nFTP-Passive=4\nFTPS=1\n"
    "FTP-User=ub\nFTP-Pass=pb\nFTP-Root=/beta\nDatei-Def-Root=B:\\\nFTP-Initial=/beta/in\n"
    "Boss-Site=http://beta\nBoss-Pass=bpb\nNP-Port=8002\nNP-ON=1\nNP-Int=1\nBossTab=1\nShow-On-Air=0\n"
    "SQL-Host=db.beta\nSQL-Port=3307\nSQL-DB=beta\nSQL-User=rb\n"
    "[Server:Gamma]\nStationID=Gamma\nSQL-Host=db.gamma\nSQL-Port=3308\nSQL-DB=g\nSQL-User=rg\n";

TEST_F(Profiles, SwitchWritesActiveServerAndRereadsEveryKey) {
    Dir.WriteText(QStringLiteral("Kalvora.ini"), QStringLiteral("[Init]\nActiveServer=Alpha\n"));
    Dir.WriteText(QStringLiteral("Servers.ini"), QString::fromUtf8(kTwoProfiles));
    Start();
    Settle();
    EXPECT_EQ(StationID, QStringLiteral("Alpha FM"));
    EXPECT_EQ(StationLive, QStringLiteral("alpha-live"));
    EXPECT_TRUE(NPEnabled);
    EXPECT_FALSE(NPLocal);
    EXPECT_EQ(UsrUploadDir, QStringLiteral("/up/alpha"));
    // Changed in memory only, to see whether the switch saves it under Alpha before Beta is read.
    // The on-air values set next are likewise leftovers that the switch has to clear.
    UsrUploadDir = QStringLiteral("/up/alpha-neu");
    OnAirLocal = true;
    OnAirPos = 5;
    // Folders of the old profile's file panels.
    Form->SetPanelDir(QStringLiteral("PnlSong"), QStringLiteral("/alpha/songs"));
    Form->SetPanelDir(QStringLiteral("PnlFTP"), QStringLiteral("/alpha"));
    ASSERT_EQ(Form->PanelDir(TPanelKind::Song), QStringLiteral("/alpha/songs"));
    ASSERT_EQ(Form->PanelDir(TPanelKind::FTP), QStringLiteral("/alpha"));

    Form->SwitchServerProfile(QStringLiteral("Beta"));
    EXPECT_TRUE(Form->PanelDir(TPanelKind::Song).isEmpty());
    EXPECT_TRUE(Form->PanelDir(TPanelKind::FTP).isEmpty());
    EXPECT_TRUE(Form->findChild<QLabel *>(QStringLiteral("PnlSong"))->text().isEmpty());
    EXPECT_EQ(OnDisk(QStringLiteral("Kalvora.ini"), QStringLiteral("Init"), QStringLiteral("ActiveServer")),
              QStringLiteral("Beta"));
    // The changed folder must land in the section being left, although Beta is already the active
    // profile at this point.
    EXPECT_EQ(OnDisk(QStringLiteral("Servers.ini"), QStringLiteral("Server:Alpha"), QStringLiteral("Usr-Upload-Dir")),
              QStringLiteral("/up/alpha-neu"));
    EXPECT_EQ(ActiveServer, QStringLiteral("Beta"));
    EXPECT_EQ(StationID, QStringLiteral("Beta Radio"));
    EXPECT_EQ(StationLive, QString());
    EXPECT_EQ(FTPMode, 4);
    // Local folder mode: the first root row's local folder, migrated from "FTP-Host".
    EXPECT_EQ(FTPHost, QStringLiteral("/srv/beta"));
    EXPECT_EQ(OnDisk(QStringLiteral("Servers.ini"), QStringLiteral("Server:Beta"), QStringLiteral("Root1-Local")),
              QStringLiteral("/srv/beta"));
    EXPECT_EQ(OnDisk(QStringLiteral("Servers.ini"), QStringLiteral("Server:Beta"), QStringLiteral("Root1-Drive")),
              QStringLiteral("B:\\"));
    EXPECT_EQ(Form->Profile.FTPPort, 2222);
    EXPECT_TRUE(Form->Profile.FTPS);
    EXPECT_EQ(Form->Profile.FTPUser, QStringLiteral("ub"));
    EXPECT_EQ(Form->Profile.FTPPass, QStringLiteral("pb"));
    EXPECT_EQ(FTPRoot, QStringLiteral("/beta"));
    EXPECT_EQ(FileDefRoot, QStringLiteral("B:\\"));
    EXPECT_EQ(FileRoot, QStringLiteral("B:\\"));
    EXPECT_EQ(FTPInitial, QStringLiteral("/beta/in"));
    EXPECT_EQ(RelayRoot, QString());
    EXPECT_EQ(TriggerRoot, QString());
    EXPECT_EQ(Form->BOSS_Site, QStringLiteral("http://beta"));
    EXPECT_EQ(Form->BOSS_User, QString());
    EXPECT_EQ(Form->BOSS_Pass, QStringLiteral("bpb"));
    EXPECT_EQ(Form->BOSS_L_Site, QString());
    EXPECT_EQ(Form->BOSS_L_Pass, QString());
    EXPECT_EQ(NPPort, 8002);
    EXPECT_TRUE(NPEnabled);
    EXPECT_TRUE(NPLocal);
    EXPECT_FALSE(OnAirLocal);
    EXPECT_EQ(OnAirPos, -1);
    EXPECT_EQ(PlayState, QStringLiteral("stop"));
    EXPECT_EQ(UsrUploadDir, QString());
    EXPECT_FALSE(StartTabOnAir);
    EXPECT_FALSE(BossListeners);
    EXPECT_EQ(BossAlarm, QString());
    EXPECT_TRUE(Form->TabOnAirPLVisible());
    EXPECT_FALSE(Form->PnlTopVisible());
    EXPECT_EQ(StatusPanelText(), TransLang(QStringLiteral("Profile-Switched-Msg"), {QStringLiteral("Beta")}));

    Settle();
    // One connect comes from the start with Alpha, the other from the switch. The second ends in
    // an empty password because Beta stores none.
    ASSERT_EQ(Links->Connects.size(), 2);
    EXPECT_TRUE(Links->Connects[1].startsWith(QStringLiteral("db.beta|3307|beta|rb|")));
}

TEST_F(Profiles, ThreeQuickSwitchesConnectOnceForTheLast) {
    Dir.WriteText(QStringLiteral("Kalvora.ini"), QStringLiteral("[Init]\nActiveServer=Alpha\n"));
    Dir.WriteText(QStringLiteral("Servers.ini"), QString::fromUtf8(kTwoProfiles));
    Start();
    Settle();
    // Drops the connect made by the start, so the list compared below holds only what the switches
    // caused.
    Links->Connects.clear();

    // No events are processed between the three calls, so no probe result can reach the form
    // before the last switch. Beta's and Gamma's results then arrive for requests already replaced
    // and must not connect.
    Form->SwitchServerProfile(QStringLiteral("Beta"));
    Form->SwitchServerProfile(QStringLiteral("Gamma"));
    Form->SwitchServerProfile(QStringLiteral("Alpha"));
    Settle();
    EXPECT_EQ(Links->Connects, QStringList{QStringLiteral("db.alpha|3306|radio|ra|sa|")});
    {
        // Gamma was probed although it was never connected, which shows that the late result was
        // dropped and not that the probe was skipped.
        QMutexLocker l(&Links->Lock);
        EXPECT_TRUE(Links->Probes.contains(QStringLiteral("db.gamma:3308")));
    }

    // Back to a profile whose probe still runs: the newest request connects.
    Links->Connects.clear();
    // Both requests name the same profile, so comparing names could not tell the old one from the
    // new. The single expected entry means that just one of them connects.
    Form->SwitchServerProfile(QStringLiteral("Gamma"));
    Form->SwitchServerProfile(QStringLiteral("Gamma"));
    Settle();
    EXPECT_EQ(Links->Connects, QStringList{QStringLiteral("db.gamma|3308|g|rg||")});

    // A window that is gone when the probe answers is not touched.
    Links->Connects.clear();
    Form->SwitchServerProfile(QStringLiteral("Beta"));
    // Destroys the form while the probe or its hand-back is still pending; Settle() then delivers
    // it with no window left.
    Form.reset();
    Settle();
    EXPECT_TRUE(Links->Connects.isEmpty());
}

TEST_F(Profiles, ConnectSqlProfileNeedsAllKeysAndReportsFailures) {
    // Standard lacks SQL-User and so counts as incomplete. Voll has no SQL-Pass and is connected
    // all the same, so a password is not among the required keys.
    Dir.WriteText(QStringLiteral("Servers.ini"),
                  QStringLiteral("[Server:Standard]\nSQL-Host=db.test\nSQL-Port=3306\nSQL-DB=radio\n"
                                 "[Server:Voll]\nSQL-Host=db.voll\nSQL-Port=3306\nSQL-DB=radio\nSQL-User=u\nSQL-Lib=libmysqlclient.so.21\n"));
    Start();
    // Incomplete keys: nothing tried, nothing said.
    EXPECT_TRUE(Links->Connects.isEmpty());
    EXPECT_EQ(StatusPanelText(), QString());

    // The outcome comes once the database answered.
    auto connect = [this](bool ShowError) {
        // -1 stands for no answer yet, 0 for failure and 1 for success. The callback writes to
        // this local by reference, so Settle() has to deliver the answer before the lambda
        // returns.
        int outcome = -1;
        Form->ConnectSqlProfile(QStringLiteral("Server:Voll"), ShowError, [&outcome](bool Ok) { outcome = Ok; });
        EXPECT_EQ(outcome, -1) << "answered before the database did";
        Settle();
        return outcome;
    };
    Links->Succeed = false;
    // With ShowError off, a failure reaches only the callback and the status panel stays empty;
    // with it on, the panel also names the host.
    EXPECT_EQ(connect(false), 0);
    EXPECT_EQ(StatusPanelText(), QString());
    EXPECT_EQ(connect(true), 0);
    EXPECT_EQ(StatusPanelText(), TransLang(QStringLiteral("SQL-Conn-Err-Msg"), {QStringLiteral("db.voll")}));

    // An answer to a connect that a newer one replaced is dropped.
    StatusMsg(QString(), false, false);
    // This request is made while Succeed is still false, the next one after it turned true. The
    // panel was cleared just before, so an empty text afterwards means that no failure was shown.
    Form->ConnectSqlProfile(QStringLiteral("Server:Voll"), true);
    Links->Succeed = true;
    Form->ConnectSqlProfile(QStringLiteral("Server:Voll"), true);
    Settle();
    EXPECT_EQ(StatusPanelText(), QString());

    // The library that worked is stored with the profile.
    Links->LibInUse = QString(QStringLiteral(""));
    // The fake now reports another library than libmysqlclient.so.21, and the form has to write
    // the reported one into the profile's SQL-Lib.
    EXPECT_EQ(connect(true), 1);
    EXPECT_EQ(OnDisk(QStringLiteral("Servers.ini"), QStringLiteral("Server:Voll"), QStringLiteral("SQL-Lib")), QString());
    EXPECT_TRUE(Form->TagsAvailable());
}

TEST_F(Profiles, WindowTitleParts) {
    struct Case {
        const char *What;
        const char *Servers;
        const char *Location; // active location or empty
        const char *Suffix;
        QString Expected;
    };
    // The program's own texts: "App-Title" puts the part after the name.
    Dir.InstallLanguageFiles();
    // The control characters keep the marker from matching real title text. The translated text is
    // looked up inside the loop, once the case's form has been started.
    const QString loc = QStringLiteral("\x01LOC\x01"); // stands for the location's title text
    // The profile name appears only when there is more than one section starting with exactly
    // "Server:"; the lower-case "[server:klein]" is not counted. With two profiles, the name comes
    // before the location or the suffix.
    const Case cases[] = {
        {"one profile", "[Server:Standard]\n", "", "", QString()},
        {"one profile, suffix", "[Server:Standard]\n", "", "- Preset Morgen", QStringLiteral("- Preset Morgen")},
        {"two profiles", "[Server:Standard]\n[Server:Zweit]\n", "", "", QStringLiteral("- Standard")},
        {"two profiles, suffix", "[Server:Standard]\n[Server:Zweit]\n", "", "- Preset Morgen",
         QStringLiteral("- Standard - Preset Morgen")},
        {"one profile, location", "[Server:Standard]\n", "Studio", "", QStringLiteral("(") + loc + QStringLiteral(")")},
        {"two profiles, location", "[Server:Standard]\n[Server:Zweit]\n", "Studio", "",
         QStringLiteral("- Standard (") + loc + QStringLiteral(")")},
        {"sections that are no profiles do not count", "[Server:Standard]\n[server:klein]\n[Anders]\n", "", "", QString()},
    };
    for (const auto &c : cases) {
        Form.reset();
        ResetMainState();
        Dir.WriteText(QStringLiteral("Servers.ini"), QString::fromUtf8(c.Servers));
        Dir.WriteText(QStringLiteral("Standorte.ini"), QStringLiteral("[Standort:Studio]\nErkennung=Audio:Pult\n"));
        const bool withLoc = *c.Location != 0;
        // Captured by value, because the hook stays installed after this pass of the loop has
        // ended. Reporting the output Pult is what makes Studio the active location; an empty list
        // leaves none active.
        SetAudioOutputNamesForTests([withLoc] { return withLoc ? QStringList{QStringLiteral("Pult")} : QStringList{}; });
        Start();
        EXPECT_EQ(Form->IniDatei->Active(), QString::fromUtf8(c.Location)) << c.What;
        QString expected = c.Expected;
        expected.replace(loc, TransLang(QStringLiteral("Loc-Title"), {QStringLiteral("Studio")}));
        EXPECT_EQ(Form->WindowTitlePart(QString::fromUtf8(c.Suffix)), expected) << c.What;
        // Without a part the title is the name alone, no blank after it.
        EXPECT_EQ(Form->windowTitle(),
                  TransLang(QStringLiteral("App-Title"), {Form->WindowTitlePart(QString())}).trimmed())
            << c.What;
        EXPECT_FALSE(Form->windowTitle().endsWith(QLatin1Char(' '))) << c.What;
    }
}

TEST_F(Profiles, LocationStateIsLoggedWhenVerbose) {
    Dir.WriteText(QStringLiteral("Kalvora.ini"), QStringLiteral("[Init]\nLogVerbose=1\n"));
    Dir.WriteText(QStringLiteral("Standorte.ini"),
                  QStringLiteral("[Standort:Studio]\nErkennung=Audio:Pult\n[Standort:Leer]\nErkennung=\n"
                                 "[Standort:Heim]\nErkennung=Audio:Pult;Monitor:GSM1\n"));
    // Has to be set before Start(), which picks the location. Pult is present while SetUp reports
    // no monitors, so Studio matches, Heim fails on Monitor:GSM1 alone, and Leer has nothing to
    // compare.
    SetAudioOutputNamesForTests([] { return QStringList{QStringLiteral("Pult")}; });
    Start();
    EXPECT_EQ(Form->IniDatei->Active(), QStringLiteral("Studio"));
    QFile log(LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("MainForm.Standort: Start: Standortprofil Studio | vorhanden: Audio:Pult")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Profil Leer: ohne Fingerabdruck, passt nie")));
    EXPECT_TRUE(text.contains(QStringLiteral("Profil Heim: passt nicht, es fehlt: Monitor:GSM1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Profil Studio: passt")));
}

TEST_F(Profiles, WindowPlaceFromStart) {
    Start();
    // The offscreen desktop is small; start from a window that fits it.
    const QRect desk = QGuiApplication::primaryScreen()->virtualGeometry();
    // The places used below must fit: 30 + 500 = 530 across and 40 + 300 = 340 down, both within
    // these minimums.
    ASSERT_GE(desk.width(), 600);
    ASSERT_GE(desk.height(), 400);
    struct Case {
        const char *What, *Start;
        // Values that were refused show up as the form's own 5, 6, 300 and 200. A Left out of
        // range discards the whole stored place, whereas a bad Top or Width discards only itself.
        QRect Expected;
    } cases[] = {
        {"all applied", "Left=30\nTop=40\nWidth=500\nHeight=300\n", QRect(30, 40, 500, 300)},
        {"left beyond the desktop keeps the designed place", "Left=90000\nTop=40\nWidth=500\nHeight=300\n",
         QRect(5, 6, 300, 200)},
        {"top beyond the desktop keeps the top, left applies", "Left=30\nTop=90000\nWidth=500\nHeight=300\n",
         QRect(30, 6, 500, 300)},
        {"too wide a width is not applied", "Left=30\nTop=40\nWidth=90000\nHeight=300\n", QRect(30, 40, 300, 300)},
    };
    for (const auto &c : cases) {
        Dir.WriteText(QStringLiteral("Kalvora.ini"), QStringLiteral("[Start]\n") + QString::fromUtf8(c.Start));
        // The form read its settings at the start, so the rewritten file has to be loaded again
        // before it is applied.
        Form->IniDatei->Reload();
        // Puts the form back to the same place for each case; otherwise a value applied by the
        // previous case could pass for one that was kept.
        Form->move(5, 6);
        Form->resize(300, 200);
        Form->ApplyWindowPlace();
        // Left/Top place the frame, Width/Height the window's own area, as stored.
        EXPECT_EQ(WindowPlaceToStore(*Form), c.Expected) << c.What;
    }
}

} // namespace

// The listener-message watcher against a real folder: the demo-like local
// mode and the rig's FTP server. Polls run on the watcher's worker; the test
// waits (bounded) for each result.
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/fileserver.h"
#include "files/bgsession.h"
#include "library/msgwatch/msgmove.h"
#include "library/msgwatch/msgwatchhost.h"
#include "platform/inifile.h"
#include "said.h"
#include "support/fakeftp.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString Profile = QStringLiteral("Server:Test");

struct TModeCase {
    const char *Name;
    int Mode;
    const char *PortVar; // nullptr: a local folder
};

// One watcher over one message folder, with the profile in a real
// "Servers.ini" and the main session of the mode.
class MsgWatchModes : public ::testing::TestWithParam<TModeCase> {
protected:
    void SetUp() override {
        const TModeCase &c = GetParam();
        if (c.PortVar)
            KV_REQUIRE_RIG(c.PortVar);
        Dir.InstallLanguageFiles();
        LoadTransTable(QStringLiteral("de"));
        TFileServerSettings s;
        QString home;
        if (c.PortVar) {
            s.Mode = c.Mode;
            s.Host = RigEnv("KV_FTP_HOST");
            s.Port = RigEnv(c.PortVar).toInt();
            s.User = RigEnv("KV_FTP_USER");
            s.Password = RigEnv("KV_FTP_PASS");
            home = RigEnv("KV_FTP_HOME");
        } else {
            s.Mode = fmLocal;
            s.Host = Local.path();
            s.Roots = {{"/", "E:\\", Local.path() + "/"}};
        }
        Server.Configure(s);
        Server.FTPDoConnect();
        ASSERT_TRUE(Server.FTPIsConnected());
        Folder = home + QStringLiteral("/t-msg-%1-%2").arg(QLatin1String(c.Name)).arg(QCoreApplication::applicationPid());
        Clean(Folder);
        ASSERT_TRUE(Server.FTPRemoteMkDir(Folder));
        Ini = std::make_unique<TIniFile>(Dir.File("Servers.ini"));
        Ini->WriteString(Profile, "Msg-Folder", Folder + "/");
        Ini->UpdateFile();
        Host = std::make_unique<TMsgWatchFileHost>([this] { return Ini.get(); }, [] { return false; }, &Server);
        Watch.SetHost(Host.get());
    }
    void TearDown() override {
        Watch.Done();
        if (Server.FTPIsConnected())
            Clean(Folder);
    }
    // Removes what a test left in its folder (files, then the subfolders).
    void Clean(const QString &Path) {
        for (const QString &sub : {QString(), QStringLiteral("/Papierkorb"), QStringLiteral("/Original")})
            for (const QString &n : {QStringLiteral("A_2024-05-17__10-00-00.mp3"), QStringLiteral("B_2024-05-17__11-00-00.mp3"),
                                     QStringLiteral("C_2024-05-17__12-00-00.mp3"), QStringLiteral("Anruf.mp3"),
                                     QStringLiteral("Anruf_20240517143000.mp3"), QStringLiteral("Zeta_1.mp3"),
                                     QStringLiteral("anruf_1.mp3"), QStringLiteral("b_1.mp3"), QStringLiteral("Y_1.mp3"),
                                     QStringLiteral("notes.txt"), QStringLiteral("Ablage")})
                Server.FTPRemoteDelete(Path + sub + QLatin1Char('/') + n);
        for (const char *sub : {"/Papierkorb", "/Original", "/sub"})
            Server.FTPRemoteRmDir(Path + QLatin1String(sub));
        Server.FTPRemoteRmDir(Path);
    }
    void Put(const QString &Name, const QByteArray &Data = "msg") {
        const QString local = Dir.File(QStringLiteral("upload.bin"));
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Data);
        f.close();
        ASSERT_TRUE(Upload(local, Folder + QLatin1Char('/') + Name)) << Name.toStdString();
    }
    // As the program's jobs upload: on a worker's session of its own.
    bool Upload(const QString &Local, const QString &To) {
        TServerWrite w;
        w.From = Local;
        w.To = To;
        return BgServerWrite(Server.BgSettings(), w).Ok();
    }
    QByteArray Get(const QString &Path) {
        const QString local = Dir.File(QStringLiteral("download.bin"));
        QFile::remove(local);
        if (!Server.FTPLoadFile(Path, local))
            return {};
        QFile f(local);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool Exists(const QString &Path) {
        QDateTime t;
        return Server.FTPFileTime(Path, t);
    }
    // One poll, waited for; its outcome.
    bool Poll() {
        int seen = -1;
        auto c = QObject::connect(&Watch, &TMsgWatch::Polled, [&seen](bool Ok) { seen = Ok ? 1 : 0; });
        EXPECT_TRUE(Watch.PollNow());
        const bool in = WaitUntil([&] { return seen >= 0; });
        QObject::disconnect(c);
        EXPECT_TRUE(in) << "no poll result came back";
        return seen == 1;
    }
    // One move on the watcher's worker, waited for; its outcome and the name it got.
    bool MoveWaited(const QString &Name, const QString &Sub, QString &NewName, bool Back = false,
                    const QString &BackName = QString()) {
        int ok = -1;
        auto done = [&](bool Ok, const QString &N, const QString &Why) {
            ok = Ok ? 1 : 0;
            NewName = N;
            LastWhy = Why;
        };
        if (Back)
            Watch.MoveBack(Name, BackName, Sub, done);
        else
            Watch.Move(Name, Sub, done);
        EXPECT_TRUE(WaitUntil([&] { return ok >= 0; })) << "the move did not report";
        return ok == 1;
    }
    QString Stored() {
        TIniFile fresh(Dir.File("Servers.ini"));
        return fresh.ReadString(Profile, "Msg-LastSeen", QString());
    }

    TProgramDir Dir;
    QTemporaryDir Local;
    TFileServer Server;
    std::unique_ptr<TIniFile> Ini;
    std::unique_ptr<TMsgWatchFileHost> Host;
    TMsgWatch Watch;
    QString Folder;
    QString LastWhy; // the last move's refusal, as said
    TSaid Said;
};

const QString A = QStringLiteral("A_2024-05-17__10-00-00.mp3"), B = QStringLiteral("B_2024-05-17__11-00-00.mp3"),
              C = QStringLiteral("C_2024-05-17__12-00-00.mp3");
} // namespace

TEST_P(MsgWatchModes, FirstPollRecordsOnlyAndANewNameIsAnnouncedOnce) {
    Put(A);
    Put(B);
    Put(QStringLiteral("notes.txt"));
    ASSERT_TRUE(Server.FTPRemoteMkDir(Folder + "/sub"));
    Watch.Setup(Profile);
    ASSERT_TRUE(Watch.Enabled());
    EXPECT_EQ(Watch.Folder(), Folder); // the trailing "/" goes

    ASSERT_TRUE(Poll());
    EXPECT_EQ(Watch.Files(), QStringList({A, B})); // the text file and the folder are no messages
    EXPECT_EQ(Watch.NewCount(), 0);
    EXPECT_TRUE(Said.Spoken.isEmpty()) << Said.Spoken.join(" / ").toStdString();
    EXPECT_EQ(Stored(), B);

    Put(C);
    ASSERT_TRUE(Poll());
    EXPECT_EQ(Watch.NewFiles(), QStringList({C}));
    EXPECT_EQ(Watch.NewCount(), 1);
    EXPECT_TRUE(Watch.Blink());
    EXPECT_EQ(Said.Spoken, QStringList({"1 neue Hörernachricht"}));
    EXPECT_EQ(Stored(), C);

    // Listed again, and again after the dialog emptied its new list: the
    // message is never announced a second time.
    ASSERT_TRUE(Poll());
    Watch.ClearNew();
    Watch.ClearNewList();
    ASSERT_TRUE(Poll());
    EXPECT_EQ(Watch.NewCount(), 0);
    EXPECT_EQ(Said.Spoken.size(), 1);

    // A watcher started anew with the stored mark announces only what is newer.
    TMsgWatch again;
    again.SetHost(Host.get());
    Put(QStringLiteral("Zeta_1.mp3"));
    again.Setup(Profile);
    int seen = -1;
    QObject::connect(&again, &TMsgWatch::Polled, [&seen](bool Ok) { seen = Ok; });
    ASSERT_TRUE(again.PollNow());
    ASSERT_TRUE(WaitUntil([&] { return seen >= 0; }));
    EXPECT_EQ(again.NewFiles(), QStringList({"Zeta_1.mp3"}));
    again.Done();
}

// A message folder that holds a name that is not UTF-8 is not read whole:
// the names that could be read are merged (a new one announced, none
// dropped, one missing from the listing included), this is said once, and
// the next whole listing goes on as usual. A move into a folder with such a
// name is refused only for a name that could stand there unread.
TEST_P(MsgWatchModes, AFolderThatCannotBeReadWholeMergesWhatWasReadAndIsSaidOnce) {
    const QString umlaut = QString::fromUtf8("A Grüße_2024-05-17__09-00-00.mp3");
    Put(A);
    Put(B);
    Put(umlaut);
    Watch.Setup(Profile);
    ASSERT_TRUE(Poll());
    ASSERT_EQ(Watch.Files(), QStringList({umlaut, A, B}));
    const QByteArray disk = QFile::encodeName((GetParam().PortVar ? QString() : Local.path()) + Folder);
    const QByteArray odd = disk + "/Caf\xe9_2024-05-17__13-00-00.mp3";
    FILE *f = fopen(odd.constData(), "w");
    ASSERT_TRUE(f);
    fclose(f);
    ::chmod(odd.constData(), 0666);
    Put(C);
    // Gone meanwhile, but the listing cannot show that: it stays.
    ASSERT_TRUE(Server.FTPRemoteDelete(Folder + "/" + B));
    EXPECT_FALSE(Poll());
    EXPECT_EQ(Watch.Files(), QStringList({umlaut, A, B, C}));
    EXPECT_EQ(Watch.NewFiles(), QStringList({C}));
    EXPECT_EQ(Watch.NewCount(), 1);
    EXPECT_EQ(Said.Spoken, QStringList({"1 neue Hörernachricht", Tr("Msg-Partial-Msg")}));
    EXPECT_FALSE(Poll());
    EXPECT_EQ(Said.Spoken.size(), 2) << Said.Spoken.join(" / ").toStdString();
    // The trash's own listing: the odd name stands there too.
    ASSERT_TRUE(Server.FTPRemoteMkDir(Folder + "/Papierkorb"));
    const QByteArray trashOdd = disk + "/Papierkorb/Caf\xe9.mp3";
    f = fopen(trashOdd.constData(), "w");
    ASSERT_TRUE(f);
    fclose(f);
    QString moved;
    EXPECT_FALSE(MoveWaited(umlaut, "Papierkorb", moved));
    EXPECT_EQ(LastWhy, TransLang("FS-Write-Unknown-Msg", {umlaut}));
    EXPECT_TRUE(Exists(Folder + "/" + umlaut));
    EXPECT_TRUE(MoveWaited(A, "Papierkorb", moved)) << LastWhy.toStdString();
    EXPECT_TRUE(Exists(Folder + "/Papierkorb/" + A));
    ::unlink(trashOdd.constData());
    ::unlink(odd.constData());
    ASSERT_TRUE(Poll());
    EXPECT_EQ(Watch.Files(), QStringList({umlaut, C}));
    EXPECT_EQ(Said.Spoken.size(), 2) << Said.Spoken.join(" / ").toStdString();
    Server.FTPRemoteDelete(Folder + "/" + umlaut);
}

TEST_P(MsgWatchModes, NewnessFollowsCodeUnitOrderNotTheListsCaseOrder) {
    Put(QStringLiteral("Zeta_1.mp3"));
    Put(QStringLiteral("anruf_1.mp3"));
    Watch.Setup(Profile);
    ASSERT_TRUE(Poll());
    // The list ignores case; the mark is the greatest name by code unit.
    EXPECT_EQ(Watch.Files(), QStringList({"anruf_1.mp3", "Zeta_1.mp3"}));
    EXPECT_EQ(Watch.LastSeen(), "anruf_1.mp3");
    EXPECT_EQ(Watch.NewestFile(), "anruf_1.mp3");

    ASSERT_TRUE(Poll());
    EXPECT_TRUE(Watch.NewFiles().isEmpty()); // "anruf" after "Zeta" is no news

    Put(QStringLiteral("Y_1.mp3")); // before the mark by code unit: not new
    Put(QStringLiteral("b_1.mp3")); // after it
    ASSERT_TRUE(Poll());
    EXPECT_EQ(Watch.NewFiles(), QStringList({"b_1.mp3"}));
    EXPECT_EQ(Stored(), "b_1.mp3");
}

TEST_P(MsgWatchModes, AMoveIntoATakenNameGetsTheClashNameAndAFailedMoveKeepsTheFile) {
    TFakeClock clock;
    // The fake's wall clock runs on from its monotonic start.
    clock.SetNow(QDateTime(QDate(2024, 5, 17), QTime(14, 30, 0)).addMSecs(-clock.MonotonicMs()));
    Put(QStringLiteral("Anruf.mp3"), "new one");
    Put(A);
    ASSERT_TRUE(Server.FTPRemoteMkDir(Folder + "/Papierkorb"));
    const QString local = Dir.File("old.bin");
    {
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old one");
    }
    ASSERT_TRUE(Upload(local, Folder + "/Papierkorb/Anruf.mp3"));
    Watch.Setup(Profile);
    ASSERT_TRUE(Poll());
    ASSERT_EQ(Watch.Files(), QStringList({A, "Anruf.mp3"}));

    QString name;
    ASSERT_TRUE(MoveWaited(QStringLiteral("Anruf.mp3"), Watch.DirTrash(), name));
    EXPECT_EQ(name, "Anruf_20240517143000.mp3");
    EXPECT_EQ(Get(Folder + "/Papierkorb/Anruf_20240517143000.mp3"), "new one");
    EXPECT_EQ(Get(Folder + "/Papierkorb/Anruf.mp3"), "old one"); // never written over
    EXPECT_FALSE(Exists(Folder + "/Anruf.mp3"));
    EXPECT_EQ(Watch.Files(), QStringList({A}));

    // The originals folder does not exist yet: it is made on first use.
    ASSERT_TRUE(MoveWaited(A, Watch.DirOriginal(), name));
    EXPECT_EQ(name, A);
    EXPECT_TRUE(Exists(Folder + "/Original/" + A));
    ASSERT_TRUE(MoveWaited(A, Watch.DirOriginal(), name, true, A));
    EXPECT_EQ(Watch.Files(), QStringList({A}));

    // A file where the trash folder should be: the move fails, the message
    // stays where it was and in the list.
    Put(B);
    Put(QStringLiteral("Ablage"), "a file, not a folder");
    Ini->WriteString(Profile, "Msg-Dir-Trash", "Ablage");
    Watch.Setup(Profile);
    ASSERT_TRUE(Poll());
    ASSERT_TRUE(Watch.Files().contains(B));
    EXPECT_FALSE(MoveWaited(B, Watch.DirTrash(), name));
    EXPECT_EQ(name, B);
    EXPECT_TRUE(Exists(Folder + "/" + B));
    EXPECT_TRUE(Watch.Files().contains(B));
    EXPECT_TRUE(Dir.ReadText("Kalvora.log").contains("MsgWatch.MsgWatchMove: could not move"))
        << Dir.ReadText("Kalvora.log").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Modes, MsgWatchModes,
                         ::testing::Values(TModeCase{"Local", fmLocal, nullptr},
                                           TModeCase{"FTP", fmPassive, "KV_FTP_PORT"}),
                         [](const auto &I) { return std::string(I.param.Name); });

// Where the server lists a name in the target folder but cannot give its time
// (an FTP server answers MDTM on a dangling link with 550), the name is taken
// all the same: the message gets the clash name and the entry stays.
class MsgWatchFtp : public MsgWatchModes {};

TEST_P(MsgWatchFtp, ANameTheTimeProbeCannotSeeIsNeverWrittenOver) {
    TFakeClock clock;
    clock.SetNow(QDateTime(QDate(2024, 5, 17), QTime(14, 30, 0)).addMSecs(-clock.MonotonicMs()));
    Put(QStringLiteral("Anruf.mp3"), "new one");
    ASSERT_TRUE(Server.FTPRemoteMkDir(Folder + "/Papierkorb"));
    // The server's folder is this computer's folder of the same path.
    const QString taken = Folder + "/Papierkorb/Anruf.mp3";
    ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent-kalvora-target"), taken));
    ASSERT_FALSE(Exists(taken)); // the time probe fails
    Watch.Setup(Profile);
    ASSERT_TRUE(Poll());
    ASSERT_EQ(Watch.Files(), QStringList({"Anruf.mp3"}));

    QString name;
    const bool moved = MoveWaited(QStringLiteral("Anruf.mp3"), Watch.DirTrash(), name);
    EXPECT_TRUE(QFileInfo(taken).isSymLink()) << "the entry was written over";
    EXPECT_TRUE(moved);
    EXPECT_EQ(name, "Anruf_20240517143000.mp3");
    EXPECT_EQ(Get(Folder + "/Papierkorb/Anruf_20240517143000.mp3"), "new one");
    QFile::remove(taken);
}

INSTANTIATE_TEST_SUITE_P(Modes, MsgWatchFtp, ::testing::Values(TModeCase{"FTP", fmPassive, "KV_FTP_PORT"}),
                         [](const auto &I) { return std::string(I.param.Name); });

// An FTP server that takes the connection and never says a word: the poll
// waits on the worker while the main timer goes on ticking, and a profile
// switch and the program's end give it up at once instead of after the
// transfer's time-outs; a move asked for meanwhile never holds the caller.
TEST(MsgWatchStall, AStalledServerNeverHoldsTheTimerAndIsGivenUp) {
    TProgramDir dir;
    QTcpServer stall;
    ASSERT_TRUE(stall.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> held;
    QObject::connect(&stall, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = stall.nextPendingConnection())
            held << s;
    });
    TFileServerSettings s;
    s.Mode = fmPassive;
    s.Host = QStringLiteral("127.0.0.1");
    s.Port = stall.serverPort();
    s.User = QStringLiteral("u");
    s.Password = QStringLiteral("p");
    TFileServer server;
    server.Configure(s);
    TIniFile ini(dir.File("Servers.ini"));
    ini.WriteString(Profile, "Msg-Folder", "/msg");
    ini.WriteString(Profile, "Msg-Interval", "1");
    TMsgWatchFileHost host([&ini] { return &ini; }, [] { return false; }, &server);
    TMsgWatch watch;
    watch.SetHost(&host);
    watch.Setup(Profile);

    // The main timer's tick as the window runs it: a timed poll after 300 ticks.
    int ticks = 0;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        watch.Tick();
    });
    timer.start();
    ASSERT_TRUE(WaitUntil([&] { return watch.Polling() && !held.isEmpty(); }, 20000)) << "no poll reached the server";
    const int at = ticks;
    ASSERT_TRUE(WaitUntil([&] { return ticks >= at + 50; }, 20000)) << "the timer stood still";
    EXPECT_TRUE(watch.Polling());
    EXPECT_EQ(watch.PendingPolls(), 1);

    // A profile switch gives the stalled poll up; its result is dropped.
    int results = 0;
    QObject::connect(&watch, &TMsgWatch::Polled, [&results](bool) { ++results; });
    watch.Setup(Profile);
    EXPECT_FALSE(watch.Polling());
    EXPECT_TRUE(WaitUntil([&] { return watch.PendingPolls() == 0; }, 15000))
        << "the stalled poll was not given up";
    timer.stop();
    EXPECT_EQ(results, 0);

    // The next poll stalls too; the program's end stops and joins the worker.
    ASSERT_TRUE(watch.PollNow());
    ASSERT_TRUE(WaitUntil([&] { return held.size() >= 2; }, 20000));
    // A move into the trash waits behind it on the worker: the call itself
    // returns at once.
    bool reported = false;
    watch.Move(QStringLiteral("A_2024-05-17__10-00-00.mp3"), watch.DirTrash(),
               [&reported](bool, const QString &, const QString &) { reported = true; });
    EXPECT_EQ(watch.MovesPending(), 1);
    EXPECT_FALSE(reported);
    watch.Done();
    EXPECT_EQ(watch.MovesPending(), 0);
    EXPECT_EQ(watch.PendingPolls(), 0);
    EXPECT_FALSE(dir.ReadText("Kalvora.log").contains("left to end on its own"));
    qDeleteAll(held);
}

// The trash's listing holds a line the parser cannot read: whether the name
// is free there cannot be told, so the message is not renamed onto it (the
// server never gets a rename), and the refusal says why.
TEST(MsgMove, NoRenameIntoAFolderWhoseListingCannotBeRead) {
    TProgramDir dir;
    TFakeFtp ftp({}, {}, {},
                 {{"/Messages", "-rw-r--r-- 1 ftp ftp 3 Mar  1 10:00 Anruf.mp3\r\n"
                                "drwxr-xr-x 2 ftp ftp 6 Mar  1 10:00 Papierkorb\r\n"},
                  {"/Messages/Papierkorb", "-rw-r--r-- 1 ftp ftp 3 Mär  1 10:00 Anruf.mp3\r\n"}});
    TBgSession bg;
    ASSERT_TRUE(BgOpen(bg, ftp.Settings()));
    TMsgMoveJob job;
    job.From = QStringLiteral("/Messages/Anruf.mp3");
    job.ToDir = QStringLiteral("/Messages/Papierkorb");
    job.Name = QStringLiteral("Anruf.mp3");
    job.ClashName = QStringLiteral("Anruf_20240517143000.mp3");
    job.MakeDir = true;
    const TMsgMoveResult r = MsgMoveOnSession(bg, job);
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Why.contains(QStringLiteral("cannot tell"))) << r.Why.toStdString();
    EXPECT_EQ(ftp.Count("RNFR"), 0);
    EXPECT_EQ(ftp.Count("RNTO"), 0);
    EXPECT_EQ(ftp.Count("MKD"), 0);
    BgClose(bg);
}

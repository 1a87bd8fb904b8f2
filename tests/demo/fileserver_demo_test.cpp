// The demo station on the rig's FTP server behind a relay that keeps every new
// connection waiting before the server (a file server that takes the
// connection and then says nothing) from before the main session stands: the
// file tab shown, a playlist opened from it, sent to on-air and downloaded,
// and the profile's settings applied again. The thread guard is on while the
// test drives the window: a wait on the server on the window's thread fails
// the test. The window answers meanwhile and says that it connects; once the
// relay lets the connection through, each completes and says its outcome.
// Also the server that refuses the login, the missing file, and the relay
// that closes without a word. And the demo's own file server, a folder on
// this computer, with its disk held as a hung network mount holds it.
#include "core/texts/texts.h"
#include "support/editorlist.h"
#include "files/fileserver.h"
#include "files/ftptypes.h"
#include "files/localsession.h"
#include "mainwindow/shell/mainstate.h"
#include "platform/inifile.h"
#include "support/demostation.h"
#include "support/stallproxy.h"
#include "widgets/panel.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <atomic>
#include <memory>

namespace {
QString Head(const char *Key) {
    return TransLang(QLatin1String(Key), {QStringLiteral("\x01")}).section(QLatin1Char('\x01'), 0, 0).trimmed();
}

// The window's thread answers: a timer on it ticks ten times (within Ms).
bool WindowAnswers(TDemoStation &Demo, int Ms = 5000) {
    int ticks = 0;
    QTimer t;
    t.setInterval(50);
    QObject::connect(&t, &QTimer::timeout, [&] { ++ticks; });
    t.start();
    return Demo.WaitFor([&] { return ticks >= 10; }, Ms);
}

class DemoStalledFileServer : public DemoOnRigFtp {
protected:
    DemoStalledFileServer() : DemoOnRigFtp(QStringLiteral("fsstall"), true) {}
    TDemoOptions Options() const override {
        TDemoOptions o = DemoOnRigFtp::Options();
        o.Servers[QStringLiteral("Server:Standard")][QStringLiteral("FTP-Initial")] = Root + QStringLiteral("/Playlists");
        return o;
    }
    bool Answers() { return WindowAnswers(Demo); }
    // The main session points to a new relay (closed: it stands before the
    // server) or, with Password, logs in with that: as a changed profile does.
    void Reconnect(TStallProxy *Through, const QString &Password = QString()) {
        TFileServerSettings s = MainFileServer().Settings();
        if (Through)
            s.Port = Through->Port;
        if (!Password.isEmpty())
            s.Password = Password;
        MainFileServer().Configure(s);
    }
    // A row action of the file tab as its menu runs it.
    void Run(const char *Handler, const char *Action) {
        auto *a = F().findChild<QAction *>(QLatin1String(Action));
        ASSERT_TRUE(a) << Action;
        ASSERT_TRUE(F().RunHandler(QLatin1String(Handler), a)) << Handler;
    }
    void SelectFtpRow(const QString &Name) {
        QTreeWidget *l = F().ListFTP;
        const QList<QTreeWidgetItem *> it = l->findItems(Name, Qt::MatchExactly);
        ASSERT_EQ(it.size(), 1) << TDemoStation::Rows(l).join('|').toStdString();
        l->setFocus();
        l->clearSelection();
        l->setCurrentItem(it.first());
        it.first()->setSelected(true);
    }
};
} // namespace

TEST_F(DemoStalledFileServer, EveryUseOfTheMainSessionLeavesTheWindowAnsweringAndCompletesOnceTheServerAnswers) {
    // From the start the server says nothing: the file tab shown connects
    // aside and waits for it.
    Demo.ClickTab(F().PageCtrlLeft, F().TabFTP);
    ASSERT_TRUE(Demo.WaitFor([&] { return Relay->ClientAtGate(); }));
    ASSERT_TRUE(Answers());
    ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("FTP-Connecting-Msg"))));
    EXPECT_FALSE(F().FTPIsConnected());
    EXPECT_EQ(F().FTPStateTag(), QStringLiteral("D|"));
    Relay->Open();
    ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(F().ListFTP).contains(QStringLiteral("Show.m3u8")); }))
        << TDemoStation::Rows(F().ListFTP).join('|').toStdString();
    EXPECT_TRUE(F().FTPIsConnected());

    // A profile switch (to the same profile, its server now behind another
    // closed relay): the window goes on while its connect waits aside.
    auto switched = std::make_unique<TStallProxy>(RigEnv("KV_FTP_PORT").toInt(), true);
    F().ServersIni->WriteString(QStringLiteral("Server:Standard"), QStringLiteral("FTP-Port"),
                                QString::number(switched->Port));
    QString active;
    Demo.EscapeNextBox(active); // the switch names the profile in a box
    F().SwitchServerProfile(QStringLiteral("Standard"));
    ASSERT_TRUE(Demo.WaitFor([&] { return switched->ClientAtGate(); }));
    ASSERT_TRUE(Answers());
    EXPECT_FALSE(F().FTPIsConnected());
    switched->Open();
    ASSERT_TRUE(Demo.WaitFor([&] { return F().FTPIsConnected(); }));
    EXPECT_EQ(F().FTPStateTag(), QStringLiteral("P|"));
    EXPECT_TRUE(active.contains(QStringLiteral("Standard"))) << active.toStdString();
    // F5 lists the file tab's folder again.
    Demo.Key(F().ListFTP, Qt::Key_F5);
    ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(F().ListFTP).contains(QStringLiteral("Show.m3u8")); }))
        << TDemoStation::Rows(F().ListFTP).join('|').toStdString();

    // The profile applied again with a server that takes the connection and
    // then stalls: opening the playlist, sending it and a second open each
    // leave the window answering.
    auto gate = std::make_unique<TStallProxy>(RigEnv("KV_FTP_PORT").toInt(), true);
    Reconnect(gate.get());
    SelectFtpRow(QStringLiteral("Show.m3u8"));
    Demo.TakeSpoken();
    Run("ListFTPDblClick", "PLOpen1");
    ASSERT_TRUE(Demo.WaitFor([&] { return gate->ClientAtGate(); }));
    ASSERT_TRUE(Answers());
    EXPECT_TRUE(MainFileServer().Connecting());
    ASSERT_TRUE(Demo.Spoken(Head("PL-Load-Wait-Msg")));
    EXPECT_EQ(EditorList(F())->topLevelItemCount(), 0);
    // Asked again while it runs: said, not done twice.
    Run("ListFTPDblClick", "PLOpen1");
    ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("PL-Load-Busy-Msg"))));
    SelectFtpRow(QStringLiteral("Show.m3u8"));
    Run("PLSendExecute", "PLSendApd1");
    ASSERT_TRUE(Answers());
    // The download: its place chosen in the file box, then it waits too.
    const QString copy = Demo.Dir().File(QStringLiteral("Show-copy.m3u8"));
    SelectFtpRow(QStringLiteral("Show.m3u8"));
    Demo.OnNextModal([&](QWidget *W) {
        TDemoStation::ChooseFile(W, copy); // its place typed, then the box's own Save button
    });
    Run("FTPDnLoad1Execute", "FTPDnLoad1");
    ASSERT_TRUE(Answers());
    EXPECT_FALSE(QFile::exists(copy));
    // Each goes on in whichever order its file comes.
    const int mark = int(Demo.Queued().size());
    gate->Open();
    const QStringList outcomes{TransLang(QStringLiteral("PL-PL-Open-Msg"), {QStringLiteral("Show.m3u8")}),
                               TrCount(1, QStringLiteral("PL-Send-Beg-Msg"), {1}),
                               TransLang(QStringLiteral("FTP-DnLd-OK-Msg"), {QStringLiteral("Show.m3u8"), copy})};
    const auto said = [&] { return Demo.Queued().mid(mark).join('|'); };
    ASSERT_TRUE(Demo.WaitFor([&] {
        return said().contains(outcomes[0]) && said().contains(outcomes[1]) && said().contains(outcomes[2]);
    })) << said().toStdString();
    EXPECT_TRUE(QFile::exists(copy));
    ASSERT_TRUE(Demo.WaitFor([&] { return EditorList(F())->topLevelItemCount() == 1; }));
    EXPECT_EQ(TDemoStation::Rows(EditorList(F())), QStringList{QStringLiteral("Noon.mp3")});
    ASSERT_TRUE(Demo.WaitFor([&] { return !SendBusy.load(); }));
    Demo.TakeSpoken();

    // The server refuses the login: said as such.
    Reconnect(nullptr, QStringLiteral("not-the-password"));
    F().PlaylistEditor().Empty();
    bool done = false, added = true;
    F().LoadPlaylistFile(Root + QStringLiteral("/Playlists/Show.m3u8"), -1, [&](bool A) {
        added = A;
        done = true;
    });
    ASSERT_TRUE(Demo.WaitFor([&] { return done; }, 30000));
    EXPECT_FALSE(added);
    ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("FTP-Err-Con-Fail"))));

    // A file that is not there: the editor names no playlist, its hint says
    // why; sent, it is said as not loaded.
    Reconnect(Relay.get(), RigEnv("KV_FTP_PASS"));
    EXPECT_FALSE(Reported([&](auto Done) { F().LoadPlaylistFile(Root + QStringLiteral("/Playlists/None.m3u8"), -1, Done); }));
    EXPECT_TRUE(F().PnlPlay->Caption().isEmpty());
    EXPECT_TRUE(F().PnlPlay->toolTip().contains(Tr(QStringLiteral("App-File-NF-Err")))) << F().PnlPlay->toolTip().toStdString();
    ASSERT_TRUE(QFile::remove(Root + QStringLiteral("/Playlists/Show.m3u8")));
    SelectFtpRow(QStringLiteral("Show.m3u8"));
    Run("PLSendExecute", "PLSendApd1");
    ASSERT_TRUE(Demo.Spoken(TransLang(QStringLiteral("PL-Send-Load-Err-Msg"), {QStringLiteral("Show.m3u8")})));

    // A server that closes the connection without a word: no answer.
    auto silent = std::make_unique<TStallProxy>(RigEnv("KV_FTP_PORT").toInt(), true);
    Reconnect(silent.get());
    done = false;
    F().LoadPlaylistFile(Root + QStringLiteral("/Playlists/Other.m3u8"), 0, [&](bool A) {
        added = A;
        done = true;
    });
    ASSERT_TRUE(Demo.WaitFor([&] { return silent->ClientAtGate(); }));
    silent.reset();
    ASSERT_TRUE(Demo.WaitFor([&] { return done; }, 30000));
    EXPECT_FALSE(added);
    ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("FTP-NoAnswer-Msg"))));
}

namespace {
// The demo's file server folder with its disk held: each look at it waits
// until Open (bounded, so that a hold on the window's thread ends too).
class DemoLocalFolderHeld : public DemoWindowTest {
protected:
    void TearDown() override {
        *Open = true;
        SetLocalDiskHook({});
        DemoWindowTest::TearDown();
    }
    void Hold() {
        SetLocalDiskHook([open = Open, held = Held](const QString &) {
            ++*held;
            const QDeadlineTimer bound(8000);
            while (!*open && !bound.hasExpired())
                QThread::msleep(5);
        });
    }
    std::shared_ptr<std::atomic<bool>> Open = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<int>> Held = std::make_shared<std::atomic<int>>(0);
};
} // namespace

TEST_F(DemoLocalFolderHeld, TheWindowAnswersAndAKeyIsSaidWhileTheFolderIsLookedAt) {
    ASSERT_TRUE(Demo.WaitFor([] { return MainFileServer().FTPIsConnected(); }, 10000));
    Hold();
    // The status bar looks at the folder again within a few seconds.
    ASSERT_TRUE(Demo.WaitFor([&] { return Held->load() > 0; }, 10000));
    EXPECT_TRUE(WindowAnswers(Demo, 3000));
    F().OnAirList->setFocus();
    Demo.TakeSpoken();
    Demo.Key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(Demo.Spoken(QStringLiteral("kein Nachrichtenordner eingestellt"), 1000));
    // The file tab is shown meanwhile: its listing waits for the look.
    Demo.ClickTab(F().PageCtrlLeft, F().TabFTP);
    EXPECT_TRUE(WindowAnswers(Demo, 3000));
    *Open = true;
    ASSERT_TRUE(Demo.WaitFor([&] { return F().ListFTP->topLevelItemCount() > 0; }, 10000))
        << "the file tab did not list the folder once the disk answered";
    EXPECT_TRUE(MainFileServer().FTPIsConnected());
}

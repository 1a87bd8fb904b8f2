// The listener-message dialog over a watcher on a local message folder, with
// live inserts into the playout simulator.
#include "backend/requests/tagapi.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/fileserver.h"
#include "files/rootmapping.h"
#include "library/msgwatch/msgwatchhost.h"
#include "library/reqmsg/ui/msgform.h"
#include "platform/inifile.h"
#include "reqfakehost.h"
#include "said.h"
#include "simsupport/playoutsim.h"
#include "support/fakeftp.h"
#include "support/testsupport.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {
std::string S(const QString &T) { return T.toStdString(); }

const QString Profile = QStringLiteral("Server:Test");
const QString A = QStringLiteral("A_2024-05-17__10-00-00.mp3"), B = QStringLiteral("B_2024-05-17__11-00-00.mp3"),
              C = QStringLiteral("C_2024-05-17__12-00-00.mp3");

class MsgForm : public ::testing::Test {
protected:
    void SetUp() override {
        KV_REQUIRE_SIM(Sim);
        Sim.Install();
        RegisterRadioBOSSControls();
        Dir.InstallLanguageFiles();
        LoadTransTable(QStringLiteral("de"));
        TFileServerSettings s;
        s.Mode = fmLocal;
        s.Host = Local.path();
        s.Roots = {{"/", "E:\\", Local.path() + "/"}};
        Server.Configure(s);
        SetRootMaps(s.Roots);
        ASSERT_TRUE(QDir(Local.path()).mkpath("Messages"));
        for (const QString &n : {A, B, C})
            Put(n);
        Ini = std::make_unique<TIniFile>(Dir.File("Servers.ini"));
        Ini->WriteString(Profile, "Msg-Folder", "/Messages");
        WatchHost = std::make_unique<TMsgWatchFileHost>([this] { return Ini.get(); }, [] { return false; }, &Server);
        Watch.SetHost(WatchHost.get());
        Watch.Setup(Profile);
        Poll(); // the first listing records only
        Host.Target.Page = TInsertPage::Live;
        Host.Target.Selected = 1;
        Host.Target.LivePosText = "1";
    }
    void TearDown() override {
        Form.reset();
        Watch.Done();
        SetRootMaps({});
    }
    void Put(const QString &Name) {
        QFile f(Local.path() + "/Messages/" + Name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("msg");
    }
    void Poll() {
        bool done = false;
        auto c = QObject::connect(&Watch, &TMsgWatch::Polled, [&done](bool) { done = true; });
        ASSERT_TRUE(Watch.PollNow());
        ASSERT_TRUE(WaitUntil([&] { return done; }));
        QObject::disconnect(c);
    }
    void Open() {
        Form = std::make_unique<TMsgForm>(Host, Watch);
        Form->show();
        ASSERT_TRUE(WaitUntil([&] { return !Form->Waiting(); }));
    }
    QStringList Rows(int Col = 0) {
        QStringList r;
        for (int i = 0; i < Form->List()->topLevelItemCount(); ++i)
            r << Form->List()->topLevelItem(i)->text(Col);
        return r;
    }
    void Select(std::initializer_list<int> Rows) {
        Form->List()->clearSelection();
        for (int r : Rows)
            Form->List()->topLevelItem(r)->setSelected(true);
    }
    QStringList Live() {
        TPlaylistData d;
        QString err;
        EXPECT_EQ(CreatePlayout(bkRadioBOSS)->GetPlaylist(tgMain, d, err), crOk);
        QStringList out;
        for (const TPlayEntry &e : d.Entries)
            out << e.FileName;
        return out;
    }

    TPlayoutSim Sim{QStringLiteral("demo"), QStringLiteral("demo")};
    TProgramDir Dir;
    QTemporaryDir Local;
    TScriptedDialogs Dialogs;
    TFileServer Server;
    std::unique_ptr<TIniFile> Ini;
    std::unique_ptr<TMsgWatchFileHost> WatchHost;
    TMsgWatch Watch;
    TFakeReqHost Host;
    std::unique_ptr<TMsgForm> Form;
};
} // namespace

TEST_F(MsgForm, RowsNewestFirstAndOpeningEndsTheSignal) {
    const QString d = QStringLiteral("D_2024-05-17__13-00-00.mp3");
    Put(d);
    Poll();
    ASSERT_EQ(Watch.NewCount(), 1);
    // Opened while a timed poll runs: the last listing shows, no error.
    Put(QStringLiteral("E_2024-05-17__14-00-00.mp3"));
    ASSERT_TRUE(Watch.StartPoll());
    Form = std::make_unique<TMsgForm>(Host, Watch);
    EXPECT_EQ(Rows(), QStringList({d, C, B, A}));
    EXPECT_EQ(Watch.NewCount(), 0);
    EXPECT_FALSE(Watch.Blink());
    ASSERT_TRUE(WaitUntil([&] { return !Form->Waiting(); }));
    EXPECT_TRUE(Dialogs.Questions.isEmpty());
    EXPECT_EQ(Rows(), QStringList({"E_2024-05-17__14-00-00.mp3", d, C, B, A}));
    EXPECT_EQ(Rows(2), QStringList({"neu", "neu", "bekannt", "bekannt", "bekannt"}));
    EXPECT_FALSE(Rows(1).at(0).isEmpty());
    // Play hands the server path to the pre-listening player.
    Select({1});
    QTest::mouseClick(Form->Buttons().at(1), Qt::LeftButton);
    EXPECT_EQ(Host.Played, QStringList({"/Messages/" + d}));
    Form.reset();
    EXPECT_TRUE(Watch.NewFiles().isEmpty()); // closing: nothing counts as new any more
}

TEST_F(MsgForm, NextOnTheLiveListKeepsTheRowOrder) {
    Open();
    Select({0, 1});
    Form->InsertMessages(ipNext);
    ASSERT_TRUE(WaitUntil([&] { return !Form->Busy(); }));
    EXPECT_EQ(Live().mid(0, 3), QStringList({"D:\\Music\\Pop\\Anna Blue - Morning Light.mp3", "E:\\Messages\\" + C,
                                             "E:\\Messages\\" + B}));
    EXPECT_EQ(Host.Refreshes, 1);

    // Outside the mapped roots: nothing is inserted, the count is told.
    SetRootMaps({{"/Music/", "E:\\", Local.path() + "/Music/"}});
    Select({2});
    const int batches = Host.Batches;
    Form->InsertMessages(ipEnd);
    EXPECT_EQ(S(Dialogs.Questions.last().Text), "1 Nachricht liegt außerhalb der Server-Ordner und wurde nicht eingefügt.");
    EXPECT_EQ(Host.Batches, batches);
}

// The playout refuses the insert: its words are said in place of the count.
TEST_F(MsgForm, ARefusedInsertIsSaidWithThePlayoutsWords) {
    Open();
    const QStringList before = Live();
    Sim.Control(QStringLiteral("refuse=inserttrack&text=Error%3A+playlist+locked"));
    Select({0});
    Form->InsertMessages(ipEnd);
    ASSERT_TRUE(WaitUntil([&] { return !Form->Busy(); }));
    ASSERT_FALSE(Dialogs.Questions.isEmpty());
    EXPECT_EQ(S(Dialogs.Questions.last().Text), S(C + " nicht eingefügt: Error: playlist locked"));
    EXPECT_EQ(Live(), before);
}

TEST_F(MsgForm, TrashMovesWhatItCanAndCountsWhatFailed) {
    Open();
    Select({0, 1});
    ASSERT_TRUE(QFile::remove(Local.path() + "/Messages/" + B)); // gone behind the watcher's back
    Dialogs.Answers = {mrYes};
    Form->MoveMessagesToTrash();
    ASSERT_TRUE(WaitUntil([&] { return !Form->Moving(); }));
    ASSERT_GE(Dialogs.Questions.size(), 2);
    EXPECT_EQ(S(Dialogs.Questions.at(0).Text), "Die 2 gewählten Nachrichten in den Papierkorb verschieben?");
    EXPECT_EQ(S(Dialogs.Questions.at(1).Text), "1 Nachricht konnte nicht verschoben werden.");
    EXPECT_EQ(Rows(), QStringList({B, A}));
    EXPECT_TRUE(QFile::exists(Local.path() + "/Messages/Papierkorb/" + C));

    // No: nothing moves.
    Dialogs.Questions.clear();
    Dialogs.Answers = {mrNo};
    Select({1});
    Form->List()->setFocus();
    QTest::keyClick(Form->List(), Qt::Key_Delete);
    EXPECT_EQ(Dialogs.Questions.size(), 1);
    EXPECT_TRUE(QFile::exists(Local.path() + "/Messages/" + A));
}

// A timed poll brings a newer message while the dialog is open: the rows
// follow the list, the chosen row stays chosen by its name, and speaking,
// playing and trashing that row all act on the one message it shows.
TEST_F(MsgForm, ATimedPollKeepsEveryActionOnTheChosenRowsMessage) {
    TSaid said;
    Open();
    Select({0}); // C, the newest
    ASSERT_EQ(Watch.SelectedFile(), C);
    const QString d = QStringLiteral("D_2024-05-17__13-00-00.mp3");
    Put(d);
    bool polled = false;
    auto c = QObject::connect(&Watch, &TMsgWatch::Polled, [&polled](bool) { polled = true; });
    ASSERT_TRUE(Watch.StartPoll()); // the main timer's poll, not the dialog's
    ASSERT_TRUE(WaitUntil([&] { return polled; }));
    QObject::disconnect(c);
    ASSERT_EQ(Watch.Files().last(), d);
    EXPECT_EQ(Rows(), QStringList({d, C, B, A}));
    const int row = FirstSelectedRow(Form->List());
    ASSERT_GE(row, 0);
    EXPECT_EQ(Form->List()->topLevelItem(row)->text(0), C);
    EXPECT_EQ(Form->List()->currentItem(), Form->List()->topLevelItem(row));
    EXPECT_EQ(Watch.SelectedFile(), C); // what the Launchpad plays as the chosen message

    said.Spoken.clear();
    Form->SpeakSelectedMessage();
    ASSERT_FALSE(said.Spoken.isEmpty());
    EXPECT_TRUE(said.Spoken.last().contains(C)) << S(said.Spoken.last());
    Form->PlayMessage();
    EXPECT_EQ(Host.Played, QStringList({"/Messages/" + C}));
    Dialogs.Answers = {mrYes};
    Form->MoveMessagesToTrash();
    ASSERT_TRUE(WaitUntil([&] { return !Form->Moving(); }));
    EXPECT_TRUE(QFile::exists(Local.path() + "/Messages/Papierkorb/" + C));
    EXPECT_TRUE(QFile::exists(Local.path() + "/Messages/" + d));
    EXPECT_EQ(Rows(), QStringList({d, B, A}));
}

// The chosen message disappears from the folder and a timed poll brings the
// list without it: no message is chosen (said once), so neither the dialog's
// actions nor the Launchpad's chosen-message key act on another message.
// The presenter's own trash leaves no choice behind it either, quietly.
TEST_F(MsgForm, AChosenMessageThatIsGoneLeavesNoChoice) {
    TSaid said;
    Open();
    Select({1}); // B
    ASSERT_EQ(Watch.SelectedFile(), B);
    ASSERT_TRUE(QFile::remove(Local.path() + "/Messages/" + B));
    said.Spoken.clear();
    bool polled = false;
    auto c = QObject::connect(&Watch, &TMsgWatch::Polled, [&polled](bool) { polled = true; });
    ASSERT_TRUE(Watch.StartPoll()); // the main timer's poll
    ASSERT_TRUE(WaitUntil([&] { return polled; }));
    QObject::disconnect(c);
    EXPECT_EQ(Rows(), QStringList({C, A}));
    EXPECT_EQ(FirstSelectedRow(Form->List()), -1);
    EXPECT_EQ(Watch.SelectedFile(), QString()); // the Launchpad's key has nothing to play
    EXPECT_EQ(said.Spoken.count("Die gewählte Nachricht ist nicht mehr da; keine Nachricht gewählt."), 1)
        << S(said.Spoken.join(" / "));
    Form->PlayMessage();
    EXPECT_TRUE(Host.Played.isEmpty());
    ASSERT_FALSE(Dialogs.Questions.isEmpty());
    EXPECT_EQ(S(Dialogs.Questions.last().Text), "Keine Nachricht gewählt.");

    // Chosen anew and moved into the trash by the presenter: no other row
    // takes the choice, and nothing is said of a gone choice.
    Select({0}); // C
    ASSERT_EQ(Watch.SelectedFile(), C);
    said.Spoken.clear();
    Dialogs.Answers = {mrYes};
    Form->MoveMessagesToTrash();
    ASSERT_TRUE(WaitUntil([&] { return !Form->Moving(); }));
    EXPECT_EQ(Rows(), QStringList({A}));
    EXPECT_EQ(FirstSelectedRow(Form->List()), -1);
    EXPECT_EQ(Watch.SelectedFile(), QString());
    EXPECT_FALSE(said.Spoken.join("\n").contains("nicht mehr da")) << S(said.Spoken.join(" / "));
}

// Trash pressed again while the first move of the chosen message is on its
// way: refused and said, and the first move's outcome is the only one.
TEST_F(MsgForm, TrashWhileTheMoveIsPendingIsRefused) {
    TSaid said;
    Open();
    Select({0}); // C
    Dialogs.Answers = {mrYes, mrYes};
    Form->MoveMessagesToTrash();
    ASSERT_TRUE(Form->Moving());
    Form->MoveMessagesToTrash();
    // The watcher itself refuses a second move of the same message.
    bool refused = false;
    Watch.Move(C, Watch.DirTrash(), [&refused](bool Ok, const QString &, const QString &) { refused = !Ok; });
    EXPECT_TRUE(refused);
    ASSERT_TRUE(WaitUntil([&] { return !Form->Moving(); }));
    ASSERT_EQ(Dialogs.Questions.size(), 2);
    EXPECT_EQ(S(Dialogs.Questions.at(1).Text), "Eine gewählte Nachricht wird gerade verschoben. Bitte warten.");
    EXPECT_TRUE(said.Spoken.contains("1 Nachricht in den Papierkorb verschoben.")) << S(said.Spoken.join(" / "));
    EXPECT_FALSE(said.Spoken.join("\n").contains("konnte nicht verschoben")) << S(said.Spoken.join(" / "));
    EXPECT_TRUE(QFile::exists(Local.path() + "/Messages/Papierkorb/" + C));
    EXPECT_EQ(Rows(), QStringList({B, A}));
}

// The trash on a file server that takes the move and never answers it: the
// question's Yes is followed within a second by the wait, said once; once
// the server has gone, the move's failure, with no count of the list said
// before or after it.
TEST_F(MsgForm, TrashOnASilentServerSaysItsWaitThenItsOutcomeOnce) {
    auto ftp = std::make_unique<TFakeFtp>(std::vector<int>{}, std::vector<std::string>{"RNFR", "RNTO"},
                                          TFakeFtp::TTrickle{},
                                          TFakeFtp::TListings{{"/Messages",
                                                               "-rw-r--r-- 1 ftp ftp 3 May 17 10:00 " + A.toStdString() +
                                                                   "\r\n-rw-r--r-- 1 ftp ftp 3 May 17 11:00 " +
                                                                   B.toStdString() + "\r\n"}});
    TFileServerSettings s = ftp->Settings();
    s.Roots = {{"/", "E:\\", QString()}};
    Server.Configure(s);
    SetRootMaps(s.Roots);
    Watch.Setup(Profile);
    Poll();
    Open();
    ASSERT_EQ(Rows(), QStringList({B, A}));
    TSaid said;
    Select({0});
    Dialogs.Answers = {mrYes};
    QElapsedTimer took;
    took.start();
    Form->MoveMessagesToTrash();
    ASSERT_TRUE(WaitUntil([&] { return ftp->Stalled.load() > 0; }, 20000)) << "the move never reached the server";
    const QString waits = Tr("Msg-Trash-Wait-Msg");
    ASSERT_TRUE(waits.startsWith("Warte auf den Dateiserver")) << S(waits);
    ASSERT_TRUE(WaitUntil([&] { return said.Spoken.contains(waits); }, 5000)) << S(said.Spoken.join(" / "));
    EXPECT_LT(took.elapsed(), 1500);
    ftp.reset(); // the server goes without an answer
    ASSERT_TRUE(WaitUntil([&] { return !Form->Moving(); }, 60000));
    const QString all = said.Spoken.join(" / ");
    EXPECT_EQ(said.Spoken.count(waits), 1) << S(all);
    EXPECT_TRUE(all.contains("1 Nachricht konnte nicht verschoben werden.")) << S(all);
    EXPECT_FALSE(all.contains("Hörernachricht")) << "a count said beside the trash's outcome: " << S(all);
    EXPECT_EQ(Rows(), QStringList({B, A}));
}

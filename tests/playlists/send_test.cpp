// Sending a playlist file to the on-air list.
#include "backend/curltransport.h"
#include "backend/httptransport.h"
#include "core/entrykinds.h"
#include "core/texts/status.h"
#include "fixture.h"
#include "mainwindow/shell/bilder.h"
#include "mainwindow/shell/mainstate.h"

#include <QAction>
#include <QProgressBar>

class SendWindowTest : public PlaylistFormTest {
protected:
    void SetUp() override {
        PlaylistFormTest::SetUp();
        Form->SetPanelDir(QStringLiteral("PnlFTP"), QStringLiteral("/lists"));
        auto *row = new QTreeWidgetItem({QStringLiteral("show.m3u8")});
        SetRowImage(row, ImgPlaylist);
        Form->ListFTP->addTopLevelItem(row);
        row->setSelected(true);
    }
    void PutList(const QStringList &Files) {
        QByteArray text = "\xEF\xBB\xBF#EXTM3U\r\n";
        for (const QString &f : Files)
            text += "#EXTINF:180,x\r\n" + f.toUtf8() + "\r\n";
        this->Files.Put(QStringLiteral("/lists/show.m3u8"), text);
    }
    QStringList Inserts() const {
        QStringList r;
        for (const QString &c : Commands())
            r << c.section(QLatin1Char('&'), 1); // without "action=inserttrack"
        return r;
    }
};

TEST_F(SendWindowTest, NextLeavesTheFileOrderAfterThePlayingEntry) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    ReadOnAir();
    PutList({"D:\\A.mp3", "D:\\B.mp3", "D:\\C.mp3"});
    Sim->ClearRequests();
    // The file is fetched aside first; the inserts take long enough to see them run.
    Sim->Control(QStringLiteral("delay=40"));
    Form->PLSendExecute(Form->Action(QStringLiteral("PLSendNext1")));
    EXPECT_TRUE(SendBusy);
    ASSERT_TRUE(WaitFor([] { return StatusPanelText().endsWith(QStringLiteral("3 Einträge werden gesendet")); }));
    EXPECT_TRUE(SendBusy);
    EXPECT_FALSE(Form->ProgressBar1->isHidden());
    ASSERT_TRUE(WaitFor([] { return !SendBusy; }));
    Sim->Control(QStringLiteral("delay=0"));
    EXPECT_EQ(Inserts(), (QStringList{"filename=D:\\C.mp3&pos=-2", "filename=D:\\B.mp3&pos=-2",
                                      "filename=D:\\A.mp3&pos=-2"}));
    EXPECT_TRUE(StatusPanelText().endsWith(QStringLiteral("3 Einträge gesendet")));
    ASSERT_TRUE(WaitIdle());
    QTreeWidget *l = Form->OnAirList;
    ASSERT_EQ(l->topLevelItemCount(), 10);
    EXPECT_EQ(l->topLevelItem(0)->text(0), QStringLiteral("Anna Blue - Morning Light.mp3"));
    EXPECT_EQ(l->topLevelItem(1)->text(0), QStringLiteral("A.mp3"));
    EXPECT_EQ(l->topLevelItem(2)->text(0), QStringLiteral("B.mp3"));
    EXPECT_EQ(l->topLevelItem(3)->text(0), QStringLiteral("C.mp3"));
}

TEST_F(SendWindowTest, PartialSendBusyRefusalAndFailingClear) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QStringLiteral("D:\\t%1.mp3").arg(i);
    PutList(ten);

    // Two refused inserts, then a second send while the first runs.
    Sim->Control(QStringLiteral("fail=2&delay=40"));
    Form->PLSendExecute(Form->Action(QStringLiteral("PLSendApd1")));
    ASSERT_TRUE(SendBusy);
    Form->PLSendExecute(Form->Action(QStringLiteral("PLSendApd1")));
    EXPECT_TRUE(StatusPanelText().endsWith(QStringLiteral("Es wird schon eine Playlist gesendet")));
    ASSERT_TRUE(WaitFor([] { return !SendBusy; }));
    // The count, then the first refusal in the playout's words.
    EXPECT_TRUE(StatusPanelText().contains(QStringLiteral("8 Einträge gesendet, 2 abgelehnt. "))) << StatusPanelText().toStdString();
    EXPECT_TRUE(StatusPanelText().contains(QStringLiteral("nicht eingefügt"))) << StatusPanelText().toStdString();
    EXPECT_FALSE(Form->ProgressBar1->isVisible());
    ASSERT_TRUE(WaitIdle());
    Sim->Control(QStringLiteral("delay=0"));

    // Replace: No keeps everything; Yes with a clear that fails sends nothing.
    Sim->ClearRequests();
    Dialogs.Answers = {mrNo};
    Form->PLSendExecute(Form->Action(QStringLiteral("PLSendRepl1")));
    EXPECT_FALSE(SendBusy);
    EXPECT_TRUE(StatusPanelText().endsWith(QStringLiteral("Senden abgebrochen")));
    Sim->Control(QStringLiteral("fail=1"));
    Dialogs.Answers = {mrYes};
    Form->PLSendExecute(Form->Action(QStringLiteral("PLSendRepl1")));
    ASSERT_TRUE(WaitFor([] { return !SendBusy; }));
    EXPECT_EQ(Commands(), QStringList{QStringLiteral("cmd=clearplaylist")});
    EXPECT_TRUE(StatusPanelText().endsWith(QStringLiteral("OnAir-Liste konnte nicht geleert werden, nichts gesendet")));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Form->OnAirList->topLevelItemCount(), 15); // the old list and the eight accepted before

    // Replace that works: the list holds the file's entries only.
    Dialogs.Answers = {mrYes};
    Form->PLSendExecute(Form->Action(QStringLiteral("PLSendRepl1")));
    ASSERT_TRUE(WaitFor([] { return !SendBusy; }));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Form->OnAirList->topLevelItemCount(), 10);

    // A file that is missing or has no entries is said, nothing is sent.
    Files.Put(QStringLiteral("/lists/show.m3u8"), "#EXTM3U\r\n# nothing\r\n");
    Form->PLSendExecute(Form->Action(QStringLiteral("PLSendApd1")));
    ASSERT_TRUE(WaitFor([] { return !SendBusy; }));
    EXPECT_TRUE(StatusPanelText().endsWith(QStringLiteral("Playlist show.m3u8 hat keine Einträge")));
}

// RadioBOSS takes the first entry and then stays silent: that is said as no
// answer (not as entries refused), nothing more is sent, and the list shows
// what the playout holds.
TEST_F(SendWindowTest, ASilentPlayoutIsSaidAsNoAnswerAndTheRestIsNotSent) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    TCurlTransport quick(2000, 1500);
    SetHttpTransportForTests(&quick);
    struct TReset {
        ~TReset() { SetHttpTransportForTests(nullptr); }
    } reset;
    ReadOnAir();
    const int before = Form->OnAirList->topLevelItemCount();
    PutList({"D:\\A.mp3", "D:\\B.mp3", "D:\\C.mp3"});
    Sim->ClearRequests();
    Sim->Control(QStringLiteral("applysilent=inserttrack"));
    Form->PLSendExecute(Form->Action(QStringLiteral("PLSendApd1")));
    ASSERT_TRUE(WaitFor([] { return !SendBusy; }));
    Sim->Control(QStringLiteral("applysilent="));
    EXPECT_EQ(Inserts(), QStringList{"filename=D:\\A.mp3&pos=-1"});
    const QString said = StatusPanelText();
    EXPECT_TRUE(said.contains(QStringLiteral("A.mp3: RadioBOSS antwortet nicht, die Sendeliste wird neu gelesen")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("2 weitere Einträge nicht gesendet"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("abgelehnt"))) << said.toStdString();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Form->OnAirList->topLevelItemCount(), before + 1);
}

// Sending a playlist file to the on-air list.
#include "core/entrykinds.h"
#include "core/texts/status.h"
#include "fixture.h"
#include "mainwindow/bilder.h"
#include "mainwindow/mainstate.h"
#include "mainwindow/sendplan.h"

#include <QAction>
#include <QProgressBar>
#include <stdexcept>

namespace {
// Records the requests; answers from a script.
class TRecordingPlayout : public IPlayoutControl {
public:
    QStringList Seen;
    QList<bool> AddAnswers; // taken from the front; empty: true
    bool ClearAnswer = true;
    int ThrowAt = -1;       // the n-th insert raises

    TBackendKind Kind() const override { return bkRadioBOSS; }
    TBackendCaps Caps() const override { return TBackendCaps::All(); }
    QString Get(const QString &, TTarget) override { return {}; }
    QString GetEnc(const QString &, TTarget) override { return {}; }
    QString Post(const QStringList *, TTarget) override { return {}; }
    TCtlResult GetPlaylist(TTarget, TPlaylistData &, QString &) override { return crNoAnswer; }
    TCtlResult GetPlaybackInfo(TTarget, TPlaybackData &, QString &) override { return crNoAnswer; }
    bool MoveEntry(int, int, TTarget) override { return false; }
    bool DeleteEntry(const QString &, TTarget) override { return false; }
    bool StartEntry(int, TTarget) override { return false; }
    bool AddEntry(int AIdx, const QString &AFileName, const QString &ACastTitle, TTarget T) override {
        if (int(Seen.size()) == ThrowAt)
            throw std::runtime_error("connection reset");
        Seen << QStringLiteral("%1 %2 [%3]%4").arg(AIdx).arg(AFileName, ACastTitle,
                                                     T == tgLocal ? QStringLiteral(" local") : QString());
        return AddAnswers.isEmpty() ? true : AddAnswers.takeFirst();
    }
    bool StopOverlays(TTarget) override { return false; }
    bool SendCommand(const QString &ACommandLine, TTarget) override {
        Seen << QStringLiteral("cmd ") + ACommandLine;
        return ClearAnswer;
    }
    void ClearPlaylist(TTarget) override { Seen << QStringLiteral("clear"); }
    bool SetCastTitle(const QString &, TTarget) override { return false; }
    bool GeneralInfo(TGeneralInfoKind, QStringList *, TTarget) override { return false; }
};

TSendJob Job(const QStringList &Entries, bool Replace, bool AsNext) {
    TSendJob j;
    j.Replace = Replace;
    j.AsNext = AsNext;
    j.Entries = Entries;
    for (int i = 0; i < Entries.size(); ++i)
        j.Titles << QStringLiteral("T%1").arg(i);
    return j;
}
} // namespace

TEST(SendPlan, ReadsEntriesWithTheTitleOfTheExtinfBefore) {
    QStringList e, t;
    ReadSendEntries(QStringLiteral("#EXTM3U\r\n#EXTINF:200,A - B\r\nE:\\a.mp3\r\n# a comment\r\n\r\n"
                                   "#extinf:-1,Radio One\r\nhttp://radio.one/live\r\n#EXTINF:5,lost\r\n"
                                   "#EXTINF:6,kept\r\nE:\\c.mp3\r\nE:\\d.mp3\r\n#EXTINF:no comma\r\n  E:\\e.mp3"),
                    e, t);
    EXPECT_EQ(e, (QStringList{"E:\\a.mp3", "http://radio.one/live", "E:\\c.mp3", "E:\\d.mp3", "  E:\\e.mp3"}));
    EXPECT_EQ(t, (QStringList{"A - B", "Radio One", "kept", "", "#EXTINF:no comma"}));
}

TEST(SendPlan, OrderPositionsAndCastTitlesPerMode) {
    const QStringList abc{"E:\\A.mp3", "E:\\B.mp3", "http://radio.one/live"};
    struct Case {
        const char *Name;
        bool Replace, AsNext;
        QStringList Seen;
    };
    const Case cases[] = {
        {"next: walked backwards after the playing one",
         false,
         true,
         {"-2 http://radio.one/live [T2]", "-2 E:\\B.mp3 []", "-2 E:\\A.mp3 []"}},
        {"append", false, false, {"-1 E:\\A.mp3 []", "-1 E:\\B.mp3 []", "-1 http://radio.one/live [T2]"}},
        {"replace: cleared first, then appended",
         true,
         false,
         {"cmd clearplaylist", "-1 E:\\A.mp3 []", "-1 E:\\B.mp3 []", "-1 http://radio.one/live [T2]"}},
    };
    for (const Case &c : cases) {
        TRecordingPlayout p;
        const TSendReport r = RunSendJob(Job(abc, c.Replace, c.AsNext), p);
        EXPECT_EQ(p.Seen, c.Seen) << c.Name;
        EXPECT_EQ(r.OK, 3) << c.Name;
        EXPECT_EQ(r.Fail, 0) << c.Name;
    }
}

TEST(SendPlan, RefusalsAreCountedAndAFailingClearStopsTheSend) {
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QStringLiteral("E:\\%1.mp3").arg(i);
    TRecordingPlayout p;
    p.AddAnswers = {true, false, true, true, true, true, true, false, true, true};
    TSendReport r = RunSendJob(Job(ten, false, false), p);
    EXPECT_EQ(r.OK, 8);
    EXPECT_EQ(r.Fail, 2);
    EXPECT_EQ(p.Seen.size(), 10); // the entries after a refusal still go out

    TRecordingPlayout refuses;
    refuses.ClearAnswer = false;
    r = RunSendJob(Job(ten, true, false), refuses);
    EXPECT_TRUE(r.ClearFailed);
    EXPECT_EQ(refuses.Seen, QStringList{QStringLiteral("cmd clearplaylist")});

    TRecordingPlayout breaks;
    breaks.ThrowAt = 4;
    r = RunSendJob(Job(ten, false, false), breaks);
    EXPECT_EQ(r.OK, 4);
    EXPECT_EQ(r.Fail, 0);
}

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
    Form->PLSendExecute(Form->Action(QStringLiteral("PLSendNext1")));
    EXPECT_TRUE(SendBusy);
    EXPECT_FALSE(Form->ProgressBar1->isHidden());
    EXPECT_TRUE(StatusPanelText().endsWith(QStringLiteral("3 Einträge werden gesendet")));
    ASSERT_TRUE(WaitFor([] { return !SendBusy; }));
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
    EXPECT_TRUE(StatusPanelText().endsWith(QStringLiteral("8 Einträge gesendet, 2 abgelehnt")));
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
    EXPECT_FALSE(SendBusy);
    EXPECT_TRUE(StatusPanelText().endsWith(QStringLiteral("Playlist show.m3u8 hat keine Einträge")));
}

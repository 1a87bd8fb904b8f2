// The on-air list and header against the playout simulator on loopback.
#include "backend/backendintf.h"
#include "backend/bossinstances.h"
#include "backend/radiobossbackend.h"
#include "backend/curltransport.h"
#include "backend/httptransport.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainwindow/shell/bilder.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/onair/onairrefresh.h"
#include "widgets/panel.h"
#include "core/entrykinds.h"
#include "simsupport/playoutsim.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {
class OnAirSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        Sim = std::make_unique<TPlayoutSim>(QString(), QStringLiteral("demo"));
        KV_REQUIRE_SIM(*Sim);
        Site = Sim->Site();
        ResetMainState();
        Form = std::make_unique<TMainForm>();
        // The (empty) profile was handed to the backend at start; point the
        // main instance at the simulator.
        Sim->Install();
        Form->Timer1->stop();
        Form->SetTabOnAirPLVisible(true);
        Form->SetPnlTopVisible(true);
    }
    void TearDown() override {
        Form.reset();
        SetHttpTransportForTests(nullptr);
        Sim.reset();
    }
    // Runs the event loop until every refresh answered (the answers come from
    // a real server, so this waits for I/O, bounded).
    bool WaitIdle(int Ms = 15000) {
        QDeadlineTimer dl(Ms);
        while (Form->PendingRefreshes() > 0 && !dl.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return Form->PendingRefreshes() == 0;
    }
    void Control(const QString &Query) {
        const THttpResult r = HttpTransport().Get((Site + QStringLiteral("/__control?") + Query).toUtf8());
        ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    }
    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    std::unique_ptr<TPlayoutSim> Sim;
    QString Site;
    std::unique_ptr<TMainForm> Form;
};
} // namespace

TEST_F(OnAirSimTest, ListFillsAndFollowsATrackChange) {
    Form->OnAir_RefreshList(Form->OnAirList, false);
    ASSERT_TRUE(WaitIdle());
    QTreeWidget *l = Form->OnAirList;
    ASSERT_EQ(l->topLevelItemCount(), 7);
    EXPECT_EQ(l->topLevelItem(0)->text(0), QStringLiteral("Anna Blue - Morning Light.mp3"));
    EXPECT_EQ(l->topLevelItem(4)->text(0), QStringLiteral("stop.command"));
    EXPECT_EQ(Form->PnlOnAir->text(), QStringLiteral("C:\\RadioBOSS\\Playlists\\main.m3u8"));

    Form->OnAir_RefreshPlaybackInfo(false);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(PlaybackAnswered);
    EXPECT_EQ(OnAirPos, 1);
    EXPECT_EQ(CurFileName, QStringLiteral("Anna Blue - Morning Light.mp3"));
    EXPECT_EQ(RowImage(l->topLevelItem(0)), ImgPlaying);
    EXPECT_GE(RefreshTicks, 150);
    EXPECT_LE(RefreshTicks, 250);

    Control(QStringLiteral("advance=204000")); // the first title ends
    Form->OnAir_RefreshPlaybackInfo(false);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(OnAirPos, 2);
    EXPECT_EQ(RowImage(l->topLevelItem(0)), ImgPlayed);
    EXPECT_EQ(RowImage(l->topLevelItem(1)), ImgPlaying);
    EXPECT_EQ(l->topLevelItemCount(), 7);
}

// Another hand starts an earlier title between two polls: a read of the
// list (F5) marks its rows from the playing position read with it, not from
// the last poll's: the rows after the new playing one are still to come.
TEST_F(OnAirSimTest, AListReadMarksPlayedRowsFromThePositionReadWithIt) {
    QTreeWidget *l = Form->OnAirList;
    ASSERT_TRUE(GetBackend()->Playout()->SendCommand(QStringLiteral("play 6"), tgMain));
    Form->OnAir_RefreshPlaybackInfo(false);
    ASSERT_TRUE(WaitIdle());
    Form->OnAir_RefreshList(l, false);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(OnAirPos, 6);
    ASSERT_EQ(RowImage(l->topLevelItem(3)), ImgPlayed);
    ASSERT_EQ(RowImage(l->topLevelItem(5)), ImgPlaying);

    ASSERT_TRUE(GetBackend()->Playout()->SendCommand(QStringLiteral("play 2"), tgMain)); // another hand
    Form->OnAirFeed().RequestListSaid(false);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(OnAirPos, 2);
    EXPECT_EQ(RowImage(l->topLevelItem(0)), ImgPlayed);
    EXPECT_EQ(RowImage(l->topLevelItem(1)), ImgPlaying);
    for (int row : {2, 3, 5, 6}) {
        const int img = RowImage(l->topLevelItem(row));
        EXPECT_NE(img, ImgPlayed) << "row " << row + 1;
        EXPECT_NE(img, ImgPlaying) << "row " << row + 1;
    }
}

TEST_F(OnAirSimTest, StalledPlayoutLeavesTheWindowResponsive) {
    TCurlTransport quick(1000, 1500);
    SetHttpTransportForTests(&quick);
    Control(QStringLiteral("stall=2"));
    const auto started = QDateTime::currentMSecsSinceEpoch();
    Form->OnAir_RefreshList(Form->OnAirList, false);
    Form->OnAir_RefreshPlaybackInfo(false);
    EXPECT_LT(QDateTime::currentMSecsSinceEpoch() - started, 500); // both calls return at once
    bool ticked = false;
    QTimer::singleShot(50, Form.get(), [&] { ticked = true; });
    QDeadlineTimer dl(1000);
    while (!ticked && !dl.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(ticked);
    EXPECT_GT(Form->PendingRefreshes(), 0); // the requests still hang
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Form->OnAirList->topLevelItemCount(), 0);
    EXPECT_FALSE(PlaybackAnswered);
}

// The list is said to be empty only once a read found it so: not before the
// first read, not after a read that got no answer.
TEST_F(OnAirSimTest, TheListIsSaidEmptyOnlyWhenAReadFoundItSo) {
    QTreeWidget *l = Form->OnAirList;
    Dir.InstallLanguageFiles();
    Form->LoadTrans();
    const QString empty = TrCount(0, QStringLiteral("PCL-OAL-List-Hnt"), {0, 0});
    const QString unread = Tr(QStringLiteral("PCL-OAL-List-Unread-Hnt"));
    ASSERT_EQ(unread, QStringLiteral("OnAir-Liste: nicht gelesen"));
    EXPECT_EQ(l->toolTip(), unread);

    TCurlTransport quick(1000, 1500);
    SetHttpTransportForTests(&quick);
    Control(QStringLiteral("stall=1"));
    Form->OnAir_RefreshList(l, false);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(l->topLevelItemCount(), 0);
    EXPECT_EQ(l->toolTip(), unread);
    Form->LoadTrans();
    EXPECT_EQ(l->toolTip(), unread);

    // Read and empty: said so.
    Control(QStringLiteral("unstall"));
    TCurlTransport direct;
    ASSERT_TRUE(direct.Get((Site + QStringLiteral("/?pass=demo&action=command&cmd=clearplaylist")).toUtf8()).Ok);
    Form->OnAir_RefreshList(l, false);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(l->toolTip(), empty);
    SetHttpTransportForTests(nullptr);
}

TEST_F(OnAirSimTest, MissingConfigurationSwitchesToThePlaylistTab) {
    SetBossInstance(false, {});
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    Form->OnAir_RefreshPlaybackInfo(false);
    ASSERT_TRUE(WaitIdle());
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->PageCtrlLeft->currentWidget(), Form->TabPlay);
    EXPECT_FALSE(Form->TabOnAirPLVisible());
    EXPECT_TRUE(Form->PnlTopTitles->isHidden());
    EXPECT_TRUE(StatusPanelText().contains(Tr(QStringLiteral("API-Conf-Err-Msg"))));
    EXPECT_FALSE(PlaybackAnswered);
}

namespace {
// Passes requests to the real transport; the first playlist answer is held
// back until released, so it arrives after a newer one.
class THoldFirstTransport : public IHttpTransport {
public:
    THttpResult Get(const QByteArray &Url) override {
        THttpResult r = FReal.Get(Url);
        if (Url.contains("getplaylist") && !FHeldOnce.exchange(true)) {
            FFetched.release();
            FRelease.acquire();
        }
        return r;
    }
    THttpResult Post(const QByteArray &Url, const QByteArray &Body, const QByteArray &Type) override {
        return FReal.Post(Url, Body, Type);
    }
    void Release() { FRelease.release(); }
    bool WaitFetched() { return FFetched.tryAcquire(1, 10000); }

private:
    TCurlTransport FReal;
    std::atomic<bool> FHeldOnce{false};
    QSemaphore FRelease, FFetched;
};
} // namespace

// A list refresh that becomes due while one runs is merged into one
// follow-up: the held answer is shown, then the newer one, and no third
// request goes out.
TEST_F(OnAirSimTest, ListRefreshDueWhileOneRunsIsMergedIntoTheNext) {
    THoldFirstTransport hold;
    SetHttpTransportForTests(&hold);
    Form->OnAir_RefreshList(Form->OnAirList, false); // answers 7 rows, held back
    ASSERT_TRUE(hold.WaitFetched());
    // Delete the last entry, then ask twice more: the newer answer has 6 rows.
    TCurlTransport direct;
    const THttpResult del = direct.Get((Site + QStringLiteral("/?pass=demo&action=delete&pos=7")).toUtf8());
    ASSERT_TRUE(del.Ok);
    Sim->ClearRequests();
    Form->OnAir_RefreshList(Form->OnAirList, false);
    Form->OnAir_RefreshList(Form->OnAirList, false);
    EXPECT_EQ(Form->PendingRefreshes(), 2); // one held, one follow-up due
    hold.Release();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Form->ListGeneration(), 3u);
    EXPECT_EQ(Sim->Requests().filter(QStringLiteral("action=getplaylist2")).size(), 1); // the one follow-up
    EXPECT_EQ(Form->OnAirList->topLevelItemCount(), 6);
    // The transport goes before the test's end; nothing may still use it.
    SetHttpTransportForTests(nullptr);
}

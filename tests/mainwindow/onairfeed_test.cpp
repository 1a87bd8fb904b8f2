// The on-air refreshes under a stalled, dead or hostile playout system, and
// the on-air list under the presenter's keys while it refreshes: the real
// main window against the playout simulator on loopback.
#include "backend/bossinstances.h"
#include "backend/curltransport.h"
#include "backend/httptransport.h"
#include "core/clock.h"
#include "core/entrykinds.h"
#include "core/log.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainwindow/shell/bilder.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/onair/rules/onairlogic.h"
#include "mainwindow/onair/onairrefresh.h"
#include "widgets/trackbar.h"
#include "simsupport/playoutsim.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHeaderView>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QThreadPool>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <atomic>
#include <memory>

// ---- rules without a window -------------------------------------------------

TEST(OnAirFeedRules, OneRefreshOfAKindAtATimeAndOneMergedFollowUp) {
    TRefreshGate g;
    EXPECT_TRUE(g.Request()); // starts
    for (int i = 0; i < 25; ++i)
        EXPECT_FALSE(g.Request()); // merged, however many come due
    EXPECT_EQ(g.Pending(), 2);
    EXPECT_TRUE(g.Finish());  // the one follow-up starts
    EXPECT_FALSE(g.Finish()); // and nothing after it
    EXPECT_EQ(g.Pending(), 0);
    EXPECT_TRUE(g.Request());
}

TEST(OnAirFeedRules, PeerStateChangesAndTheirTexts) {
    const struct {
        TCtlResult Result;
        const char *Error;
        TPeerState State;
    } states[] = {{crOk, "", psOk},
                  {crIncomplete, "", psOk},
                  {crNoAnswer, "Couldn't connect to server", psNoAnswer},
                  {crBadAnswer, "Start tag expected", psBadAnswer},
                  {crBadAnswer, "Wrong password", psWrongPassword},
                  {crNotConfigured, "", psUnknown}};
    for (const auto &c : states)
        EXPECT_EQ(PeerStateOf(c.Result, QString::fromUtf8(c.Error)), c.State) << c.Error;

    TPeerWatch w;
    TPeerState before = psUnknown;
    EXPECT_TRUE(w.Note(0, psOk, before));
    EXPECT_EQ(PeerStateTextKey(before, psOk), QString()); // the first answer says nothing
    EXPECT_TRUE(w.Note(0, psNoAnswer, before));
    EXPECT_FALSE(w.Note(1, psNoAnswer, before)); // the other read finds the same: no new report
    EXPECT_FALSE(w.Note(0, psOk, before));       // the list answers, the playback read does not yet
    EXPECT_TRUE(w.Note(1, psOk, before));        // both answer: back, once
    EXPECT_EQ(PeerStateTextKey(before, psOk), QStringLiteral("API-Peer-Back-Msg"));
    EXPECT_FALSE(w.Note(0, psOk, before));
    EXPECT_TRUE(w.Note(1, psWrongPassword, before));
    EXPECT_EQ(PeerStateTextKey(before, psWrongPassword), QStringLiteral("API-Peer-Pass-Msg"));
    EXPECT_FALSE(w.Note(1, psUnknown, before));
}

TEST(OnAirFeedRules, RowsFoundAgainByPositionAndFile) {
    auto keysOf = [](const QStringList &Files) {
        QList<TOnAirKey> k;
        for (int i = 0; i < Files.size(); ++i)
            k.append({QString::number(i + 1), Files[i]});
        return k;
    };
    const QList<TOnAirKey> was = keysOf({"a", "b", "a", "c", "a"});
    const QList<TOnAirKey> same = was;
    EXPECT_EQ(TOnAirRowMap(was, same).Find(was[3], 3), 3); // unchanged
    // One entry out above: every row moved up one, found by the rows around it.
    const QList<TOnAirKey> up = keysOf({"b", "a", "c", "a"});
    EXPECT_EQ(TOnAirRowMap(was, up).Find(was[3], 3), 2);
    EXPECT_EQ(TOnAirRowMap(was, up).Find(was[4], 4), 3);
    // The chosen "a" went, other "a"s stay: none of them is taken for it.
    const QList<TOnAirKey> gone = keysOf({"a", "b", "c", "a"});
    EXPECT_EQ(TOnAirRowMap(was, gone).Find(was[2], 2), -1);
    EXPECT_EQ(TOnAirRowMap(was, keysOf({"a", "b", "a", "c"})).Find({QStringLiteral("2"), QStringLiteral("x")}, 1), -1);
    // Two entries of one file side by side, one entry out above them: the
    // row the first one stood on now holds the second, with the same
    // position and file. The first is where it went, not its neighbour.
    const QList<TOnAirKey> twins = keysOf({"a", "x", "x", "b"});
    const QList<TOnAirKey> shifted = keysOf({"x", "x", "b"});
    EXPECT_EQ(TOnAirRowMap(twins, shifted).Find(twins[1], 1), 0);
    EXPECT_EQ(TOnAirRowMap(twins, shifted).Find(twins[2], 2), 1);
}

// ---- the real window against the simulator ------------------------------------

namespace {
// Passes panel texts to the window's own sink and keeps what is queued for speech.
class TSpeechRecorder : public IStatusSink {
public:
    IStatusSink *Inner = nullptr;
    QStringList Spoken;
    QString PanelText() const override { return Inner->PanelText(); }
    void SetPanelText(const QString &Text) override { Inner->SetPanelText(Text); }
    bool SpeechToggleOn() const override { return true; }
    bool SpeechExists() const override { return true; }
    void Speak(const QString &Text, bool) override { Spoken.append(Text); }
    bool OnAirLocal() const override { return Inner->OnAirLocal(); }
};

class OnAirFeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        Sim = std::make_unique<TPlayoutSim>(QString(), QStringLiteral("demo"));
        KV_REQUIRE_SIM(*Sim);
        ResetMainState();
        LoadTransTable(QStringLiteral("de"));
        Form = std::make_unique<TMainForm>();
        Sim->Install();
        Form->Timer1->stop();
        Form->SetTabOnAirPLVisible(true);
        Form->SetPnlTopVisible(true);
        Speech.Inner = &StatusSink();
        SetStatusSink(&Speech);
        WasVerbose = LogVerbose.exchange(true);
    }
    void TearDown() override {
        if (Form)
            WaitIdle();
        if (Speech.Inner)
            SetStatusSink(Speech.Inner);
        Form.reset();
        SetHttpTransportForTests(nullptr);
        Sim.reset();
        LogVerbose = WasVerbose;
    }
    bool WaitIdle(int Ms = 15000) {
        QDeadlineTimer dl(Ms);
        while (Form->PendingRefreshes() > 0 && !dl.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        return Form->PendingRefreshes() == 0;
    }
    // One round of the two reads, as the timer and the list keys start them.
    void Round() {
        Form->OnAir_RefreshList(Form->OnAirList, false);
        Form->OnAir_RefreshPlaybackInfo(false);
        ASSERT_TRUE(WaitIdle());
    }
    // Requests the simulator got of one kind ("getplaylist2", "playbackinfo").
    int Requests(const char *Action) const {
        int n = 0;
        for (const QString &r : Sim->Requests())
            n += r.contains(QStringLiteral("action=") + QLatin1String(Action)) ? 1 : 0;
        return n;
    }
    QStringList PlayoutLogLines() const {
        QFile f(LogFileName());
        QStringList out;
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &l : f.readAll().split('\n'))
                if (l.contains("BOSSAdapter.BOSS_Get"))
                    out << QString::fromUtf8(l.trimmed());
        return out;
    }
    void Api(const QString &Query) {
        TCurlTransport t;
        ASSERT_TRUE(t.Get((Sim->Site() + QStringLiteral("/?pass=demo&") + Query).toUtf8()).Ok) << Query.toStdString();
    }

    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    std::unique_ptr<TPlayoutSim> Sim;
    std::unique_ptr<TMainForm> Form;
    TSpeechRecorder Speech;
    bool WasVerbose = false;
};
} // namespace

// A peer that accepts and never answers, for 600 ticks of the main timer
// (60 s of its time) with refreshes due all the time: the timer keeps
// ticking, one request of each kind is open, nothing runs on Qt's global
// pool, and when the stall ends one merged follow-up of each kind goes out.
TEST_F(OnAirFeedTest, StalledPeerForSixtySecondsOfTicks) {
    TFakeClock clock;
    TCurlTransport patient(5000, 120000); // the requests stay open for the whole stall
    SetHttpTransportForTests(&patient);
    Round();
    Sim->Control(QStringLiteral("stall=100000"));
    Sim->ClearRequests();

    const quint64 start = Form->TickCount();
    QObject::connect(Form->Timer1, &QTimer::timeout, Form.get(), [&] {
        clock.Advance(100);
        // Every 1.2 s something asks for both refreshes again.
        if ((Form->TickCount() - start) % 12 == 0) {
            Form->OnAir_RefreshList(Form->OnAirList, false);
            RefreshTicks = 0;
        }
    });
    Form->Timer1->setInterval(1);
    Form->Timer1->start();
    QDeadlineTimer dl(60000);
    bool globalPoolUsed = false;
    while (Form->TickCount() - start < 600 && !dl.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        globalPoolUsed = globalPoolUsed || QThreadPool::globalInstance()->activeThreadCount() > 0;
    }
    Form->Timer1->stop();
    EXPECT_GE(Form->TickCount() - start, 600u); // the window never waited for the peer
    EXPECT_FALSE(globalPoolUsed);
    EXPECT_GT(Form->PlaybackGeneration(), 5u); // refreshes were due all along
    EXPECT_EQ(Requests("getplaylist2"), 1);
    EXPECT_EQ(Requests("playbackinfo"), 1);
    EXPECT_EQ(Form->PendingRefreshes(), 4); // two open, two merged follow-ups

    Sim->Control(QStringLiteral("unstall"));
    ASSERT_TRUE(WaitIdle(20000));
    // The two held requests, then one follow-up of each kind: no burst.
    // Each list read is followed by the playing position of its moment.
    EXPECT_EQ(Requests("getplaylist2"), 2);
    EXPECT_EQ(Requests("playbackinfo"), 2 + 2);
    EXPECT_EQ(Form->OnAirList->topLevelItemCount(), 7);
    EXPECT_TRUE(Speech.Spoken.isEmpty()) << Speech.Spoken.join(QLatin1Char('|')).toStdString(); // it only waited
}

// The peer gone and back, a refused password, the peer's own "Wrong
// password" answer, a garbage answer: each change said once (status bar,
// speech, one log line), never per attempt, and the recovery too.
TEST_F(OnAirFeedTest, PeerFaultsReportedOncePerChangeOfState) {
    quint16 deadPort = 0;
    {
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost));
        deadPort = s.serverPort();
    }
    const QString down = Tr(QStringLiteral("API-Peer-Down-Msg")), pass = Tr(QStringLiteral("API-Peer-Pass-Msg")),
                  bad = Tr(QStringLiteral("API-Peer-Bad-Msg")), back = Tr(QStringLiteral("API-Peer-Back-Msg"));
    ASSERT_NE(down, QStringLiteral("API-Peer-Down-Msg")); // the texts are in the language file
    const int rounds = 4;
    const struct {
        const char *Name;
        std::function<void()> Break;
        QString Said;
        const char *Logged;
    } cases[] = {
        {"gone", [&] { SetBossInstance(false, {QStringLiteral("http://127.0.0.1:%1").arg(deadPort), {}, QStringLiteral("demo")}); },
         down, "does not answer"},
        {"refused password", [&] { SetBossInstance(false, {Sim->Site(), {}, QStringLiteral("wrong")}); }, pass,
         "refuses the password"},
        {"own wrong-password answer",
         [&] {
             for (int i = 0; i < 2 * rounds; ++i)
                 Sim->NextAnswer(QStringLiteral("Wrong password"));
         },
         pass, "refuses the password"},
        {"garbage",
         [&] {
             for (int i = 0; i < 2 * rounds; ++i)
                 Sim->NextAnswer(QStringLiteral("Start <<< not xml"));
         },
         bad, "not the expected XML"},
    };
    Round(); // answers: the first good answer is no news
    EXPECT_TRUE(Speech.Spoken.isEmpty());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Speech.Spoken.clear();
        const QStringList logBefore = PlayoutLogLines();
        c.Break();
        for (int i = 0; i < rounds; ++i)
            Round();
        EXPECT_EQ(Speech.Spoken, QStringList{c.Said});
        EXPECT_EQ(StatusPanelText(), c.Said);
        if (c.Said == down) {
            // With the playout gone the remaining time stands still instead of counting on.
            ASSERT_EQ(PlayState, QStringLiteral("play"));
            RefreshTicks = 100;
            const int pos = Form->TrackProg->value();
            for (int i = 0; i < 5; ++i)
                Form->Timer1Timer();
            EXPECT_EQ(Form->TrackProg->value(), pos);
        }
        Sim->Install(); // the peer is back
        for (int i = 0; i < rounds; ++i)
            Round();
        EXPECT_EQ(Speech.Spoken, (QStringList{c.Said, back}));
        if (c.Said == down) {
            RefreshTicks = 100;
            const int pos = Form->TrackProg->value();
            Form->Timer1Timer();
            EXPECT_GT(Form->TrackProg->value(), pos); // and runs again with the playout back
        }
        EXPECT_EQ(StatusPanelText(), back);
        const QStringList lines = PlayoutLogLines().mid(logBefore.size());
        ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("[ERROR]")) && lines[0].contains(QLatin1String(c.Logged)))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[1].contains(QStringLiteral("answers again"))) << lines[1].toStdString();
        EXPECT_EQ(Form->OnAirList->topLevelItemCount(), 7); // nothing of the list was lost
    }
}

// The presenter walks the list by keys while the peer refreshes every second.
TEST_F(OnAirFeedTest, KeysOnTheListWhileItRefreshes) {
    for (int i = 1; i <= 30; ++i)
        Api(QStringLiteral("action=inserttrack&pos=-1&filename=D%3A%5CMusic%5CExtra%20") + QString::number(i) +
            QStringLiteral(".mp3"));
    Round();
    QTreeWidget *l = Form->OnAirList;
    ASSERT_EQ(l->topLevelItemCount(), 37);
    Form->resize(900, 500);
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    Form->show();
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    l->setCurrentItem(l->topLevelItem(0));
    l->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(l->hasFocus());
    Speech.Spoken.clear();

    // Every second the playout goes on, the list and the header are read again.
    auto second = [&](int N) {
        Sim->Control(QStringLiteral("advance=1000"));
        if (N % 2 == 0)
            Api(QStringLiteral("action=inserttrack&pos=-1&filename=D%3A%5CMusic%5CLate%20") + QString::number(N) +
                QStringLiteral(".mp3"));
        Round();
    };
    // A key move says its row; the refreshes after it say nothing.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(l, Qt::Key_Down);
        EXPECT_EQ(Speech.Spoken.size(), 1);
        Speech.Spoken.clear();
        second(i);
        EXPECT_TRUE(Speech.Spoken.isEmpty()) << Speech.Spoken.join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(l->indexOfTopLevelItem(l->currentItem()), 5);
    ASSERT_EQ(l->selectedItems().size(), 1);
    EXPECT_EQ(l->selectedItems().first()->text(4), QStringLiteral("6"));
    EXPECT_TRUE(l->hasFocus());

    QTest::keyClick(l, Qt::Key_End);
    const int last = l->topLevelItemCount() - 1;
    EXPECT_EQ(l->indexOfTopLevelItem(l->currentItem()), last);
    const QString lastFile = l->topLevelItem(last)->text(0);
    const QModelIndex topBefore = l->indexAt(QPoint(1, 1));
    ASSERT_TRUE(topBefore.isValid());
    const QString topFile = l->topLevelItem(topBefore.row())->text(0);
    Speech.Spoken.clear();
    second(6); // one more title arrives at the end
    EXPECT_TRUE(Speech.Spoken.isEmpty()) << Speech.Spoken.join(QLatin1Char('|')).toStdString(); // refreshes are silent
    ASSERT_EQ(l->selectedItems().size(), 1);
    EXPECT_EQ(l->selectedItems().first()->text(0), lastFile); // the selection stayed with its title
    EXPECT_EQ(l->currentItem()->text(0), lastFile);
    EXPECT_EQ(l->topLevelItem(l->indexAt(QPoint(1, 1)).row())->text(0), topFile); // nor did the view move
    QTest::keyClick(l, Qt::Key_Down); // the new title is one further down
    EXPECT_EQ(l->indexOfTopLevelItem(l->currentItem()), last + 1);

    // A refresh that changes nothing touches nothing.
    Round();
    QSignalSpy changed(l->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(l->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(l->model(), &QAbstractItemModel::rowsRemoved);
    Round();
    EXPECT_EQ(changed.count() + inserted.count() + removed.count(), 0);
}

TEST_F(OnAirFeedTest, PositionsOfAThousandAndMoreShowWhole) {
    TPlaylistData d;
    for (const char *i : {"999", "1000", "12345"}) {
        TPlayEntry e;
        e.FileName = QStringLiteral("D:\\M\\t%1.mp3").arg(QLatin1String(i));
        e.Index = QLatin1String(i);
        d.Entries.append(e);
    }
    Form->OnAir_FillList(Form->OnAirList, d, false);
    QTreeWidget *l = Form->OnAirList;
    const int need = l->fontMetrics().horizontalAdvance(QStringLiteral("12345"));
    EXPECT_GT(l->columnWidth(4), need);
    Form->LayoutOnAirColumns(); // a resize keeps it
    EXPECT_GT(l->columnWidth(4), need);
}

// The fixed columns ("Start", "#") follow their widest text through a fill
// into an empty list and through refills that widen or narrow it, in place.
TEST_F(OnAirFeedTest, FixedColumnsFollowTheirWidestTextThroughRefills) {
    QTreeWidget *l = Form->OnAirList;
    const QFontMetrics fm(l->font());
    auto list = [](int Count, int WideRow, const QString &WideStart) {
        TPlaylistData d;
        for (int i = 0; i < Count; ++i) {
            TPlayEntry e;
            e.FileName = QStringLiteral("D:\\Music\\Pop\\Artist %1 - Title %1.mp3").arg(i);
            e.CastTitle = QStringLiteral("Artist %1 - Title %1").arg(i);
            e.Index = QString::number(i + 1);
            e.StartTime = i == WideRow ? WideStart : QStringLiteral("Mo 12:%1:00").arg(i % 60, 2, 10, QLatin1Char('0'));
            d.Entries.append(e);
        }
        return d;
    };
    // A column's width less its widest text as shaped: the same in every state.
    auto spare = [&](int Column) {
        int widest = 0;
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            widest = qMax(widest, fm.horizontalAdvance(l->topLevelItem(i)->text(Column)));
        return l->columnWidth(Column) - widest;
    };
    const struct {
        const char *What;
        int Count, WideRow;
        const char *WideStart;
    } steps[] = {
        {"fill", 400, -1, ""},
        {"a wider start time", 400, 17, "Mo 12:17:00 (+1 Tag, WWW)"},
        {"a wider one elsewhere", 400, 350, "Mo 12:50:00 (+2 Tage, WWWW)"},
        {"narrower again", 400, -1, ""},
        {"four-digit positions", 1200, -1, ""},
        {"three-digit positions again", 400, -1, ""},
    };
    l->clear();
    Form->OnAir_FillList(l, list(400, -1, QString()), false);
    const int startSpare = spare(3), posSpare = spare(4);
    const int firstStart = l->columnWidth(3), firstPos = l->columnWidth(4);
    ASSERT_GT(startSpare, 0);
    ASSERT_GT(posSpare, 0);
    for (const auto &s : steps) {
        Form->OnAir_FillList(l, list(s.Count, s.WideRow, QString::fromUtf8(s.WideStart)), false);
        ASSERT_EQ(l->topLevelItemCount(), s.Count) << s.What;
        EXPECT_EQ(spare(3), startSpare) << s.What;
        EXPECT_EQ(spare(4), posSpare) << s.What;
    }
    EXPECT_EQ(l->columnWidth(3), firstStart);
    EXPECT_EQ(l->columnWidth(4), firstPos);
}

namespace {
// Passes requests to the real transport; the first list answer waits until released.
class THoldListTransport : public IHttpTransport {
public:
    THttpResult Get(const QByteArray &Url) override {
        THttpResult r = FReal.Get(Url);
        if (Url.contains("getplaylist") && !FHeld.exchange(true)) {
            FFetched.release();
            FRelease.acquire();
        }
        return r;
    }
    THttpResult Post(const QByteArray &Url, const QByteArray &Body, const QByteArray &Type) override {
        return FReal.Post(Url, Body, Type);
    }
    TCurlTransport FReal;
    std::atomic<bool> FHeld{false};
    QSemaphore FRelease, FFetched;
};
} // namespace

// A profile switch or instance change while a list answer is on its way:
// the answer is for a list no longer shown and is dropped.
TEST_F(OnAirFeedTest, AnswerOnItsWayAcrossAnInstanceChangeIsDropped) {
    THoldListTransport hold;
    SetHttpTransportForTests(&hold);
    Form->OnAir_RefreshList(Form->OnAirList, false);
    ASSERT_TRUE(hold.FFetched.tryAcquire(1, 10000));
    Form->ResetNowPlaying();
    hold.FRelease.release();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Form->OnAirList->topLevelItemCount(), 0);
    Round(); // the next refresh shows the list again
    EXPECT_EQ(Form->OnAirList->topLevelItemCount(), 7);
    SetHttpTransportForTests(nullptr);
}

// An instance change clears the header's progress bar whole: position,
// length and the intro and outro marks of the old title.
TEST_F(OnAirFeedTest, InstanceChangeClearsTheProgressAndItsMarks) {
    Round();
    ASSERT_GT(Form->TrackProg->maximum(), 0);
    Form->TrackProg->SetSelStart(2000);
    Form->TrackProg->SetSelEnd(Form->TrackProg->maximum() - 3000);
    Form->ResetNowPlaying();
    EXPECT_EQ(Form->TrackProg->maximum(), 0);
    EXPECT_EQ(Form->TrackProg->value(), 0);
    EXPECT_EQ(Form->TrackProg->SelStart(), 0);
    EXPECT_EQ(Form->TrackProg->SelEnd(), 0);
}

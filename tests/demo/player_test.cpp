// The pre-listening player on the demo station, as a presenter uses it by
// keys: a song row's menu pre-listens it on the "Preview" output (heard on
// that null sink's monitor) and says its title, Space on the Pause button
// pauses it; the profile's live stream (a loopback ICY server) plays with
// Ctrl+L and its title is said; of two quick stream requests only the newer
// plays; a stream server that stalls leaves the window ticking and Ctrl+L
// stops it; servers that trickle are given up, said, and the row marked.
#include "audio/audiofixtures.h"
#include "support/editorlist.h"
#include "audio/teststreamserver.h"
#include "core/entrykinds.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "library/playtrkloader.h"
#include "library/previewplayer.h"
#include "mainwindow/player/mainplayer.h"
#include "files/listrows.h"
#include "mainwindow/shell/bilder.h"
#include "mainwindow/shell/mainstate.h"
#include "support/demostation.h"
#include "support/fakeftp.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <future>
#include <gtest/gtest.h>

namespace {
// The player's buffering line up to its percentage.
QString BufferingLine() {
    return TransLang(QStringLiteral("Play-Strm-Buf-Msg"), {0}).section(QLatin1Char('0'), 0, 0);
}

// Sound in the recording from sample From on: at least Ms of it loud.
int LoudMs(const std::vector<float> &Heard, size_t From) {
    if (From >= Heard.size())
        return 0;
    const std::vector<float> E = Envelope(std::vector<float>(Heard.begin() + qsizetype(From), Heard.end()));
    int n = 0;
    for (float v : E)
        if (v > 0.05f)
            ++n;
    return n * 10;
}

qint64 RecordedMs(const QString &Wav) { return qMax<qint64>(0, QFileInfo(Wav).size() - 44) * 1000 / (44100 * 4); }
} // namespace

class DemoPlayer : public DemoWindowTest {
protected:
    void SetUp() override {
        KV_REQUIRE_RIG("KV_PULSE");
        DemoWindowTest::SetUp();
    }
    TDemoOptions Options() const override {
        TDemoOptions o;
        o.MainIni[QStringLiteral("Init")][QStringLiteral("Audioausgabe")] = QStringLiteral("Preview");
        o.Servers[QStringLiteral("Server:Standard")][QStringLiteral("StationLive")] = Server.Url(QStringLiteral("/live"));
        return o;
    }
    TPreviewPlayer &Player() { return F().MainPlayer().Player(); }

    // The demo's song as an ICY stream: MetaInt 8192, a title after the first block.
    TTestStreamServer::TReply IcyReply(const QByteArray &Title) {
        QFile f(Demo.File(QStringLiteral("Music/Evening.mp3")));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        TTestStreamServer::TReply r;
        r.Status = "ICY 200 OK";
        r.Headers = {"icy-name: Demo FM", "icy-br: 96", "icy-metaint: 8192", "Content-Type: audio/mpeg"};
        r.Body = TTestStreamServer::IcyBody(f.readAll(), 8192,
                                            {{8192, "StreamTitle='" + Title + "';StreamUrl='http://x/?a=1;b=2';"}});
        return r;
    }

    bool StartMonitor() {
        if (!Monitor.Start(QStringLiteral("preview.monitor"), Rec.filePath(QStringLiteral("preview.wav"))))
            return false;
        return Demo.WaitFor([&] { return RecordedMs(Rec.filePath(QStringLiteral("preview.wav"))) >= 200; }, 10000);
    }
    // Waits until the recording has grown by Ms.
    bool RecordMore(int Ms) {
        const QString wav = Rec.filePath(QStringLiteral("preview.wav"));
        const qint64 want = RecordedMs(wav) + Ms;
        return Demo.WaitFor([&] { return RecordedMs(wav) >= want; }, Ms + 10000);
    }

    TTestStreamServer Server;
    QTemporaryDir Rec;
    TMonitorRecorder Monitor;
};

TEST_F(DemoPlayer, SongRowMenuPreListensOnThePreviewSinkAndSpaceOnPausePauses) {
    // The music list of the demo's preset, on its tab.
    Demo.ClickTab(F().PageCtrlSrc, F().TabSong);
    QTreeWidget *songs = F().ListSong;
    // The song page is the one shown at start, so no page change has listed
    // it yet: F5 reads the folder.
    songs->setFocus();
    Demo.Key(songs, Qt::Key_F5);
    ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(songs).contains(QStringLiteral("Evening.mp3")); }))
        << TDemoStation::Rows(songs).join('|').toStdString() << " dir=" << F().PanelDir(TPanelKind::Song).toStdString()
        << " page=" << (F().PageCtrlSrc->currentWidget() == F().TabSong) << " vis=" << songs->isVisible();
    ASSERT_TRUE(StartMonitor());
    songs->setFocus();
    songs->setCurrentItem(songs->topLevelItem(int(TDemoStation::Rows(songs).indexOf(QStringLiteral("Evening.mp3")))));
    Demo.TakeSpoken();
    const qint64 before = RecordedMs(Rec.filePath(QStringLiteral("preview.wav")));

    // Enter opens the row's menu; pre-listen.
    Demo.Key(songs, Qt::Key_Return);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Evening.mp3")));
    ASSERT_TRUE(Demo.ChooseInMenu(QStringLiteral("TrkPlay1")));
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Demo - Evening")));
    EXPECT_EQ(F().LblPlayerTag->text(), QStringLiteral("Demo - Evening"));
    ASSERT_TRUE(Demo.WaitFor([&] { return Player().View().PositionMs >= 1200; }));
    EXPECT_TRUE(F().BitBtnPause->isEnabled());
    EXPECT_TRUE(F().BitBtnStop->isEnabled());
    EXPECT_FALSE(F().BitBtnPlay->isEnabled());
    EXPECT_TRUE(PlayTrkLocal.endsWith(QStringLiteral("/playtrack.mp3"))) << PlayTrkLocal.toStdString();
    EXPECT_EQ(PlayTrkFile, QStringLiteral("/Music/Evening.mp3"));
    ASSERT_TRUE(RecordMore(300));

    // Tab to the Pause button; Space pauses.
    for (int i = 0; i < 80 && Demo.Focus() != F().BitBtnPause; ++i)
        Demo.Key(Qt::Key_Tab);
    ASSERT_EQ(Demo.Focus(), F().BitBtnPause);
    Demo.Key(Qt::Key_Space);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Pause")));
    EXPECT_EQ(Player().View().State, TPlayerState::Paused);
    EXPECT_TRUE(F().BitBtnPlay->isEnabled());
    EXPECT_EQ(F().BitBtnPause->text(), QStringLiteral("Weiter"));
    const qint64 pausedAt = Player().View().PositionMs;
    ASSERT_TRUE(RecordMore(600));
    EXPECT_EQ(Player().View().PositionMs, pausedAt);
    const std::vector<float> heard = Monitor.Stop();
    // The song was heard on "Preview" between the request and the pause.
    const size_t from = size_t(before) * 44100 / 1000;
    EXPECT_GE(LoudMs(heard, from), 800);
}

TEST_F(DemoPlayer, LiveStreamPlaysWithCtrlLItsTitleIsSaidAndCtrlLStopsIt) {
    Server.Route("/live", IcyReply("Demo - Über;Strom"));
    ASSERT_TRUE(Demo.WaitFor([&] { return F().BitBtnLive->isEnabled(); }));
    ASSERT_TRUE(StartMonitor());
    const qint64 before = RecordedMs(Rec.filePath(QStringLiteral("preview.wav")));
    F().OnAirList->setFocus();
    Demo.TakeSpoken();
    Demo.Key(Qt::Key_L, Qt::ControlModifier);
    // The title with its ";" and umlaut whole, on the title line and said.
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Demo - Über;Strom")));
    EXPECT_EQ(F().LblPlayerTag->text(), QStringLiteral("Demo - Über;Strom"));
    EXPECT_TRUE(F().stStatus->text().startsWith(QStringLiteral("ICY 200 OK"))) << F().stStatus->text().toStdString();
    EXPECT_TRUE(F().stStatus->text().contains(QStringLiteral("bitrate: 96")));
    EXPECT_TRUE(F().BitBtnStop->isEnabled());
    EXPECT_FALSE(F().BitBtnLive->isEnabled());
    EXPECT_TRUE(PlayTrkLocal.isEmpty());
    ASSERT_TRUE(RecordMore(800));
    const std::vector<float> heard = Monitor.Stop();
    EXPECT_GE(LoudMs(heard, size_t(before) * 44100 / 1000), 500);

    // Ctrl+L again: the running stream stops (the key table asks "PlayURLThread").
    ASSERT_TRUE(F().Handlers().Registered(QStringLiteral("PlayURLThread")));
    Demo.Key(Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Wiedergabe gestoppt")));
    EXPECT_FALSE(Player().StreamWorkerRunning());
    EXPECT_TRUE(Demo.WaitFor([&] { return F().BitBtnLive->isEnabled(); }));
    EXPECT_FALSE(F().BitBtnStop->isEnabled());
}

TEST_F(DemoPlayer, OfTwoQuickStreamRequestsOnlyTheNewerPlaysAndItsEndOpensNoBox) {
    Server.Route("/first", IcyReply("Erster - Titel"));
    Server.Route("/second", IcyReply("Zweiter - Titel"));
    Demo.TakeSpoken();
    ASSERT_TRUE(F().PlayTrk(Server.Url(QStringLiteral("/first")), true));
    ASSERT_TRUE(F().PlayTrk(Server.Url(QStringLiteral("/second")), true));
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Zweiter - Titel")));
    EXPECT_EQ(F().LblPlayerTag->text(), QStringLiteral("Zweiter - Titel"));
    // The stream plays to its end: the player is idle, and no error box for it.
    ASSERT_TRUE(Demo.WaitFor([&] { return F().LblPlayerTag->text() == Tr(QStringLiteral("Play-Strm-Idle-Msg")); }, 30000));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(Player().StreamWorkerRunning());
    const QStringList said = Demo.TakeSpoken();
    EXPECT_FALSE(said.join('|').contains(QStringLiteral("Erster"))) << said.join(" / ").toStdString();
    // Its end is said, once.
    const QString ended = QStringLiteral("Der Stream ist zu Ende");
    EXPECT_TRUE(Demo.WaitFor([&] { return !Demo.Queued().filter(ended).isEmpty(); }, 10000))
        << Demo.Queued().join(" / ").toStdString();
    EXPECT_EQ(Demo.Queued().filter(ended).size(), 1) << Demo.Queued().join(" / ").toStdString();
}

TEST_F(DemoPlayer, AStalledStreamServerLeavesTheWindowTickingAndCtrlLStopsIt) {
    // The server answers, sends a little and then nothing more.
    TTestStreamServer::TReply r = IcyReply("Nie - Gehört");
    r.Body = r.Body.left(16000); // about 1.3 s: less than the 2 s gathered before the start
    r.Stall = true;
    Server.Route("/live", r);
    Demo.TakeSpoken();
    F().OnAirList->setFocus();
    Demo.Key(Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(Demo.WaitFor([&] { return F().LblPlayerTag->text().startsWith(BufferingLine()); }));
    const quint64 ticks = F().TickCount();
    ASSERT_TRUE(Demo.WaitFor([&] { return F().TickCount() >= ticks + 10; }, 10000));
    EXPECT_TRUE(F().LblPlayerTag->text().startsWith(BufferingLine())) << F().LblPlayerTag->text().toStdString();
    EXPECT_TRUE(Player().StreamWorkerRunning());
    Demo.Key(Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Wiedergabe gestoppt")));
    EXPECT_FALSE(Player().StreamWorkerRunning());
    EXPECT_TRUE(Demo.WaitFor([&] { return Server.Closed >= 1; }, 10000));
}

// Servers that answer and then trickle, a byte well within the stall limit:
// the live stream's playlist, and the download of a playlist row's file.
// Each is given up once the overall limit has passed, the failure is said in
// the program's language, and the row whose file could not be fetched is
// marked as unplayable.
TEST_F(DemoPlayer, TricklingServersAreGivenUpSaidAndTheRowMarked) {
    QByteArray hls = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n";
    for (int i = 0; i < 100; ++i)
        hls += "#EXTINF:2.0,Nie - Gehört\nseg" + QByteArray::number(i) + ".ts\n";
    TTestStreamServer::TReply r;
    r.Headers = {"Content-Type: application/vnd.apple.mpegurl"};
    r.Body = hls;
    r.TrickleMs = 100;
    Server.Route("/live", r);
    THttpStreamLimits limits;
    limits.StallMs = 3000;
    limits.StartMs = 1500;
    Player().SetStreamOptions(2000, limits);
    Player().SetFileLimit(1500);
    ASSERT_TRUE(Demo.WaitFor([&] { return F().BitBtnLive->isEnabled(); }));

    // Ctrl+L: the connecting line, then the error box, its text said.
    QString box;
    Demo.OnNextModal(
        [&](QWidget *Box) {
            box = TDemoStation::BoxText(Box);
            TDemoStation::WaitFor(
                [&] { return QApplication::focusWidget() && Box->isAncestorOf(QApplication::focusWidget()); }, 5000);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        },
        15000);
    F().OnAirList->setFocus();
    Demo.TakeSpoken();
    Demo.Key(Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(Demo.WaitFor([&] { return F().LblPlayerTag->text() == Tr(QStringLiteral("Play-Strm-Conn-Msg")); }));
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("der Server hat nicht rechtzeitig hörbaren Ton geschickt"), 15000));
    EXPECT_TRUE(box.contains(QStringLiteral("hörbaren Ton"))) << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("(Fehlercode 4)"))) << box.toStdString();
    EXPECT_EQ(F().LblPlayerTag->text(), Tr(QStringLiteral("Play-Strm-Idle-Msg")));
    EXPECT_FALSE(Player().StreamWorkerRunning());

    // A row of the show in the playlist editor, pre-listened by a double
    // click: its file trickles.
    TFakeFtp ftp({}, {}, {QByteArray(200000, '\x01').toStdString(), 100});
    Player().SetServerSettings([s = ftp.Settings()] { return s; });
    ASSERT_TRUE(Reported([&](auto Done) { F().LoadPlaylistFile(QStringLiteral("/Playlists/Demo.m3u8"), -1, Done); }));
    Demo.ClickTab(F().PageCtrlLeft, F().TabPlay);
    QTreeWidget *list = EditorList(F());
    ASSERT_TRUE(Demo.WaitFor([&] { return list->topLevelItemCount() == 3; }));
    QTreeWidgetItem *row = list->topLevelItem(1);
    ASSERT_EQ(RowImage(row), ImgSong);
    const QString name = row->text(0);
    const QPoint at = list->visualItemRect(row).center();
    Demo.TakeSpoken();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(Demo.WaitFor([&] { return ftp.Trickled.load() > 0; }))
        << Demo.TakeSpoken().join(" / ").toStdString();
    ASSERT_TRUE(Demo.Spoken(name + QStringLiteral(" lässt sich nicht abspielen"), 15000));
    EXPECT_EQ(RowImage(row), ImgSongInvalid);
    EXPECT_EQ(RowImage(list->topLevelItem(0)), ImgSong);
    EXPECT_EQ(Player().View().State, TPlayerState::Empty);
}

TEST_F(DemoPlayer, ThePositionBarStepsBySecondsAndSaysWhereItStands) {
    Demo.TakeSpoken();
    ASSERT_TRUE(F().PlayTrk(QStringLiteral("/Music/Evening.mp3"), false));
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Demo - Evening")));
    ASSERT_TRUE(Demo.WaitFor([&] { return F().BitBtnPause->isEnabled() && F().TrackPlayPos->isEnabled(); }));
    QSlider *bar = F().TrackPlayPos;
    EXPECT_EQ(bar->accessibleName(), QStringLiteral("Abspielposition"));
    // Paused, so that only the keys move the position.
    F().OnAirList->setFocus();
    Demo.Key(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(Demo.WaitFor([&] { return Player().View().State == TPlayerState::Paused; }));
    ASSERT_TRUE(Demo.WaitFor([&] { return bar->maximum() > 6000; }));
    // Reached with Tab, the bar says its name and where the title stands, as its steps say it.
    Demo.TakeSpoken();
    bar->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(Demo.WaitFor([&] { return bar->hasFocus(); }));
    const TPlayerView at = Player().View();
    EXPECT_TRUE(Demo.Spoken(QStringLiteral("Abspielposition, Position ") + PlayPosText(at.PositionMs) +
                            QStringLiteral(" von ") + PlayPosText(at.LengthMs)));
    Demo.TakeSpoken();

    struct TStep {
        int Key;
        qint64 LowMs, HighMs; // where the player stands afterwards, from the position before
        bool Absolute;        // or from the start
        const char *Said;
    };
    const TStep steps[] = {
        {Qt::Key_Right, 1000, 1000, false, "Position 0:0"},
        {Qt::Key_Left, -1000, -1000, false, "Position 0:0"},
        {Qt::Key_End, 1500, 2500, true, "Position 0:0"},   // shortly before the end, not the end
        {Qt::Key_PageDown, 0, 0, true, "Position 0:00"},            // more than the two seconds left
        {Qt::Key_Right, 1000, 1000, false, "Position 0:01"},
        {Qt::Key_Home, 0, 0, true, "Position 0:00 von 0:0"},
    };
    for (const TStep &s : steps) {
        const qint64 before = Player().View().PositionMs;
        Demo.Key(bar, s.Key);
        const qint64 low = s.Absolute ? s.LowMs : before + s.LowMs, high = s.Absolute ? s.HighMs : before + s.HighMs;
        // Steps the player on a millisecond range by whole seconds (a little
        // slack for the decoder's frame position).
        EXPECT_TRUE(Demo.WaitFor([&] {
            const qint64 p = Player().View().PositionMs;
            return p >= qMax<qint64>(0, low) - 60 && p <= high + 60;
        })) << "key " << s.Key << ": " << before << " -> " << Player().View().PositionMs;
        EXPECT_TRUE(Demo.Spoken(QString::fromUtf8(s.Said))) << "key " << s.Key;
        EXPECT_EQ(Player().View().State, TPlayerState::Paused) << "key " << s.Key;
    }
}

// An hour of MP3 whose length only a count of its frames tells, in the
// player: the count runs off the window's thread (the fixture's waits have the
// thread guard on); until it is known the position bar says that the length is
// being read, then the bar spans the hour and says it.
TEST_F(DemoPlayer, AnHourLongFilesLengthIsCountedOffTheWindowsThreadAndSaidOnceKnown) {
    ASSERT_TRUE(MakeUncountedMp3(Demo.File(QStringLiteral("Music/Hour.mp3"))));
    // The count waits until the test has heard the meanwhile.
    std::promise<void> go;
    std::shared_future<void> gate = go.get_future().share();
    Player().SetLengthMeasure([gate](const QString &File) {
        gate.wait_for(std::chrono::seconds(60));
        return TPlayTrkLoader::Measure(File);
    });
    Demo.TakeSpoken();
    ASSERT_TRUE(F().PlayTrk(QStringLiteral("/Music/Hour.mp3"), false));
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Hour")));
    ASSERT_TRUE(Demo.WaitFor([&] { return F().BitBtnPause->isEnabled() && F().TrackPlayPos->isEnabled(); }));
    QSlider *bar = F().TrackPlayPos;
    F().OnAirList->setFocus();
    Demo.Key(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(Demo.WaitFor([&] { return Player().View().State == TPlayerState::Paused; }));
    EXPECT_LT(Player().View().LengthMs, 0);
    Demo.TakeSpoken();
    bar->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(Demo.Spoken(QStringLiteral("Abspielposition, Position 0:0")));
    EXPECT_FALSE(Demo.Queued().filter(QStringLiteral("Abspielposition")).filter(QStringLiteral(" von ")).size() > 0);
    EXPECT_FALSE(Demo.Queued().filter(QStringLiteral("die Länge wird gelesen")).isEmpty());

    go.set_value();
    ASSERT_TRUE(Demo.WaitFor([&] { return qAbs(bar->maximum() - 3600000) < 30000; }, 60000)) << bar->maximum();
    F().OnAirList->setFocus();
    ASSERT_TRUE(Demo.WaitFor([&] { return !bar->hasFocus(); }));
    Demo.TakeSpoken();
    bar->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(Demo.Spoken(QStringLiteral("Abspielposition, Position 0:0")));
    EXPECT_FALSE(Demo.Queued().filter(QStringLiteral(" von ") + PlayPosText(Player().View().LengthMs)).isEmpty());
    EXPECT_TRUE(PlayPosText(Player().View().LengthMs).startsWith(QStringLiteral("59:")) ||
                PlayPosText(Player().View().LengthMs).startsWith(QStringLiteral("60:")));
}

TEST_F(DemoPlayer, TheSameFileAgainAndPlayOnAStoppedPlayerSayTheTitle) {
    Demo.TakeSpoken();
    ASSERT_TRUE(F().PlayTrk(QStringLiteral("/Music/Evening.mp3"), false));
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Im Player: Demo - Evening")));
    ASSERT_TRUE(Demo.WaitFor([&] { return Player().View().State == TPlayerState::Playing; }));
    SpeechInput(); // the presenter's second request, as a key would give it
    ASSERT_TRUE(F().PlayTrk(QStringLiteral("/Music/Evening.mp3"), false));
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Im Player: Demo - Evening")));
    ASSERT_TRUE(Demo.WaitFor([&] { return Player().View().State == TPlayerState::Playing; }));

    F().OnAirList->setFocus();
    F().BitBtnStop->click();
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Wiedergabe gestoppt")));
    ASSERT_TRUE(Demo.WaitFor([&] { return F().BitBtnPlay->isEnabled(); }));
    Demo.Key(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Wiedergabe: Demo - Evening")));
    EXPECT_TRUE(Demo.WaitFor([&] { return Player().View().State == TPlayerState::Playing; }));
}

// A stream that ends by itself while the focus is on Stop: the end is said
// first, and the button the focus moves to follows it instead of cutting it
// off.
TEST_F(DemoPlayer, AStreamsEndIsSaidBeforeTheButtonTheFocusMovesTo) {
    Server.Route("/short", IcyReply("Kurz - Titel"));
    ASSERT_TRUE(F().PlayTrk(Server.Url(QStringLiteral("/short")), true));
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Kurz - Titel")));
    ASSERT_TRUE(Demo.WaitFor([&] { return F().BitBtnStop->isEnabled(); }));
    F().BitBtnStop->setFocus();
    ASSERT_TRUE(Demo.WaitFor([&] { return F().BitBtnStop->hasFocus(); }));
    const qsizetype mark = Demo.Queued().size();
    const QString ended = QStringLiteral("Der Stream ist zu Ende");
    ASSERT_TRUE(Demo.WaitFor([&] { return !Demo.Queued().mid(mark).filter(ended).isEmpty(); }, 30000));
    ASSERT_TRUE(Demo.WaitFor([&] { return !F().BitBtnStop->hasFocus(); }));
    const QStringList lines = Demo.Queued().mid(mark);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().contains(ended)) << lines.join(" / ").toStdString();
    EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("^! "))).isEmpty()) << lines.join(" / ").toStdString();
}

// A file played to its end: the end is said before the button the focus
// moves to (Stop loses its use), and once: a second report of the same end
// is not said again, a new play's end is.
TEST_F(DemoPlayer, AFilesEndIsSaidOnceBeforeTheButtonTheFocusMovesTo) {
    Demo.TakeSpoken();
    ASSERT_TRUE(F().PlayTrk(QStringLiteral("/Music/Evening.mp3"), false));
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Demo - Evening")));
    ASSERT_TRUE(Demo.WaitFor([&] { return F().BitBtnStop->isEnabled() && F().TrackPlayPos->isEnabled(); }));
    QSlider *bar = F().TrackPlayPos;
    ASSERT_TRUE(Demo.WaitFor([&] { return bar->maximum() > 3000; }));
    // Close to the end, then Stop focused while it plays out.
    Demo.Key(bar, Qt::Key_End);
    F().BitBtnStop->setFocus();
    ASSERT_TRUE(Demo.WaitFor([&] { return F().BitBtnStop->hasFocus(); }));
    const qsizetype mark = Demo.Queued().size();
    const QString ended = QStringLiteral("Ende von Demo - Evening erreicht");
    ASSERT_TRUE(Demo.WaitFor([&] { return !Demo.Queued().mid(mark).filter(ended).isEmpty(); }, 30000))
        << Demo.Queued().mid(mark).join(" / ").toStdString();
    ASSERT_TRUE(Demo.WaitFor([&] { return !F().BitBtnStop->hasFocus(); }));
    ASSERT_TRUE(Demo.WaitFor([&] { return Demo.Queued().size() > mark + 1; }));
    QStringList lines = Demo.Queued().mid(mark);
    EXPECT_TRUE(lines.first().contains(ended)) << lines.join(" / ").toStdString();
    EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("^! "))).isEmpty()) << lines.join(" / ").toStdString();

    // A position key at the end lets the player report the end again: it is
    // not said again (a new play of the file says its end anew).
    const qsizetype before = Demo.Queued().size();
    emit Player().FileEnded();
    F().BitBtnPlay->setFocus();
    Demo.Key(F().BitBtnPlay, Qt::Key_Space);
    ASSERT_TRUE(Demo.WaitFor([&] { return Player().View().State == TPlayerState::Playing && bar->isEnabled(); }));
    Demo.Key(bar, Qt::Key_End);
    ASSERT_TRUE(Demo.WaitFor([&] { return !Demo.Queued().mid(before).filter(ended).isEmpty(); }, 30000))
        << Demo.Queued().mid(before).join(" / ").toStdString();
    EXPECT_EQ(Demo.Queued().mid(before).filter(ended).size(), 1) << Demo.Queued().mid(before).join(" / ").toStdString();
}

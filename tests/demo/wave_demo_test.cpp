// The cue editor's waveform and tools on the demo station, as a presenter
// uses them by keys: a song pre-listened, the tags panel opened with Ctrl+T,
// its waveform drawn from the player's file, full screen with Alt+Enter and
// back, a click into the waveform seeks (a stopped player plays one second
// and returns), the tags of the local file, BPM and the release year (from
// recorded replies of the web services on loopback) fill the rows.
#include "library/msgwatch/msgwatch.h"
#include "analysis/analysisfixtures.h"
#include "analysis/yearreplies.h"
#include "backend/curltransport.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/ftptypes.h"
#include "files/transferrelay.h"
#include "library/analysis/bpmdetect.h"
#include "library/previewplayer.h"
#include "mainwindow/player/mainplayer.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/tags/cueeditor.h"
#include "mainwindow/tags/tagspanel.h"
#include "mainwindow/tags/wavefullform.h"
#include "mainwindow/tags/wavetools.h"
#include "platform/inifile.h"
#include "support/demostation.h"
#include "widgets/paintbox.h"
#include "widgets/programend.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Pixels of a colour in a column range of the canvas.
int Pixels(const QImage &I, QRgb C, int X0, int X1) {
    int n = 0;
    for (int x = qMax(0, X0); x < qMin(I.width(), X1); ++x)
        for (int y = 0; y < I.height(); ++y)
            if ((I.pixel(x, y) & 0xFFFFFF) == (C & 0xFFFFFF))
                ++n;
    return n;
}
const QRgb Aqua = qRgb(0, 255, 255), Yellow = qRgb(255, 255, 0);
} // namespace

class DemoWave : public DemoWindowTest {
protected:
    void SetUp() override {
        KV_REQUIRE_RIG("KV_PULSE");
        DemoWindowTest::SetUp();
    }
    TDemoOptions Options() const override {
        TDemoOptions o;
        o.MainIni[QStringLiteral("Init")][QStringLiteral("Audioausgabe")] = QStringLiteral("Preview");
        return o;
    }
    TPreviewPlayer &Player() { return F().MainPlayer().Player(); }
    TWaveTools &Tools() { return *F().findChild<TWaveTools *>(); }
    // Taken while it is in the main window (full screen takes it out).
    TPaintBox *Box() {
        if (!FBox)
            FBox = F().findChild<TPaintBox *>(QStringLiteral("PaintBoxWave"));
        return FBox;
    }
    QPointer<TPaintBox> FBox;
    template <typename T = QAbstractButton> T *Ctl(const char *Name) { return F().findChild<T *>(QLatin1String(Name)); }

    // The song row's menu pre-listens Name (below the song folder).
    void PreListen(const QString &Name) {
        Demo.ClickTab(F().PageCtrlSrc, F().TabSong);
        QTreeWidget *songs = F().ListSong;
        songs->setFocus();
        Demo.Key(songs, Qt::Key_F5);
        ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(songs).contains(Name); }))
            << TDemoStation::Rows(songs).join('|').toStdString();
        songs->setCurrentItem(songs->topLevelItem(int(TDemoStation::Rows(songs).indexOf(Name))));
        Demo.Key(songs, Qt::Key_Return);
        ASSERT_TRUE(Demo.ChooseInMenu(QStringLiteral("TrkPlay1")));
        ASSERT_TRUE(Demo.WaitFor([&] { return Player().View().State == TPlayerState::Playing; }));
        // Its length measured: the editor then loads its values.
        ASSERT_TRUE(Demo.WaitFor([&] { return Player().View().LengthMs > 0; }));
    }
    // Ctrl+T: the panel opens and the waveform of the player's file is drawn.
    void OpenPanel() {
        Demo.TakeSpoken();
        Demo.Key(Qt::Key_T, Qt::ControlModifier);
        ASSERT_TRUE(F().TagsPanel().Shown());
        ASSERT_TRUE(Demo.WaitFor([&] { return Tools().Model().HasAnalysis(); }));
        ASSERT_TRUE(Demo.WaitFor([&] { return Pixels(Box()->Canvas(), Aqua, 0, Box()->width()) > 0; }));
    }
    // A key on a control of the panel (Space on a button presses it).
    void Press(const char *Name) {
        QAbstractButton *b = Ctl(Name);
        ASSERT_NE(b, nullptr) << Name;
        ASSERT_TRUE(Demo.WaitFor([&] { return b->isEnabled(); })) << Name;
        b->setFocus();
        Demo.Key(b, Qt::Key_Space);
    }
    QString Row(const QString &Name) {
        TTagsPanel &t = F().TagsPanel();
        for (int r = 1; r <= t.RowCount(); ++r)
            if (t.RowName(r) == Name)
                return t.RowValue(r);
        return QString();
    }
    void Click(int X) {
        QTest::mouseClick(Box(), Qt::LeftButton, {}, QPoint(X, Box()->height() / 2));
        QCoreApplication::processEvents();
    }
};

TEST_F(DemoWave, FullScreenAndBackAndAClickSeeks) {
    PreListen(QStringLiteral("Evening.mp3"));
    OpenPanel();
    // The whole 7 s song is drawn, its loudness measured.
    const int w = Tools().Model().Area().W;
    EXPECT_EQ(Tools().Model().Columns().size(), w);
    EXPECT_NEAR(double(Tools().LengthMs()), 7000.0, 100.0);
    EXPECT_NE(TagsLufs, 100.0);
    EXPECT_GT(Pixels(Box()->Canvas(), Aqua, 0, w / 2), 0);
    EXPECT_GT(Pixels(Box()->Canvas(), Aqua, w / 2, w), 0);

    // Alt+Enter: the waveform full screen, wider; its keys are the editor's.
    QWidget *wave = F().findChild<QWidget *>(QStringLiteral("PnlWave"));
    Demo.Key(Qt::Key_Return, Qt::AltModifier);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Vollbild an")));
    TWaveFullForm *full = Tools().FullForm();
    ASSERT_NE(full, nullptr);
    ASSERT_TRUE(full->Active());
    ASSERT_NE(full->Host(), nullptr);
    EXPECT_EQ(wave->window(), full->Host());
    EXPECT_TRUE(full->Host()->isVisible());
    EXPECT_EQ(full->Host()->windowTitle(), QStringLiteral("Kalvora - Wellenform"));
    ASSERT_TRUE(Demo.WaitFor([&] { return Tools().Model().Area().W == Box()->width() - 3 && Box()->width() > w + 3; }))
        << Box()->width() << " " << w;
    EXPECT_EQ(Tools().Model().Columns().size(), Tools().Model().Area().W);
    // Alt+Enter in the full-screen window leaves it.
    Demo.Key(Box(), Qt::Key_Return, Qt::AltModifier);
    ASSERT_TRUE(Demo.WaitFor([&] { return !full->Active(); }));
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Vollbild aus")));
    EXPECT_EQ(wave->window(), &F());
    ASSERT_TRUE(Demo.WaitFor([&] { return Tools().Model().Area().W == w; }));

    // A click while the player plays seeks without pausing.
    ASSERT_EQ(Player().View().State, TPlayerState::Playing);
    Click(w * 3 / 4);
    const qint64 len = Tools().LengthMs();
    EXPECT_NEAR(double(Player().View().PositionMs), double(len) * 3 / 4, 400.0);
    EXPECT_EQ(Player().View().State, TPlayerState::Playing);

    // Paused: a click plays one second from there, then pauses where it was clicked.
    F().BitBtnPause->setFocus();
    Demo.Key(F().BitBtnPause, Qt::Key_Space);
    ASSERT_TRUE(Demo.WaitFor([&] { return Player().View().State == TPlayerState::Paused; }));
    Click(w / 4);
    const qint64 b = Player().View().PositionMs;
    EXPECT_NEAR(double(b), double(len) / 4, 400.0);
    EXPECT_EQ(Player().View().State, TPlayerState::Playing);
    // One second of wall time later it pauses where it was clicked (under load
    // the output may not have got far meanwhile).
    ASSERT_TRUE(Demo.WaitFor([&] { return Player().View().State == TPlayerState::Paused; }, 10000));
    EXPECT_NEAR(double(Player().View().PositionMs), double(b), 60.0);
    EXPECT_EQ(F().findChild<QLabel *>(QStringLiteral("LblTagsPos"))->text(),
              QLocale(QLocale::German).toString(double(Player().View().PositionMs) / 1000.0, 'f', 2));
    // The cursor stands where the player is.
    const int x = int(Player().View().PositionMs * w / len);
    EXPECT_GT(Pixels(Box()->Canvas(), Yellow, x - 2, x + 3), 0);

    // Full screen again. The editor's keys work there, and the position in
    // the waveform's tool bar follows them: Shift+L, a short audition 100 ms on.
    Demo.Key(Ctl<QWidget>("ScrBoxTagsCues"), Qt::Key_Return, Qt::AltModifier);
    ASSERT_TRUE(Demo.WaitFor([&] { return full->Active(); }));
    QLabel *pos = wave->findChild<QLabel *>(QStringLiteral("LblTagsPos"));
    ASSERT_NE(pos, nullptr);
    const int from = qMax(0, CueAuditionPos);
    Demo.Key(Box(), Qt::Key_L, Qt::ShiftModifier);
    ASSERT_TRUE(Demo.WaitFor([&] { return CueAuditionPos > from; }));
    ASSERT_TRUE(Demo.WaitFor([&] { return !F().TagsPanel().Editor().Auditioning(); }));
    EXPECT_EQ(pos->text(), QLocale(QLocale::German).toString(double(CueAuditionPos) / Player().FileRate(), 'f', 2));
    // Ctrl+T there closes the panel, and full screen goes with it.
    Demo.Key(Box(), Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(Demo.WaitFor([&] { return !full->Active() && !F().TagsPanel().Shown(); }));
    EXPECT_EQ(wave->window(), &F());
}

class DemoWaveTools : public DemoWave {
protected:
    void SetUp() override {
        KV_REQUIRE_RIG("KV_TEST_CA");
        KV_REQUIRE_RIG("KV_PULSE");
        ASSERT_TRUE(Server.Start(Tmp.path(), {Rule(QStringLiteral("release%3A"), 200, QStringLiteral("mb-search-empty.json")),
                                              Rule(QStringLiteral("/ws/2/recording/?query="), 200,
                                                   QStringLiteral("mb-search-1987.json")),
                                              Rule(QStringLiteral("/ws/2/recording/5d8f"), 200,
                                                   QStringLiteral("mb-recording.json")),
                                              Rule(QStringLiteral("/search?"), 200, QStringLiteral("itunes.json"))}));
        DemoWave::SetUp();
    }
    TDemoOptions Options() const override {
        TDemoOptions o = DemoWave::Options();
        o.MainIni[QStringLiteral("Init")][QStringLiteral("MusicBrainzURL")] = Server.Base();
        o.MainIni[QStringLiteral("Init")][QStringLiteral("ITunesURL")] = Server.Base() + QStringLiteral("/");
        return o;
    }
    // A 120 BPM click track with its tags, as a station's song.
    bool AddBeat() {
        const QString wav = Tmp.filePath(QStringLiteral("beat.wav"));
        if (!MakeClickTrack(wav, 120, 30))
            return false;
        QProcess p;
        p.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", wav, "-codec:a", "libmp3lame", "-b:a", "192k",
                                           "-metadata", "artist=Click Band", "-metadata", "title=Beat",
                                           "-metadata", "album=Beats", Demo.File(QStringLiteral("Music/Beat.mp3"))});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return false;
        // The station's playout system knows its songs (as it knows the demo's).
        const QByteArray fn = QUrl::toPercentEncoding(QStringLiteral("E:\\Music\\Beat.mp3"));
        const QByteArray data = QUrl::toPercentEncoding(QStringLiteral("<TagInfo><File Artist=\"Click Band\" Title=\"Beat\" Album=\"\" Year=\"\" Genre=\"\" Comment=\"\" BPM=\"\" /></TagInfo>"));
        TCurlTransport t;
        const THttpResult r = t.Get((Demo.Sim().Site() + QStringLiteral("/?user=") + Demo.Sim().User() +
                                     QStringLiteral("&pass=") + Demo.Sim().Password()).toUtf8() +
                                    "&action=writetag&fn=" + fn + "&data=" + data);
        return r.Body.trimmed() == "OK";
    }

    QTemporaryDir Tmp;
    TYearServer Server;
};

TEST_F(DemoWaveTools, TagsOfTheFileBpmAndYearFillTheRows) {
    ASSERT_TRUE(AddBeat());
    PreListen(QStringLiteral("Beat.mp3"));
    OpenPanel();

    // The tags embedded in the local copy.
    Demo.TakeSpoken();
    Press("BitBtnFetchTags");
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Tags aus der Datei übernommen.")));
    EXPECT_EQ(Row(QStringLiteral("artist")), QStringLiteral("Click Band"));
    EXPECT_EQ(Row(QStringLiteral("title")), QStringLiteral("Beat"));
    EXPECT_EQ(Row(QStringLiteral("album")), QStringLiteral("Beats"));
    EXPECT_TRUE(F().TagsPanel().Editor().TagsChanged());

    // BPM: measured on a worker, the button off meanwhile.
    Press("BitBtnCalcBPM");
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Das Tempo wird gemessen.")));
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Tempo in BPM:"), 30000));
    EXPECT_NEAR(Row(QStringLiteral("bpm")).toDouble(), 120.0, 1.0) << Row(QStringLiteral("bpm")).toStdString();
    EXPECT_TRUE(Ctl("BitBtnCalcBPM")->isEnabled());

    // Year: MusicBrainz with the album finds nothing, without it 1987; the
    // lookup offers the official album, and Yes takes it.
    QString asked;
    Demo.OnNextModal([&](QWidget *Box) {
        asked = TDemoStation::BoxText(Box);
        QTest::keyClick(Box, Qt::Key_Return); // Yes is the default
    }, 30000);
    Press("BitBtnFetchYear");
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Das Erscheinungsjahr wird gesucht.")));
    EXPECT_FALSE(Ctl("BitBtnFetchYear")->isEnabled());
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Erscheinungsjahr: 1987"), 30000));
    ASSERT_TRUE(Demo.WaitFor([&] { return Row(QStringLiteral("album")) == QStringLiteral("First Light"); }));
    EXPECT_EQ(asked, QStringLiteral("Gefundenes Album: First Light. Als Album übernehmen?"));
    EXPECT_EQ(Row(QStringLiteral("year")), QStringLiteral("1987"));
    EXPECT_TRUE(Ctl("BitBtnFetchYear")->isEnabled());
    const QStringList reqs = Server.Requests();
    ASSERT_EQ(reqs.size(), 3) << reqs.join('\n').toStdString();
    EXPECT_TRUE(reqs[0].contains(QStringLiteral("release%3A%22Beats%22")));

    // Ctrl+S saves the rows through the playout system's tag interface.
    Demo.Sim().ClearRequests();
    Demo.Key(Ctl<QWidget>("ScrBoxTagsCues"), Qt::Key_S, Qt::ControlModifier);
    QString written;
    ASSERT_TRUE(Demo.WaitFor([&] {
        for (const QString &r : Demo.Sim().Requests())
            if (r.contains(QStringLiteral("writetag")))
                written = QUrl::fromPercentEncoding(r.toUtf8());
        return !written.isEmpty();
    })) << Demo.Sim().Requests().join('\n').toStdString();
    // The answer is taken on the window's thread once it came.
    EXPECT_TRUE(Demo.WaitFor([&] { return !F().TagsPanel().Editor().TagsChanged(); }));
    EXPECT_TRUE(written.contains(QStringLiteral("Year=\"1987\""))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("Album=\"First Light\""))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("BPM=\"") + Row(QStringLiteral("bpm")) + QStringLiteral("\""))) << written.toStdString();
}

// A tool button that its own press disables hands its focus on: what it
// started is said first, then the control the focus went to.
TEST_F(DemoWaveTools, AButtonItsPressDisablesSaysItsOutcomeBeforeTheFocus) {
    ASSERT_TRUE(AddBeat());
    PreListen(QStringLiteral("Beat.mp3"));
    OpenPanel();
    Demo.OnNextModal([&](QWidget *Box) { QTest::keyClick(Box, Qt::Key_Escape); }, 30000);
    const struct {
        const char *Button;
        QString Started;
    } cases[] = {{"BitBtnCalcBPM", QStringLiteral("Das Tempo wird gemessen.")},
                 {"BitBtnFetchYear", QStringLiteral("Das Erscheinungsjahr wird gesucht.")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Button);
        QAbstractButton *b = Ctl(c.Button);
        ASSERT_TRUE(Demo.WaitFor([&] { return b->isEnabled(); }, 30000));
        b->setFocus();
        ASSERT_TRUE(Demo.WaitFor([&] { return b->hasFocus(); }));
        const qsizetype mark = Demo.Queued().size();
        Demo.Key(b, Qt::Key_Space);
        ASSERT_TRUE(Demo.Spoken(c.Started));
        EXPECT_FALSE(b->hasFocus());
        const QStringList said = Demo.Queued().mid(mark);
        ASSERT_FALSE(said.isEmpty());
        EXPECT_TRUE(said.first().contains(c.Started)) << said.join(QStringLiteral(" / ")).toStdString();
    }
}

TEST_F(DemoWaveTools, AnAnswerForAClosedPanelIsDropped) {
    // The services never answer in time: the panel closes meanwhile.
    Server.SetRules({QJsonObject{{QStringLiteral("contains"), QStringLiteral("/")}, {QStringLiteral("stall"), true}}});
    ASSERT_TRUE(AddBeat());
    PreListen(QStringLiteral("Beat.mp3"));
    OpenPanel();
    Press("BitBtnFetchTags");
    Press("BitBtnFetchYear");
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Das Erscheinungsjahr wird gesucht.")));
    ASSERT_TRUE(Tools().Jobs().Running(TTagJobKind::Year));
    // Ctrl+T closes (the changed rows are dropped: No).
    Demo.OnNextModal([&](QWidget *Box) {
        for (QAbstractButton *b : Box->findChildren<QAbstractButton *>())
            if (b->text().remove(QLatin1Char('&')) == QStringLiteral("Nein")) {
                b->setFocus();
                QTest::keyClick(b, Qt::Key_Space);
            }
    });
    Demo.Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(Demo.WaitFor([&] { return !F().TagsPanel().Shown(); }));
    // The job is broken off and nothing of it arrives; the button is usable again.
    ASSERT_TRUE(Demo.WaitFor([&] { return !Tools().Jobs().Running(TTagJobKind::Year) && Tools().Jobs().Pending() == 0; }));
    EXPECT_TRUE(Ctl("BitBtnFetchYear")->isEnabled());
    EXPECT_FALSE(Demo.TakeSpoken().join('|').contains(QStringLiteral("Erscheinungsjahr:")));
}

TEST_F(DemoWaveTools, AYearAnswerForTheSongBeforeIsDroppedInTheNextSong) {
    // The first search is held until the next song is in the player; both
    // songs' local copies have the same name.
    const QString go = Tmp.filePath(QStringLiteral("go"));
    QJsonObject held = Rule(QStringLiteral("release%3A"), 200, QStringLiteral("mb-search-empty.json"));
    held.insert(QStringLiteral("waitfor"), go);
    Server.SetRules({held, Rule(QStringLiteral("/ws/2/recording/?query="), 200, QStringLiteral("mb-search-1987.json")),
                     Rule(QStringLiteral("/ws/2/recording/5d8f"), 200, QStringLiteral("mb-recording.json")),
                     Rule(QStringLiteral("/search?"), 200, QStringLiteral("itunes.json"))});
    ASSERT_TRUE(AddBeat());
    PreListen(QStringLiteral("Beat.mp3"));
    OpenPanel();
    Press("BitBtnFetchYear");
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Das Erscheinungsjahr wird gesucht.")));
    ASSERT_TRUE(Demo.WaitFor([&] { return !Server.Requests().isEmpty(); }));

    PreListen(QStringLiteral("Evening.mp3"));
    ASSERT_TRUE(Demo.WaitFor([&] { return F().TagsPanel().Editor().LoadedFile().endsWith(QStringLiteral("/Evening.mp3")); }));
    ASSERT_TRUE(Player().LocalCopy().endsWith(QStringLiteral("playtrack.mp3"))) << Player().LocalCopy().toStdString();
    const QString year = Row(QStringLiteral("year")), album = Row(QStringLiteral("album"));
    Demo.TakeSpoken();
    { QFile f(go); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }
    // Beat's answer comes and goes: nothing of it in Evening's rows.
    ASSERT_TRUE(Demo.WaitFor([&] { return !Tools().Jobs().Running(TTagJobKind::Year) && Tools().Jobs().Pending() == 0; }, 30000));
    EXPECT_TRUE(Ctl("BitBtnFetchYear")->isEnabled());
    EXPECT_EQ(Row(QStringLiteral("year")), year);
    EXPECT_EQ(Row(QStringLiteral("album")), album);
    EXPECT_FALSE(F().TagsPanel().Editor().TagsChanged());
    EXPECT_FALSE(F().TagsPanel().Editor().CuesChanged());
    EXPECT_FALSE(Demo.TakeSpoken().join('|').contains(QStringLiteral("Erscheinungsjahr:")));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Trims of spoken voice tracks through the editor by keys: cue 1 set by
// stepping, Ctrl+B, Yes; the file on the server is the part from cue 1 in
// its own format, and the player holds it, stopped. An end cue before cue 1
// is refused and the file stays as it was.
class DemoTrim : public DemoWave {
protected:
    // A voice track of the station, in the player, the editor open.
    void Load(const QString &Name) {
        ASSERT_TRUE(MakeVoiceTrack(Demo.File(QStringLiteral("VoiceTracks/") + Name),
                                   QStringLiteral("Guten Abend, hier ist das Abendprogramm mit viel Musik und Nachrichten.")));
        ASSERT_TRUE(F().PlayTrk(QStringLiteral("/VoiceTracks/") + Name, false));
        ASSERT_TRUE(Demo.WaitFor([&] { return Player().View().State == TPlayerState::Playing && Player().View().LengthMs > 0; }));
        OpenPanel();
        ASSERT_TRUE(TagsVTOrMessage);
    }
    // Cue Row (1-based) chosen and set StepsOf100Ms after the audition position.
    void SetCue(int Row, int StepsOf100Ms) {
        auto *rb = F().findChild<QAbstractButton *>(QStringLiteral("Cue%1Radio").arg(Row, 2, 10, QLatin1Char('0')));
        ASSERT_NE(rb, nullptr);
        rb->setFocus();
        Demo.Key(rb, Qt::Key_Space);
        ASSERT_EQ(CurCue, Row - 1);
        for (int i = 0; i < qAbs(StepsOf100Ms); ++i)
            Demo.Key(rb, StepsOf100Ms > 0 ? Qt::Key_L : Qt::Key_K, Qt::ShiftModifier);
        ASSERT_TRUE(Demo.WaitFor([&] { return !F().TagsPanel().Editor().Auditioning(); }));
        Demo.Key(rb, Qt::Key_Return, Qt::ShiftModifier);
        ASSERT_TRUE(Demo.WaitFor([&] { return F().CuePoints.at(Row - 1).Pos == CueAuditionPos; }));
    }
};

TEST_F(DemoTrim, VoiceTracksInWavOggAndMp3FromCue1) {
    for (const char *ext : {".wav", ".ogg", ".mp3"}) {
        SCOPED_TRACE(ext);
        const QString name = QStringLiteral("VT - Probe") + QLatin1String(ext);
        const QString server = Demo.File(QStringLiteral("VoiceTracks/") + name);
        Load(name);
        int rate = 0;
        const int64_t before = DecodedFrames(server, &rate);
        ASSERT_GT(before, rate * 2);
        SetCue(1, 10);
        const int64_t cue1 = F().CuePoints.at(0).Pos;
        ASSERT_NEAR(double(cue1), rate * 1.0, rate * 0.05);
        ASSERT_TRUE(F().Action(QStringLiteral("TagsTrimVT1"))->isEnabled());
        QString asked;
        Demo.OnNextModal([&](QWidget *Box) {
            asked = TDemoStation::BoxText(Box);
            QTest::keyClick(Box, Qt::Key_Return); // Yes
        });
        Demo.TakeSpoken();
        Demo.Key(Qt::Key_B, Qt::ControlModifier);
        ASSERT_TRUE(Demo.Spoken(QStringLiteral("Voicetrack gekürzt und gespeichert."), 60000));
        EXPECT_TRUE(asked.contains(QStringLiteral("kürzen"))) << asked.toStdString();
        // The file on the server: the part after cue 1, in its own format.
        const int64_t after = DecodedFrames(server);
        EXPECT_NEAR(double(after), double(before - cue1), rate * 0.06) << before << " " << cue1;
        QFile f(server);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray head = f.read(4);
        if (QLatin1String(ext) == QLatin1String(".wav"))
            EXPECT_EQ(head, QByteArray("RIFF"));
        else if (QLatin1String(ext) == QLatin1String(".ogg"))
            EXPECT_EQ(head, QByteArray("OggS"));
        else
            EXPECT_TRUE(head.startsWith("ID3") || (uchar(head[0]) == 0xFF && (uchar(head[1]) & 0xE0) == 0xE0));
        // The player holds the trimmed file, stopped; the waveform shows it.
        EXPECT_NE(Player().View().State, TPlayerState::Playing);
        ASSERT_TRUE(Demo.WaitFor([&] { return Tools().Model().HasAnalysis() && qAbs(Tools().Model().Frames() - after) < rate / 10; }));
        Demo.Key(Qt::Key_T, Qt::ControlModifier);
        ASSERT_TRUE(Demo.WaitFor([&] { return !F().TagsPanel().Shown(); }));
    }
}

// A voice track that another hand changed on the server after it was
// loaded is not replaced by its trim: that is said, and the server keeps
// the other file.
TEST_F(DemoTrim, AVoiceTrackChangedOnTheServerSinceItWasLoadedIsNotReplaced) {
    const QString server = Demo.File(QStringLiteral("VoiceTracks/VT - Anders.wav"));
    Load(QStringLiteral("VT - Anders.wav"));
    SetCue(1, 10);
    ASSERT_TRUE(MakeVoiceTrack(server, QStringLiteral("Hier spricht ein anderer Platz, mit einem ganz anderen, viel längeren "
                                                      "Text über das Wetter, den Verkehr und die Musik des Abends.")));
    const QByteArray theirs = [&] { QFile f(server); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    ASSERT_FALSE(theirs.isEmpty());
    Demo.OnNextModal([&](QWidget *Box) { QTest::keyClick(Box, Qt::Key_Return); }); // Yes
    Demo.TakeSpoken();
    Demo.Key(Qt::Key_B, Qt::ControlModifier);
    // The trim's outcome, whichever it is.
    QString said;
    ASSERT_TRUE(Demo.WaitFor(
        [&] {
            said += Demo.TakeSpoken().join('|');
            return said.contains(QStringLiteral("gespeichert")) || said.contains(QStringLiteral("Nichts"));
        },
        60000));
    ASSERT_TRUE(Demo.WaitFor([&] { return !Tools().TrimBusy(); }));
    EXPECT_FALSE(said.contains(QStringLiteral("gekürzt und gespeichert"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("seit sie geladen wurde"))) << said.toStdString();
    QFile f(server);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), theirs);
}

TEST_F(DemoTrim, AnEndCueBeforeCue1IsRefused) {
    const QString server = Demo.File(QStringLiteral("VoiceTracks/VT - Kurz.wav"));
    Load(QStringLiteral("VT - Kurz.wav"));
    const QByteArray before = [&] { QFile f(server); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    SetCue(1, 10);
    SetCue(10, -5);
    ASSERT_LT(F().CuePoints.at(9).Pos, F().CuePoints.at(0).Pos);
    ASSERT_GE(F().CuePoints.at(9).Pos, 1);
    Demo.TakeSpoken();
    Demo.Key(Qt::Key_B, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Der End-Cue liegt nicht hinter Cue 1. Nichts gekürzt.")));
    QFile f(server);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(DemoTrim, CancelForAnotherSongKeepsTheFileAndItsUnsavedCues) {
    PreListen(QStringLiteral("Evening.mp3"));
    OpenPanel();
    SetCue(2, 10);
    ASSERT_TRUE(F().TagsPanel().Editor().CuesChanged());
    const int64_t cue2 = F().CuePoints.at(1).Pos;
    const quint64 gen = Player().Holding().Generation;
    // Another song from the song list; the question about the unsaved cues
    // is answered with Cancel.
    QTreeWidget *songs = F().ListSong;
    QString other;
    for (const QString &r : TDemoStation::Rows(songs))
        if (r.endsWith(QStringLiteral(".mp3")) && r != QStringLiteral("Evening.mp3"))
            other = r;
    ASSERT_FALSE(other.isEmpty());
    songs->setFocus();
    songs->setCurrentItem(songs->topLevelItem(int(TDemoStation::Rows(songs).indexOf(other))));
    QString asked;
    Demo.OnNextModal([&](QWidget *Box) {
        asked = TDemoStation::BoxText(Box);
        QTest::keyClick(Box, Qt::Key_Escape);
    });
    // A double click on the row, by mouse.
    QTreeWidgetItem *row = songs->currentItem();
    ASSERT_NE(row, nullptr);
    songs->scrollToItem(row);
    const QPoint at = songs->visualItemRect(row).center();
    QTest::mouseClick(songs->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(songs->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(Demo.WaitFor([&] { return !asked.isEmpty() && !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(F().TagsPanel().Editor().CuesChanged());
    EXPECT_EQ(F().CuePoints.at(1).Pos, cue2);
    EXPECT_TRUE(F().CuePoints.at(1).Modified);
    EXPECT_EQ(Player().Holding().Generation, gen);
    EXPECT_TRUE(Player().Holding().ServerFile.endsWith(QStringLiteral("/Evening.mp3")));
}

// A listener message trimmed while its trimmed name is taken: the upload is
// refused, and by the time that is said the original stands in the message
// folder again (moved back on the upload's own worker, not by the window),
// nothing of it is left among the originals.
class DemoTrimMessage : public DemoTrim {
protected:
    TDemoOptions Options() const override {
        TDemoOptions o = DemoTrim::Options();
        o.Servers[QStringLiteral("Server:Standard")][QStringLiteral("Msg-Folder")] = QStringLiteral("/Messages");
        return o;
    }
};

TEST_F(DemoTrimMessage, ARefusedUploadPutsTheOriginalBackBeforeItIsSaid) {
    ASSERT_TRUE(QDir().mkpath(Demo.File(QStringLiteral("Messages"))));
    const QString msg = Demo.File(QStringLiteral("Messages/Gruss.wav"));
    ASSERT_TRUE(MakeVoiceTrack(msg, QStringLiteral("Viele Grüße an das ganze Team und einen schönen Abend.")));
    const QByteArray before = [&] { QFile f(msg); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    {
        QFile blocker(Demo.File(QStringLiteral("Messages/Gruss.mp3")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.write("taken");
    }
    ASSERT_TRUE(F().PlayTrk(QStringLiteral("/Messages/Gruss.wav"), false));
    ASSERT_TRUE(Demo.WaitFor([&] { return Player().View().State == TPlayerState::Playing && Player().View().LengthMs > 0; }));
    OpenPanel();
    ASSERT_TRUE(TagsVTOrMessage);
    SetCue(1, 10);
    bool backWhenSaid = false;
    QString asked;
    Demo.OnNextModal([&](QWidget *Box) {
        asked = TDemoStation::BoxText(Box);
        QTest::keyClick(Box, Qt::Key_Return); // Yes
    });
    const QString exists = Tr(QStringLiteral("Cue-Trim-Exists-Spk"));
    Demo.Key(Qt::Key_B, Qt::ControlModifier);
    ASSERT_TRUE(Demo.WaitFor([&] {
        const bool said = !Demo.Queued().filter(exists).isEmpty();
        if (said && !backWhenSaid)
            backWhenSaid = QFile::exists(msg);
        return said;
    }, 60000)) << Demo.Queued().join('|').toStdString();
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_TRUE(backWhenSaid);
    QFile f(msg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    const QString originals = Demo.File(QStringLiteral("Messages/") + MsgWatch().DirOriginal());
    EXPECT_TRUE(QDir(originals).entryList(QDir::Files).isEmpty()) << QDir(originals).entryList().join('|').toStdString();
    EXPECT_EQ(MsgWatch().MovesPending(), 0);
}

// Cue edits of a voice track are not asked about when the panel closes or
// another file comes: that they were dropped is said.
TEST_F(DemoTrim, DroppedCueEditsOfAVoiceTrackAreSaid) {
    const QString dropped = Tr(QStringLiteral("Cue-VT-Drop-Spk"));
    ASSERT_FALSE(dropped.isEmpty());
    ASSERT_NE(dropped, QStringLiteral("Cue-VT-Drop-Spk"));
    Load(QStringLiteral("VT - Probe.wav"));
    SetCue(1, 10);
    ASSERT_TRUE(F().TagsPanel().Editor().CuesChanged());
    Demo.TakeSpoken();
    Demo.Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(Demo.WaitFor([&] { return !F().TagsPanel().Shown(); }));
    EXPECT_TRUE(Demo.Spoken(dropped));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The panel open again, a cue changed, another file pre-listened.
    OpenPanel();
    SetCue(1, 12);
    ASSERT_TRUE(F().TagsPanel().Editor().CuesChanged());
    Demo.TakeSpoken();
    PreListen(QStringLiteral("Evening.mp3"));
    ASSERT_TRUE(Demo.WaitFor([&] { return F().TagsPanel().Editor().LoadedFile().endsWith(QStringLiteral("/Evening.mp3")); }));
    EXPECT_TRUE(Demo.Spoken(dropped));

    // Nothing changed: nothing said of it.
    const int mark = int(Demo.Queued().size());
    Demo.Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(Demo.WaitFor([&] { return !F().TagsPanel().Shown(); }));
    EXPECT_TRUE(Demo.Spoken(Tr(QStringLiteral("Cue-Close-Spk"))));
    EXPECT_FALSE(Demo.Queued().mid(mark).join('|').contains(dropped)) << Demo.Queued().mid(mark).join('|').toStdString();
}

// A trim confirmed and then left while the encoder still works: the panel
// closed by Ctrl+T, or another file pre-listened. The trim finishes for the
// voice track it was confirmed for (the server holds the trimmed file, the
// end is said); the file pre-listened meanwhile stays in the player as it
// is. The encoder is a stand-in for lame beside the program that starts the
// real one once the test lets it go.
struct TTrimLeft {
    const char *Name;
    bool OtherFile; // else Ctrl+T
};
void PrintTo(const TTrimLeft &L, std::ostream *Os) { *Os << L.Name; }

class DemoTrimLeft : public DemoTrim, public ::testing::WithParamInterface<TTrimLeft> {
protected:
    QString GoFile() const { return Demo.Dir().File(QStringLiteral("lame.go")); }
    QString PidFile() const { return Demo.Dir().File(QStringLiteral("lame.pid")); }
    void GatedLame() {
        const QString real = QStandardPaths::findExecutable(QStringLiteral("lame"));
        ASSERT_FALSE(real.isEmpty());
        QFile f(Demo.Dir().File(QStringLiteral("lame")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho $$ > '" + PidFile().toUtf8() + "'\nwhile [ ! -e '" + GoFile().toUtf8() +
                "' ]; do sleep 0.05; done\nexec '" + real.toUtf8() + "' \"$@\"\n");
        f.close();
        ASSERT_TRUE(QFile::setPermissions(f.fileName(),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
};

TEST_P(DemoTrimLeft, TheTrimFinishesForItsVoiceTrack) {
    GatedLame();
    const QString name = QStringLiteral("VT - Verlassen.mp3");
    const QString server = Demo.File(QStringLiteral("VoiceTracks/") + name);
    Load(name);
    int rate = 0;
    const int64_t before = DecodedFrames(server, &rate);
    ASSERT_GT(before, rate * 2);
    SetCue(1, 10);
    const int64_t cue1 = F().CuePoints.at(0).Pos;
    Demo.OnNextModal([](QWidget *Box) { QTest::keyClick(Box, Qt::Key_Return); }); // Yes
    Demo.Key(Qt::Key_B, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Cue-Trim-Start-Spk"))));
    // The encoder has started and waits.
    ASSERT_TRUE(Demo.WaitFor([&] { return QFile::exists(PidFile()); }));
    if (GetParam().OtherFile) {
        PreListen(QStringLiteral("Evening.mp3"));
        ASSERT_TRUE(Player().Holding().ServerFile.endsWith(QStringLiteral("/Evening.mp3")));
    } else {
        Demo.Key(Qt::Key_T, Qt::ControlModifier);
        ASSERT_TRUE(Demo.WaitFor([&] { return !F().TagsPanel().Shown(); }));
    }
    const quint64 gen = Player().Holding().Generation;
    const QString local = Player().LocalCopy();
    { QFile go(GoFile()); ASSERT_TRUE(go.open(QIODevice::WriteOnly)); }
    ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Cue-Trim-OK-Spk")), 60000));
    EXPECT_NEAR(double(DecodedFrames(server)), double(before - cue1), rate * 0.06) << before << " " << cue1;
    if (GetParam().OtherFile) {
        // The other file plays on, its local copy untouched.
        EXPECT_EQ(Player().Holding().Generation, gen);
        EXPECT_TRUE(Player().Holding().ServerFile.endsWith(QStringLiteral("/Evening.mp3")));
        EXPECT_EQ(Player().View().State, TPlayerState::Playing);
        QFile a(local), b(Demo.File(QStringLiteral("Music/Evening.mp3")));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        EXPECT_EQ(a.readAll(), b.readAll());
    } else {
        // The player holds the trimmed voice track.
        ASSERT_TRUE(Demo.WaitFor([&] { return Player().Holding().Generation != gen && Player().View().LengthMs > 0; }));
        EXPECT_TRUE(Player().Holding().ServerFile.endsWith(name));
        EXPECT_NEAR(double(Player().View().LengthMs), double(before - cue1) * 1000.0 / rate, 100.0);
    }
}

// A cue set while the trim runs: the trimmed file is loaded with times of
// its own, so the edit goes; that is said. Cue 1, which the trim used, is
// not said dropped.
TEST_F(DemoTrimLeft, ACueSetDuringTheTrimIsSaidDropped) {
    GatedLame();
    const QString name = QStringLiteral("VT - Waehrend.mp3");
    Load(name);
    SetCue(1, 10);
    Demo.OnNextModal([](QWidget *Box) { QTest::keyClick(Box, Qt::Key_Return); }); // Yes
    Demo.Key(Qt::Key_B, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Cue-Trim-Start-Spk"))));
    ASSERT_TRUE(Demo.WaitFor([&] { return QFile::exists(PidFile()); }));
    SetCue(2, 15);
    const int mark = int(Demo.Queued().size());
    { QFile go(GoFile()); ASSERT_TRUE(go.open(QIODevice::WriteOnly)); }
    ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Cue-Trim-OK-Spk")), 60000));
    EXPECT_TRUE(Demo.Spoken(Tr(QStringLiteral("Cue-Trim-Dropped-Spk")))) << Demo.Queued().mid(mark).join('|').toStdString();
    EXPECT_FALSE(F().TagsPanel().Editor().CuesChanged());

    // A trim without an edit meanwhile says nothing of it.
    Demo.Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(Demo.WaitFor([&] { return !F().TagsPanel().Shown(); }));
    Load(name);
    SetCue(1, 5);
    Demo.OnNextModal([](QWidget *Box) { QTest::keyClick(Box, Qt::Key_Return); });
    const int mark2 = int(Demo.Queued().size());
    Demo.Key(Qt::Key_B, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Cue-Trim-OK-Spk")), 60000));
    EXPECT_FALSE(Demo.Queued().mid(mark2).join('|').contains(Tr(QStringLiteral("Cue-Trim-Dropped-Spk"))))
        << Demo.Queued().mid(mark2).join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Left, DemoTrimLeft,
                         ::testing::Values(TTrimLeft{"PanelClosed", false}, TTrimLeft{"OtherFile", true}),
                         [](const ::testing::TestParamInfo<TTrimLeft> &I) { return std::string(I.param.Name); });

// The trim's upload to the rig's FTP and SFTP servers, followed as the
// presenter follows it: the status line shows the upload's progress as it
// goes, rising to the whole file, and then the end; the voice guide says the
// start, a word at each quarter of the file and the end, nothing more. The
// voice track is a long WAV file, so the upload moves in many buffers.
struct TTrimServer {
    const char *Name;
    int Mode;            // as the profile stores it ("FTP-Passive")
    const char *PortVar;
};
void PrintTo(const TTrimServer &S, std::ostream *Os) { *Os << S.Name; }

class DemoTrimUpload : public DemoTrim, public ::testing::WithParamInterface<TTrimServer> {
protected:
    void SetUp() override {
        KV_REQUIRE_RIG(GetParam().PortVar);
        Root = RigEnv("KV_FTP_HOME") + QStringLiteral("/t-trimup-%1").arg(QCoreApplication::applicationPid());
        QDir(Root).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Root + QStringLiteral("/VoiceTracks")));
        for (const QString &d : {Root, Root + QStringLiteral("/VoiceTracks")})
            OpenToRigServers(d);
        if (GetParam().Mode == fmSFTP)
            Demo.Dir().WriteText(QStringLiteral("sftp_known_hosts"), RigEnv("KV_SFTP_KNOWN_HOST") + QLatin1Char('\n'));
        DemoTrim::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        Panel.Inner = &StatusSink();
        SetStatusSink(&Panel);
    }
    void TearDown() override {
        TTransferRelay::SetStepHookForTests({});
        if (Panel.Inner)
            SetStatusSink(Panel.Inner);
        DemoTrim::TearDown();
        if (!Root.isEmpty())
            QDir(Root).removeRecursively();
    }
    TDemoOptions Options() const override {
        TDemoOptions o = DemoTrim::Options();
        UseRigFtp(o, GetParam().Mode, RigEnv(GetParam().PortVar), Root);
        return o;
    }
    // A voice track of Seconds on the server, in the player, the editor open.
    void Put(const QString &Name, double Seconds) {
        ASSERT_TRUE(MakeSine(ServerFile(Name), -20, 44100, 2, Seconds, 440));
    }
    void Hold(const QString &Name) {
        const quint64 gen = Player().Holding().Generation;
        ASSERT_TRUE(F().PlayTrk(ServerFile(Name), false));
        ASSERT_TRUE(Demo.WaitFor([&] {
            return Player().Holding().Generation != gen && Player().View().State == TPlayerState::Playing &&
                   Player().View().LengthMs > 0;
        }, 60000));
    }
    QString ServerFile(const QString &Name) const { return Root + QStringLiteral("/VoiceTracks/") + Name; }
    QByteArray Bytes(const QString &Name) const {
        QFile f(ServerFile(Name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Ctrl+B, answered Yes.
    void Trim() {
        ASSERT_TRUE(F().Action(QStringLiteral("TagsTrimVT1"))->isEnabled());
        Demo.OnNextModal([](QWidget *Box) { QTest::keyClick(Box, Qt::Key_Return); });
        Demo.Key(Qt::Key_B, Qt::ControlModifier);
    }
    // The percents the status line showed for the upload, in their order
    // (a line alone: messages appended to it are not steps).
    QList<int> Steps() const {
        static const QRegularExpression re(QStringLiteral("^Gekürzte Datei wird hochgeladen: (\\d+) % \\((\\d+) von (\\d+) KB, [0-9,]+ KB/s\\)$"));
        QList<int> out;
        for (const QString &t : Panel.Texts) {
            const QRegularExpressionMatch m = re.match(t);
            if (m.hasMatch())
                out << m.captured(1).toInt();
        }
        return out;
    }
    // What the voice guide was given since Mark (the speech trace's lines).
    QStringList SaidSince(int Mark) const { return Demo.Queued().mid(Mark); }

    // Passes everything to the window's own status bar and keeps every text
    // its message panel showed.
    class TPanelLog : public IStatusSink {
    public:
        IStatusSink *Inner = nullptr;
        QStringList Texts;
        QString PanelText() const override { return Inner->PanelText(); }
        void SetPanelText(const QString &Text) override {
            Texts << Text;
            Inner->SetPanelText(Text);
        }
        bool SpeechToggleOn() const override { return Inner->SpeechToggleOn(); }
        bool SpeechExists() const override { return Inner->SpeechExists(); }
        void Speak(const QString &Text, bool Purge) override { Inner->Speak(Text, Purge); }
        bool OnAirLocal() const override { return Inner->OnAirLocal(); }
    };
    TPanelLog Panel;
    QString Root;
};

TEST_P(DemoTrimUpload, TheStatusLineFollowsTheUploadAndTheVoiceSaysAFewSteps) {
    const QString name = QStringLiteral("VT - Lang.wav");
    Put(name, 40); // about 7 MB
    Hold(name);
    OpenPanel();
    ASSERT_TRUE(TagsVTOrMessage);
    SetCue(1, 10);
    const QByteArray before = Bytes(name);
    Panel.Texts.clear();
    const int mark = int(Demo.Queued().size());
    Trim();
    const QString done = QStringLiteral("Voicetrack gekürzt und gespeichert.");
    ASSERT_TRUE(Demo.Spoken(done, 120000));

    // The status line: the upload's steps, rising to the whole file, each
    // naming the file's size; then the end.
    const QList<int> steps = Steps();
    EXPECT_GE(steps.size(), 5) << Panel.Texts.join(QLatin1Char('\n')).toStdString();
    for (int i = 1; i < steps.size(); ++i)
        EXPECT_GT(steps[i], steps[i - 1]) << i;
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.last(), 100);
    EXPECT_LE(steps.size(), 101);
    // What the editor says after the upload takes the line's place, never
    // hangs on to it.
    int lastStep = -1, doneAt = -1;
    for (int i = 0; i < Panel.Texts.size(); ++i) {
        if (Panel.Texts[i].startsWith(QStringLiteral("Gekürzte Datei wird hochgeladen:"))) {
            EXPECT_FALSE(Panel.Texts[i].contains(QStringLiteral(" | "))) << Panel.Texts[i].toStdString();
            lastStep = i;
        }
        if (Panel.Texts[i].contains(done) && doneAt < 0)
            doneAt = i;
    }
    EXPECT_GT(doneAt, lastStep) << Panel.Texts.join(QLatin1Char('\n')).toStdString();

    // The voice: the start, the upload, one word at each quarter, the end.
    QStringList said;
    for (const QString &l : SaidSince(mark))
        said << l.mid(2);
    const QStringList wanted{QStringLiteral("Wird gekürzt."), QStringLiteral("Die gekürzte Datei wird hochgeladen."),
                             QStringLiteral("25 Prozent hochgeladen."), QStringLiteral("50 Prozent hochgeladen."),
                             QStringLiteral("75 Prozent hochgeladen."), done};
    QStringList heard;
    for (const QString &s : said)
        if (wanted.contains(s) || s.contains(QStringLiteral("hochgeladen")) || s.contains(QStringLiteral("Prozent")))
            heard << s;
    EXPECT_EQ(heard, wanted) << said.join(QLatin1Char('\n')).toStdString();

    // The server holds the trimmed file.
    const QByteArray after = Bytes(name);
    EXPECT_LT(after.size(), before.size());
    EXPECT_GT(after.size(), before.size() * 9 / 10);
}

// A server that refuses the upload: the failure is said with the server's
// own word, and the server keeps the untrimmed file.
TEST_P(DemoTrimUpload, ARefusedUploadSaysWhatTheServerSaid) {
    const QString name = QStringLiteral("VT - Gesperrt.wav");
    Put(name, 5);
    Hold(name);
    OpenPanel();
    SetCue(1, 10);
    const QByteArray before = Bytes(name);
    // The folder is no longer the server's to write.
    ASSERT_TRUE(QFile::setPermissions(Root + QStringLiteral("/VoiceTracks"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadOther | QFileDevice::ExeOther));
    Demo.TakeSpoken();
    Trim();
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Hochladen fehlgeschlagen. Auf dem Server liegt weiter die ungekürzte Datei."), 60000));
    QString reason;
    ASSERT_TRUE(Demo.WaitFor([&] {
        for (const QString &l : Demo.Queued())
            if (l.mid(2).startsWith(QStringLiteral("Der Server meldet: ")))
                reason = l.mid(2 + 19);
        return !reason.isEmpty();
    }));
    // FTP: the server's reply line; SFTP: its status in the program's language.
    EXPECT_TRUE(GetParam().Mode == fmSFTP ? reason == QStringLiteral("Zugriff verweigert")
                                          : reason.startsWith(QStringLiteral("553 ")))
        << reason.toStdString();
    EXPECT_EQ(Bytes(name), before);
}

// While the upload runs the presenter moves on: a second Ctrl+B is refused,
// Esc leaves the upload alone, and once another file is in the player the
// upload's steps no longer take its status line or the voice; the end is
// still said.
TEST_P(DemoTrimUpload, AnotherFileInThePlayerTakesTheStatusLineBack) {
    const QString name = QStringLiteral("VT - Lang.wav"), other = QStringLiteral("VT - Zwei.wav");
    Put(name, 40);
    Put(other, 3);
    Hold(name);
    OpenPanel();
    SetCue(1, 10);
    const QByteArray before = Bytes(name);
    // The worker waits after its first step until the test lets it go on
    // (at the latest when the test ends).
    struct THold {
        QSemaphore Go;
        std::atomic<bool> Held{false};
    };
    const auto hold = std::make_shared<THold>();
    TTransferRelay::SetStepHookForTests([hold](qint64 Count) {
        if (Count > 0 && !hold->Held.exchange(true))
            hold->Go.tryAcquire(1, 60000);
    });
    struct TLetGo {
        std::shared_ptr<THold> H;
        ~TLetGo() {
            TTransferRelay::SetStepHookForTests({});
            H->Go.release();
        }
    } letGo{hold};
    Panel.Texts.clear();
    Trim();
    ASSERT_TRUE(Demo.WaitFor([&] { return hold->Held.load() && !Steps().isEmpty(); }, 60000));
    Demo.TakeSpoken();
    Demo.Key(Qt::Key_B, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Ein Kürzen läuft noch. Nichts weiter gekürzt.")));
    Demo.Key(Qt::Key_Escape);
    Hold(other);
    const int shown = int(Steps().size());
    const int mark = int(Demo.Queued().size());
    hold->Go.release();
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Voicetrack gekürzt und gespeichert."), 120000));
    EXPECT_EQ(Steps().size(), shown) << Panel.Texts.join(QLatin1Char('\n')).toStdString();
    for (const QString &l : SaidSince(mark))
        EXPECT_FALSE(l.contains(QStringLiteral("Prozent"))) << l.toStdString();
    // The upload went through to the end; the player keeps the other file.
    EXPECT_LT(Bytes(name).size(), before.size());
    EXPECT_TRUE(Player().Holding().ServerFile.endsWith(other));
}

INSTANTIATE_TEST_SUITE_P(Servers, DemoTrimUpload,
                         ::testing::Values(TTrimServer{"Ftp", fmPassive, "KV_FTP_PORT"},
                                           TTrimServer{"Sftp", fmSFTP, "KV_SFTP_PORT"}),
                         [](const ::testing::TestParamInfo<TTrimServer> &I) { return std::string(I.param.Name); });

// The program's end while a trim's encoder holds (it takes no audio): the
// end says that it waits for the trim, waits within its bound, then gives
// the trim up (said, the encoder ended) and ends; nothing is said after
// "Kalvora wird beendet.", the voice track on the server is as it was, and
// the window's settings are written.
class DemoTrimHeld : public DemoTrimLeft {};

TEST_F(DemoTrimHeld, TheProgramsEndWaitsForTheTrimWithinItsBoundThenGivesItUp) {
    GatedLame();
    const QString name = QStringLiteral("VT - Gehalten.mp3");
    const QString server = Demo.File(QStringLiteral("VoiceTracks/") + name);
    Load(name);
    const QByteArray before = [&] {
        QFile f(server);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    SetCue(1, 10);
    Demo.OnNextModal([](QWidget *Box) { QTest::keyClick(Box, Qt::Key_Return); }); // Yes
    Demo.Key(Qt::Key_B, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Cue-Trim-Start-Spk"))));
    ASSERT_TRUE(Demo.WaitFor([&] { return QFile::exists(PidFile()); }));
    qint64 pid = 0;
    ASSERT_TRUE(Demo.WaitFor([&] {
        QFile f(PidFile());
        return f.open(QIODevice::ReadOnly) && (pid = f.readAll().trimmed().toLongLong()) > 0;
    }));
    const int mark = int(Demo.Queued().size());
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(F().close());
    Demo.Stop();
    EXPECT_LT(t.elapsed(), 10000) << "the end waited for the held encoder";
    const QStringList said = Demo.Queued().mid(mark);
    const QString all = said.join('|');
    EXPECT_TRUE(all.contains(Tr(QStringLiteral("Cue-Trim-Close-Wait-Spk")))) << all.toStdString();
    EXPECT_TRUE(all.contains(Tr(QStringLiteral("Cue-Trim-Close-Abort-Spk")))) << all.toStdString();
    ASSERT_FALSE(said.isEmpty());
    EXPECT_TRUE(said.last().endsWith(Tr(QStringLiteral("App-Close-Msg")))) << all.toStdString();
    // The encoder is gone (its shell ended with the trim).
    EXPECT_TRUE(TDemoStation::WaitFor([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }, 5000));
    QFile f(server);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_TRUE(TIniFile(Demo.Dir().File(QStringLiteral("Kalvora.ini"))).ValueExists(QStringLiteral("Start"),
                                                                                        QStringLiteral("Width")));
}

// A trim whose encoder hangs when the program ends with nobody at the
// keyboard: one of the end's jobs, given up within the end's budget (its
// record names it), the file on the server as it was, nothing said after
// the last words.
TEST_F(DemoTrimHeld, AnEndWithNobodyToAskGivesTheTrimUpAsItsJobWithinTheBudget) {
    GatedLame();
    const QString name = QStringLiteral("VT - Ende.mp3");
    const QString server = Demo.File(QStringLiteral("VoiceTracks/") + name);
    Load(name);
    const int64_t before = DecodedFrames(server);
    SetCue(1, 10);
    Demo.OnNextModal([](QWidget *Box) { QTest::keyClick(Box, Qt::Key_Return); }); // Yes
    Demo.Key(Qt::Key_B, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Cue-Trim-Start-Spk"))));
    ASSERT_TRUE(Demo.WaitFor([&] { return QFile::exists(PidFile()); }));
    EXPECT_GE(EndJobsRunning(), 1) << "the trim is not one of the end's jobs";
    QElapsedTimer t;
    t.start();
    RequestProgramEnd(TEndKind::Unattended);
    ASSERT_TRUE(Demo.WaitFor([&] { return !F().isVisible(); }, 10000)) << "the end did not come";
    EXPECT_LT(t.elapsed(), ProgramEndBudgetMs);
    const QString givenUp = TEndJobs::GivenUp().join('|');
    EXPECT_TRUE(givenUp.contains(name)) << givenUp.toStdString();
    const QStringList said = Demo.Queued();
    ASSERT_FALSE(said.isEmpty());
    EXPECT_TRUE(said.last().endsWith(Tr(QStringLiteral("App-Close-Msg")))) << said.join('|').toStdString();
    { QFile go(GoFile()); ASSERT_TRUE(go.open(QIODevice::WriteOnly)); }
    Demo.Stop();
    EXPECT_EQ(DecodedFrames(server), before);
}

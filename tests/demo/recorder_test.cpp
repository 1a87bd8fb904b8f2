// Voice-track recording on the demo station, as a presenter does it by keys:
// Ctrl+R starts a recording from the rig's "Live" monitor (the voice-track
// page comes to the front), Space stops it; the states are said, the take is
// uploaded into the preset's voice-track folder as "VT - <time>" in the
// format of [Init] "Encoding", decodes to the recorded length and stands
// selected in the voice-track list; the player holds it. An upload that
// fails is said, the take waits in the pending list, also over a restart,
// and goes up from there.
#include "analysis/analysisfixtures.h"
#include "core/netpool.h"
#include "core/texts/texts.h"
#include "files/listrows.h"
#include "library/previewplayer.h"
#include "library/recorder/pendingtakes.h"
#include "library/recorder/voicerecorder.h"
#include "mainwindow/audio/mainaudio.h"
#include "mainwindow/audio/mainrecorder.h"
#include "mainwindow/player/mainplayer.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/tags/cueeditor.h"
#include "mainwindow/tags/tagspanel.h"
#include "mainwindow/tags/wavetools.h"
#include "files/serverwrite.h"
#include "platform/audio/audiodecoder.h"
#include "platform/appdirs.h"
#include "platform/audio/audioengine.h"
#include "platform/inifile.h"
#include "platform/termsignal.h"
#include "support/demostation.h"
#include "widgets/focusannounce.h"
#include "widgets/programend.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {
// The text of a key up to its placeholder: what is said before the path or name.
QString Head(const char *Key) {
    return TransLang(QLatin1String(Key), {QStringLiteral("\x01")}).section(QLatin1Char('\x01'), 0, 0).trimmed();
}

QString MonitorOfLive() {
    for (const QString &N : AudioEngine().InputNames())
        if (N.contains(QStringLiteral("Live")))
            return N;
    return QString();
}
} // namespace

class DemoRecorder : public DemoWindowTest {
protected:
    void SetUp() override {
        KV_REQUIRE_RIG("KV_PULSE");
        DemoWindowTest::SetUp();
    }
    virtual int Format() const { return 1; }
    TDemoOptions Options() const override {
        TDemoOptions o;
        o.MainIni[QStringLiteral("Init")][QStringLiteral("Audioquelle")] = MonitorOfLive();
        o.MainIni[QStringLiteral("Init")][QStringLiteral("Encoding")] = QString::number(Format());
        return o;
    }
    // Said at some time since the start (status texts said together with the
    // ones appended before them are one utterance).
    bool Said(const QString &Text, int Ms = 30000) {
        return Demo.WaitFor([&] { return !Demo.Queued().filter(Text).isEmpty(); }, Ms);
    }
    TVoiceRecorder &Rec() { return F().MainAudio().Recorder()->Recorder(); }
    QString VTFolder() const { return Demo.File(QStringLiteral("VoiceTracks")); }
    // Voice tracks named by their time (not the demo's own, not a part on its way).
    QStringList Takes() const {
        static const QRegularExpression named(QStringLiteral("^VT - \\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d(-\\d+)?\\.(mp3|ogg|wav)$"));
        return QDir(VTFolder()).entryList(QDir::Files).filter(named);
    }

    // A stand-in for lame beside the program: Body after a line that sets
    // out to the file named last and one that writes its process number.
    void StandIn(const QByteArray &Body) {
        QFile f(Demo.Dir().File(QStringLiteral("lame")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nfor a; do out=\"$a\"; done\necho $$ > '" + PidFile().toUtf8() + "'\n" + Body);
        f.close();
        ASSERT_TRUE(QFile::setPermissions(f.fileName(),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    QString PidFile() const { return Demo.Dir().File(QStringLiteral("lame.pid")); }
    QString GoFile() const { return Demo.Dir().File(QStringLiteral("lame.go")); }
    // An encoder slow to start: it reads nothing until the test lets it go.
    void GatedStandIn() {
        StandIn("while [ ! -e '" + GoFile().toUtf8() + "' ]; do sleep 0.05; done\nexec cat > \"$out\"\n");
    }
    void LetTheEncoderGo() {
        QFile go(GoFile());
        ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    }
    // The stand-in's process (0 before it wrote its number).
    pid_t StandInPid() const { return pid_t(Demo.Dir().ReadText(QStringLiteral("lame.pid")).trimmed().toInt()); }
    static bool Gone(pid_t Pid) { return Pid > 0 && ::kill(Pid, 0) == -1 && errno == ESRCH; }
    // Takes still in the private temporary folder.
    static QStringList TempTakes() {
        return QDir(AppDirs::KalvoraTempDir()).entryList({QStringLiteral("kvx_rec_*")}, QDir::Files);
    }
    bool SaidOnce(const QString &Text) const { return !Demo.Queued().filter(Text).isEmpty(); }

    // Ctrl+R, at least Ms recorded, Space: the number of frames recorded.
    int64_t RecordByKeys(int Ms) {
        Demo.TakeSpoken();
        Demo.Key(Qt::Key_R, Qt::ControlModifier);
        EXPECT_TRUE(Demo.Spoken(Tr(QStringLiteral("Rec-Rec-Start-Msg"))));
        EXPECT_TRUE(::Recording);
        EXPECT_EQ(F().PageCtrlSrc->currentWidget(), F().TabVT);
        EXPECT_EQ(F().bRecord->text(), Tr(QStringLiteral("Rec-Btn-Stp-Capt")));
        EXPECT_TRUE(Demo.WaitFor([&] { return Rec().FramesRecorded() >= int64_t(Ms) * 44100 / 1000; }, Ms + 10000));
        // The level meter and the byte count run meanwhile.
        EXPECT_TRUE(Demo.WaitFor([&] { return !F().stStatus->text().isEmpty(); }, 5000));
        F().ListVT->setFocus();
        Demo.Key(Qt::Key_Space);
        EXPECT_FALSE(::Recording);
        EXPECT_FALSE(Rec().Recording());
        EXPECT_EQ(F().bRecord->text(), Tr(QStringLiteral("Rec-Btn-Rec-Capt")));
        EXPECT_TRUE(Demo.Spoken(Head("Rec-Rec-Done-Msg")));
        return Rec().FramesRecorded();
    }

    // The one new take in the folder, checked and found selected in the list.
    void ExpectUploaded(int64_t Frames, const QString &Ext) {
        ASSERT_TRUE(Demo.WaitFor([&] { return !Takes().isEmpty(); }, 30000));
        const QStringList takes = Takes();
        ASSERT_EQ(takes.size(), 1) << takes.join('|').toStdString();
        const QString name = takes[0];
        EXPECT_TRUE(Said(TransLang(QStringLiteral("Rec-Upl-Done-Msg"), {name}))) << Demo.Queued().join('|').toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^VT - \\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\") + Ext + '$')
                        .match(name)
                        .hasMatch())
            << name.toStdString();
        EXPECT_NEAR(double(DecodedFrames(VTFolder() + QLatin1Char('/') + name)), double(Frames), 2205.0);
        QTreeWidget *list = F().ListVT;
        ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(list).contains(name); }));
        ASSERT_TRUE(Demo.WaitFor([&] { return list->currentItem() && list->currentItem()->text(0) == name; }));
        EXPECT_TRUE(list->currentItem()->isSelected());
        EXPECT_EQ(Demo.Focus(), list);
        // The take waits in the player; its copy has left the pending folder
        // for where the player finds it.
        EXPECT_TRUE(F().MainPlayer().Player().HasStream());
        EXPECT_TRUE(F().BitBtnPlay->isEnabled());
        EXPECT_TRUE(Demo.WaitFor([&] {
            return QDir(TPendingTakes::DefaultFolder()).entryList({QStringLiteral("kvx_rec_*")}, QDir::Files).isEmpty();
        })) << QDir(TPendingTakes::DefaultFolder()).entryList().join('|').toStdString();
        ASSERT_TRUE(Demo.WaitFor([&] { return HeldTake().startsWith(AppDirs::KalvoraTempDir()); }))
            << HeldTake().toStdString();
        EXPECT_TRUE(QFileInfo::exists(HeldTake()));
    }
    QString HeldTake() { return F().MainPlayer().Player().Holding().LocalFile; }
};

class DemoRecorderFormat : public DemoRecorder, public ::testing::WithParamInterface<int> {
protected:
    int Format() const override { return GetParam(); }
};

TEST_P(DemoRecorderFormat, CtrlRAndSpaceRecordAVoiceTrackThatTheListShows) {
    const int64_t frames = RecordByKeys(1500);
    EXPECT_GE(frames, 1500 * 44100 / 1000);
    ExpectUploaded(frames, TVoiceRecorder::Extension(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Formats, DemoRecorderFormat, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int> &I) {
                             return std::string(I.param == 0 ? "Ogg" : I.param == 1 ? "Mp3" : "Wav");
                         });

// The record button is a toggle: what the presenter hears on it (its hint)
// is what it does now, also after the texts were set again meanwhile (the
// settings' OK does that).
TEST_F(DemoRecorder, TheRecordButtonSaysWhatItDoesNow) {
    QAbstractButton *rec = F().bRecord;
    const QString record = Tr(QStringLiteral("Rec-Btn-Rec-Capt")), stop = Tr(QStringLiteral("Rec-Btn-Stp-Capt"));
    EXPECT_EQ(DescribeControl(rec, true), record);
    Demo.TakeSpoken();
    Demo.Key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Rec-Rec-Start-Msg"))));
    ASSERT_TRUE(::Recording);
    EXPECT_EQ(rec->text(), stop);
    EXPECT_EQ(rec->toolTip(), stop);
    EXPECT_EQ(DescribeControl(rec, true), stop);
    F().ApplyTexts();
    EXPECT_EQ(rec->text(), stop);
    EXPECT_EQ(DescribeControl(rec, true), stop);
    // Reached by Tab, it says so.
    rec->setFocus();
    EXPECT_TRUE(Demo.Spoken(stop));
    Demo.Key(rec, Qt::Key_Space);
    ASSERT_TRUE(Demo.WaitFor([&] { return !::Recording; }));
    EXPECT_EQ(rec->text(), record);
    EXPECT_EQ(DescribeControl(rec, true), record);
}

TEST_F(DemoRecorder, AFailedUploadIsSaidTheTakeWaitsAndGoesUpAfterARestart) {
    // The voice-track page is listed first (Ctrl+R would bring it to the
    // front); then the folder is not a folder any more.
    Demo.ClickTab(F().PageCtrlSrc, F().TabVT);
    ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(F().ListVT).contains(QStringLiteral("VT - Welcome.mp3")); }));
    const QString away = VTFolder() + QStringLiteral(".away");
    ASSERT_TRUE(QDir().rename(VTFolder(), away));
    {
        QFile blocker(VTFolder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const int64_t frames = RecordByKeys(800);
    // Said, not asked: no box stands in the presenter's way.
    ASSERT_TRUE(Said(Head("Rec-Upl-Err-Msg"))) << Demo.Queued().join('|').toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The take waits in the program's data folder, listed.
    const TPendingTakes pending(TPendingTakes::DefaultFolder());
    ASSERT_EQ(pending.Takes().size(), 1);
    const QString take = pending.Takes().first().File;
    EXPECT_TRUE(take.startsWith(TPendingTakes::DefaultFolder())) << take.toStdString();
    EXPECT_TRUE(QFileInfo::exists(take));

    // The window closes (nothing asked: nothing is on its way any more);
    // the take is still there.
    ASSERT_TRUE(F().close());
    Demo.Stop();
    EXPECT_TRUE(QFileInfo::exists(take));
    ASSERT_EQ(pending.Takes().size(), 1);

    // The folder is back; the next start uploads the take and says so.
    QFile::remove(VTFolder());
    ASSERT_TRUE(QDir().rename(away, VTFolder()));
    ASSERT_TRUE(Demo.Start(Options()));
    EXPECT_TRUE(Said(TrCount(1, QStringLiteral("Rec-Pend-Upl-Msg"), {QStringLiteral("1")})))
        << Demo.Queued().join('|').toStdString();
    ASSERT_TRUE(Demo.WaitFor([&] { return !Takes().isEmpty(); }, 30000));
    ASSERT_EQ(Takes().size(), 1);
    EXPECT_NEAR(double(DecodedFrames(VTFolder() + QLatin1Char('/') + Takes().first())), double(frames), 2205.0);
    ASSERT_TRUE(Demo.WaitFor([&] { return pending.Takes().isEmpty(); }));
}

// A log-out (SIGTERM: an end with nobody asked) during a recording: nothing
// is asked, the program ends well within 10 s, and the take is stopped and
// kept on the pending list, which the next start uploads.
TEST_F(DemoRecorder, AnEndWithNobodyAskedStopsTheRecordingAndKeepsTheTake) {
    Demo.TakeSpoken();
    Demo.Key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Rec-Rec-Start-Msg"))));
    ASSERT_TRUE(Demo.WaitFor([&] { return Rec().FramesRecorded() >= 44100; }, 15000));
    const int mark = int(Demo.Queued().size());
    QElapsedTimer t;
    t.start();
    RequestProgramEnd(TEndKind::Unattended);
    ASSERT_TRUE(Demo.WaitFor([&] { return !F().isVisible(); }, 10000)) << "the end did not come";
    Demo.Stop();
    EXPECT_LT(t.elapsed(), 10000);
    const QStringList said = Demo.Queued().mid(mark);
    EXPECT_TRUE(said.filter(Head("Rec-Close-Msg")).isEmpty()) << said.join('|').toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    const TPendingTakes pending(TPendingTakes::DefaultFolder());
    ASSERT_EQ(pending.Takes().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(pending.Takes().first().File)) << pending.Takes().first().File.toStdString();
}

// The log-out as the process gets it (SIGTERM, handled in the event loop)
// during a recording: the window's thread never waits on the encoder (its
// finish runs on a worker, waited for within the end's bound), the program
// ends within 10 s, and the take is kept whole: uploaded within the end's
// bound, or on the pending list.
TEST_F(DemoRecorder, ASignalDuringARecordingNeverWaitsOnTheEncoderOnTheWindowsThread) {
    Demo.TakeSpoken();
    Demo.Key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Rec-Rec-Start-Msg"))));
    ASSERT_TRUE(Demo.WaitFor([&] { return Rec().FramesRecorded() >= 44100; }, 15000));
    TTermSignal term([] { RequestProgramEnd(TEndKind::Unattended); });
    QElapsedTimer t;
    t.start();
    ::kill(::getpid(), SIGTERM);
    ASSERT_TRUE(Demo.WaitFor([&] { return !F().isVisible(); }, 10000)) << "the end did not come";
    EXPECT_LT(t.elapsed(), 10000);
    Demo.Stop();
    const QList<TPendingTake> pending = TPendingTakes(TPendingTakes::DefaultFolder()).Takes();
    const QStringList up = Takes();
    ASSERT_EQ(pending.size() + up.size(), 1) << up.join('|').toStdString();
    if (!up.isEmpty()) {
        EXPECT_GE(DecodedFrames(VTFolder() + QLatin1Char('/') + up.first()), 44100 - 2205);
        return;
    }
    EXPECT_FALSE(pending.first().Incomplete);
    EXPECT_GE(pending.first().Frames, 44100);
    EXPECT_NEAR(double(DecodedFrames(pending.first().File)), double(pending.first().Frames), 2205.0)
        << pending.first().File.toStdString();
}

// Ctrl+R from the song list brings the voice-track page before its folder
// was read: its list is never said to be empty while the folder holds a
// voice track, and nothing else (the controls the focus passes) is said on
// the way.
TEST_F(DemoRecorder, CtrlRNeverSaysTheVoiceTrackListIsEmpty) {
    Demo.Key(Qt::Key_F5, Qt::ShiftModifier);
    ASSERT_TRUE(Demo.WaitFor([&] { return F().ListSong->hasFocus(); }));
    const int mark = int(Demo.Queued().size());
    Demo.Key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(Said(Tr(QStringLiteral("Rec-Rec-Start-Msg"))));
    ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(F().ListVT).contains(QStringLiteral("VT - Welcome.mp3")); }));
    // The focus was on the song list: it is on the voice-track list now.
    ASSERT_TRUE(F().ListVT->hasFocus());
    const QString hint = TrCount(1, QStringLiteral("PCS-VT-List-Hnt"), {1, 0});
    EXPECT_TRUE(Demo.WaitFor([&] { return Demo.Queued().mid(mark).join('|').contains(hint); }))
        << Demo.Queued().mid(mark).join('|').toStdString();
    // Said: the page, the list while it is read, the list and the recording.
    const QStringList allowed{F().TabVT->toolTip(), Tr(QStringLiteral("PCS-VT-List-Hnt-Load")), hint,
                              Tr(QStringLiteral("Rec-Rec-Wait-Msg")), Tr(QStringLiteral("Rec-Rec-Start-Msg"))};
    const QStringList said = Demo.Queued().mid(mark);
    for (const QString &l : said)
        EXPECT_TRUE(allowed.contains(l.mid(2))) << l.toStdString() << " in " << said.join('|').toStdString();
    ASSERT_TRUE(Demo.WaitFor([&] { return Rec().FramesRecorded() >= 44100 / 2; }, 10000));
    F().bRecord->click();
    EXPECT_TRUE(Said(Head("Rec-Rec-Done-Msg")));
    ASSERT_TRUE(Demo.WaitFor([&] { return !Takes().isEmpty(); }, 30000));
}

// An encoder that takes its time to finish (a script standing in for lame
// that sleeps once its input has ended): Space returns at once, the window
// goes on while the take is finished, and the take then goes up as usual.
TEST_F(DemoRecorder, AnEncoderSlowToFinishNeverHoldsTheWindow) {
    const QString lame = Demo.Dir().File(QStringLiteral("lame"));
    {
        QFile f(lame);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n"
                "for a; do out=\"$a\"; done\n"
                "cat > \"$out\"\n"
                "sleep 3\n");
    }
    ASSERT_TRUE(QFile::setPermissions(lame, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    Demo.TakeSpoken();
    Demo.Key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Rec-Rec-Start-Msg"))));
    ASSERT_TRUE(Demo.WaitFor([&] { return Rec().FramesRecorded() >= 44100 / 2; }, 10000));
    F().ListVT->setFocus();
    Demo.Key(Qt::Key_Space);
    // Back from Space while the encoder still finishes the take.
    EXPECT_FALSE(::Recording);
    EXPECT_TRUE(Rec().Finishing());
    EXPECT_TRUE(Demo.Queued().filter(Head("Rec-Rec-Done-Msg")).isEmpty());
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(20);
    ASSERT_TRUE(Said(Head("Rec-Rec-Done-Msg")));
    EXPECT_GT(ticks, 0);
    EXPECT_FALSE(Rec().Finishing());
    ExpectUploaded(Rec().FramesRecorded(), QStringLiteral(".mp3"));
}

// The cue editor open on a pre-listened voice track when a take is recorded:
// the take has no server file until its upload succeeded, so the editor
// says so and the trim refuses it; the file pre-listened before is never
// overwritten by the take.
class DemoRecorderEditor : public DemoRecorder {
protected:
    TDemoOptions Options() const override {
        TDemoOptions o = DemoRecorder::Options();
        o.MainIni[QStringLiteral("Init")][QStringLiteral("Audioausgabe")] = QStringLiteral("Preview");
        return o;
    }
    TPreviewPlayer &Player() { return F().MainPlayer().Player(); }
    // Cue 1 chosen and set a second after the start (while a recording runs,
    // Space stops it: the cue is chosen by a click then).
    void SetCue1(bool Click = false) {
        auto *rb = F().findChild<QAbstractButton *>(QStringLiteral("Cue01Radio"));
        ASSERT_NE(rb, nullptr);
        rb->setFocus();
        if (Click)
            rb->click();
        else
            Demo.Key(rb, Qt::Key_Space);
        ASSERT_EQ(CurCue, 0);
        for (int i = 0; i < 10; ++i)
            Demo.Key(rb, Qt::Key_L, Qt::ShiftModifier);
        ASSERT_TRUE(Demo.WaitFor([&] { return !F().TagsPanel().Editor().Auditioning(); }));
        Demo.Key(rb, Qt::Key_Return, Qt::ShiftModifier);
        ASSERT_TRUE(Demo.WaitFor([&] { return F().CuePoints.at(0).Pos > 0; }));
    }
    // Song pre-listened, its length known, the tags panel open on it.
    void OpenSong(const QString &Song) {
        ASSERT_TRUE(F().PlayTrk(Song, false));
        ASSERT_TRUE(Demo.WaitFor([&] { return Player().View().State == TPlayerState::Playing && Player().View().LengthMs > 0; }));
        Demo.Key(Qt::Key_T, Qt::ControlModifier);
        ASSERT_TRUE(F().TagsPanel().Shown());
    }
    static QByteArray Bytes(const QString &File) {
        QFile f(File);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(DemoRecorderEditor, ATakeNotOnTheServerIsNotTrimmedOverThePreListenedVoiceTrack) {
    const QString a = QStringLiteral("VT - Welcome.mp3");
    ASSERT_TRUE(F().PlayTrk(QStringLiteral("/VoiceTracks/") + a, false));
    ASSERT_TRUE(Demo.WaitFor([&] { return Player().View().State == TPlayerState::Playing && Player().View().LengthMs > 0; }));
    Demo.Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(F().TagsPanel().Shown());
    ASSERT_TRUE(Demo.WaitFor([&] { return TagsVTOrMessage; }));
    SetCue1();
    const QByteArray before = Bytes(VTFolder() + QLatin1Char('/') + a);
    ASSERT_FALSE(before.isEmpty());

    // The voice-track folder cannot be written: the take's upload fails.
    const QString away = VTFolder() + QStringLiteral(".away");
    ASSERT_TRUE(QDir().rename(VTFolder(), away));
    {
        QFile blocker(VTFolder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    RecordByKeys(800);
    ASSERT_TRUE(Said(Head("Rec-Upl-Err-Msg"))) << Demo.Queued().join('|').toStdString();
    // The take is in the player; the editor has nothing of A and says why.
    ASSERT_TRUE(Demo.WaitFor([&] { return Player().Holding().Kind == TPlayerKind::RecordedTake && Player().View().LengthMs > 0; }));
    EXPECT_FALSE(Player().Holding().HasServerFile());
    ASSERT_TRUE(Said(Tr(QStringLiteral("Cue-Take-NoServer-Spk")))) << Demo.Queued().join('|').toStdString();
    EXPECT_EQ(F().CuePoints.at(0).Pos, -1);

    // Cue 1 on the take, Ctrl+B: refused, and no question asked.
    SetCue1();
    ASSERT_TRUE(F().Action(QStringLiteral("TagsTrimVT1"))->isEnabled());
    Demo.TakeSpoken();
    Demo.Key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(Demo.Spoken(Tr(QStringLiteral("Cue-Trim-NoServer-Spk"))));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(Bytes(away + QLatin1Char('/') + a), before);
    EXPECT_EQ(QDir(away).entryList(QDir::Files).size(), 1) << QDir(away).entryList(QDir::Files).join('|').toStdString();
    QFile::remove(VTFolder());
    ASSERT_TRUE(QDir().rename(away, VTFolder()));
}

// A take on the server, then another workstation puts a file of its own
// under the take's name: the take's trim never replaces that file. The
// trimmed take goes up under the next free name, the player holds it, and
// that is said.
TEST_F(DemoRecorderEditor, TheTrimOfATakeNeverReplacesAnotherFileUnderItsName) {
    const int64_t frames = RecordByKeys(2500);
    ASSERT_TRUE(Demo.WaitFor([&] {
        return Player().Holding().Kind == TPlayerKind::RecordedTake && Player().Holding().HasServerFile() &&
               Player().View().LengthMs > 0;
    }, 30000));
    const QString name = ServerFileName(Player().Holding().ServerFile);
    Demo.Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(F().TagsPanel().Shown());
    ASSERT_TRUE(Demo.WaitFor([&] { return TagsVTOrMessage && !F().TagsPanel().Editor().Busy(); }));
    SetCue1();
    const int64_t cue1 = F().CuePoints.at(0).Pos;

    const QString server = VTFolder() + QLatin1Char('/') + name;
    const QByteArray theirs("a voice track of another workstation, not the take");
    {
        QFile f(server);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(theirs), theirs.size());
    }
    Demo.OnNextModal([&](QWidget *Box) { QTest::keyClick(Box, Qt::Key_Return); }); // Yes
    Demo.TakeSpoken();
    Demo.Key(Qt::Key_B, Qt::ControlModifier);
    const QString copy = NumberedName(name, 2);
    const QString kept = TransLang(QStringLiteral("Cue-Trim-Take-NewName-Spk"), {copy});
    const QString trimmed = Tr(QStringLiteral("Cue-Trim-OK-Spk"));
    ASSERT_TRUE(Demo.WaitFor([&] { return SaidOnce(kept) || SaidOnce(trimmed) || SaidOnce(Tr(QStringLiteral("Cue-Trim-Changed-Spk"))); }, 60000))
        << Demo.Queued().join('|').toStdString();
    auto *tools = F().findChild<TWaveTools *>();
    ASSERT_NE(tools, nullptr);
    ASSERT_TRUE(Demo.WaitFor([&] { return !tools->TrimBusy(); }));
    EXPECT_EQ(Bytes(server), theirs);
    EXPECT_TRUE(SaidOnce(kept)) << Demo.Queued().join('|').toStdString();
    int rate = 0;
    EXPECT_NEAR(double(DecodedFrames(VTFolder() + QLatin1Char('/') + copy, &rate)), double(frames - cue1), 4410.0);
    EXPECT_EQ(ServerFileName(Player().Holding().ServerFile), copy);
}

// A song pre-listened before a recording: once the take is in the player,
// Ctrl+P and Ctrl+T name the take, not the song held before it.
TEST_F(DemoRecorderEditor, CtrlPAndCtrlTNameTheTakeAfterARecording) {
    ASSERT_TRUE(F().PlayTrk(QStringLiteral("/Music/Evening.mp3"), false));
    ASSERT_TRUE(Demo.WaitFor([&] { return Player().View().State == TPlayerState::Playing && Player().View().LengthMs > 0; }));
    const QString before = Player().View().Title;
    ASSERT_FALSE(before.isEmpty());
    ASSERT_EQ(F().LblPlayerTag->text(), before);

    RecordByKeys(800);
    ASSERT_TRUE(Demo.WaitFor([&] { return !Takes().isEmpty(); }, 30000));
    const QString name = Takes().first();
    const QString title = QFileInfo(name).completeBaseName();
    ASSERT_TRUE(Demo.WaitFor([&] {
        return Player().Holding().Kind == TPlayerKind::RecordedTake && Player().Holding().HasServerFile() &&
               Player().View().LengthMs > 0;
    })) << "holding kind " << int(Player().Holding().Kind) << ", server file \""
        << Player().Holding().ServerFile.toStdString() << "\", local \"" << Player().Holding().LocalFile.toStdString()
        << "\", length " << Player().View().LengthMs << " ms; said " << Demo.Queued().join('|').toStdString();
    EXPECT_EQ(Player().View().Title, title);
    EXPECT_EQ(F().LblPlayerTag->text(), title);

    // The voice-track list, read again after the upload, stands on the take.
    QTreeWidget *list = F().ListVT;
    ASSERT_TRUE(Demo.WaitFor([&] { return list->currentItem() && list->currentItem()->text(0) == name; }));
    ASSERT_TRUE(Demo.WaitFor([&] { return Demo.Focus() == list; }));
    Demo.TakeSpoken();
    Demo.Key(Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(Demo.Spoken(TransLang(QStringLiteral("Play-Btn-Play-Title-Msg"), {title})));
    ASSERT_TRUE(Demo.WaitFor([&] { return Player().View().State == TPlayerState::Playing; }));

    Demo.Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(F().TagsPanel().Shown());
    EXPECT_TRUE(Demo.Spoken(TransLang(QStringLiteral("Cue-Open-Spk"), {title})));
    EXPECT_TRUE(Demo.Queued().filter(before).filter(Head("Cue-Open-Spk")).isEmpty())
        << Demo.Queued().join('|').toStdString();
}

// Unsaved cue edits of a song, Ctrl+R: the editor's question comes first;
// Cancel records nothing and keeps the edits and the song in the player.
TEST_F(DemoRecorderEditor, CtrlRAsksAboutUnsavedCueEditsAndCancelKeepsThem) {
    const QString song = QStringLiteral("/Music/Evening.mp3");
    OpenSong(song);
    ASSERT_FALSE(TagsVTOrMessage);
    SetCue1();
    ASSERT_TRUE(F().TagsPanel().Editor().CuesChanged());
    const qint64 cue = F().CuePoints.at(0).Pos;

    QString asked;
    Demo.EscapeNextBox(asked);
    Demo.TakeSpoken();
    Demo.Key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(Demo.WaitFor([&] { return !asked.isEmpty() && !QApplication::activeModalWidget(); }))
        << Demo.Queued().join('|').toStdString();
    EXPECT_TRUE(asked.contains(Tr(QStringLiteral("Cue-Chg-Close-Spk")))) << asked.toStdString();
    EXPECT_TRUE(Demo.Spoken(Tr(QStringLiteral("Rec-Rec-Kept-Msg"))));
    EXPECT_FALSE(::Recording);
    EXPECT_FALSE(Rec().Recording());
    EXPECT_FALSE(Rec().Starting());
    EXPECT_TRUE(F().TagsPanel().Editor().CuesChanged());
    EXPECT_EQ(F().CuePoints.at(0).Pos, cue);
    EXPECT_TRUE(F().TagsPanel().Shown());
    EXPECT_EQ(Player().Holding().ServerFile, song);
}

// During a recording the presenter pre-listens a song and sets a cue; then
// the stop. The finished take never replaces the song in the player without
// asking: Cancel keeps the edit and the song, and the take goes up all the same.
TEST_F(DemoRecorderEditor, AFinishedTakeKeepsTheCueEditsOfTheSongInThePlayer) {
    Demo.TakeSpoken();
    Demo.Key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Rec-Rec-Start-Msg"))));
    const QString song = QStringLiteral("/Music/Evening.mp3");
    OpenSong(song);
    SetCue1(true);
    ASSERT_TRUE(::Recording);
    ASSERT_TRUE(F().TagsPanel().Editor().CuesChanged());
    const qint64 cue = F().CuePoints.at(0).Pos;
    ASSERT_TRUE(Demo.WaitFor([&] { return Rec().FramesRecorded() >= 44100 / 2; }, 10000));

    QString asked;
    Demo.EscapeNextBox(asked);
    F().ListVT->setFocus();
    Demo.Key(Qt::Key_Space);
    EXPECT_FALSE(::Recording);
    ASSERT_TRUE(Said(Head("Rec-Rec-Done-Msg"))) << Demo.Queued().join('|').toStdString();
    ASSERT_TRUE(Demo.WaitFor([&] { return !asked.isEmpty() && !QApplication::activeModalWidget(); }))
        << Demo.Queued().join('|').toStdString();
    EXPECT_TRUE(asked.contains(Tr(QStringLiteral("Cue-Chg-Close-Spk")))) << asked.toStdString();
    EXPECT_TRUE(Said(Tr(QStringLiteral("Rec-Take-Kept-Msg"))));
    EXPECT_TRUE(F().TagsPanel().Editor().CuesChanged());
    EXPECT_EQ(F().CuePoints.at(0).Pos, cue);
    EXPECT_EQ(Player().Holding().ServerFile, song);
    // The take goes up all the same.
    ASSERT_TRUE(Demo.WaitFor([&] { return !Takes().isEmpty(); }, 30000));
    EXPECT_EQ(Player().Holding().ServerFile, song);
}

// The presenter works in the cue editor while a take is recorded, stops it
// there by Ctrl+R and stays: the end, the upload and the list read again are
// said, and the next Down moves in the cue rows, not in the voice-track list.
TEST_F(DemoRecorderEditor, ATakeStoppedAndUploadedLeavesTheKeyboardInTheCueEditor) {
    Demo.TakeSpoken();
    Demo.Key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Rec-Rec-Start-Msg"))));
    OpenSong(QStringLiteral("/Music/Evening.mp3"));
    ASSERT_TRUE(Demo.WaitFor([&] { return Rec().FramesRecorded() >= 44100 / 2; }, 10000));
    const auto inCueRows = [&] {
        QWidget *w = Demo.Focus();
        return w && w->objectName().startsWith(QLatin1String("Cue")) && w->objectName().endsWith(QLatin1String("Radio"));
    };
    ASSERT_TRUE(inCueRows()) << (Demo.Focus() ? Demo.Focus()->objectName().toStdString() : "");

    Demo.Key(Qt::Key_R, Qt::ControlModifier);
    EXPECT_FALSE(::Recording);
    ASSERT_TRUE(Said(Head("Rec-Rec-Done-Msg"))) << Demo.Queued().join('|').toStdString();
    ASSERT_TRUE(Demo.WaitFor([&] { return !Takes().isEmpty(); }, 30000));
    const QString name = Takes().first();
    EXPECT_TRUE(Said(TransLang(QStringLiteral("Rec-Upl-Done-Msg"), {name}))) << Demo.Queued().join('|').toStdString();
    QTreeWidget *list = F().ListVT;
    ASSERT_TRUE(Demo.WaitFor([&] { return list->currentItem() && list->currentItem()->text(0) == name; }));
    ASSERT_TRUE(inCueRows()) << (Demo.Focus() ? Demo.Focus()->objectName().toStdString() : "");
    QWidget *row = Demo.Focus();
    Demo.Key(Qt::Key_Down);
    EXPECT_TRUE(inCueRows());
    EXPECT_NE(Demo.Focus(), row);
    EXPECT_EQ(list->currentItem()->text(0), name);
}

TEST_F(DemoRecorder, ARecordingStartedByKeyCanBeStoppedByItsButton) {
    // As a start that found no working device leaves it; Ctrl+R records all
    // the same, and then its button must be there to stop it.
    F().bRecord->setEnabled(false);
    Demo.TakeSpoken();
    Demo.Key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Rec-Rec-Start-Msg"))));
    ASSERT_TRUE(::Recording);
    EXPECT_TRUE(F().bRecord->isEnabled());
    ASSERT_TRUE(Demo.WaitFor([&] { return Rec().FramesRecorded() >= 44100 / 2; }, 10000));
    F().bRecord->click();
    EXPECT_FALSE(::Recording);
    EXPECT_TRUE(Demo.Spoken(Head("Rec-Rec-Done-Msg")));
    ASSERT_TRUE(Demo.WaitFor([&] { return !Takes().isEmpty(); }, 30000));
}

// An encoder slow to come up (a stand-in for lame that reads nothing until
// the test lets it go): Ctrl+R returns at once and says that the recording
// starts; the window goes on meanwhile (its timer ticks, keys work); what is
// said from the key on is kept, and "Recording" is said once the encoder
// reads. The take then records and goes up as usual.
TEST_F(DemoRecorder, AnEncoderSlowToStartNeverHoldsTheWindow) {
    GatedStandIn();
    Demo.TakeSpoken();
    Demo.Key(Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(Demo.Spoken(Tr(QStringLiteral("Rec-Rec-Wait-Msg"))));
    EXPECT_TRUE(::Recording);
    EXPECT_EQ(F().bRecord->text(), Tr(QStringLiteral("Rec-Btn-Stp-Capt")));
    ASSERT_TRUE(Demo.WaitFor([&] { return StandInPid() > 0; }, 10000));
    const quint64 ticks = F().TickCount();
    ASSERT_TRUE(Demo.WaitFor([&] { return F().TickCount() >= ticks + 5; }));
    F().ListVT->setFocus();
    Demo.Key(Qt::Key_Tab);
    EXPECT_NE(Demo.Focus(), F().ListVT);
    ASSERT_TRUE(Demo.WaitFor([&] { return Rec().FramesCaptured() >= 44100 / 2; }, 10000));
    // Still starting: nothing said as recording, nothing given to the encoder.
    EXPECT_TRUE(Rec().Starting());
    EXPECT_FALSE(Rec().Recording());
    EXPECT_EQ(Rec().FramesRecorded(), 0);
    EXPECT_FALSE(SaidOnce(Tr(QStringLiteral("Rec-Rec-Start-Msg")))) << Demo.Queued().join('|').toStdString();

    const int64_t kept = Rec().FramesCaptured();
    LetTheEncoderGo();
    ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Rec-Rec-Start-Msg"))));
    EXPECT_TRUE(Rec().Recording());
    EXPECT_GE(Rec().FramesRecorded(), kept);
    ASSERT_TRUE(Demo.WaitFor([&] { return Rec().FramesRecorded() >= kept + 44100 / 2; }, 10000));
    F().ListVT->setFocus();
    Demo.Key(Qt::Key_Space);
    EXPECT_FALSE(::Recording);
    EXPECT_TRUE(Demo.Spoken(Head("Rec-Rec-Done-Msg")));
    ExpectUploaded(Rec().FramesRecorded(), QStringLiteral(".mp3"));
    EXPECT_TRUE(Demo.WaitFor([&] { return Gone(StandInPid()); }));
}

// Encoders that never come up: said in the status line and by speech, no
// box; the button is back, nothing is left (no process, no file, nothing
// pending), and the next Ctrl+R records with a working encoder.
struct TFailingEncoder {
    const char *Name;
    QByteArray Body; // after the stand-in's first lines
    bool Runs;       // a process was there to end
};

void PrintTo(const TFailingEncoder &E, std::ostream *Os) { *Os << E.Name; }

class DemoRecorderFailingEncoder : public DemoRecorder, public ::testing::WithParamInterface<TFailingEncoder> {};

TEST_P(DemoRecorderFailingEncoder, IsSaidTheButtonComesBackAndNothingIsLeft) {
    if (GetParam().Runs) {
        StandIn(GetParam().Body);
    } else {
        // No shell to run it: the program cannot be started at all.
        QFile f(Demo.Dir().File(QStringLiteral("lame")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(GetParam().Body);
        f.close();
        ASSERT_TRUE(QFile::setPermissions(f.fileName(),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    // Any box is noted and closed at once.
    QStringList boxes;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget *m = QApplication::activeModalWidget()) {
            boxes << TDemoStation::BoxText(m);
            m->close();
        }
    });
    guard.start(20);
    Demo.TakeSpoken();
    Demo.Key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(Said(Tr(QStringLiteral("Rec-Err-File-Enc")), 20000)) << Demo.Queued().join('|').toStdString();
    ASSERT_TRUE(Demo.WaitFor([&] { return !::Recording; }));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    EXPECT_FALSE(Rec().Starting());
    EXPECT_FALSE(Rec().Recording());
    EXPECT_FALSE(Rec().Finishing());
    EXPECT_EQ(F().bRecord->text(), Tr(QStringLiteral("Rec-Btn-Rec-Capt")));
    EXPECT_TRUE(F().bRecord->isEnabled());
    EXPECT_FALSE(SaidOnce(Tr(QStringLiteral("Rec-Rec-Start-Msg")))) << Demo.Queued().join('|').toStdString();
    if (GetParam().Runs) {
        EXPECT_TRUE(Gone(StandInPid()));
    }
    EXPECT_TRUE(TempTakes().isEmpty()) << TempTakes().join('|').toStdString();
    EXPECT_TRUE(TPendingTakes(TPendingTakes::DefaultFolder()).Takes().isEmpty());
    EXPECT_TRUE(Takes().isEmpty());

    // The record key works again: with lame itself the take is made.
    ASSERT_TRUE(QFile::remove(Demo.Dir().File(QStringLiteral("lame"))));
    RecordByKeys(500);
    ASSERT_TRUE(Demo.WaitFor([&] { return !Takes().isEmpty(); }, 30000));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Encoders, DemoRecorderFailingEncoder,
                         ::testing::Values(TFailingEncoder{"EndsWithoutReading", "exit 3\n", true},
                                           TFailingEncoder{"CannotBeRun", "#!/no/such/shell\n", false}),
                         [](const ::testing::TestParamInfo<TFailingEncoder> &I) { return std::string(I.param.Name); });

// An encoder that never comes up after the presenter has spoken (a
// stand-in for lame that ends without reading once the test lets it go),
// with the recording still running or stopped by Space meanwhile: what was
// said is kept as a WAV take, said so, listed as pending and goes up as a
// voice track.
class DemoRecorderLateFailure : public DemoRecorder, public ::testing::WithParamInterface<bool> {};

TEST_P(DemoRecorderLateFailure, WhatWasSaidIsKeptAsAWavTake) {
    StandIn("while [ ! -e '" + GoFile().toUtf8() + "' ]; do sleep 0.05; done\nexit 3\n");
    Demo.TakeSpoken();
    Demo.Key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Rec-Rec-Wait-Msg"))));
    ASSERT_TRUE(Demo.WaitFor([&] { return Rec().FramesCaptured() >= 44100; }, 10000));
    if (GetParam()) {
        F().ListVT->setFocus();
        Demo.Key(Qt::Key_Space);
        ASSERT_FALSE(::Recording);
    }
    const int64_t kept = Rec().FramesCaptured();
    LetTheEncoderGo();
    ASSERT_TRUE(Said(Head("Rec-Err-Enc-Kept-Msg"))) << Demo.Queued().join('|').toStdString();
    // No path of a temporary file is read out.
    for (const QString &l : Demo.Queued()) {
        if (l.contains(Head("Rec-Err-Enc-Kept-Msg"))) {
            EXPECT_FALSE(l.contains(QLatin1Char('/'))) << l.toStdString();
        }
    }
    EXPECT_TRUE(SaidOnce(Tr(QStringLiteral("Rec-Err-File-Enc")))) << Demo.Queued().join('|').toStdString();
    ASSERT_TRUE(Demo.WaitFor([&] { return !::Recording && !Rec().Starting() && !Rec().Recording(); }));
    EXPECT_EQ(F().bRecord->text(), Tr(QStringLiteral("Rec-Btn-Rec-Capt")));
    ASSERT_TRUE(Demo.WaitFor([&] { return !Takes().isEmpty(); }, 30000));
    const QStringList takes = Takes();
    ASSERT_EQ(takes.size(), 1) << takes.join('|').toStdString();
    EXPECT_TRUE(takes[0].endsWith(QStringLiteral(".wav"))) << takes[0].toStdString();
    EXPECT_GE(DecodedFrames(VTFolder() + QLatin1Char('/') + takes[0]), kept - 2205);
    EXPECT_TRUE(Said(TransLang(QStringLiteral("Rec-Upl-Done-Msg"), {takes[0]})));
    EXPECT_TRUE(Demo.WaitFor([&] { return TPendingTakes(TPendingTakes::DefaultFolder()).Takes().isEmpty(); }));
    EXPECT_TRUE(Demo.WaitFor([&] { return Gone(StandInPid()); }));
}

INSTANTIATE_TEST_SUITE_P(Stopped, DemoRecorderLateFailure, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &I) {
                             return std::string(I.param ? "StoppedDuringTheStart" : "Recording");
                         });

// The pending list cannot be written (its folder is a file) while the
// upload fails: that the take is not listed is said, and it is kept by the
// running program and goes up with the next take once the server answers.
TEST_F(DemoRecorder, ATakeThatCannotBeListedIsSaidAndKeptForTheRetry) {
    Demo.ClickTab(F().PageCtrlSrc, F().TabVT);
    ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(F().ListVT).contains(QStringLiteral("VT - Welcome.mp3")); }));
    const QString away = VTFolder() + QStringLiteral(".away");
    ASSERT_TRUE(QDir().rename(VTFolder(), away));
    {
        QFile blocker(VTFolder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const QString list = TPendingTakes::DefaultFolder();
    QDir(list).removeRecursively();
    {
        QFile blocker(list);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    RecordByKeys(800);
    ASSERT_TRUE(Said(Head("Rec-Pend-NoList-Msg"))) << Demo.Queued().join('|').toStdString();
    ASSERT_TRUE(Said(Head("Rec-Upl-Err-Msg"))) << Demo.Queued().join('|').toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The server and the list are back; the next take goes up, and the one
    // before with it.
    ASSERT_TRUE(QFile::remove(list));
    ASSERT_TRUE(QFile::remove(VTFolder()));
    ASSERT_TRUE(QDir().rename(away, VTFolder()));
    RecordByKeys(500);
    ASSERT_TRUE(Demo.WaitFor([&] { return Takes().size() == 2; }, 30000)) << Takes().join('|').toStdString();
    EXPECT_TRUE(Demo.WaitFor([&] { return TPendingTakes(list).Takes().isEmpty(); }));
}

// Space while the encoder is still coming up, after the presenter has
// spoken: nothing more is recorded, what was said waits for the encoder and
// is finished, listed as pending meanwhile, and goes up as any take.
TEST_F(DemoRecorder, StopDuringTheStartKeepsWhatWasSaid) {
    GatedStandIn();
    Demo.TakeSpoken();
    Demo.Key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Rec-Rec-Wait-Msg"))));
    ASSERT_TRUE(Demo.WaitFor([&] { return Rec().FramesCaptured() >= 44100 / 2; }, 10000));
    ASSERT_TRUE(Rec().Starting());
    F().ListVT->setFocus();
    Demo.Key(Qt::Key_Space);
    EXPECT_FALSE(::Recording);
    EXPECT_FALSE(Rec().Starting());
    EXPECT_TRUE(Rec().Finishing());
    EXPECT_EQ(F().bRecord->text(), Tr(QStringLiteral("Rec-Btn-Rec-Capt")));
    EXPECT_FALSE(SaidOnce(Tr(QStringLiteral("Rec-Rec-Start-Msg")))) << Demo.Queued().join('|').toStdString();
    // Listed as pending by the list's own worker.
    const TPendingTakes pending(TPendingTakes::DefaultFolder());
    ASSERT_TRUE(Demo.WaitFor([&] { return pending.Takes().size() == 1; })) << pending.Takes().size();
    const int64_t said = pending.Takes().first().Frames;
    EXPECT_GE(said, 44100 / 2);

    LetTheEncoderGo();
    ASSERT_TRUE(Said(Head("Rec-Rec-Done-Msg")));
    EXPECT_FALSE(Rec().Finishing());
    ExpectUploaded(said, QStringLiteral(".mp3"));
    EXPECT_TRUE(Demo.WaitFor([&] { return pending.Takes().isEmpty(); }));
    EXPECT_TRUE(Demo.WaitFor([&] { return Gone(StandInPid()); }));
    // Nothing is left of the start; the one take there is the player's.
    EXPECT_EQ(TempTakes(), QStringList{QFileInfo(HeldTake()).fileName()}) << TempTakes().join('|').toStdString();
}

// The program's end during a recording whose encoder then holds (it takes
// the audio and never ends): the question is asked once, Yes stops the
// recording and waits for the take within the end's bound, and the program
// ends well within 10 s, the window's settings written; the take that did
// not get finished stays where the next start finds it.
// Keys pressed once the close's last question is answered (here while the
// take of a recording answered "Ja" is being finished) reach nothing: the
// cue mark's keys, which move the mark and start its title on air at any
// other time, send nothing to the playout.
TEST_F(DemoRecorder, KeysAfterTheLastAnswerOfACloseSendNothingToThePlayout) {
    QTreeWidget *onair = F().OnAirList;
    ASSERT_TRUE(Demo.WaitFor([&] { return onair->topLevelItemCount() >= 4; })) << "the on-air list did not fill";
    const auto played = [&] { return int(Demo.Sim().Requests().filter(QStringLiteral("cmd=play")).size()); };
    // Before the end the keys work: the mark moves down, its title starts.
    onair->setFocus();
    Demo.Sim().ClearRequests();
    Demo.Key(onair, Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier);
    Demo.Key(onair, Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(Demo.WaitFor([&] { return played() > 0; }, 10000)) << Demo.Sim().Requests().join('|').toStdString();
    // An encoder that never finishes: the close waits for the take meanwhile.
    StandIn("cat > \"$out\"\nsleep 600\n");
    Demo.Key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Rec-Rec-Start-Msg"))));
    ASSERT_TRUE(Demo.WaitFor([&] { return Rec().FramesRecorded() >= 44100 / 4; }, 10000));
    int before = -1;
    Demo.OnNextModal([&](QWidget *Box) {
        QTest::keyClick(Box, Qt::Key_Return); // Yes
        QTimer::singleShot(300, &F(), [&] {
            before = played();
            QTest::keyClick(onair, Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier);
            QTest::keyClick(onair, Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier);
        });
    });
    EXPECT_TRUE(F().close());
    const pid_t encoder = StandInPid();
    // A request the keys sent has reached the playout once the network work is done.
    EXPECT_TRUE(Demo.WaitFor([] { return TNetPool::Active() == 0; }));
    ASSERT_GE(before, 0) << "the keys came after the end";
    EXPECT_EQ(played(), before) << Demo.Sim().Requests().join('|').toStdString();
    Demo.Stop();
    if (encoder > 0)
        ::kill(encoder, SIGKILL);
}

TEST_F(DemoRecorder, TheProgramsEndDuringARecordingEndsWithinItsBound) {
    StandIn("cat > \"$out\"\nsleep 600\n");
    Demo.Key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Rec-Rec-Start-Msg"))));
    ASSERT_TRUE(Demo.WaitFor([&] { return Rec().FramesRecorded() >= 44100 / 2; }, 10000));
    int asked = 0;
    Demo.OnNextModal([&](QWidget *Box) {
        ++asked;
        QTest::keyClick(Box, Qt::Key_Return); // Yes
    });
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(F().close());
    const pid_t encoder = StandInPid();
    Demo.Stop();
    EXPECT_LT(t.elapsed(), 10000) << "the end waited for the encoder";
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(TIniFile(Demo.Dir().File(QStringLiteral("Kalvora.ini"))).ValueExists(QStringLiteral("Start"),
                                                                                        QStringLiteral("Width")));
    if (encoder > 0)
        ::kill(encoder, SIGKILL);
}

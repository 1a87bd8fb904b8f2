// Voice-track recording on the demo station, as a presenter does it by keys:
// Ctrl+R starts a recording from the rig's "Live" monitor (the voice-track
// page comes to the front), Space stops it; the states are said, the take is
// uploaded into the preset's voice-track folder as "VT - <time>" in the
// format of [Init] "Encoding", decodes to the recorded length and stands
// selected in the voice-track list; the player holds it. An upload that
// fails is said, the take stays and the retry offered in a box puts it up.
#include "analysis/analysisfixtures.h"
#include "core/texts/texts.h"
#include "files/listrows.h"
#include "library/previewplayer.h"
#include "library/recorder/voicerecorder.h"
#include "mainwindow/audio/mainaudio.h"
#include "mainwindow/audio/mainrecorder.h"
#include "mainwindow/player/mainplayer.h"
#include "mainwindow/shell/mainstate.h"
#include "platform/audio/audiodecoder.h"
#include "platform/appdirs.h"
#include "platform/audio/audioengine.h"
#include "support/demostation.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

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
        EXPECT_TRUE(Demo.Spoken(Tr(QStringLiteral("Rec-Rec-Done-Msg"))));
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
        // The take waits in the player.
        EXPECT_TRUE(F().MainPlayer().Player().HasStream());
        EXPECT_TRUE(F().BitBtnPlay->isEnabled());
    }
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

TEST_F(DemoRecorder, AFailedUploadIsSaidTheTakeStaysAndRetryPutsItUp) {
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
    const auto temps = [] {
        return QDir(AppDirs::KalvoraTempDir()).entryList({QStringLiteral("kvx_rec_*.mp3")}, QDir::Files);
    };
    const QStringList before = temps();
    QString asked;
    bool keptWhileAsked = false;
    Demo.OnNextModal([&](QWidget *Box) {
        asked = TDemoStation::BoxText(Box);
        for (const QString &t : temps())
            keptWhileAsked = keptWhileAsked || !before.contains(t);
        // The folder is back; Retry is the box's default.
        QFile::remove(VTFolder());
        QDir().rename(away, VTFolder());
        TDemoStation::WaitFor(
            [&] { return QApplication::focusWidget() && Box->isAncestorOf(QApplication::focusWidget()); }, 5000);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    const int64_t frames = RecordByKeys(800);
    ASSERT_TRUE(Said(Head("Rec-Upl-Err-Msg"))) << Demo.Queued().join('|').toStdString();
    ASSERT_TRUE(Demo.WaitFor([&] { return !asked.isEmpty() && !QApplication::activeModalWidget(); }, 30000));
    EXPECT_TRUE(asked.contains(Tr(QStringLiteral("Rec-Upl-Retry-Ask")))) << asked.toStdString();
    EXPECT_TRUE(keptWhileAsked);
    ExpectUploaded(frames, QStringLiteral(".mp3"));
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
    EXPECT_TRUE(Demo.Spoken(Tr(QStringLiteral("Rec-Rec-Done-Msg"))));
    ASSERT_TRUE(Demo.WaitFor([&] { return !Takes().isEmpty(); }, 30000));
}

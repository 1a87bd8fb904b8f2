// The voice-track recorder on the rig's "Live" null sink: its monitor is
// recorded while a tone plays there. An encoder killed during a recording
// stops it at once and its take is never uploaded; a take that cannot be
// uploaded stays where it is; names of one second stay distinct, also
// against a file of that name on the server.
#include "analysis/analysisfixtures.h"
#include "core/endjobs.h"
#include "audio/audiofixtures.h"
#include "library/recorder/voicerecorder.h"
#include "platform/audio/audiodecoder.h"
#include "platform/audio/audioengine.h"
#include "platform/audio/qtaudiobackend.h"
#include "platform/audio/testtone.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/types.h>

namespace {
class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KV_REQUIRE_RIG("KV_PULSE");
        for (const QString &N : Engine.InputNames())
            if (N.contains(QStringLiteral("Live")))
                Input = N;
        ASSERT_FALSE(Input.isEmpty()) << Engine.InputNames().join(", ").toStdString();
        ASSERT_TRUE(QDir().mkpath(Root.filePath(QStringLiteral("VT"))));
        Server.Mode = fmLocal;
        Server.Host = Root.path();
        Server.Roots = {{QStringLiteral("/"), QString(), Root.path() + QLatin1Char('/')}};
        Setup.Input = Input;
        Setup.TempDir = Temp.path();
        Setup.StationID = QStringLiteral("Radio One");
    }
    // A tone on "Live" so that the monitor carries sound while we record.
    // One at a time: the level of a take must be this tone's alone.
    void PlayTone()
    {
        ASSERT_TRUE(WaitFor([&] { return !Tone.Valid() || !Tone.Active(); }, 5000));
        Tone = Engine.PlayPcm(QStringLiteral("Live"), MakeTestToneWav(440, 1500).mid(44), 44100, 1, 0.5f, [] {});
        ASSERT_TRUE(Tone.Valid());
    }
    bool RecordFor(TVoiceRecorder &R, int Ms)
    {
        return WaitFor([&] { return R.FramesRecorded() >= int64_t(Ms) * 44100 / 1000; }, Ms + 10000);
    }
    // Waits for the upload's answer: Ok, final name, error.
    struct TAnswer {
        bool Ok = false;
        QString Name, Error;
    };
    TAnswer AwaitUpload(TVoiceRecorder &R, const TRecTake &Take, const QString &Name, const QString &Dir = "/VT")
    {
        TAnswer A;
        bool Done = false;
        auto C = QObject::connect(&R, &TVoiceRecorder::Uploaded,
                                  [&](quint64, bool Ok, const QString &N, const QString &E, const TRecTake &) {
                                      A = {Ok, N, E};
                                      Done = true;
                                  });
        R.Upload(Take, Name, Dir, Server);
        // One of the end's jobs, with the words its wait is said in (its
        // answer is not taken before the next turn of the event loop).
        bool Said = false;
        for (const TEndJobCaption &C : TEndJobs::RunningCaptions())
            Said = Said || (C.Key() == QLatin1String("Rec-Upl-Close-Wait-Spk") && C.Args() == QVariantList{Name});
        EXPECT_TRUE(Said) << "the upload's wait has no words of its own";
        EXPECT_TRUE(WaitFor([&] { return Done; }, 30000));
        QObject::disconnect(C);
        return A;
    }
    QStringList Uploaded() const { return QDir(Root.filePath(QStringLiteral("VT"))).entryList(QDir::Files); }

    TAudioEngine Engine{std::make_unique<TQtAudioBackend>()};
    QString Input;
    QTemporaryDir Root, Temp;
    TFileServerSettings Server;
    TRecordSetup Setup;
    TPlayback Tone;
};

TEST_F(RecorderTest, EncoderKilledDuringARecordingStopsItAtOnceAndNothingIsUploaded)
{
    // lame beside the program comes before the one on the PATH: a wrapper
    // that tells its process number.
    QTemporaryDir Prog;
    const QString Pid = Prog.filePath(QStringLiteral("pid"));
    QFile Script(Prog.filePath(QStringLiteral("lame")));
    ASSERT_TRUE(Script.open(QIODevice::WriteOnly));
    Script.write(QStringLiteral("#!/bin/sh\necho $$ > '%1'\nexec lame \"$@\"\n").arg(Pid).toUtf8());
    Script.close();
    Script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Setup.ProgramDir = Prog.path();
    Setup.Format = 1;

    TVoiceRecorder R(Engine.Backend());
    QList<TRecTake> Ended;
    QObject::connect(&R, &TVoiceRecorder::EncoderEnded, [&](const TRecTake &T) { Ended << T; });
    PlayTone();
    ASSERT_EQ(R.Start(Setup), TRecStart::Ok) << R.Error().toStdString();
    ASSERT_TRUE(RecordFor(R, 500));
    ASSERT_TRUE(WaitFor([&] { return QFileInfo(Pid).size() > 0; }, 5000));
    QFile P(Pid);
    ASSERT_TRUE(P.open(QIODevice::ReadOnly));
    const pid_t Encoder = pid_t(P.readAll().trimmed().toInt());
    ASSERT_GT(Encoder, 0);
    ASSERT_EQ(::kill(Encoder, SIGKILL), 0);

    ASSERT_TRUE(WaitFor([&] { return Ended.size() == 1; }, 3000));
    EXPECT_FALSE(R.Recording());
    const TRecTake Take = Ended.at(0);
    EXPECT_FALSE(Take.Complete);
    EXPECT_FALSE(Take.Error.isEmpty());
    EXPECT_TRUE(Take.File.startsWith(Temp.path())) << Take.File.toStdString();
    // Even asked to, what the killed encoder left is not uploaded.
    const TAnswer A = AwaitUpload(R, Take, TVoiceRecorder::UploadName(QDateTime::currentDateTime(), Take.Ext));
    EXPECT_FALSE(A.Ok);
    EXPECT_TRUE(Uploaded().isEmpty()) << Uploaded().join('|').toStdString();
    EXPECT_TRUE(QFileInfo::exists(Take.File));
}

TEST_F(RecorderTest, AFailedUploadKeepsTheTakeAndARetrySucceeds)
{
    Setup.Format = 0;
    TVoiceRecorder R(Engine.Backend());
    PlayTone();
    ASSERT_EQ(R.Start(Setup), TRecStart::Ok) << R.Error().toStdString();
    ASSERT_TRUE(RecordFor(R, 700));
    const TRecTake Take = R.Stop();
    ASSERT_TRUE(Take.Complete) << Take.Error.toStdString();
    EXPECT_EQ(Take.Ext, QStringLiteral(".ogg"));

    // The folder is gone: the upload fails, the take stays.
    const QString Name = R.NextUploadName(QDateTime(QDate(2025, 3, 1), QTime(14, 5, 9)), Take.Ext);
    EXPECT_EQ(Name, QStringLiteral("VT - 2025-03-01_14-05-09.ogg"));
    TAnswer A = AwaitUpload(R, Take, Name, QStringLiteral("/Gone"));
    EXPECT_FALSE(A.Ok);
    EXPECT_FALSE(A.Error.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(Take.File));

    // Once there, the same take goes up, whole.
    A = AwaitUpload(R, Take, Name);
    ASSERT_TRUE(A.Ok) << A.Error.toStdString();
    EXPECT_EQ(Uploaded(), QStringList{Name});
    EXPECT_NEAR(double(DecodedFrames(Root.filePath(QStringLiteral("VT/")) + Name)), double(Take.Frames), 2205.0);
}

TEST_F(RecorderTest, NamesOfOneSecondStayDistinctAlsoAgainstTheServer)
{
    Setup.Format = 2;
    TVoiceRecorder R(Engine.Backend());
    const QDateTime T(QDate(2025, 3, 1), QTime(14, 5, 9));
    EXPECT_EQ(R.NextUploadName(T, QStringLiteral(".wav")), QStringLiteral("VT - 2025-03-01_14-05-09.wav"));
    EXPECT_EQ(R.NextUploadName(T, QStringLiteral(".wav")), QStringLiteral("VT - 2025-03-01_14-05-09-2.wav"));
    EXPECT_EQ(R.NextUploadName(T, QStringLiteral(".wav")), QStringLiteral("VT - 2025-03-01_14-05-09-3.wav"));

    // Another workstation's voice track of the same second stays untouched.
    const QString Theirs = Root.filePath(QStringLiteral("VT/VT - 2025-03-01_14-05-10.wav"));
    QFile F(Theirs);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write("theirs");
    F.close();
    ASSERT_EQ(R.Start(Setup), TRecStart::Ok) << R.Error().toStdString();
    ASSERT_TRUE(RecordFor(R, 300));
    const TRecTake Take = R.Stop();
    ASSERT_TRUE(Take.Complete);
    const QString Name = R.NextUploadName(T.addSecs(1), Take.Ext);
    const TAnswer A = AwaitUpload(R, Take, Name);
    ASSERT_TRUE(A.Ok) << A.Error.toStdString();
    EXPECT_EQ(A.Name, QStringLiteral("VT - 2025-03-01_14-05-10-2.wav"));
    QFile Check(Theirs);
    ASSERT_TRUE(Check.open(QIODevice::ReadOnly));
    EXPECT_EQ(Check.readAll(), QByteArray("theirs"));
}

TEST_F(RecorderTest, GainReachesTheEncoderAndTwoTakesNeverShareAFile)
{
    // RecVolume 50 is five times the input: the 0.5 tone clips at full
    // level; RecVolume 5 gets it at a quarter. The input may hand its audio
    // over late under load, so the peak is awaited; other tests may sound on
    // the same sink meanwhile, which only raises it, so no upper bound.
    Setup.Format = 2;
    TVoiceRecorder R(Engine.Backend());
    QStringList Files;
    for (const auto &[Volume, Reach] : {std::pair{50, 0.99}, std::pair{5, 0.2}}) {
        Setup.Volume = Volume;
        ASSERT_EQ(R.Start(Setup), TRecStart::Ok) << R.Error().toStdString();
        PlayTone();
        double Peak = 0;
        EXPECT_TRUE(WaitFor(
            [&] {
                Peak = std::max(Peak, (R.TakeLevel() & 0xFFFF) / 32768.0);
                return Peak >= Reach;
            },
            10000))
            << "RecVolume " << Volume << ": peak " << Peak;
        const TRecTake Take = R.Stop();
        ASSERT_TRUE(Take.Complete);
        Files << Take.File;
    }
    EXPECT_NE(Files[0], Files[1]);
    EXPECT_TRUE(QFileInfo::exists(Files[0]) && QFileInfo::exists(Files[1]));
}
} // namespace

// Trimming voice tracks and listener messages: what is planned (and
// refused), and the encoding of espeak-ng voice tracks in WAV, Ogg and MP3,
// checked by decoding what was written.
#include "analysisfixtures.h"
#include "core/texts/texts.h"
#include "files/transferrelay.h"
#include "library/analysis/trimencode.h"
#include "library/analysis/trimplan.h"
#include "library/analysis/trimprogress.h"
#include "platform/appdirs.h"
#include "platform/audio/audiodecoder.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

TEST(TrimPlan, WhatIsTrimmedAndWhereItGoes) {
    struct Row {
        const char *Path;
        bool VT, Msg;
        int64_t Cue1, Cue10, Length;
        TTrimRefusal Refusal;
        int64_t Start, End;
        const char *Ext, *Target;
        bool Replace;
        TTrimEncoder Encoder;
    };
    const Row Rows[] = {
        // An Ogg voice track, cue 1 at 1.2 s and no end cue: to its end, over itself.
        {"/vt/VT - a.ogg", true, false, 52920, -1, 441000, TTrimRefusal::None, 52920, 441000, ".ogg", "/vt/VT - a.ogg",
         true, TTrimEncoder::OggEnc},
        // The end cue at exactly 0: to the end.
        {"/vt/VT - b.mp3", true, false, 100, 0, 1000, TTrimRefusal::None, 100, 1000, ".mp3", "/vt/VT - b.mp3", true,
         TTrimEncoder::Lame},
        {"/vt/VT - c.WAV", true, false, 100, 900, 1000, TTrimRefusal::None, 100, 900, ".wav", "/vt/VT - c.WAV", true,
         TTrimEncoder::Wav},
        // An end cue beyond the end: to the end.
        {"/vt/VT - d.mp3", true, false, 100, 5000, 1000, TTrimRefusal::None, 100, 1000, ".mp3", "/vt/VT - d.mp3", true,
         TTrimEncoder::Lame},
        // No extension: MP3 under its own name.
        {"/vt/VT - e", true, false, 100, -1, 1000, TTrimRefusal::None, 100, 1000, ".mp3", "/vt/VT - e", true,
         TTrimEncoder::Lame},
        // A message in WAV becomes an MP3 of the same base name in the message folder, never replacing a file.
        {"/msg/hello.wav", false, true, 100, -1, 1000, TTrimRefusal::None, 100, 1000, ".mp3", "/msg/hello.mp3", false,
         TTrimEncoder::Lame},
        {"/msg/a.b.ogg", false, true, 100, 400, 1000, TTrimRefusal::None, 100, 400, ".mp3", "/msg/a.b.mp3", false,
         TTrimEncoder::Lame},
        // Refusals: nothing is touched.
        {"/songs/x.mp3", false, false, 100, -1, 1000, TTrimRefusal::NotVTOrMessage, 0, 0, "", "", false, TTrimEncoder::Lame},
        // A recorded take not uploaded yet stands on no server path: nothing to replace.
        {"", true, false, 100, -1, 1000, TTrimRefusal::NoServerFile, 0, 0, "", "", false, TTrimEncoder::Lame},
        {"/vt/VT - f.mp3", true, false, -1, -1, 1000, TTrimRefusal::NoCue1, 0, 0, "", "", false, TTrimEncoder::Lame},
        {"/vt/VT - f.mp3", true, false, 0, 500, 1000, TTrimRefusal::NoCue1, 0, 0, "", "", false, TTrimEncoder::Lame},
        {"/vt/VT - f.mp3", true, false, 500, 500, 1000, TTrimRefusal::EndNotAfterStart, 0, 0, "", "", false,
         TTrimEncoder::Lame},
        {"/vt/VT - f.mp3", true, false, 500, 200, 1000, TTrimRefusal::EndNotAfterStart, 0, 0, "", "", false,
         TTrimEncoder::Lame},
        {"/msg/m.wav", false, true, 500, 1, 1000, TTrimRefusal::EndNotAfterStart, 0, 0, "", "", false, TTrimEncoder::Lame},
        {"/vt/VT - f.mp3", true, false, 1000, -1, 1000, TTrimRefusal::NothingLeft, 0, 0, "", "", false, TTrimEncoder::Lame},
        {"/vt/VT - f.mp3", true, false, 10, -1, 0, TTrimRefusal::NothingLeft, 0, 0, "", "", false, TTrimEncoder::Lame},
        // No encoder writes FLAC or AAC: never MP3 data under such a name.
        {"/vt/VT - g.flac", true, false, 100, -1, 1000, TTrimRefusal::UnknownFormat, 0, 0, "", "", false,
         TTrimEncoder::Lame},
        {"/vt/VT - g.m4a", true, false, 100, -1, 1000, TTrimRefusal::UnknownFormat, 0, 0, "", "", false,
         TTrimEncoder::Lame},
    };
    for (const Row &R : Rows) {
        TTrimInput In;
        In.ServerPath = QString::fromUtf8(R.Path);
        In.IsVoiceTrack = R.VT;
        In.IsMessage = R.Msg;
        In.Cue1 = R.Cue1;
        In.Cue10 = R.Cue10;
        In.Length = R.Length;
        In.MsgFolder = QStringLiteral("/msg/");
        const TTrimPlan P = PlanTrim(In);
        SCOPED_TRACE(R.Path);
        EXPECT_EQ(P.Refusal, R.Refusal);
        if (!P.Ok())
            continue;
        EXPECT_EQ(P.Start, R.Start);
        EXPECT_EQ(P.End, R.End);
        EXPECT_EQ(P.OutExt, QLatin1String(R.Ext));
        EXPECT_EQ(P.TargetPath, QString::fromUtf8(R.Target));
        EXPECT_EQ(P.ReplaceTarget, R.Replace);
        EXPECT_EQ(P.Encoder, R.Encoder);
    }
}

TEST(TrimPlan, TextsAndWorkFile) {
    TProgramDir Dir;
    Dir.InstallLanguageFiles();
    ASSERT_TRUE(LoadTransTable(QStringLiteral("en")));
    EXPECT_EQ(TrimRefusalText(TTrimRefusal::EndNotAfterStart),
              QStringLiteral("The end cue does not lie after cue 1. Nothing was trimmed."));
    EXPECT_TRUE(TrimRefusalText(TTrimRefusal::None).isEmpty());
    for (TTrimRefusal R : {TTrimRefusal::NotVTOrMessage, TTrimRefusal::NoCue1, TTrimRefusal::NothingLeft,
                           TTrimRefusal::UnknownFormat})
        EXPECT_FALSE(TrimRefusalText(R).isEmpty());
    EXPECT_EQ(TrimQuestionText(true, QStringLiteral("Original")),
              QStringLiteral("Trim the message from Cue 1, save it as MP3 and move the original into the folder Original?"));
    EXPECT_EQ(TrimDoneText(true, QStringLiteral("Orig")),
              QStringLiteral("Message trimmed and saved as MP3. The original is in the folder Orig."));
    // A language file without the message keys: the English text with its argument.
    ResetTextsForTests();
    Dir.WriteText(QStringLiteral("Language/xx.txt"), QStringLiteral("Lang-ID=xx\n0=?\n"));
    ASSERT_TRUE(LoadTransTable(QStringLiteral("xx")));
    EXPECT_EQ(TrimMoveFailedText(QStringLiteral("Original")),
              QStringLiteral("The original could not be moved into the folder Original. Nothing was changed."));
    ResetTextsForTests();
    // The work file lies in the private temporary folder.
    const QString Work = TrimWorkFile(QStringLiteral(".ogg"));
    EXPECT_TRUE(Work.startsWith(AppDirs::KalvoraTempDir() + QLatin1Char('/')));
    EXPECT_TRUE(Work.endsWith(QStringLiteral("/kvx_vttrim.ogg")));
}

// The upload's steps as the worker hands them over (a new whole percent at
// most, however small the buffers; a file sent once more says nothing until
// it gets beyond what was said), and what the status line and the voice make
// of them (a word at a quarter passed, only the last when a step passes two).
TEST(TrimUploadProgress, StepsAndWhatIsSaid) {
    const qint64 Size = 1000 * 1024;
    QList<qint64> Posted;
    TTransferRelay Relay(Size, [&](qint64 Count, qint64 Of, qint64) {
        EXPECT_EQ(Of, Size);
        Posted << Count;
    });
    Relay.WorkBegin(TWorkMode::Write, Size);
    for (qint64 N = 512; N <= Size; N += 512)
        Relay.Work(TWorkMode::Write, N);
    Relay.WorkEnd(TWorkMode::Write);
    ASSERT_EQ(Posted.size(), 101);
    EXPECT_EQ(Posted.first(), 0);
    EXPECT_EQ(Posted.last(), Size);
    for (int I = 1; I < Posted.size(); ++I)
        EXPECT_GT(Posted[I], Posted[I - 1]);
    Posted.clear();
    TTransferRelay Again(Size, [&](qint64 Count, qint64, qint64) { Posted << Count; });
    Again.WorkBegin(TWorkMode::Write, Size);
    Again.Work(TWorkMode::Write, Size / 2);
    Again.Work(TWorkMode::Write, 1024);
    Again.Work(TWorkMode::Write, Size / 2);
    Again.Work(TWorkMode::Write, Size / 2 + Size / 50);
    EXPECT_EQ(Posted, (QList<qint64>{0, Size / 2, Size / 2 + Size / 50}));

    TProgramDir Dir;
    Dir.InstallLanguageFiles();
    ASSERT_TRUE(LoadTransTable(QStringLiteral("en")));
    TTrimUploadProgress P;
    P.Start(Size);
    struct Row {
        qint64 Kb, ElapsedMs;
        const char *Line, *Spoken;
    } Rows[] = {
        {0, 0, "Uploading the trimmed file: 0 % (0 of 1000 KB, 0.00 KB/s)", ""},
        {200, 500, "Uploading the trimmed file: 20 % (200 of 1000 KB, 400.00 KB/s)", ""},
        {260, 1000, "Uploading the trimmed file: 26 % (260 of 1000 KB, 260.00 KB/s)", "25 percent uploaded."},
        {300, 1100, "Uploading the trimmed file: 30 % (300 of 1000 KB, 272.73 KB/s)", ""},
        {800, 2000, "Uploading the trimmed file: 80 % (800 of 1000 KB, 400.00 KB/s)", "75 percent uploaded."},
        {1000, 2500, "Uploading the trimmed file: 100 % (1000 of 1000 KB, 400.00 KB/s)", ""},
    };
    for (const Row &R : Rows) {
        const TTrimUploadProgress::TStep S = P.Step(R.Kb * 1024, R.ElapsedMs);
        EXPECT_EQ(S.Line, QLatin1String(R.Line)) << R.Kb;
        EXPECT_EQ(S.Spoken, QLatin1String(R.Spoken)) << R.Kb;
    }
    EXPECT_EQ(TrimUploadReasonText(QStringLiteral("Failed FTP upload: 553 (reply 553)")),
              QStringLiteral("The server said: Failed FTP upload: 553 (reply 553)"));
    ResetTextsForTests();
}

namespace {
class TrimEncodeTest : public ::testing::Test {
protected:
    // A voice track of a few seconds in Ext, and its frames as decoded.
    QString Voice(const QString &Ext)
    {
        const QString Path = Dir.File(QStringLiteral("VT - test") + Ext);
        if (!QFile::exists(Path)) {
            EXPECT_TRUE(MakeVoiceTrack(Path, QStringLiteral("Guten Abend, hier ist das Abendprogramm mit Musik.")));
        }
        return Path;
    }
    TTrimEncodeJob Job(const QString &Local, int64_t Start, int64_t End, const QString &Ext)
    {
        TTrimInput In;
        In.ServerPath = QStringLiteral("/vt/") + QFileInfo(Local).fileName();
        In.IsVoiceTrack = true;
        In.Cue1 = Start;
        In.Cue10 = End;
        In.Length = DecodedFrames(Local);
        const TTrimPlan P = PlanTrim(In);
        EXPECT_TRUE(P.Ok());
        EXPECT_EQ(P.OutExt, Ext);
        return MakeTrimEncodeJob(P, Local);
    }
    TProgramDir Dir;
};
} // namespace

TEST_F(TrimEncodeTest, VoiceTracksInEachFormat) {
    const struct { const char *Ext, *Format, *Codec; } Rows[] = {
        {".wav", "wav", "pcm_s16le"}, {".ogg", "ogg", "vorbis"}, {".mp3", "mp3", "mp3"}};
    for (const auto &Row : Rows) {
        SCOPED_TRACE(Row.Ext);
        const QString Ext = QLatin1String(Row.Ext);
        const QString Src = Voice(Ext);
        int Rate = 0;
        const int64_t Frames = DecodedFrames(Src, &Rate);
        ASSERT_GT(Frames, Rate); // more than a second of speech
        const int64_t Start = Rate / 2, End = Frames - Rate / 4;
        const TTrimEncodeJob J = Job(Src, Start, End, Ext);
        const TTrimEncodeResult R = TrimEncode(J);
        ASSERT_TRUE(R.Ok) << R.Error.toStdString();
        // The work file holds the part between the cues, in the format its
        // extension names.
        TAudioDecoder D;
        ASSERT_TRUE(D.Open(J.WorkFile));
        EXPECT_EQ(D.Info().Format, QLatin1String(Row.Format));
        EXPECT_TRUE(D.Info().Codec.startsWith(QLatin1String(Row.Codec))) << D.Info().Codec.toStdString();
        const int64_t Written = DecodedFrames(J.WorkFile);
        EXPECT_NEAR(double(Written), double(End - Start), Rate / 50.0);
        EXPECT_EQ(R.Frames, Written);
    }
    // WAV to WAV keeps every sample of the part.
    const QString Src = Voice(QStringLiteral(".wav"));
    const TTrimEncodeJob J = Job(Src, 11025, 22050, QStringLiteral(".wav"));
    ASSERT_TRUE(TrimEncode(J).Ok);
    const std::vector<float> All = DecodeToFloats(Src), Part = DecodeToFloats(J.WorkFile);
    ASSERT_EQ(Part.size(), size_t(11025));
    // (16-bit samples come back within one step of the 16-bit scale.)
    for (size_t i = 0; i < Part.size(); ++i)
        ASSERT_NEAR(Part[i], All[11025 + i], 2.0 / 32768) << i;
}

TEST_F(TrimEncodeTest, AFailingEncoderIsNoResult) {
    const QString Src = Voice(QStringLiteral(".mp3"));
    int Rate = 0;
    const int64_t Frames = DecodedFrames(Src, &Rate);
    const QString Bin = Dir.File(QStringLiteral("bin"));
    QDir().mkpath(Bin);
    auto Script = [&](const QString &Body) {
        QFile F(Bin + QStringLiteral("/lame"));
        F.open(QIODevice::WriteOnly | QIODevice::Truncate);
        F.write(("#!/bin/sh\n" + Body + "\n").toUtf8());
        F.close();
        F.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    TTrimEncodeJob J = Job(Src, Rate / 2, Frames - Rate / 4, QStringLiteral(".mp3"));
    J.ProgramDir = Bin;
    // The encoder beside the program comes first.
    Script(QStringLiteral("exit 0"));
    EXPECT_EQ(FindEncoder(QStringLiteral("lame"), Bin), Bin + QStringLiteral("/lame"));
    EXPECT_EQ(FindEncoder(QStringLiteral("oggenc"), Bin), QStandardPaths::findExecutable(QStringLiteral("oggenc")));
    // It ends with an error code.
    Script(QStringLiteral("cat >/dev/null; exit 3"));
    TTrimEncodeResult R = TrimEncode(J);
    EXPECT_FALSE(R.Ok);
    EXPECT_TRUE(R.Error.contains(QStringLiteral("code 3"))) << R.Error.toStdString();
    // It ends well but writes a file too short for the part.
    Script(QStringLiteral("cat >/dev/null; sox -n -r 44100 -c 2 -t wav - synth 0.2 sine 440 | lame --quiet - \"$5\""));
    R = TrimEncode(J);
    EXPECT_FALSE(R.Ok);
    EXPECT_TRUE(R.Error.contains(QStringLiteral("instead of"))) << R.Error.toStdString();
    // It writes something that is no audio.
    Script(QStringLiteral("cat >/dev/null; head -c 1000 /dev/zero > \"$5\""));
    R = TrimEncode(J);
    EXPECT_FALSE(R.Ok);
    EXPECT_FALSE(R.Error.isEmpty());
    // It writes nothing at all.
    Script(QStringLiteral("cat >/dev/null; exit 0"));
    R = TrimEncode(J);
    EXPECT_FALSE(R.Ok);
    EXPECT_FALSE(QFile::exists(J.WorkFile));
    // The source cannot be read.
    J = MakeTrimEncodeJob(PlanTrim({QStringLiteral("/vt/VT - x.wav"), true, false, 10, -1, 1000, QString()}),
                          Dir.File(QStringLiteral("missing.wav")));
    R = TrimEncode(J);
    EXPECT_FALSE(R.Ok);
    EXPECT_TRUE(Dir.ReadText(QStringLiteral("Kalvora.log")).contains(QStringLiteral("decode stream failed")));
}

#include "audiofixtures.h"
#include "platform/audio/audioengine.h"
#include "platform/audio/audiodecoder.h"
#include "platform/audio/audiotypes.h"
#include "support/testsupport.h"

#include <QFile>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

struct TFormatCase {
    const char *Ext;
    int LengthTolerance; // frames of the decoded rate
};

// Lossless and formats that record encoder delay and padding must be exact.
const TFormatCase Formats[] = {
    {"wav", 0}, {"flac", 0}, {"mp3", 0}, {"ogg", 0}, {"opus", 1}, {"webm", 1},
    // MP4 states its trimmed length in the movie's time scale, which ffmpeg
    // writes in milliseconds: exact to within one millisecond.
    {"m4a", 49},
    // WMA keeps no record of its padding; the encoder also drops part of the
    // last block, so the file is up to one block shorter than its source.
    {"wma", 2048},
};

constexpr int Seconds = 3;

// The offset (within +-Range) at which Got best matches Ref around At, and
// the RMS difference there.
std::pair<int, double> BestLag(const std::vector<float> &Ref, int Channels, int64_t At, const std::vector<float> &Got,
                               int Range)
{
    const int64_t N = int64_t(Got.size()) / Channels;
    int Best = 0;
    double BestErr = 1e9;
    for (int Lag = -Range; Lag <= Range; ++Lag) {
        double Err = 0;
        int64_t Count = 0;
        for (int64_t i = 0; i < N; ++i) {
            const int64_t R = At + Lag + i;
            if (R < 0 || R * Channels >= int64_t(Ref.size()))
                continue;
            const double D = Ref[size_t(R * Channels)] - Got[size_t(i * Channels)];
            Err += D * D;
            ++Count;
        }
        Err = Count ? std::sqrt(Err / Count) : 1e9;
        if (Err < BestErr) {
            BestErr = Err;
            Best = Lag;
        }
    }
    return {Best, BestErr};
}

} // namespace

TEST(Decoder, FormatsLengthSeekAndMillisecondIdentity)
{
    for (const char *T : {"sox", "ffmpeg", "lame", "oggenc"})
        if (!HaveTool(QString::fromLatin1(T)))
            GTEST_SKIP() << T << " missing";
    QTemporaryDir Dir;
    for (int Rate : {8000, 22050, 44100, 48000}) {
        const int Frames = Rate * Seconds + 123; // not a whole number of codec frames
        const QString Wav = Dir.filePath(QStringLiteral("src%1.wav").arg(Rate));
        ASSERT_TRUE(WriteSignalWav(Wav, Rate, Frames));
        for (const TFormatCase &F : Formats) {
            const QString File = Dir.filePath(QStringLiteral("t%1.%2").arg(Rate).arg(QLatin1String(F.Ext)));
            SCOPED_TRACE(File.toStdString());
            if (QLatin1String(F.Ext) != QLatin1String("wav")) {
                ASSERT_TRUE(EncodeFixture(Wav, File));
            } else {
                QFile::copy(Wav, File);
            }
            TAudioDecoder D;
            ASSERT_TRUE(D.Open(File)) << D.Error().toStdString();
            const int R = D.Rate();
            // Length: the source's frames, at the decoded rate (Opus always decodes at 48000).
            const int64_t Expected = int64_t(std::llround(double(Frames) * R / Rate));
            EXPECT_NEAR(double(D.Length()), double(Expected), F.LengthTolerance + (R != Rate ? 1 : 0))
                << "codec " << D.Info().Codec.toStdString();

            // The whole file decoded linearly is the reference for seeks.
            TAudioFileInfo Info;
            const std::vector<float> Ref = DecodeToFloats(File, &Info);
            const int Ch = Info.Channels;
            EXPECT_EQ(int64_t(Ref.size()) / Ch, D.Length()) << "decoded frames differ from the length";

            for (int64_t Ms : {0, 1, 17, 333, 1234, 2001, 2999}) {
                const int64_t Pos = MsToFrames(Ms, R);
                ASSERT_EQ(FramesToMs(Pos, R), Ms);
                if (Pos >= D.Length())
                    continue; // only a WMA file is that much shorter
                ASSERT_TRUE(D.Seek(Pos)) << Ms;
                EXPECT_EQ(D.Position(), Pos);
                EXPECT_EQ(FramesToMs(D.Position(), R), Ms);
                const int Want = int(std::min<int64_t>(1024, D.Length() - Pos));
                std::vector<float> Got(size_t(Want) * Ch);
                const int N = D.Read(Got.data(), Want);
                ASSERT_EQ(N, Want) << Ms;
                EXPECT_EQ(D.Position(), Pos + Want);
                const auto [Lag, Err] = BestLag(Ref, Ch, Pos, Got, 150);
                EXPECT_EQ(Lag, 0) << "seek to " << Ms << " ms lands " << Lag << " frames off";
                EXPECT_LT(Err, 0.01) << "seek to " << Ms << " ms";
            }
            // Seeking back and forth again gives the same first sample.
            ASSERT_TRUE(D.Seek(MsToFrames(2001, R)));
            float A[16], B[16];
            D.Read(A, 16 / Ch);
            ASSERT_TRUE(D.Seek(MsToFrames(500, R)));
            ASSERT_TRUE(D.Seek(MsToFrames(2001, R)));
            D.Read(B, 16 / Ch);
            EXPECT_EQ(std::memcmp(A, B, sizeof A), 0);
            // Past the end is refused; the end itself reads nothing.
            EXPECT_FALSE(D.Seek(D.Length() + 1));
            ASSERT_TRUE(D.Seek(D.Length()));
            float Tail[64];
            EXPECT_EQ(D.Read(Tail, 32 / Ch), 0);
        }
    }
}

// A sound starts before its length is known (an MP3 counts its frames beside
// the playing decoder): whatever is asked first, what is played from the open
// or from a seek to 0 is what the whole file decodes to, and the length that
// comes later fits it.
TEST(Decoder, PlaysFromTheOpenWhileItsLengthIsCounted)
{
    for (const char *T : {"sox", "lame"})
        if (!HaveTool(QString::fromLatin1(T)))
            GTEST_SKIP() << T << " missing";
    QTemporaryDir Dir;
    const QString Wav = Dir.filePath(QStringLiteral("s.wav"));
    ASSERT_TRUE(WriteSignalWav(Wav, 44100, 44100 * 2 + 77, 2));
    const QString Mp3 = Dir.filePath(QStringLiteral("s.mp3"));
    ASSERT_TRUE(EncodeFixture(Wav, Mp3));
    TAudioFileInfo Info;
    const std::vector<float> Ref = DecodeToFloats(Mp3, &Info);
    ASSERT_EQ(Info.Frames, int64_t(Ref.size()) / 2);
    enum TFirst { ReadAtOnce, SeekToStart, AskLength, ReadThenSeekBack };
    for (const TFirst First : {ReadAtOnce, SeekToStart, AskLength, ReadThenSeekBack}) {
        SCOPED_TRACE(int(First));
        TAudioDecoder D;
        ASSERT_TRUE(D.Open(Mp3));
        std::vector<float> Got(Ref.size() + 4096);
        if (First == SeekToStart) {
            ASSERT_TRUE(D.Seek(0));
        }
        if (First == AskLength) {
            EXPECT_EQ(D.Length(), Info.Frames);
        }
        if (First == ReadThenSeekBack) {
            ASSERT_EQ(D.Read(Got.data(), 1000), 1000);
            ASSERT_TRUE(D.Seek(0));
        }
        int64_t Total = 0;
        for (;;) {
            const int N = D.Read(Got.data() + Total * 2, 4096);
            if (N <= 0)
                break;
            Total += N;
        }
        ASSERT_EQ(Total, Info.Frames);
        EXPECT_EQ(std::memcmp(Got.data(), Ref.data(), Ref.size() * sizeof(float)), 0);
        EXPECT_EQ(D.Length(), Info.Frames);
    }
    // Closed right after the open, while the count may still run.
    for (int i = 0; i < 5; ++i) {
        TAudioDecoder D;
        ASSERT_TRUE(D.Open(Mp3));
    }
}

// A length counted or waited for on the window's thread trips the thread
// guard: the program counts on workers and hands the answer back. What is
// known now, and a decoder closed while its count runs, never wait.
TEST(Decoder, ALengthCountOnTheWindowsThreadTripsTheGuard)
{
    if (!HaveTool(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "ffmpeg missing";
    QTemporaryDir Dir;
    const QString Mp3 = Dir.filePath(QStringLiteral("long.mp3"));
    ASSERT_TRUE(MakeUncountedMp3(Mp3, 60)); // ten minutes, counted frame by frame
    struct TCase {
        const char *Name;
        std::function<void(TAudioDecoder &)> Ask;
        bool Trips;
    };
    const TCase Cases[] = {
        {"Info", [](TAudioDecoder &D) { D.Info(); }, true},
        {"Length", [](TAudioDecoder &D) { D.Length(); }, true},
        {"CountByDecoding", [&](TAudioDecoder &D) { D.CountByDecoding(Mp3); }, true},
        {"Info on a worker", [](TAudioDecoder &D) { std::thread([&] { D.Info(); }).join(); }, false},
        {"InfoNow and the estimate", [](TAudioDecoder &D) { D.InfoNow(); D.LengthEstimate(); }, false},
        {"closed while counted", [](TAudioDecoder &) {}, false},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Name);
        QStringList Tripped;
        {
            auto D = std::make_unique<TAudioDecoder>();
            ASSERT_TRUE(D->Open(Mp3));
            ASSERT_EQ(D->InfoNow().Frames, -1); // counted in the background
            TGuardProbe Guard;
            C.Ask(*D);
            D.reset();
            Tripped = Guard.Tripped;
        }
        EXPECT_EQ(!Tripped.isEmpty(), C.Trips) << Tripped.join(QStringLiteral("; ")).toStdString();
    }
}

TEST(Decoder, ResamplesAndReportsBadFiles)
{
    QTemporaryDir Dir;
    const QString Wav = Dir.filePath(QStringLiteral("s.wav"));
    ASSERT_TRUE(WriteSignalWav(Wav, 22050, 22050, 2));
    TAudioFileInfo Info;
    const auto Same = DecodeToFloats(Wav, &Info);
    EXPECT_EQ(Info.Rate, 22050);
    EXPECT_EQ(Info.Channels, 2);
    EXPECT_EQ(Same.size(), size_t(22050 * 2));
    const auto Up = DecodeToFloats(Wav, nullptr, nullptr, 44100, 1);
    EXPECT_NEAR(double(Up.size()), 44100.0, 2.0);
    EXPECT_NEAR(TAudioEngine::FileDuration(Wav), 1.0, 1e-9);

    QString Error;
    EXPECT_TRUE(DecodeToFloats(Dir.filePath(QStringLiteral("missing.mp3")), nullptr, &Error).empty());
    EXPECT_FALSE(Error.isEmpty());
    const QString Junk = Dir.filePath(QStringLiteral("junk.mp3"));
    QFile J(Junk);
    ASSERT_TRUE(J.open(QIODevice::WriteOnly));
    J.write(QByteArray(5000, 'x'));
    J.close();
    TAudioDecoder D;
    EXPECT_FALSE(D.Open(Junk));
    EXPECT_FALSE(D.Error().isEmpty());
    EXPECT_EQ(D.Read(nullptr, 10), 0);
    EXPECT_FALSE(D.Seek(0));
    EXPECT_EQ(TAudioEngine::FileDuration(Junk), -1.0);

    // A file name is only ever a local file: no URL, no pseudo-protocol.
    EXPECT_FALSE(D.Open(QStringLiteral("http://127.0.0.1:9/a.mp3")));
    EXPECT_FALSE(D.Open(QStringLiteral("concat:") + Wav + QStringLiteral("|") + Wav));
    EXPECT_FALSE(D.Open(QStringLiteral("subfile,,start,0,end,0,,:") + Wav));
    EXPECT_TRUE(D.Open(Wav));
    // A stream address must be http(s); a refused connection fails at once.
    EXPECT_FALSE(D.OpenUrl(QStringLiteral("file://") + Wav));
    EXPECT_FALSE(D.OpenUrl(QStringLiteral("http://127.0.0.1:9/stream")));
    EXPECT_FALSE(D.Error().isEmpty());
}

TEST(Decoder, StreamsHaveNoLengthAndDoNotSeek)
{
    // A local HTTP server is not needed to see the rule: a file read through
    // a pipe behaves like a stream.
    if (!HaveTool(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "ffmpeg missing";
    QTemporaryDir Dir;
    const QString Wav = Dir.filePath(QStringLiteral("s.wav"));
    ASSERT_TRUE(WriteSignalWav(Wav, 44100, 44100));
    const QString Fifo = Dir.filePath(QStringLiteral("pipe.wav"));
    ASSERT_TRUE(RunTool(QStringLiteral("mkfifo"), {Fifo}));
    QProcess Feeder;
    Feeder.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cat \"$1\" > \"$2\""),
                                        QStringLiteral("sh"), Wav, Fifo});
    ASSERT_TRUE(Feeder.waitForStarted());
    TAudioDecoder D;
    ASSERT_TRUE(D.Open(Fifo)) << D.Error().toStdString();
    EXPECT_EQ(D.Length(), -1);
    EXPECT_FALSE(D.Seek(0));
    std::vector<float> Buf(4096);
    int64_t Total = 0;
    for (int N; (N = D.Read(Buf.data(), 4096)) > 0;)
        Total += N;
    EXPECT_EQ(Total, 44100);
    Feeder.waitForFinished();
}

// The player on the rig's PulseAudio null sink "Preview": a server file is
// heard on it (recorded from its monitor), and pause, continue, seek and
// stop are heard as such.
#include "audio/audiofixtures.h"
#include "library/previewplayer.h"
#include "platform/audio/audioengine.h"
#include "platform/audio/qtaudiobackend.h"
#include "support/testsupport.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Waits until the recording holds Ms more of sound than now.
bool RecordMore(const QString &Wav, int Ms)
{
    const qint64 Want = QFileInfo(Wav).size() + qint64(Ms) * 44100 * 4 / 1000;
    return WaitFor([&] { return QFileInfo(Wav).size() >= Want; }, Ms + 5000);
}

// Loud and silent stretches of an envelope (10 ms windows), stretches
// shorter than 150 ms left out (a device that underruns for a moment on a
// busy machine is not a pause): (loud, length in ms).
QList<QPair<bool, int>> Stretches(const std::vector<float> &E)
{
    QList<QPair<bool, int>> Out;
    size_t i = 0;
    while (i < E.size()) {
        const bool Loud = E[i] > 0.1f;
        size_t j = i;
        while (j < E.size() && (E[j] > 0.1f) == Loud)
            ++j;
        const int Ms = int(j - i) * 10;
        if (Ms >= 150) {
            if (!Out.isEmpty() && Out.last().first == Loud)
                Out.last().second += Ms;
            else
                Out.append({Loud, Ms});
        }
        i = j;
    }
    return Out;
}
} // namespace

TEST(PreviewPlayerSound, PreviewSinkCarriesTheFileWithPauseSeekAndStop)
{
    KV_REQUIRE_RIG("KV_PULSE");
    if (!HaveTool(QStringLiteral("lame")))
        GTEST_SKIP() << "lame missing";
    QTemporaryDir Server, Temp, Rec;
    const QString Wav = Temp.filePath("src.wav");
    ASSERT_TRUE(WriteSignalWav(Wav, 44100, 44100 * 6, 2));
    ASSERT_TRUE(EncodeFixture(Wav, Server.filePath("Song.mp3")));

    TAudioEngine Engine(std::make_unique<TQtAudioBackend>());
    auto Out = Engine.OpenOutput(QStringLiteral("Preview"), TDeviceMatch::ExactLastWins, TMissingDevice::None);
    ASSERT_TRUE(Out);
    TPreviewPlayer Player;
    Player.SetOutput(Out);
    Player.SetTempDir(Temp.path());
    const QString Root = Server.path() + QLatin1Char('/');
    Player.SetServerSettings([Root] {
        TFileServerSettings S;
        S.Mode = fmLocal;
        S.Roots = {{QStringLiteral("/"), QStringLiteral("E:\\"), Root}};
        return S;
    });
    bool Loaded = false;
    QObject::connect(&Player, &TPreviewPlayer::FileLoaded, [&] { Loaded = true; });

    TMonitorRecorder Monitor;
    const QString Recording = Rec.filePath("preview.wav");
    ASSERT_TRUE(Monitor.Start(QStringLiteral("preview.monitor"), Recording));
    ASSERT_TRUE(RecordMore(Recording, 200));
    ASSERT_TRUE(Player.PlayTrk(QStringLiteral("/Song.mp3"), false));
    ASSERT_TRUE(WaitFor([&] { return Loaded; }, 10000));
    ASSERT_TRUE(WaitFor([&] { return Player.View().PositionMs >= 800; }, 5000));

    EXPECT_EQ(Player.PlayerPause(), QStringLiteral("Play-Btn-Pau-Msg"));
    const qint64 PausedAt = Player.View().PositionMs;
    ASSERT_TRUE(RecordMore(Recording, 800));
    EXPECT_EQ(Player.View().PositionMs, PausedAt);

    EXPECT_EQ(Player.PlayerPause(), QStringLiteral("Play-Btn-Con-Msg"));
    ASSERT_TRUE(WaitFor([&] { return Player.View().PositionMs >= PausedAt + 600; }, 5000));

    ASSERT_TRUE(Player.PlayPosTracking(4000));
    EXPECT_GE(Player.View().PositionMs, 4000);
    ASSERT_TRUE(WaitFor([&] { return Player.View().PositionMs >= 4600; }, 5000));

    EXPECT_EQ(Player.PlayerStop(), QStringLiteral("Play-Btn-Stop-Msg"));
    ASSERT_TRUE(RecordMore(Recording, 800));
    const std::vector<float> Heard = Monitor.Stop();
    ASSERT_FALSE(Heard.empty());

    // Silence, sound, the pause, sound (on from the pause, then after the
    // seek without a gap that counts), silence after Stop. The lengths leave
    // room for what a busy machine's device and recorder lose.
    const QList<QPair<bool, int>> S = Stretches(Envelope(Heard));
    QString Seen;
    for (const auto &[Loud, Ms] : S)
        Seen += QStringLiteral("%1%2 ").arg(Loud ? "L" : "S").arg(Ms);
    ASSERT_EQ(S.size(), 5) << Seen.toStdString();
    EXPECT_FALSE(S[0].first);
    EXPECT_TRUE(S[1].first);
    EXPECT_GE(S[1].second, 400) << Seen.toStdString();
    EXPECT_FALSE(S[2].first);
    EXPECT_GE(S[2].second, 400) << Seen.toStdString();
    EXPECT_TRUE(S[3].first);
    EXPECT_GE(S[3].second, 800) << Seen.toStdString();
    EXPECT_FALSE(S[4].first);
    EXPECT_GE(S[4].second, 400) << Seen.toStdString();
}

// A pad pressed on the fake Launchpad plays through the host's own player on
// the rig's PulseAudio null sink "Live" (the profile's live output), read
// back from the sink's monitor; the preview sink stays silent.

#include "../audio/audiofixtures.h"
#include "../padplayer/tonewav.h"
#include "hostfixture.h"
#include "pads/padengine.h"
#include "platform/audio/qtaudiobackend.h"

#include <gtest/gtest.h>
#include <iostream>

namespace {

TEST(LaunchpadHostEndToEnd, APadPressSoundsOnLive)
{
    KV_REQUIRE_RIG("KV_PULSE");
    THostFixture F;
    TAudioEngine Audio(std::make_unique<TQtAudioBackend>());
    std::shared_ptr<TAudioPadEngine> Engine;
    QStringList Asked;
    TLaunchpadHost::SetEngineFactory([&](const QString &ALive, const QString &APreview) {
        Asked << ALive << APreview;
        Engine = TAudioPadEngine::ByNames(Audio, ALive, APreview);
        return std::shared_ptr<IPadEngine>(Engine);
    });
    const QString Tone = F.Prog.File(QStringLiteral("Ton.wav"));
    ASSERT_TRUE(WriteToneWav(Tone, 1.0, 0.5));
    F.AddPage(QStringLiteral("Jingles"), {{QPoint(3, 4), Tone}});
    F.Env->Servers.WriteString(QStringLiteral("Server:Test"), QStringLiteral("Launchpad-Ausgang"), QStringLiteral("Live"));
    F.Env->Servers.WriteString(QStringLiteral("Server:Test"), QStringLiteral("Launchpad-AusgangVorhoeren"),
                               QStringLiteral("Preview"));
    F.Env->Ini.WriteString(QStringLiteral("Launchpad"), QStringLiteral("Startmodus"), QStringLiteral("Live"));
    F.Start();
    EXPECT_EQ(Asked, (QStringList{QStringLiteral("Live"), QStringLiteral("Preview")}));
    ASSERT_TRUE(Engine && Engine->HasOutput(poLive)) << Audio.OutputNames().join(", ").toStdString();
    ASSERT_TRUE(Engine->HasOutput(poPreview));
    ASSERT_TRUE(F.Connect());

    // A freshly opened device takes a moment before it pulls in real time.
    auto Rendered = [&](TPadOutput O) { return Engine->Output(O)->Mixer().RenderedFrames(); };
    ASSERT_TRUE(F.Until([&] { return Rendered(poLive) > 22050 && Rendered(poPreview) > 22050; }));
    QTemporaryDir Dir;
    TMonitorRecorder LiveRec, PreviewRec;
    ASSERT_TRUE(LiveRec.Start(QStringLiteral("live.monitor"), Dir.filePath(QStringLiteral("live.wav"))));
    ASSERT_TRUE(PreviewRec.Start(QStringLiteral("preview.monitor"), Dir.filePath(QStringLiteral("preview.wav"))));
    const int64_t Before = Rendered(poLive);
    ASSERT_TRUE(F.Until([&] { return Rendered(poLive) - Before > 8820; }));

    F.Device.PressPad(3, 4, F.Now());
    // Started by a tick once its file is open (off the window's thread).
    ASSERT_TRUE(F.Until([&] { return F.Host->Player()->PlayingKeys().contains(QStringLiteral("jingles:3:4")); }));
    F.Device.ReleasePad(3, 4, F.Now());
    EXPECT_TRUE(F.Voice.Said(QStringLiteral("Ton gestartet")));
    // It plays to its end and the player lets it go.
    ASSERT_TRUE(F.Until([&] { return !F.Host->Player()->AnyRunning(); }, 5000));
    const int64_t After = Rendered(poLive);
    ASSERT_TRUE(F.Until([&] { return Rendered(poLive) - After > 8820; }));

    const auto L = Envelope(LiveRec.Stop());
    const auto P = Envelope(PreviewRec.Stop());
    std::cerr << "recorded " << L.size() * 10 << " ms on Live (peak " << Peak(L) << "), " << P.size() * 10
              << " ms on Preview (peak " << Peak(P) << ")\n";
    EXPECT_NEAR(Peak(L), 0.5f, 0.03f) << "the pad sounded on Live at its level";
    const auto Loud = std::count_if(L.begin(), L.end(), [](float V) { return V > 0.25f; });
    EXPECT_NEAR(double(Loud) * 10, 1000.0, 60.0) << "for its whole length";
    EXPECT_LT(Peak(P), 0.01f) << "nothing on Preview";
}

} // namespace

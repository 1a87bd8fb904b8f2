#include "audiofixtures.h"
#include "fakeaudiobackend.h"
#include "platform/audio/audioengine.h"
#include "platform/audio/devicechoice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

QList<TAudioDeviceInfo> Devices()
{
    return {FakeDevice("Speakers", "spk", true), FakeDevice("Live", "live"), FakeDevice("Preview", "prev"),
            FakeDevice("live", "live-lower"), FakeDevice("Live", "live-2")};
}

struct TChoiceCase {
    const char *Name;
    TDeviceMatch Match;
    TMissingDevice Missing;
    int Expected;
};

} // namespace

TEST(DeviceChoice, Table)
{
    const TChoiceCase Cases[] = {
        // exact names, the last listed match wins (main output)
        {"Live", TDeviceMatch::ExactLastWins, TMissingDevice::UseDefault, 4},
        {"live", TDeviceMatch::ExactLastWins, TMissingDevice::UseDefault, 3},
        {"Preview", TDeviceMatch::ExactLastWins, TMissingDevice::UseDefault, 2},
        // ignoring case, the first match wins (pad outputs)
        {"LIVE", TDeviceMatch::IgnoreCaseFirstWins, TMissingDevice::None, 1},
        {"preview", TDeviceMatch::IgnoreCaseFirstWins, TMissingDevice::None, 2},
        // empty and "Default" mean the system default
        {"", TDeviceMatch::ExactLastWins, TMissingDevice::UseDefault, KvDeviceDefault},
        {"", TDeviceMatch::IgnoreCaseFirstWins, TMissingDevice::None, KvDeviceDefault},
        {"Default", TDeviceMatch::ExactLastWins, TMissingDevice::UseDefault, KvDeviceDefault},
        {"Default", TDeviceMatch::IgnoreCaseFirstWins, TMissingDevice::None, KvDeviceDefault},
        // a missing name: default fallback, or no device
        {"Gone", TDeviceMatch::ExactLastWins, TMissingDevice::UseDefault, KvDeviceDefault},
        {"Gone", TDeviceMatch::IgnoreCaseFirstWins, TMissingDevice::None, KvDeviceNone},
        {"LIVE", TDeviceMatch::ExactLastWins, TMissingDevice::None, KvDeviceNone},
    };
    const auto List = Devices();
    for (const auto &C : Cases)
        EXPECT_EQ(ChooseDevice(List, QString::fromUtf8(C.Name), C.Match, C.Missing), C.Expected) << C.Name;

    EXPECT_EQ(DefaultDeviceOf(List), 0);
    EXPECT_EQ(DefaultDeviceOf({FakeDevice("A", "a"), FakeDevice("B", "b")}), 0);
    EXPECT_EQ(DefaultDeviceOf({FakeDevice("A", "a"), FakeDevice("B", "b", true)}), 1);
    EXPECT_EQ(DefaultDeviceOf({}), -1);
}

TEST(DeviceChoice, EngineOpensByNameSharesDevicesAndFallsBack)
{
    auto Backend = std::make_unique<TFakeAudioBackend>();
    TFakeAudioBackend *B = Backend.get();
    B->OutputList = {FakeDevice("Speakers", "spk", true), FakeDevice("Live", "live"), FakeDevice("Preview", "prev")};
    TAudioEngine Engine(std::move(Backend));

    auto Live = Engine.OpenOutput("Live", TDeviceMatch::IgnoreCaseFirstWins, TMissingDevice::None);
    ASSERT_TRUE(Live);
    EXPECT_EQ(Live->Device().Id, "live");
    // Two outputs naming one device share it: opened once, one mixer.
    auto Preview = Engine.OpenOutput("live", TDeviceMatch::IgnoreCaseFirstWins, TMissingDevice::None);
    EXPECT_EQ(Preview, Live);
    EXPECT_EQ(B->Opened["live"], 1);
    // The default reached by name or by fallback is also one device.
    auto Default = Engine.OpenOutput("", TDeviceMatch::ExactLastWins, TMissingDevice::UseDefault);
    auto Fallback = Engine.OpenOutput("Gone", TDeviceMatch::ExactLastWins, TMissingDevice::UseDefault);
    ASSERT_TRUE(Default);
    EXPECT_EQ(Default->Device().Id, "spk");
    EXPECT_EQ(Fallback, Default);
    EXPECT_EQ(B->Opened["spk"], 1);
    // A missing pad output stays missing.
    EXPECT_FALSE(Engine.OpenOutput("Gone", TDeviceMatch::IgnoreCaseFirstWins, TMissingDevice::None));
    // A device that fails to open: the default takes over when allowed.
    B->FailingIds = {"prev"};
    EXPECT_FALSE(Engine.OpenOutput("Preview", TDeviceMatch::IgnoreCaseFirstWins, TMissingDevice::None));
    EXPECT_EQ(Engine.OpenOutput("Preview", TDeviceMatch::ExactLastWins, TMissingDevice::UseDefault), Default);
    // Once nobody holds an output, the device is closed and opened afresh.
    Live.reset();
    Preview.reset();
    EXPECT_EQ(B->Outs.count("live"), 0u);
    Live = Engine.OpenOutput("Live");
    EXPECT_EQ(B->Opened["live"], 2);
    EXPECT_EQ(Engine.OutputNames(), (QStringList{"Speakers", "Live", "Preview"}));
}

TEST(DeviceChoice, NullOutputWhenNoDeviceExists)
{
    TAudioEngine Engine(std::make_unique<TFakeAudioBackend>());
    auto Out = Engine.OpenOutput("Live");
    ASSERT_TRUE(Out);
    EXPECT_TRUE(Out->IsNull());
    EXPECT_EQ(Engine.OpenOutput(""), Out);
    // A pad output named explicitly is missing rather than silent.
    EXPECT_FALSE(Engine.OpenOutput("Live", TDeviceMatch::IgnoreCaseFirstWins, TMissingDevice::None));

    TAudioEngine NoBackend(nullptr);
    auto Null = NoBackend.OpenOutput("Default");
    ASSERT_TRUE(Null);
    EXPECT_TRUE(Null->IsNull());
}

TEST(Playback, PcmOnANamedOutputTellsWhenDoneAndStops)
{
    auto Backend = std::make_unique<TFakeAudioBackend>();
    TFakeAudioBackend *B = Backend.get();
    B->OutputList = {FakeDevice("Speakers", "spk", true), FakeDevice("Headphones", "hp")};
    TAudioEngine Engine(std::move(Backend));

    // 22050 Hz mono 16-bit, as the speech engine delivers it: 0.1 s at half level.
    QByteArray Pcm(2205 * 2, '\0');
    for (int i = 0; i < 2205; ++i)
        reinterpret_cast<qint16 *>(Pcm.data())[i] = 16384;
    int Done = 0;
    TPlayback P = Engine.PlayPcm("Headphones", Pcm, 22050, 1, 1.0f, [&] { ++Done; });
    ASSERT_TRUE(P.Valid());
    EXPECT_TRUE(P.Active());
    const auto Out = B->Pull("hp", 2000);
    EXPECT_NEAR(Out[2000], 0.5f, 0.01f); // left and right, resampled to the mixer rate
    EXPECT_NEAR(Out[2001], 0.5f, 0.01f);
    EXPECT_TRUE(B->Pull("spk", 10).empty()); // nothing opened the default
    B->Pull("hp", 4096);
    EXPECT_EQ(Done, 0); // delivered on the engine's thread, through its event loop
    EXPECT_TRUE(WaitFor([&] { return Done == 1; }, 5000));
    EXPECT_FALSE(P.Active());
    EXPECT_FALSE(P.Output->Mixer().Exists(P.Channel)); // freed by itself

    // Stop at once, and stop with a fade: neither calls Done.
    TPlayback Q = Engine.PlayPcm("Headphones", Pcm, 22050, 1, 1.0f, [&] { ++Done; });
    TAudioEngine::Stop(Q);
    EXPECT_FALSE(Q.Active());
    TPlayback R = Engine.PlayPcm("", Pcm, 22050, 1, 1.0f, [&] { ++Done; });
    EXPECT_EQ(R.Output->Device().Id, "spk");
    TAudioEngine::Stop(R, 50);
    EXPECT_TRUE(R.Active());
    B->Pull("spk", 2205 + 512);
    EXPECT_FALSE(R.Active());
    QCoreApplication::processEvents();
    EXPECT_EQ(Done, 1);

    // A file that cannot be read does not start.
    QString Error;
    EXPECT_FALSE(Engine.PlayFile("", "/no/such/file.mp3", 1.0f, {}, nullptr, &Error).Valid());
    EXPECT_FALSE(Error.isEmpty());
}

TEST(Playback, NullOutputKeepsTime)
{
    // Without any device the sound still "plays" in real time and ends.
    TAudioEngine Engine(nullptr);
    bool Done = false;
    TPlayback P = Engine.PlayPcm("Default", QByteArray(4410 * 2, '\x10'), 44100, 1, 1.0f, [&] { Done = true; });
    ASSERT_TRUE(P.Valid());
    EXPECT_TRUE(P.Output->IsNull());
    QElapsedTimer T;
    T.start();
    while (!Done && T.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(Done);
    EXPECT_GE(T.elapsed(), 50); // about 100 ms of sound, not instantly
}

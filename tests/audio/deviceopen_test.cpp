// An output device, and a recording input, opened and closed while the sound server does not answer:
// the window's thread waits for it at most a moment, then goes on. The open's
// outcome arrives later; a close that overran ends on the device's own thread,
// and nothing renders into the output's mixer once the output is gone.

#include "audiofixtures.h"
#include "fakeaudiobackend.h"
#include "core/threadreaper.h"
#include "platform/audio/audiocapture.h"
#include "platform/audio/audiooutput.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {
// The window's own wait is 100 ms; this leaves room for a loaded machine and
// stays far below the 5 s the held device takes.
constexpr qint64 WindowGoesOnMs = 1500;
} // namespace

TEST(DeviceOpen, AnOpenTheServerHoldsLeavesTheWindowFreeAndItsOutcomeArrivesLater) {
    struct TRow {
        const char *Case;
        bool Refused;
    };
    for (const TRow &r : {TRow{"opens late", false}, TRow{"refused late: goes on without sound", true}}) {
        SCOPED_TRACE(r.Case);
        TFakeAudioBackend backend;
        backend.HeldOpenIds = {"held"};
        if (r.Refused)
            backend.FailingIds = {"held"};
        QElapsedTimer took;
        took.start();
        auto out = std::make_unique<TAudioOutput>(&backend, FakeDevice(QStringLiteral("Held"), "held"));
        EXPECT_LT(took.elapsed(), WindowGoesOnMs);
        EXPECT_TRUE(out->Ok()); // not known yet: the output stands
        EXPECT_EQ(out->Mixer().RenderedFrames(), 0);
        backend.Release();
        ASSERT_TRUE(WaitFor([&] { return backend.OutputsOpened.load() == 1; }, 5000));
        if (r.Refused) {
            // The mixer goes on in real time, as on a device that failed.
            EXPECT_TRUE(WaitFor([&] { return out->Mixer().RenderedFrames() > 0; }, 5000));
        } else {
            EXPECT_EQ(backend.Pull("held", 512).size(), size_t(512) * KvMixChannels);
            EXPECT_EQ(out->Mixer().RenderedFrames(), 512);
        }
        out.reset();
        EXPECT_TRUE(WaitFor([] { return ThreadsToReap() == 0; }, 5000));
    }
}

TEST(DeviceOpen, ACloseTheServerHoldsEndsOnTheDeviceThreadAndNothingRendersAfter) {
    TFakeAudioBackend backend;
    backend.HeldCloseIds = {"held"};
    auto out = std::make_unique<TAudioOutput>(&backend, FakeDevice(QStringLiteral("Held"), "held"));
    ASSERT_TRUE(out->Ok());
    ASSERT_EQ(backend.OutputsOpened.load(), 1); // opened within the window's wait
    QElapsedTimer took;
    took.start();
    out.reset();
    EXPECT_LT(took.elapsed(), WindowGoesOnMs);
    // The device still pulls while its close is held: silence, not the freed mixer.
    EXPECT_EQ(Peak(backend.PullNow("held", 256)), 0.0f);
    backend.Release();
    EXPECT_TRUE(WaitFor([&] { return backend.OutputsClosed.load() == 1 && ThreadsToReap() == 0; }, 5000));
}

TEST(DeviceOpen, ARecordingInputTheServerHoldsLeavesTheWindowFree) {
    const std::vector<float> Block(size_t(256) * 2, 0.25f);
    {
        SCOPED_TRACE("held open");
        TFakeAudioBackend backend;
        backend.InputList = {FakeDevice(QStringLiteral("Held"), "held", true)};
        backend.HeldOpenIds = {"held"};
        TAudioCapture cap(&backend);
        QElapsedTimer took;
        took.start();
        ASSERT_TRUE(cap.StartKeeping(QStringLiteral("Held"), 1.0f, 44100, 2, 44100));
        EXPECT_LT(took.elapsed(), WindowGoesOnMs);
        EXPECT_TRUE(cap.Running());
        backend.Release();
        ASSERT_TRUE(WaitFor([&] { return backend.InputsOpened.load() == 1; }, 5000));
        EXPECT_TRUE(backend.Push("held", Block));
        EXPECT_TRUE(WaitFor([&] { return cap.FramesKept() == 256; }, 5000));
    }
    {
        SCOPED_TRACE("held close");
        TFakeAudioBackend backend;
        backend.InputList = {FakeDevice(QStringLiteral("Held"), "held", true)};
        backend.HeldCloseIds = {"held"};
        auto cap = std::make_unique<TAudioCapture>(&backend);
        ASSERT_TRUE(cap->StartKeeping(QStringLiteral("Held"), 1.0f, 44100, 2, 44100));
        ASSERT_EQ(backend.InputsOpened.load(), 1);
        QElapsedTimer took;
        took.start();
        cap.reset();
        EXPECT_LT(took.elapsed(), WindowGoesOnMs);
        // The device still delivers while its close is held: into nothing.
        backend.Push("held", Block);
        backend.Release();
        EXPECT_TRUE(WaitFor([&] { return backend.InputsClosed.load() == 1 && ThreadsToReap() == 0; }, 5000));
    }
}

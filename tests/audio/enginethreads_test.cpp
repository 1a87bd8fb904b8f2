// The engine opened from two threads at once, as at the program's start: the
// speech thread opens the voice output while the window's thread opens the
// main output. The real backend asks the window's thread for its device list
// while it opens; an engine that held its lock across that would hang both.

#include "fakeaudiobackend.h"
#include "platform/audio/audioengine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

// Like the real backend: an output opened off the window's thread waits for
// the window's thread (bounded here, so that a hang fails the test instead of
// stopping it).
class TMainThreadBackend : public TFakeAudioBackend {
public:
    std::atomic<bool> WorkerInside{false};
    std::atomic<bool> MainNeverAnswered{false};
    std::mutex Guard; // the fake's maps are not made for two threads

    std::unique_ptr<IAudioOutputStream> OpenOutput(const TAudioDeviceInfo &Device, int Rate, int Channels,
                                                   TRenderFn Render, TFedFn Fed) override
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            WorkerInside = true;
            auto Answered = std::make_shared<QSemaphore>();
            QMetaObject::invokeMethod(QCoreApplication::instance(), [Answered] { Answered->release(); },
                                      Qt::QueuedConnection);
            if (!Answered->tryAcquire(1, 8000)) {
                MainNeverAnswered = true;
                return nullptr;
            }
        }
        std::lock_guard L(Guard);
        return TFakeAudioBackend::OpenOutput(Device, Rate, Channels, std::move(Render), std::move(Fed));
    }
};

struct TOpenCase {
    const char *WorkerDevice;
    const char *MainDevice;
};

} // namespace

TEST(AudioEngineThreads, OutputOpenedOnAWorkerWhileTheWindowThreadOpensOneNeverHangs)
{
    // The voice on the main output's device, and on a device of its own.
    const TOpenCase Cases[] = {{"Speakers", "Speakers"}, {"Headphones", "Speakers"}};
    for (const TOpenCase &C : Cases) {
        auto Backend = std::make_unique<TMainThreadBackend>();
        TMainThreadBackend *B = Backend.get();
        B->OutputList = {FakeDevice("Speakers", "spk", true), FakeDevice("Headphones", "hp")};
        TAudioEngine Engine(std::move(Backend));

        std::shared_ptr<TAudioOutput> Voice;
        std::thread Speech([&] { Voice = Engine.OpenOutput(QString::fromUtf8(C.WorkerDevice)); });
        // The window's thread opens its output once the worker is inside the backend.
        QElapsedTimer T;
        T.start();
        while (!B->WorkerInside && T.elapsed() < 5000)
            std::this_thread::yield();
        ASSERT_TRUE(B->WorkerInside) << C.WorkerDevice;
        auto Main = Engine.OpenOutput(QString::fromUtf8(C.MainDevice));
        const qint64 MainTook = T.elapsed();
        // Then it goes back to its events, where the worker's question waits.
        std::atomic<bool> Joined{false};
        while (!Joined) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (Voice || B->MainNeverAnswered || T.elapsed() > 15000)
                Joined = true;
        }
        Speech.join();
        EXPECT_FALSE(B->MainNeverAnswered) << C.WorkerDevice << ": the worker waited for the window's thread in vain";
        EXPECT_LT(MainTook, 4000) << C.WorkerDevice << ": the window's thread waited for the worker";
        ASSERT_TRUE(Main) << C.WorkerDevice;
        ASSERT_TRUE(Voice) << C.WorkerDevice;
        // One device still means one shared output, whoever came first.
        if (qstrcmp(C.WorkerDevice, C.MainDevice) == 0) {
            EXPECT_EQ(Voice.get(), Main.get()) << C.WorkerDevice;
        }
        EXPECT_EQ(Engine.OpenOutput(QString::fromUtf8(C.WorkerDevice)).get(), Voice.get());
    }
}

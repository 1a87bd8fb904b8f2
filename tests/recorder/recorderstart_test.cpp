// A recording whose encoder start holds (a program on a slow mount, a disk
// that does not answer): the window's thread waits for it a moment only,
// when the recorder goes and when the recording is stopped; the start that
// was given up ends on its worker and leaves no file behind.

#include "audio/audiofixtures.h"
#include "audio/fakeaudiobackend.h"
#include "library/recorder/voicerecorder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace {
// The window's own wait is 100 ms; room for a loaded machine, far below the
// 5 s the held start takes.
constexpr qint64 WindowGoesOnMs = 1500;

// Holds every encoder start until Release (at most 5 s).
struct THeldStart {
    std::mutex M;
    std::condition_variable Cv;
    bool Released = false;
    THeldStart()
    {
        TVoiceRecorder::HoldStartsForTests([this] {
            std::unique_lock L(M);
            Cv.wait_for(L, std::chrono::seconds(5), [this] { return Released; });
        });
    }
    void Release()
    {
        {
            std::lock_guard L(M);
            Released = true;
        }
        Cv.notify_all();
    }
    ~THeldStart()
    {
        Release();
        TVoiceRecorder::HoldStartsForTests({});
    }
};
} // namespace

TEST(RecorderStart, AnEncoderStartThatHoldsKeepsTheWindowWaitingAMomentOnly) {
    enum class TEnd { RecorderGoes, Stopped };
    struct TRow {
        const char *Case;
        TEnd End;
    };
    for (const TRow &r : {TRow{"the recorder goes", TEnd::RecorderGoes}, TRow{"stopped", TEnd::Stopped}}) {
        SCOPED_TRACE(r.Case);
        TFakeAudioBackend backend;
        backend.InputList = {FakeDevice(QStringLiteral("Mic"), "mic", true)};
        QTemporaryDir temp;
        TRecordSetup setup;
        setup.Format = 2; // WAV: no encoder program needed
        setup.Input = QStringLiteral("Mic");
        setup.TempDir = temp.path();
        THeldStart held;
        auto rec = std::make_unique<TVoiceRecorder>(&backend);
        ASSERT_EQ(rec->Start(setup), TRecStart::Ok);
        ASSERT_TRUE(rec->Starting());
        QElapsedTimer took;
        took.start();
        if (r.End == TEnd::RecorderGoes)
            rec.reset();
        else
            EXPECT_FALSE(rec->Stop().IsValid()); // nothing was recorded yet
        EXPECT_LT(took.elapsed(), WindowGoesOnMs);
        held.Release();
        // The start ends on its own and its take's file goes.
        EXPECT_TRUE(WaitFor([&] { return QDir(temp.path()).isEmpty(QDir::Files); }, 5000))
            << QDir(temp.path()).entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
        if (rec) {
            EXPECT_FALSE(rec->Starting());
            EXPECT_FALSE(rec->Recording());
        }
    }
}

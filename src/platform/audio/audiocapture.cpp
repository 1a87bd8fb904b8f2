/*
 * Runs one recording from an input device to a sink. The device's callback applies gain, clipping
 * and peak metering on the device's thread, then passes each block to Deliver on this object's
 * thread, where the sink and the kept blocks are handled without a lock. Start opens the sink
 * before the input; StartKeeping opens the input alone and lets Deliver store blocks until Attach
 * replays them. Stop and Detach close the input first, then run the deliveries still queued, so
 * the end of the recording reaches the sink.
 */
#include "platform/audio/audiocapture.h"

#include "core/log.h"
#include "platform/audio/devicechoice.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <cmath>

TAudioCapture::TAudioCapture(IAudioBackend *Backend, QObject *Parent) : QObject(Parent), FBackend(Backend) {}

TAudioCapture::~TAudioCapture()
{
    Stop();
}

bool TAudioCapture::Prepare(const QString &InputName, float Gain, int Channels, bool HaveSink,
                            TAudioDeviceInfo &Device)
{
    Stop();
    // Cleared after Stop, which may have just stored the previous sink's close error.
    FError.clear();
    FSinkEnded = false;
    FWritten = 0;
    FGain = Gain;
    FChannels = Channels;
    FKept.clear();
    FKeptFrames = FMaxKept = FDropped = 0;
    const QList<TAudioDeviceInfo> Inputs = FBackend ? FBackend->Inputs() : QList<TAudioDeviceInfo>();
    if (Inputs.isEmpty() || !HaveSink) {
        FError = HaveSink ? QStringLiteral("no recording device") : QStringLiteral("no sink");
        return false;
    }
    int Index = ChooseDevice(Inputs, InputName, TDeviceMatch::ExactLastWins, TMissingDevice::UseDefault);
    if (Index < 0)
        Index = DefaultDeviceOf(Inputs);
    Device = Inputs[Index];
    FDevice = Device.Name;
    return true;
}

bool TAudioCapture::Start(const QString &InputName, std::unique_ptr<IAudioSink> Sink, float Gain, int Rate,
                          int Channels)
{
    TAudioDeviceInfo Device;
    if (!Prepare(InputName, Gain, Channels, Sink != nullptr, Device))
        return false;
    if (!Sink->Open(Rate, Channels)) {
        FError = Sink->Error();
        return false;
    }
    // The sink is in place before the input opens, because Deliver discards blocks when there is
    // neither a sink nor a keeping limit.
    FSink = std::move(Sink);
    if (!OpenInput(Device, Rate)) {
        FSink->Close();
        FSink.reset();
        return false;
    }
    return true;
}

bool TAudioCapture::StartKeeping(const QString &InputName, float Gain, int Rate, int Channels, int64_t MaxFrames)
{
    TAudioDeviceInfo Device;
    if (!Prepare(InputName, Gain, Channels, true, Device))
        return false;
    // Set after Prepare, which zeroes it, and before the input can deliver. At least 1, as 0 tells
    // Deliver not to keep anything.
    FMaxKept = std::max<int64_t>(MaxFrames, 1);
    return OpenInput(Device, Rate);
}

bool TAudioCapture::OpenInput(const TAudioDeviceInfo &Device, int Rate)
{
    // FChannels is a plain int read on the device's thread; it may change only while no input is
    // open, which Prepare ensures by stopping first.
    FInput = std::make_unique<TAudioInput>(*FBackend, Device, Rate, FChannels, [this](const float *In, int Frames) {
        // On the device's thread: gain, clip, level; the sink gets it on ours.
        const float G = FGain;
        std::vector<float> Block(In, In + size_t(Frames) * FChannels);
        float L = 0, R = 0;
        for (size_t i = 0; i < Block.size(); ++i) {
            // With a gain of 5, a sample of 0.1 becomes 0.5, while 0.3 would be 1.5 and is held at
            // 1.0. The peaks are taken after this, so they never exceed 1.
            const float S = std::clamp(Block[i] * G, -1.0f, 1.0f);
            Block[i] = S;
            if (i % FChannels == 0)
                L = std::max(L, std::fabs(S));
            else
                R = std::max(R, std::fabs(S));
        }
        // Raises the shared peak without a lock: a failed exchange reloads Old, and the loop ends
        // once L is stored or a peak at least as high is there. TakePeaks may reset it to 0 at the
        // same time.
        float Old = FPeakL;
        while (L > Old && !FPeakL.compare_exchange_weak(Old, L)) {
        }
        Old = FPeakR;
        while (R > Old && !FPeakR.compare_exchange_weak(Old, R)) {
        }
        if (QThread::currentThread() == thread())
            Deliver(std::move(Block));
        else
            QMetaObject::invokeMethod(
                this, [this, B = std::move(Block)]() mutable { Deliver(std::move(B)); }, Qt::QueuedConnection);
    });
    if (!FInput->Ok())
        FInput.reset();
    if (!FInput) {
        FError = QStringLiteral("recording device cannot be opened: ") + FDevice;
        FKept.clear();
        FKeptFrames = FMaxKept = 0;
        return false;
    }
    return true;
}

void TAudioCapture::Deliver(std::vector<float> Block)
{
    if (!FSink && FMaxKept > 0) {
        // Kept for the sink to come; a bound keeps a sink that never comes
        // from eating the memory.
        FKeptFrames += int64_t(Block.size() / FChannels);
        FKept.push_back(std::move(Block));
        // With a limit of 1000 frames and blocks of 480, the third block makes 1440, so the oldest
        // goes and 960 remain. The newest block stays even if it alone exceeds the limit.
        while (FKeptFrames > FMaxKept && FKept.size() > 1) {
            const int64_t N = int64_t(FKept.front().size() / FChannels);
            FKept.pop_front();
            FKeptFrames -= N;
            FDropped += N;
        }
        return;
    }
    if (!FSink || FSinkEnded)
        return;
    if (!FSink->Alive() || !FSink->Write(Block.data(), int(Block.size() / FChannels))) {
        // Later blocks are skipped from here on, so the log gets one entry per capture. The sink
        // itself stays until Stop or Detach.
        FSinkEnded = true;
        WriteLog(false, QStringLiteral("Audio"), QStringLiteral("Capture"), QStringLiteral("sink stopped taking audio"),
                 FSink->Error());
        return;
    }
    FWritten += int64_t(Block.size() / FChannels);
}

bool TAudioCapture::Attach(std::unique_ptr<IAudioSink> Sink)
{
    FSink = std::move(Sink);
    // With keeping off and the sink set, the Deliver calls below write instead of storing again.
    // Blocks still waiting in the event queue run after this method returns, so they follow the
    // kept ones in order.
    FMaxKept = 0;
    if (FDropped > 0)
        WriteLog(false, QStringLiteral("Audio"), QStringLiteral("Capture"),
                 QStringLiteral("%1 frames recorded before the sink opened were dropped").arg(FDropped), FDevice);
    std::deque<std::vector<float>> Kept;
    Kept.swap(FKept);
    FKeptFrames = FDropped = 0;
    for (std::vector<float> &B : Kept)
        Deliver(std::move(B));
    return FSink && !FSinkEnded;
}

bool TAudioCapture::Stop()
{
    FKept.clear();
    FKeptFrames = FMaxKept = 0;
    if (!FInput && !FSink)
        return true;
    FInput.reset(); // no more blocks after this
    // Runs the Deliver calls the device's thread has queued for this object, while the sink is
    // still open; closing first would lose the last blocks. With no sink they are discarded, as
    // FMaxKept is already 0.
    QCoreApplication::sendPostedEvents(this);
    bool Ok = true;
    if (FSink) {
        Ok = FSink->Close();
        if (!Ok)
            FError = FSink->Error();
        FSink.reset();
    }
    return Ok;
}

std::unique_ptr<IAudioSink> TAudioCapture::Detach()
{
    // Unlike Stop, this leaves FKept and FMaxKept as they are, so without a sink the queued blocks
    // join the kept ones and a later Attach still gets them.
    FInput.reset(); // no more blocks after this
    QCoreApplication::sendPostedEvents(this);
    return std::move(FSink);
}

void TAudioCapture::TakePeaks(float &Left, float &Right)
{
    // Reading and zeroing in one atomic step keeps a peak raised in between from being lost.
    Left = FPeakL.exchange(0.0f);
    Right = FPeakR.exchange(0.0f);
}

#include "platform/audio/qtaudiobackend.h"

#include "core/log.h"
#include "core/threadwait.h"
#include "platform/audio/devicethread.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QAudioSource>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

QList<TAudioDeviceInfo> ToInfos(const QList<QAudioDevice> &Devices)
{
    QList<TAudioDeviceInfo> Out;
    for (const QAudioDevice &D : Devices)
        Out.append({D.description(), D.id(), D.isDefault()});
    return Out;
}

QAudioDevice FindDevice(const QList<QAudioDevice> &Devices, const QByteArray &Id)
{
    for (const QAudioDevice &D : Devices)
        if (D.id() == Id)
            return D;
    return {};
}

// The devices as last listed on the main thread: an output is opened on a
// thread of its own, which finds its device here without asking the main
// thread (which waits for that open a moment only).
std::mutex gListedLock;
QList<QAudioDevice> gListedOutputs, gListedInputs;

QList<QAudioDevice> Listed(QList<QAudioDevice> &Into, const QList<QAudioDevice> &Devices)
{
    std::lock_guard L(gListedLock);
    Into = Devices;
    return Devices;
}

QAudioDevice FindListed(const QList<QAudioDevice> &In, const QByteArray &Id)
{
    std::lock_guard L(gListedLock);
    return FindDevice(In, Id);
}

// Runs a function on the main thread and waits for it: QMediaDevices must be
// asked from the thread that owns the application object.
template <typename F> auto OnMainThread(F Fn)
{
    using R = decltype(Fn());
    QCoreApplication *App = QCoreApplication::instance();
    if (!App || QThread::currentThread() == App->thread())
        return Fn();
    R Result{};
    CallAndWait(App, [&] { Result = Fn(); }, "TQtAudioBackend::OnMainThread");
    return Result;
}

// The pull side of a sink: every read renders fresh frames from the mixer
// and converts them to 16-bit samples (the mixer has already clipped).
class TRenderDevice : public QIODevice {
public:
    // The buffer for the largest read is made here: the audio thread never allocates.
    TRenderDevice(TRenderFn Render, int Channels)
        : FRender(std::move(Render)), FChannels(Channels), FBuf(size_t(MaxFrames) * size_t(Channels))
    {
    }
    static constexpr int MaxFrames = 16384;
    qint64 bytesAvailable() const override { return 1 << 20; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *Data, qint64 MaxLen) override
    {
        const int FrameBytes = FChannels * 2;
        const int Frames = int(std::min<qint64>(MaxLen / FrameBytes, MaxFrames));
        if (Frames <= 0)
            return 0;
        FRender(FBuf.data(), Frames);
        auto *Out = reinterpret_cast<qint16 *>(Data);
        const size_t Samples = size_t(Frames) * size_t(FChannels);
        for (size_t i = 0; i < Samples; ++i)
            Out[i] = qint16(std::lrint(FBuf[i] * 32767.0f));
        return qint64(Frames) * FrameBytes;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    TRenderFn FRender;
    int FChannels;
    std::vector<float> FBuf;
};

class TQtOutputStream : public IAudioOutputStream {
public:
    TQtOutputStream(const QAudioDevice &Device, int Rate, int Channels, TRenderFn Render)
    {
        FThread.setObjectName(QStringLiteral("kv-audio-out"));
        FAnchor.moveToThread(&FThread);
        FThread.start(QThread::TimeCriticalPriority);
        QAudioFormat Format;
        Format.setSampleRate(Rate);
        Format.setChannelCount(Channels);
        Format.setSampleFormat(QAudioFormat::Int16);
        FLatencyMs = TQtAudioBackend::BufferMs;
        // The device is opened and closed on the stream's own thread; the
        // caller is the output's device thread (TAudioOutput), never the window's.
        CallAndWait(
            &FAnchor,
            [&] {
                FRender = Render;
                FPull = new TRenderDevice(std::move(Render), Channels);
                FPull->open(QIODevice::ReadOnly);
                FSink = new QAudioSink(Device, Format);
                FSink->setBufferSize(qsizetype(Rate) * Channels * 2 * TQtAudioBackend::BufferMs / 1000);
                FSink->start(FPull);
                FActive = FSink->error() == QAudio::NoError;
                QObject::connect(FSink, &QAudioSink::stateChanged, &FAnchor, [this, Rate, Channels, Device] {
                    if (FSink && FSink->error() != QAudio::NoError && FSink->error() != QAudio::UnderrunError &&
                        !FFallback)
                        StartFallback(Rate, Channels, Device.description());
                });
            },
            "TQtAudioStream::Open");
    }
    ~TQtOutputStream() override
    {
        // The device is opened and closed on the stream's own thread; the
        // caller is the output's device thread (TAudioOutput), never the window's.
        CallAndWait(
            &FAnchor,
            [&] {
                delete FFallback;
                FFallback = nullptr;
                if (FSink) {
                    FSink->disconnect(&FAnchor);
                    FSink->stop();
                }
                delete FSink;
                delete FPull;
                FSink = nullptr;
                FPull = nullptr;
            },
            "TQtAudioStream::Close");
        FThread.quit();
        WaitThreadEnd(FThread, "TQtAudioStream::Close");
    }
    bool Active() const override { return FActive; }
    int LatencyMs() const override { return FLatencyMs; }

private:
    // The device went away (unplugged, server gone): the mixer goes on in
    // real time without sound, so positions, fades and end notifications
    // still come and nobody waits for a sound that never ends.
    void StartFallback(int Rate, int Channels, const QString &Name)
    {
        FActive = false;
        WriteLog(false, QStringLiteral("Audio"), QStringLiteral("Output"),
                 QStringLiteral("device failed, going on without sound"), Name);
        FFallback = new QTimer;
        FClock.start();
        FDone = 0;
        // Made once, before the first step: the steps never allocate.
        FScratch.assign(size_t(StepFrames) * size_t(Channels), 0.0f);
        QObject::connect(FFallback, &QTimer::timeout, &FAnchor, [this, Rate] {
            const qint64 Due = FClock.elapsed() * Rate / 1000;
            while (FDone < Due) {
                const int Frames = int(std::min<qint64>(Due - FDone, StepFrames));
                FRender(FScratch.data(), Frames);
                FDone += Frames;
            }
        });
        FFallback->start(20);
    }

    QThread FThread;
    QObject FAnchor; // lives on the stream's thread; calls are queued to it
    TRenderFn FRender;
    QTimer *FFallback = nullptr;
    QElapsedTimer FClock;
    qint64 FDone = 0;
    std::vector<float> FScratch;
    static constexpr int StepFrames = 4096;
    QAudioSink *FSink = nullptr;
    TRenderDevice *FPull = nullptr;
    std::atomic<bool> FActive{false};
    int FLatencyMs = 0;
};

// The push side of a source: whatever arrives is converted to floats and
// handed to the capture function on the stream's thread. The close reads
// what the device holds first: the sound server sends whole fragments, so
// the last one recorded is waited for (DrainMs at most) until every frame
// recorded by the moment of the close has come.
class TQtInputStream : public IAudioInputStream {
public:
    TQtInputStream(const QAudioDevice &Device, int Rate, int Channels, TCaptureFn Capture)
        : FChannels(Channels), FRate(Rate), FCapture(std::move(Capture))
    {
        FThread.setObjectName(QStringLiteral("kv-audio-in"));
        FAnchor.moveToThread(&FThread);
        FThread.start(QThread::HighPriority);
        QAudioFormat Format;
        Format.setSampleRate(Rate);
        Format.setChannelCount(Channels);
        Format.setSampleFormat(QAudioFormat::Int16);
        // The device is opened and closed on the stream's own thread; the
        // caller is the input's device thread (TAudioInput), never the window's.
        CallAndWait(
            &FAnchor,
            [&] {
                FSource = new QAudioSource(Device, Format);
                // Small fragments: what the server holds back at the close is little.
                FSource->setBufferSize(qsizetype(Rate) * Channels * 2 * FragmentMs / 1000);
                FIn = FSource->start();
                FActive = FIn && FSource->error() == QAudio::NoError;
                if (!FIn)
                    return;
                QObject::connect(FIn, &QIODevice::readyRead, &FAnchor, [this] { Pump(); });
            },
            "TQtAudioStream::Open");
    }
    ~TQtInputStream() override
    {
        // The device is opened and closed on the stream's own thread; the
        // caller is the input's device thread (TAudioInput), never the window's.
        CallAndWait(
            &FAnchor,
            [&] {
                if (FSource) {
                    Drain();
                    FSource->stop();
                }
                delete FSource;
                FSource = nullptr;
                FIn = nullptr;
            },
            "TQtAudioStream::Close");
        FThread.quit();
        WaitThreadEnd(FThread, "TQtAudioStream::Close");
    }
    bool Active() const override { return FActive; }

    static constexpr int FragmentMs = 20;
    static constexpr int DrainMs = 60;

private:
    // Everything the device has delivered so far, to the capture function.
    void Pump()
    {
        if (!FIn)
            return;
        const QByteArray Bytes = FIn->readAll();
        const int Frames = int(Bytes.size() / (2 * FChannels));
        if (Frames <= 0)
            return;
        FBuf.resize(size_t(Frames) * FChannels);
        const auto *S = reinterpret_cast<const qint16 *>(Bytes.constData());
        for (size_t i = 0; i < FBuf.size(); ++i)
            FBuf[i] = float(S[i]) / 32768.0f;
        FDelivered += Frames;
        FCapture(FBuf.data(), Frames);
    }

    // Reads until every frame the device recorded by now has come (the
    // server's clock says how many), or DrainMs passed.
    void Drain()
    {
        if (!FIn || !FActive)
            return;
        const qint64 Due = FSource->processedUSecs() * FRate / 1000000;
        QElapsedTimer Waited;
        Waited.start();
        Pump();
        while (FDelivered < Due && Waited.elapsed() < DrainMs) {
            PauseFor(2, "CaptureDrain");
            Pump();
        }
    }

    QThread FThread;
    QObject FAnchor;
    QAudioSource *FSource = nullptr;
    QIODevice *FIn = nullptr;
    int FChannels;
    int FRate;
    TCaptureFn FCapture;
    qint64 FDelivered = 0;
    std::vector<float> FBuf;
    std::atomic<bool> FActive{false};
};

// The input's close is waited for a moment only (TAudioInput): the drain and
// the stop after it must fit in it, or the last frames are cut off there.
static_assert(TQtInputStream::DrainMs + TQtInputStream::FragmentMs < TDeviceThread<IAudioInputStream>::WindowWaitMs,
              "the input's drain must end within the wait for its close");

} // namespace

QList<TAudioDeviceInfo> TQtAudioBackend::Outputs()
{
    return OnMainThread([] { return ToInfos(Listed(gListedOutputs, QMediaDevices::audioOutputs())); });
}

QList<TAudioDeviceInfo> TQtAudioBackend::Inputs()
{
    return OnMainThread([] { return ToInfos(Listed(gListedInputs, QMediaDevices::audioInputs())); });
}

std::unique_ptr<IAudioOutputStream> TQtAudioBackend::OpenOutput(const TAudioDeviceInfo &Device, int Rate, int Channels,
                                                                TRenderFn Render, TFedFn)
{
    QAudioDevice D = FindListed(gListedOutputs, Device.Id);
    if (D.isNull())
        D = OnMainThread([&] { return FindDevice(QMediaDevices::audioOutputs(), Device.Id); });
    if (D.isNull()) {
        WriteLog(false, QStringLiteral("Audio"), QStringLiteral("OpenOutput"), QStringLiteral("device not found"),
                 Device.Name);
        return nullptr;
    }
    auto S = std::make_unique<TQtOutputStream>(D, Rate, Channels, std::move(Render));
    if (!S->Active()) {
        WriteLog(false, QStringLiteral("Audio"), QStringLiteral("OpenOutput"), QStringLiteral("device did not start"),
                 Device.Name);
        return nullptr;
    }
    return S;
}

std::unique_ptr<IAudioInputStream> TQtAudioBackend::OpenInput(const TAudioDeviceInfo &Device, int Rate, int Channels,
                                                              TCaptureFn Capture)
{
    QAudioDevice D = FindListed(gListedInputs, Device.Id);
    if (D.isNull())
        D = OnMainThread([&] { return FindDevice(QMediaDevices::audioInputs(), Device.Id); });
    if (D.isNull()) {
        WriteLog(false, QStringLiteral("Audio"), QStringLiteral("OpenInput"), QStringLiteral("device not found"),
                 Device.Name);
        return nullptr;
    }
    auto S = std::make_unique<TQtInputStream>(D, Rate, Channels, std::move(Capture));
    if (!S->Active()) {
        WriteLog(false, QStringLiteral("Audio"), QStringLiteral("OpenInput"), QStringLiteral("device did not start"),
                 Device.Name);
        return nullptr;
    }
    return S;
}

#pragma once
// The pad engine on the program's audio layer: a live and a preview output
// chosen by name (one shared output when both name the same device), pad
// files opened on the press as decoding sources on a pool of their own (a
// slow disk or mount never holds up the caller; the stream joins the mixer
// on the first call after its file is ready), decoded ahead by the audio
// layer's feeding threads (a slow disk silences only its own pad, never the
// device), fades in the mixer, and a faded stream freed on the first Tick
// 50 ms after its fade. Main thread only; its state and position calls never
// wait for the device's render.

#include "pads/ipadengine.h"
#include "platform/audio/audioengine.h"
#include "platform/audio/decodersource.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

// The usable output devices by name, in the system's order.
QStringList OutputDeviceNames(TAudioEngine &AAudio);
// -1 for an empty name, else the index in ADevices of the first device of
// that name (ignoring case), -2 when none has it.
int DeviceIndexByName(const QList<TAudioDeviceInfo> &ADevices, const QString &AName);
// The index of the system default in ADevices (0 when none is flagged).
int DefaultDeviceIndex(const QList<TAudioDeviceInfo> &ADevices);

class TAudioPadEngine : public IPadEngine {
public:
    // ALive, APreview: an index into AAudio.Outputs() as listed now, -1 for
    // the system default, -2 for no device. Equal choices share one output.
    TAudioPadEngine(TAudioEngine &AAudio, int ALive, int APreview);
    // The host's choice by stored names: an empty live name is the default
    // device, an empty preview name no preview; an unknown name no output.
    static std::shared_ptr<TAudioPadEngine> ByNames(TAudioEngine &AAudio, const QString &ALive,
                                                    const QString &APreview);
    ~TAudioPadEngine() override;
    TAudioPadEngine(const TAudioPadEngine &) = delete;
    TAudioPadEngine &operator=(const TAudioPadEngine &) = delete;

    // How a pad's file becomes a source (tests and benchmarks put a reader
    // that stalls in place); by default TDecoderSource::Open, without the
    // background count of the length (the container's statement serves until
    // the file has been played to its end).
    using TSourceOpener = std::function<std::unique_ptr<TDecoderSource>(const QString &AFile, int AMixRate,
                                                                         QString *AError)>;
    void SetSourceOpener(TSourceOpener AOpener);

    QString LastError() const { return FLastError; }
    std::shared_ptr<TAudioOutput> Output(TPadOutput AOutput) const { return FOut[AOutput]; }
    // The mixer channel of a handle (0 when gone), and how many streams fade.
    int MixerChannel(int AHandle) const { return FStreams.value(AHandle).Channel; }
    int FadingCount() const { return int(FFading.size()); }
    // Frames of silence the stream played because its file was not decoded
    // in time (a disk that stalls); 0 for a handle that is gone.
    int64_t Underruns(int AHandle) const;

    bool HasOutput(TPadOutput AOutput) override { return FOut[AOutput] != nullptr; }
    int Open(const QString &AFile, TPadOutput AOutput) override;
    TOpenFailure OpenError(int AHandle) override;
    void SetOnOpenAnswered(std::function<void()> AOnAnswered) override;
    void Start(int AHandle, bool ALoop, double AVolume, bool AFromStart) override;
    void Pause(int AHandle) override;
    void Stop(int AHandle, int AFadeMs) override;
    void SetVolume(int AHandle, double AVolume) override;
    TEngineState State(int AHandle) override;
    double Duration(int AHandle) override;
    double Position(int AHandle) override;
    double FileDuration(const QString &AFile) override;
    void Release(int AHandle) override;
    void Tick() override;

private:
    struct TStream {
        TAudioOutput *Out = nullptr;
        int Channel = 0; // 0 while its file is opened or after it failed
        // Owned by the mixer channel, which lives until Free removes it.
        TDecoderSource *Source = nullptr;
        QString File;
        bool Opening = true;
        TOpenFailure Why = TOpenFailure::None; // why its file could not be opened
    };
    // Sources opened on the pool, waiting to be taken on the caller's thread.
    struct TOpened;
    // Takes the sources opened meanwhile: each joins the mixer of its stream,
    // or is dropped when its stream was freed meanwhile.
    void TakeOpened();
    struct TFade {
        int Handle;
        qint64 Due; // monotonic ms at which the stream is freed
    };
    std::shared_ptr<TAudioOutput> InitDevice(TAudioEngine &AAudio, const QList<TAudioDeviceInfo> &ADevices,
                                             int ADevice);
    void Free(int AHandle);

    std::shared_ptr<TAudioOutput> FOut[2];
    QHash<int, TStream> FStreams; // every stream not yet freed, fading ones too
    QList<TFade> FFading;
    int FNextHandle = 1;
    QString FLastError;
    TSourceOpener FOpener;
    // File lengths counted in the background; shared with the counting jobs.
    struct TLengths;
    std::shared_ptr<TLengths> FLengths;
    std::shared_ptr<TOpened> FOpened;
};

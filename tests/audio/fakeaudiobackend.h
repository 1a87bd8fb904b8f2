#pragma once
// The device seam's fake: a list of named devices, outputs that the test
// renders by hand (no clock), inputs that the test feeds.

#include "platform/audio/audiobackend.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

class TFakeAudioBackend : public IAudioBackend {
public:
    QList<TAudioDeviceInfo> OutputList, InputList;
    QList<QByteArray> FailingIds; // devices that refuse to open
    QList<QByteArray> ThrowingIds; // devices whose driver throws while opening
    // Devices whose open, or close, holds (a sound server that does not
    // answer) until Release(), at most 5 s.
    QList<QByteArray> HeldOpenIds, HeldCloseIds;
    void Release();
    // What an input still holds when it is closed (recorded, not yet
    // delivered), by device id: its close hands it over, as a real device
    // does with what its buffer holds at the moment of the close.
    std::map<QByteArray, std::vector<float>> HeldAtClose;
    // Opens (made or refused) and closes of outputs that have come back.
    std::atomic<int> OutputsOpened{0}, OutputsClosed{0};
    std::atomic<int> InputsOpened{0}, InputsClosed{0};

    QList<TAudioDeviceInfo> Outputs() override { return OutputList; }
    QList<TAudioDeviceInfo> Inputs() override { return InputList; }
    std::unique_ptr<IAudioOutputStream> OpenOutput(const TAudioDeviceInfo &Device, int Rate, int Channels,
                                                   TRenderFn Render, TFedFn Fed) override;
    std::unique_ptr<IAudioInputStream> OpenInput(const TAudioDeviceInfo &Device, int Rate, int Channels,
                                                 TCaptureFn Capture) override;

    // How often each device id was opened (sharing shows as 1).
    std::map<QByteArray, int> Opened;
    // Renders Frames from the open output of that device id, in device blocks
    // of at most 1024 frames, as a device does in real time: before each
    // block it waits (up to 10 s) until the sources have it decoded. Empty
    // when the device is not open.
    std::vector<float> Pull(const QByteArray &Id, int Frames);
    // The same without waiting for the sources: what they lack is silence.
    std::vector<float> PullNow(const QByteArray &Id, int Frames);
    // Feeds interleaved frames into the open input of that device id.
    bool Push(const QByteArray &Id, const std::vector<float> &Frames);

    struct TOut;
    struct TIn;
    void Hold(const QList<QByteArray> &Ids, const QByteArray &Id);
    // Devices open and close on threads of their own: the maps are theirs
    // and the test's.
    std::recursive_mutex FMapLock;
    std::mutex FHoldLock;
    std::condition_variable FHoldEnd;
    bool FReleased = false;
    std::map<QByteArray, TOut *> Outs;
    std::map<QByteArray, TIn *> Ins;
};

TAudioDeviceInfo FakeDevice(const QString &Name, const char *Id, bool IsDefault = false);

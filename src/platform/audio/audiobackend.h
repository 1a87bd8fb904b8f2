#pragma once
// The device seam: the system's audio outputs and inputs. The real one speaks
// to Qt Multimedia (PulseAudio); tests put a fake in its place, so the mixer,
// the decoder and the capture path run without sound.

#include "platform/audio/audiotypes.h"

#include <QList>
#include <functional>
#include <memory>

// Fills Frames interleaved frames of Channels floats; called on the device's
// own thread, at its pace.
using TRenderFn = std::function<void(float *Out, int Frames)>;
// Whether Frames can be rendered now without a source running dry. Real
// devices never ask; a device driven faster than real time (a test, a
// benchmark) waits for it before each block.
using TFedFn = std::function<bool(int Frames)>;
// Receives Frames interleaved frames of Channels floats from an input.
using TCaptureFn = std::function<void(const float *In, int Frames)>;

class IAudioOutputStream {
public:
    virtual ~IAudioOutputStream() = default;
    // Whether the device is really playing (false after a device failure).
    virtual bool Active() const = 0;
    // Milliseconds of audio the device holds before it is heard.
    virtual int LatencyMs() const = 0;
};

// An open input. Its close (the destructor) first hands Capture what the
// device still holds, recorded up to that moment (its buffer, what the sound
// server has not sent yet), and only then lets the device go: a recording
// stopped now holds everything said until now.
class IAudioInputStream {
public:
    virtual ~IAudioInputStream() = default;
    virtual bool Active() const = 0;
};

class IAudioBackend {
public:
    virtual ~IAudioBackend() = default;
    virtual QList<TAudioDeviceInfo> Outputs() = 0;
    virtual QList<TAudioDeviceInfo> Inputs() = 0;
    // Starts pulling audio from Render at once; nullptr when the device cannot
    // be opened. The stream stops when it is destroyed.
    virtual std::unique_ptr<IAudioOutputStream> OpenOutput(const TAudioDeviceInfo &Device, int Rate, int Channels,
                                                           TRenderFn Render, TFedFn Fed) = 0;
    virtual std::unique_ptr<IAudioInputStream> OpenInput(const TAudioDeviceInfo &Device, int Rate, int Channels,
                                                         TCaptureFn Capture) = 0;
};

#pragma once
// The pad player's view of the audio: streams bound to the live or the
// preview output, addressed by handles. The real one plays through the audio
// layer (TAudioPadEngine); tests put a scripted one in its place.

#include "pads/padtypes.h"

#include <QString>
#include <functional>

class IPadEngine {
public:
    virtual ~IPadEngine() = default;
    // Whether that output is usable at all.
    virtual bool HasOutput(TPadOutput AOutput) = 0;
    // A stream bound to the output, not yet playing; 0 when there is no
    // output or no file name. The file may be opened off the caller's thread
    // (never waited for): State says esOpening until it is ready, esFailed
    // (OpenError says why) when it cannot be opened. Start it once ready.
    virtual int Open(const QString &AFile, TPadOutput AOutput) = 0;
    virtual TOpenFailure OpenError(int AHandle) = 0;
    // Called on the caller's thread as soon as an open has its answer (State
    // tells which), so that a pad starts the moment its file is ready rather
    // than at the next tick. An engine whose opens are ready at once never
    // calls it.
    virtual void SetOnOpenAnswered(std::function<void()> AOnAnswered) { (void)AOnAnswered; }
    // Plays, repeating when ALoop, at AVolume (1.0 unchanged); from the
    // beginning when AFromStart, else from the paused position.
    virtual void Start(int AHandle, bool ALoop, double AVolume, bool AFromStart) = 0;
    virtual void Pause(int AHandle) = 0;
    // Fades out over AFadeMs and frees the stream afterwards, or frees it at
    // once when AFadeMs <= 0; the handle is dead for the caller afterwards.
    virtual void Stop(int AHandle, int AFadeMs) = 0;
    virtual void SetVolume(int AHandle, double AVolume) = 0;
    // esEnded once a stream that does not repeat has played to its end.
    virtual TEngineState State(int AHandle) = 0;
    // Seconds; negative when unknown.
    virtual double Duration(int AHandle) = 0;
    virtual double Position(int AHandle) = 0;
    // Length of a file not opened for playing; negative when it cannot be
    // read. LengthCounting while the length is still being counted in the
    // background (it never waits for it): ask again later.
    static constexpr double LengthCounting = -2.0;
    virtual double FileDuration(const QString &AFile) = 0;
    // Frees a stream that has ended.
    virtual void Release(int AHandle) = 0;
    // Periodic housekeeping (frees streams whose fade is over).
    virtual void Tick() = 0;
};

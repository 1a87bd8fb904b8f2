#pragma once
// The main window's side of the voice-track recorder: the record button and
// its keys (Ctrl+R, Space while recording), the level meter, what the
// presenter hears at start, stop and upload, the take into the player and the
// voice-track list, and the retry of a failed upload. The recording itself is
// TVoiceRecorder's.

#include "recorderhost.h"

#include <QObject>
#include <memory>

class IAudioBackend;

class TMainRecorder : public QObject {
public:
    TMainRecorder(IRecorderHost &Host, IAudioBackend *Backend, QObject *Parent = nullptr);
    ~TMainRecorder() override;

    // The record button: stops a running recording, else starts one.
    void Toggle();
    bool Recording() const;
    // The main timer: while recording, the level (left | right << 16) and
    // the byte count shown; false when not recording.
    bool Level(quint32 &Level);

    TVoiceRecorder &Recorder() { return *FRec; }

private:
    void StartRecording();
    void StopRecording();
    void Upload(const TRecTake &Take, const QString &Name);
    void EncoderEnded(const TRecTake &Take);
    void Uploaded(quint64 Job, bool Ok, const QString &Name, const QString &Error, const TRecTake &Take);

    IRecorderHost &FHost;
    std::unique_ptr<TVoiceRecorder> FRec;
};

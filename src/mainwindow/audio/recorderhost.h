#pragma once
// What the voice-track recorder needs of the main window, as one narrow
// interface: the program's one works on the window, tests may put their own
// in its place.

#include "files/ftptypes.h"
#include "library/recorder/pendingtakes.h"
#include "library/recorder/voicerecorder.h"

#include <QString>

enum class TRecState { Idle, Starting, Recording };
// What the player is freed for: the cue editor's question names it.
enum class TPlayerFreedFor { Recording, Take };

class IRecorderHost {
public:
    virtual ~IRecorderHost() = default;
    // The recording options of now ([Init] "Encoding", "RecVolume", the
    // recording device, the station).
    virtual TRecordSetup Setup() = 0;
    // The voice-track folder of the current preset (empty: none).
    virtual QString VTDir() = 0;
    // What a background session copies (taken on the main thread).
    virtual TFileServerSettings ServerSettings() = 0;
    // The player lets go of what it holds (its buttons follow).
    virtual void FreePlayer() = 0;
    // The take into the player, not started: a recorded take, with no
    // server file until its upload succeeded, announced as Title.
    virtual bool LoadIntoPlayer(const QString &File, const QString &Title) = 0;
    // The cue editor's question about its unsaved edits before the player
    // lets go of its file: false when the presenter chose to stay.
    virtual bool MayFreePlayer(TPlayerFreedFor For) = 0;
    virtual bool PlayerHolds(const QString &File) = 0;
    // The take's upload succeeded: when the player still holds File, it
    // stands at ServerFile now, as the server held it after the upload
    // (Written), and its local file, out of the pending folder, is LocalFile.
    virtual void TakeOnServer(const QString &File, const QString &ServerFile, const QString &LocalFile,
                              const TServerOrigin &Written) = 0;
    // Idle: the panel and the button "Record" as usual. Starting: the button
    // "Stop" (it cancels), the panel not red yet. Recording: the panel red
    // and the button "Stop". The window's Recording flag is set unless Idle.
    virtual void ShowRecording(TRecState State) = 0;
    // The recorded byte count beside the level meter.
    virtual void ShowRecorded(qint64 Bytes) = 0;
    // Appended to the status bar and spoken; Box: also in an error box.
    virtual void Report(const QString &Text, bool Box) = 0;
    // Where takes wait for their upload (the program's data folder).
    virtual QString PendingFolder() { return TPendingTakes::DefaultFolder(); }
    // After an upload: the voice-track list read again with Name selected.
    virtual void ShowUploaded(const QString &VTDir, const QString &Name) = 0;
};

#pragma once
// What a trim of a voice track or listener message will do, decided before
// anything is touched: the part between cue 1 and the end cue, the format
// to write (the one the file's extension names), and where the result goes
// on the file server. A trim that cannot be done is refused with the text
// that says why.

#include <QString>
#include <cstdint>

enum class TTrimEncoder { Wav, Lame, OggEnc };

enum class TTrimRefusal {
    None,
    NoServerFile,     // a recorded take not uploaded yet: there is nothing to replace
    NotVTOrMessage,   // only voice tracks and listener messages are trimmed
    NoCue1,           // cue 1 unset or at the start
    EndNotAfterStart, // the end cue lies at or before cue 1: nothing between them
    NothingLeft,      // cue 1 at or past the end of the file
    UnknownFormat,    // a voice track of a format that cannot be written again
};

struct TTrimInput {
    QString ServerPath;      // the file on the server (the player's file)
    bool IsVoiceTrack = false;
    bool IsMessage = false;
    int64_t Cue1 = -1;       // positions in frames of the file's rate; -1 unset
    int64_t Cue10 = -1;      // the end cue; below 1: the end of the file
    int64_t Length = 0;      // the file's length in frames
    QString MsgFolder;       // the message folder (messages only)
};

struct TTrimPlan {
    TTrimRefusal Refusal = TTrimRefusal::None;
    int64_t Start = 0, End = 0;   // frames [Start, End)
    QString OutExt;               // ".mp3", ".ogg", ".wav"
    TTrimEncoder Encoder = TTrimEncoder::Lame;
    QString TargetPath;           // server path of the trimmed file
    bool ReplaceTarget = false;   // a voice track replaces itself; a message never replaces a file
    bool Ok() const { return Refusal == TTrimRefusal::None; }
};

TTrimPlan PlanTrim(const TTrimInput &In);

// The output extension of a server file name: its own in lower case,
// ".mp3" without one; empty when no encoder writes that format.
QString TrimOutputExt(const QString &ServerPath);

// The spoken refusal (empty for None).
QString TrimRefusalText(TTrimRefusal Refusal);
// "kvx_vttrim" + extension in the program's private temporary folder.
QString TrimWorkFile(const QString &OutExt);

// The trim's texts: the question (spoken and in the box), the start, the
// outcome. Messages name the subfolder the original moves into; their
// English texts stand in for keys a language file lacks.
QString TrimQuestionSpoken(bool IsMessage, const QString &MsgDirOriginal);
QString TrimQuestionText(bool IsMessage, const QString &MsgDirOriginal);
QString TrimStartText();
QString TrimFailedText();
QString TrimUploadFailedText(bool IsMessage);
// What the server said of a failed upload, said after the failure.
QString TrimUploadReasonText(const QString &Reason);
// A message's new name is taken by another file on the server.
QString TrimExistsText();
QString TrimMoveFailedText(const QString &MsgDirOriginal);
// The trimmed message could not take the original's place, and the
// original could not come back: it is in MsgDirOriginal as Name.
QString TrimAsideText(const QString &MsgDirOriginal, const QString &Name);
QString TrimDoneText(bool IsMessage, const QString &MsgDirOriginal);
// A take's name is another file's by now: the trimmed take went up as Name.
QString TrimTakeNewNameText(const QString &Name);

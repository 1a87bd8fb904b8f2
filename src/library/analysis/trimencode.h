#pragma once
// Writes the part [Start, End) of a local audio file again, in the format of
// the trim's plan: WAV directly, MP3 through lame, Ogg Vorbis through
// oggenc (each fed WAV data on its standard input). The result counts only
// when the encoder ended well and the written file holds the part's length.

#include "trimplan.h"

#include <QString>
#include <atomic>

struct TTrimEncodeJob {
    QString LocalFile;     // the player's local copy
    int64_t Start = 0, End = 0;
    TTrimEncoder Encoder = TTrimEncoder::Lame;
    QString WorkFile;      // overwritten
    QString ProgramDir;    // encoders beside the program come first; empty: the running program's
};

struct TTrimEncodeResult {
    bool Ok = false;
    QString Error;
    int64_t Frames = 0;    // frames the written file holds
    int Rate = 0;
};

TTrimEncodeJob MakeTrimEncodeJob(const TTrimPlan &Plan, const QString &LocalFile);

// The encoder program: beside the program, else on the PATH; empty when
// there is none.
QString FindEncoder(const QString &Name, const QString &ProgramDir = QString());

// Runs on a worker (or in a click: it blocks). Logs under "CueEditor",
// "BitBtnTrimVTClick".
TTrimEncodeResult TrimEncode(const TTrimEncodeJob &Job, const std::atomic<bool> *Abort = nullptr);

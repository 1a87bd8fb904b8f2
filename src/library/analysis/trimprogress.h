#pragma once
// The trim's upload as the presenter follows it: a line in the status bar
// for each step the worker hands over (the percent, the kilobytes and the
// speed, figured as the file server's own transfers figure them), and a short
// spoken note each time the upload passes a quarter of the file (25, 50 and
// 75 %). The start and the end are said by the trim itself, so the voice
// guide says a few words in all, never one per step.

#include <QString>

class TTrimUploadProgress {
public:
    struct TStep {
        QString Line;   // for the status bar (not spoken)
        QString Spoken; // empty: nothing to say at this step
    };

    // A new upload of Size bytes starts.
    void Start(qint64 Size);
    // Count bytes are through ElapsedMs after the start.
    TStep Step(qint64 Count, qint64 ElapsedMs);
    int Percent() const { return FPercent; }

private:
    qint64 FSize = 0;
    int FPercent = 0;
    int FSaid = 0; // the last quarter said (percent)
};

#pragma once
// The tempo of a local audio file (SoundTouch's BPM detection) over its
// first seconds.

#include <QString>
#include <atomic>

// The seconds the detection looks at: the file's length, at most 180 s.
double BpmAnalysisSeconds(double LengthSeconds);

struct TBpmResult {
    bool Ok = false;  // a tempo was found
    double Bpm = 0;
    QString Text;     // the nearest whole number ("0" format); empty without a tempo
    QString Error;
};

// Runs on a worker. Abort (may be null) breaks off (no tempo).
TBpmResult DetectBpm(const QString &File, double AnalysisSeconds, const std::atomic<bool> *Abort = nullptr);

// The nearest whole number; empty for no tempo (0 or below, not finite).
QString BpmText(double Bpm);

// What the presenter hears: at the start, and with the result.
QString BpmStartText();
QString BpmDoneText(const TBpmResult &R);

#pragma once
// Audio made at test time for the cue editor's tools (ffmpeg, sox,
// espeak-ng, lame, oggenc), and ffmpeg's own loudness figure to compare with.

#include "audio/audiofixtures.h"

#include <QString>

// A stereo sine of Hz at Dbfs peak level, Seconds long, as 16-bit WAV.
bool MakeSine(const QString &Path, double Dbfs, int Rate, int Channels, double Seconds, int Hz = 1000);
// Silence as 16-bit WAV.
bool MakeSilence(const QString &Path, int Rate, double Seconds);
// Clicks (30 ms, 1 kHz) at Bpm, Seconds long, stereo 44.1 kHz WAV.
bool MakeClickTrack(const QString &Path, int Bpm, double Seconds);
// Pink noise with a tone, stereo 44.1 kHz, encoded by the target's extension.
bool MakeMusic(const QString &Path, double Seconds);
// A spoken voice track (espeak-ng) in the target's format (.wav, .ogg, .mp3).
bool MakeVoiceTrack(const QString &Path, const QString &Text);

// ffmpeg's integrated loudness of the file (-af ebur128), NaN when it gave none.
double FfmpegIntegratedLoudness(const QString &Path);
// Frames of a file as our decoder counts them (-1 when it cannot be read).
int64_t DecodedFrames(const QString &Path, int *Rate = nullptr, int *Channels = nullptr);

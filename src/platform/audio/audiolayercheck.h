#pragma once
// Whether the audio layer this program was built for is the one loaded: the
// FFmpeg libraries found at run time must have the major versions the
// program was compiled against, or decoding may misbehave in silence.

#include <QString>

// True when the layer works; Detail names the libraries and their versions
// (or the one that does not fit).
bool AudioLayerCheck(QString *Detail = nullptr);

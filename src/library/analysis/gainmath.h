#pragma once
// The cue editor's gain: the track bar in tenths of a dB, its label, the
// gain proposed from the measured loudness and the target, and whether
// "Set Gain" is offered (with its hint).

#include "core/texts/texts.h"

#include <QLocale>
#include <QString>

// The loudness of a file that was not (or could not be) measured.
constexpr double LufsNotMeasured = 100.0;
inline bool LufsMeasured(double Lufs) { return Lufs != LufsNotMeasured; }

// The gain bar runs from -100 to 100 in tenths of a dB.
constexpr int GainTrackMin = -100, GainTrackMax = 100;
double GainOfTrack(int Position);
// The bar position of a gain: truncated to tenths, within the bar.
int TrackOfGain(double Gain);
// The linear factor of a gain in dB.
double GainFactor(double GainDb);

// A figure as "##0.0" (one decimal, no grouping; -0.0 is written 0.0), with
// the decimal separator of the program's language unless Locale is given.
QString GainFigure(double Value, const QLocale &Locale = LanguageLocale());
// The gain label: "+" before a positive gain, then "##0.0 dB".
QString GainText(double Gain, const QLocale &Locale = LanguageLocale());

// Whether a gain differs from the stored one (marks the cues changed).
bool GainChanged(double Gain, double Saved);

// The gain that brings the measured loudness to the target: the current
// gain plus the difference, at 0.1 resolution; the current gain when the two
// agree at that resolution.
double ProposedGain(double TargetLufs, double Lufs, double Gain);

struct TSetGainState {
    bool Enabled = false;
    QString Hint;
};
// "Set Gain": offered when the loudness is measured and the proposal differs
// from the current gain at 0.1 resolution; never for a voice track or a
// listener message. The hint names the loudness, the target and the proposal.
TSetGainState SetGainState(double Lufs, double Gain, int TargetLufs, bool VTOrMessage,
                           const QLocale &Locale = LanguageLocale());

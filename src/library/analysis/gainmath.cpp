/*
 * Converts a gain between dB, the bar's tenths and a linear factor, and formats it for display.
 * SetGainState builds on these to decide whether a proposed gain is worth offering; no state is
 * kept.
 */
#include "gainmath.h"

#include "core/kvxshared.h"
#include "core/texts/texts.h"

#include <algorithm>
#include <cmath>

double GainOfTrack(int Position) { return Position / 10.0; }

int TrackOfGain(double Gain)
{
    if (!std::isfinite(Gain))
        return 0;
    // A small tolerance, so 3.3 dB (33.0000000001 tenths or 32.99999999) stays 33.
    const double t = std::trunc(Gain * 10.0 + (Gain >= 0 ? 1e-9 : -1e-9));
    // Clamped while still a double, since a huge gain would not fit an int; 12.5 dB gives 125 and
    // ends at 100.
    return int(std::clamp(t, double(GainTrackMin), double(GainTrackMax)));
}

// An amplitude factor: 20 dB is 10, -20 dB is 0.1.
double GainFactor(double GainDb) { return std::pow(10.0, GainDb / 20.0); }

QString GainFigure(double Value, const QLocale &Locale) { return NumberText(Value, 1, Locale); }

QString GainText(double Gain, const QLocale &Locale)
{
    return (Gain > 0 ? QStringLiteral("+") : QString()) + GainFigure(Gain, Locale) + QStringLiteral(" dB");
}

bool GainChanged(double Gain, double Saved) { return Gain != Saved; }

double ProposedGain(double TargetLufs, double Lufs, double Gain) { return ApplyDelta(TargetLufs, Lufs, Gain); }

TSetGainState SetGainState(double Lufs, double Gain, int TargetLufs, bool VTOrMessage, const QLocale &Locale)
{
    TSetGainState S;
    if (!LufsMeasured(Lufs)) {
        S.Hint = Tr(QStringLiteral("Tags-Gain-Unclear"));
        return S;
    }
    const double G = ProposedGain(TargetLufs, Lufs, Gain);
    auto Tenths = [](double V) { return std::llround(V * 10.0); };
    // Compared in whole tenths: 2.04 and 1.96 both round to 20 and count as equal. The hint is
    // filled even when the button stays disabled.
    S.Enabled = !VTOrMessage && Tenths(G) != Tenths(Gain);
    S.Hint = TransLang(QStringLiteral("Tags-Gain-Hint"),
                       {GainFigure(Lufs, Locale), TargetLufs, GainText(G, Locale)});
    return S;
}

/*
 * Decodes the first part of an audio file to float frames and feeds them block by block to
 * SoundTouch's detector, all on the calling thread. A result is usable when Ok is set; otherwise
 * Error says why, and BpmDoneText turns either into the user's message.
 */
#include "bpmdetect.h"

#include "core/texts/texts.h"
#include "platform/audio/audiodecoder.h"

#include <algorithm>
#include <cmath>
#include <soundtouch/BPMDetect.h>
#include <vector>

double BpmAnalysisSeconds(double LengthSeconds)
{
    // The negated test also catches NaN. A length of 240 s gives 180, one of 95 s gives 95.
    if (!(LengthSeconds > 0))
        return 0;
    return std::min(LengthSeconds, 180.0);
}

QString BpmText(double Bpm)
{
    // The upper bound keeps llround within its range; 127.6 becomes "128".
    if (!std::isfinite(Bpm) || Bpm <= 0 || Bpm > 1e6)
        return {};
    return QString::number(std::llround(Bpm));
}

TBpmResult DetectBpm(const QString &File, double AnalysisSeconds, const std::atomic<bool> *Abort)
{
    TBpmResult R;
    TAudioDecoder D;
    D.SetLengthScan(false);
    if (File.isEmpty() || !D.Open(File)) {
        R.Error = File.isEmpty() ? QStringLiteral("no local copy") : D.Error();
        return R;
    }
    // More than two channels: the tempo lies in the front pair.
    if (D.Channels() > 2 && !D.Open(File, 0, 2)) {
        R.Error = D.Error();
        return R;
    }
    const int C = D.OutChannels(), Rate = D.OutRate();
    if (!(AnalysisSeconds > 0) || Rate <= 0) {
        R.Error = QStringLiteral("nothing to analyse");
        return R;
    }
    soundtouch::BPMDetect Detect(C, Rate);
    // Counted in frames, not samples: 180 s at 44100 Hz are 7938000 frames. The buffer therefore
    // needs C floats for each frame.
    int64_t Left = int64_t(std::llround(AnalysisSeconds * Rate));
    std::vector<float> Buf(size_t(16384) * C);
    while (Left > 0) {
        if (Abort && Abort->load(std::memory_order_relaxed)) {
            R.Error = QStringLiteral("aborted");
            return R;
        }
        const int N = D.Read(Buf.data(), int(std::min<int64_t>(Left, 16384)));
        // A file that ends early is no error: the tempo is taken from the frames fed so far.
        if (N <= 0)
            break;
        Detect.inputSamples(Buf.data(), N);
        Left -= N;
    }
    R.Bpm = Detect.getBpm();
    R.Text = BpmText(R.Bpm);
    R.Ok = !R.Text.isEmpty();
    if (!R.Ok)
        R.Error = QStringLiteral("no tempo found");
    return R;
}

QString BpmStartText() { return Tr(QStringLiteral("Tags-CalcBPM-Start")); }

QString BpmDoneText(const TBpmResult &R)
{
    if (R.Ok)
        return Tr(QStringLiteral("Tags-CalcBPM-OK")) + QLatin1Char(' ') + R.Text;
    return Tr(QStringLiteral("Tags-CalcBPM-Fail"));
}

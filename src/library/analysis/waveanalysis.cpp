/*
 * Decodes an audio file once and gets two things from the same blocks: a list of peaks per fixed
 * block of frames, and the integrated loudness, measured on a second thread. AnalyseWave takes a
 * buffer from TLoudnessPipe, decodes into it, lets TPeakCollector read it and then gives it back
 * for measuring. The peaks do not depend on any drawing size; WaveColumns later groups them into
 * the columns of a given area and applies the gain there, so a new size or gain needs no new
 * decoding.
 */
#include "waveanalysis.h"

#include "core/log.h"
#include "core/threadwait.h"
#include "gainmath.h"
#include "loudnessmeter.h"
#include "platform/audio/audiodecoder.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

const QString Unit = QStringLiteral("CueEditor");
const QString Routine = QStringLiteral("TagsWaveLoad");
constexpr int ReadFrames = 16384;

// Measures on a thread of its own while the caller decodes: the two halves
// of the work then overlap instead of adding up. Blocks go round between a
// free list and a queue, so memory stays a few blocks whatever the length.
class TLoudnessPipe {
public:
    // The thread starts last, when the meter, the lock and the six buffers exist. FThread is also
    // declared last, behind all the members that Run uses.
    TLoudnessPipe(int Rate, int Channels) : FMeter(Rate, Channels)
    {
        for (int i = 0; i < 6; ++i)
            FFree.emplace_back(size_t(ReadFrames) * Channels);
        FThread = std::thread([this] { Run(); });
    }
    ~TLoudnessPipe() { Finish(); }

    // A buffer to decode into; waits while every buffer is being measured.
    std::vector<float> Take()
    {
        std::unique_lock L(FLock);
        WaitCondition(FCv, L, "TLoudnessPipe::Take", [&] { return !FFree.empty(); });
        std::vector<float> B = std::move(FFree.front());
        FFree.pop_front();
        return B;
    }
    // Takes the buffer over with the number of valid frames in it. Each buffer from Take must come
    // back this way, or the pool shrinks until Take waits forever.
    void Put(std::vector<float> &&B, int Frames)
    {
        std::lock_guard L(FLock);
        FQueue.push_back({std::move(B), Frames});
        FCv.notify_all();
    }
    // Waits until everything queued is measured.
    void Finish()
    {
        {
            std::lock_guard L(FLock);
            // The destructor calls this again after AnalyseWave has; the flag makes the second
            // call return without joining twice.
            if (FDone)
                return;
            FDone = true;
            FCv.notify_all();
        }
        // Joined outside the lock, because Run needs the lock to empty the queue and leave.
        JoinThread(FThread, "TLoudnessPipe::Finish");
    }
    // Reads the meter without the lock, so it may be called only after Finish, when the measuring
    // thread has ended.
    bool Integrated(double &Lufs) const { return FMeter.Integrated(Lufs); }

private:
    struct TItem {
        std::vector<float> Data;
        int Frames;
    };
    void Run()
    {
        for (;;) {
            TItem It;
            {
                std::unique_lock L(FLock);
                WaitCondition(FCv, L, "TLoudnessPipe::Run", [&] { return !FQueue.empty() || FDone; });
                // The thread leaves only with an empty queue: blocks still waiting when FDone is
                // set are measured first.
                if (FQueue.empty())
                    return;
                It = std::move(FQueue.front());
                FQueue.pop_front();
            }
            // Measured without holding the lock, so the decoding thread can go on taking and
            // queueing buffers meanwhile.
            FMeter.Add(It.Data.data(), size_t(It.Frames));
            std::lock_guard L(FLock);
            FFree.push_back(std::move(It.Data));
            FCv.notify_all();
        }
    }

    TLoudnessMeter FMeter;
    std::mutex FLock;
    std::condition_variable FCv;
    std::deque<std::vector<float>> FFree;
    std::deque<TItem> FQueue;
    bool FDone = false;
    std::thread FThread;
};

// Adds the peaks of Frames frames to the running block.
struct TPeakCollector {
    // Channels must be set before the first Add: it determines how the samples are laid out and
    // whether PeakR is filled.
    TWaveAnalysis &A;
    float L = 0, R = 0;
    int InBlock = 0;

    void Add(const float *F, int Frames)
    {
        const int C = A.Channels;
        int i = 0;
        while (i < Frames) {
            // Up to the end of the running block, without a test per frame.
            const int N = std::min(Frames - i, WaveBlockFrames - InBlock);
            const float *P = F + size_t(i) * C;
            float l = L, r = R;
            if (C == 1) {
                for (int k = 0; k < N; ++k)
                    l = std::max(l, std::fabs(P[k]));
            } else if (C == 2) {
                for (int k = 0; k < N; ++k) {
                    l = std::max(l, std::fabs(P[2 * k]));
                    r = std::max(r, std::fabs(P[2 * k + 1]));
                }
            } else {
                // With more than two channels only the first two count towards the peaks; the
                // loudness meter still gets them all.
                for (int k = 0; k < N; ++k) {
                    l = std::max(l, std::fabs(P[size_t(k) * C]));
                    r = std::max(r, std::fabs(P[size_t(k) * C + 1]));
                }
            }
            L = l;
            R = r;
            InBlock += N;
            i += N;
            if (InBlock == WaveBlockFrames)
                Flush();
        }
    }
    // Called for each full block and once more at the end for a shorter last one. Without frames
    // it adds nothing, so a length that is an exact multiple gets no extra block.
    void Flush()
    {
        if (InBlock == 0)
            return;
        A.PeakL.push_back(L);
        if (A.Channels > 1)
            A.PeakR.push_back(R);
        L = R = 0;
        InBlock = 0;
    }
};

} // namespace

TWaveAnalysis AnalyseWave(const QString &File, const std::atomic<bool> *Abort)
{
    TWaveAnalysis A;
    TAudioDecoder D;
    D.SetLengthScan(false);
    if (File.isEmpty() || !D.Open(File)) {
        A.Error = File.isEmpty() ? QStringLiteral("no local copy") : D.Error();
        WriteLog(false, Unit, Routine, QStringLiteral("decoding failed: ") + A.Error, File);
        return A;
    }
    A.Rate = D.Rate();
    A.Channels = D.Channels();
    // Used only to reserve memory. The length reported is the sum of the frames really read, so a
    // wrong or missing estimate does no harm.
    const int64_t Estimate = std::max<int64_t>(D.Length(), 0);
    if (Estimate > 0) {
        A.PeakL.reserve(size_t(Estimate / WaveBlockFrames + 64));
        if (A.Channels > 1)
            A.PeakR.reserve(size_t(Estimate / WaveBlockFrames + 64));
    }
    TPeakCollector Peaks{A};
    TLoudnessPipe Meter(A.Rate, A.Channels);
    bool Aborted = false;
    for (;;) {
        // Relaxed order is enough: the flag stands alone and no other data is read on the strength
        // of it.
        if (Abort && Abort->load(std::memory_order_relaxed)) {
            Aborted = true;
            break;
        }
        std::vector<float> B = Meter.Take();
        const int N = D.Read(B.data(), ReadFrames);
        if (N <= 0) {
            Meter.Put(std::move(B), 0);
            break;
        }
        // The peaks must be taken before Put, which moves the buffer away to the other thread.
        Peaks.Add(B.data(), N);
        A.Frames += N;
        Meter.Put(std::move(B), N);
    }
    Peaks.Flush();
    Meter.Finish();
    if (Aborted) {
        // Drops the peaks gathered so far, so that an aborted analysis cannot be taken for a short
        // file.
        A = TWaveAnalysis();
        A.Error = QStringLiteral("aborted");
        return A;
    }
    A.Ok = true;
    A.Measured = Meter.Integrated(A.Loudness);
    WriteLog(true, Unit, Routine,
             QStringLiteral("length %1 frames = %2 s, %3 Hz, %4 ch, codec %5, file %6 bytes")
                 .arg(A.Frames)
                 .arg(A.Rate > 0 ? double(A.Frames) / A.Rate : 0.0, 0, 'f', 2)
                 .arg(A.Rate)
                 .arg(A.Channels)
                 .arg(D.Info().Codec)
                 .arg(QFileInfo(File).size()),
             File);
    return A;
}

TWaveColumns WaveColumns(const TWaveAnalysis &A, const TWaveArea &Area, double GainDb)
{
    TWaveColumns Out;
    if (Area.Empty())
        return Out;
    const int W = Area.W;
    Out.resize(W);
    const int64_t N = WaveFramesPerColumn(A.Frames, W);
    const int64_t Blocks = int64_t(A.PeakL.size());
    // Lists of unequal length are treated as mono too, which keeps the index into PeakR within
    // range below.
    const bool Mono = A.Mono() || A.PeakR.size() != A.PeakL.size();
    const double Factor = GainFactor(GainDb);
    // Column i takes the blocks that start within its frames [i N, (i+1) N).
    auto FirstBlock = [&](int64_t Col) { return (Col * N + WaveBlockFrames - 1) / WaveBlockFrames; };
    for (int i = 0; i < W; ++i) {
        // If a block were 100 frames and N 250, column 0 would take blocks 0 to 2 and column 1
        // blocks 3 and 4, so no block is counted twice. Both ends are limited to the blocks
        // present; a column behind the end keeps peaks of 0.
        const int64_t From = std::min(FirstBlock(i), Blocks), To = std::min(FirstBlock(i + 1), Blocks);
        float L = 0, R = 0;
        for (int64_t k = From; k < To; ++k) {
            L = std::max(L, A.PeakL[size_t(k)]);
            if (!Mono)
                R = std::max(R, A.PeakR[size_t(k)]);
        }
        Out[i] = WaveColumn(L, R, Mono, Factor, Area.H);
    }
    return Out;
}

double TagsLufsOf(const TWaveAnalysis &A, double GainDb)
{
    // A gain in dB shifts the loudness by the same amount, so it is simply added instead of
    // measuring again.
    return A.Ok && A.Measured ? A.Loudness + GainDb : LufsNotMeasured;
}

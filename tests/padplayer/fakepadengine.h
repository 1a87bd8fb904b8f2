#pragma once
// A scripted IPadEngine: records what the player asks, lets the test say
// which outputs exist, which files open, and when a stream has ended.

#include "pads/ipadengine.h"

#include <QHash>
#include <QSet>
#include <QStringList>

class TFakePadEngine : public IPadEngine {
public:
    struct TStream {
        QString File;
        TPadOutput Output = poLive;
        bool Playing = false, Paused = false, Ended = false, Loop = false;
        double Volume = -1;
        bool LastFromStart = false;
        int StoppedWithFade = -1; // >= 0 once stopped
        bool Released = false;
        double Duration = 10, Position = 0;
        bool Opening = false, Failed = false;
        TOpenFailure OpenWhy = TOpenFailure::None;
    };
    bool Outputs[2] = {true, true};
    QSet<QString> MissingFiles;
    // Files whose streams stay opening until Opened or OpenFailed answers.
    QSet<QString> SlowFiles;
    QHash<int, TStream> Streams;
    QHash<QString, double> FileLengths;
    int FileDurationCalls = 0, Ticks = 0, NextHandle = 1;
    // Starts asked of a stream still opening or failed: always a fault.
    int StartsNotReady = 0;

    // The live stream of a file (the newest one).
    int HandleOf(const QString &File) const
    {
        int Best = 0;
        for (auto It = Streams.cbegin(); It != Streams.cend(); ++It)
            if (It->File == File && It.key() > Best)
                Best = It.key();
        return Best;
    }
    TStream &S(const QString &File) { return Streams[HandleOf(File)]; }

    bool HasOutput(TPadOutput O) override { return Outputs[O]; }
    int Open(const QString &File, TPadOutput O) override
    {
        if (File.isEmpty() || MissingFiles.contains(File))
            return 0;
        TStream St;
        St.File = File;
        St.Output = O;
        St.Opening = SlowFiles.contains(File);
        Streams.insert(NextHandle, St);
        return NextHandle++;
    }
    void Start(int H, bool Loop, double Volume, bool FromStart) override
    {
        TStream &St = Streams[H];
        if (St.Opening || St.Failed)
            ++StartsNotReady;
        St.Playing = true;
        St.Paused = false;
        St.Loop = Loop;
        St.Volume = Volume;
        St.LastFromStart = FromStart;
    }
    void Pause(int H) override { Streams[H].Paused = true; }
    void Stop(int H, int FadeMs) override
    {
        Streams[H].StoppedWithFade = std::max(0, FadeMs);
        Streams[H].Playing = false;
    }
    void SetVolume(int H, double V) override { Streams[H].Volume = V; }
    // The opening of each stream of that file is answered.
    void Opened(const QString &File)
    {
        for (TStream &St : Streams)
            if (St.File == File)
                St.Opening = false;
    }
    void OpenFailed(const QString &File, TOpenFailure Why)
    {
        for (TStream &St : Streams)
            if (St.File == File && St.Opening) {
                St.Opening = false;
                St.Failed = true;
                St.OpenWhy = Why;
            }
    }
    TOpenFailure OpenError(int H) override { return Streams.value(H).OpenWhy; }
    TEngineState State(int H) override
    {
        const TStream &St = Streams[H];
        if (St.Opening)
            return esOpening;
        if (St.Failed)
            return esFailed;
        return St.Ended ? esEnded : St.Paused ? esPaused : esPlaying;
    }
    double Duration(int H) override { return Streams[H].Duration; }
    double Position(int H) override { return Streams[H].Position; }
    // Files whose length is still being counted.
    QSet<QString> Counting;
    double FileDuration(const QString &File) override
    {
        ++FileDurationCalls;
        if (Counting.contains(File))
            return LengthCounting;
        return FileLengths.value(File, -1.0);
    }
    void Release(int H) override { Streams[H].Released = true; }
    void Tick() override { ++Ticks; }
};

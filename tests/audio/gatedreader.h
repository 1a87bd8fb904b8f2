#pragma once
// A frame reader for decoding sources that behaves like a file on a disk that
// stalls: a steady level (so that a mix shows who sounds), gates the test
// closes to hold the reader inside its next read or seek, and a record of
// the threads that called it. The gate outlives the reader: a source's
// worker may free the reader after the test has moved on.

#include "platform/audio/framereader.h"

#include <QElapsedTimer>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

struct TReaderGate {
    std::mutex M;
    std::condition_variable Cv;
    bool ReadsClosed = false, SeeksClosed = false;
    bool Held = false; // a call is waiting at a closed gate
    int Seeks = 0;
    std::set<std::thread::id> Threads;

    void CloseReads()
    {
        std::lock_guard L(M);
        ReadsClosed = true;
    }
    void CloseSeeks()
    {
        std::lock_guard L(M);
        SeeksClosed = true;
    }
    void Open()
    {
        std::lock_guard L(M);
        ReadsClosed = SeeksClosed = false;
        Cv.notify_all();
    }
    bool IsHeld()
    {
        std::lock_guard L(M);
        return Held;
    }
    // Waits (up to TimeoutMs) until a call is held at the gate.
    bool WaitHeld(int TimeoutMs)
    {
        std::unique_lock L(M);
        return Cv.wait_for(L, std::chrono::milliseconds(TimeoutMs), [&] { return Held; });
    }
    bool CalledOn(std::thread::id Id)
    {
        std::lock_guard L(M);
        return Threads.count(Id) > 0;
    }
    int SeekCount()
    {
        std::lock_guard L(M);
        return Seeks;
    }
    // Called by the reader: records the thread, waits while the gate is closed.
    void Pass(bool Seek)
    {
        std::unique_lock L(M);
        Threads.insert(std::this_thread::get_id());
        if (Seek)
            ++Seeks;
        bool &Closed = Seek ? SeeksClosed : ReadsClosed;
        if (!Closed)
            return;
        Held = true;
        Cv.notify_all();
        Cv.wait(L, [&] { return !Closed; });
        Held = false;
    }
};

class TGatedReader : public IFrameReader {
public:
    TGatedReader(std::shared_ptr<TReaderGate> Gate, float Level, int64_t Frames, int Rate = 44100)
        : FGate(std::move(Gate)), FLevel(Level), FFrames(Frames), FRate(Rate)
    {
    }
    int Read(float *Out, int Frames) override
    {
        FGate->Pass(false);
        const int N = int(std::clamp<int64_t>(FFrames - FPos, 0, Frames));
        std::fill(Out, Out + size_t(N) * 2, FLevel);
        FPos += N;
        return N;
    }
    bool Seek(int64_t Pos) override
    {
        FGate->Pass(true);
        if (Pos < 0 || Pos > FFrames)
            return false;
        FPos = Pos;
        return true;
    }
    int64_t KnownLength() override { return FFrames; }
    int Rate() const override { return FRate; }

private:
    std::shared_ptr<TReaderGate> FGate;
    float FLevel;
    int64_t FFrames, FPos = 0;
    int FRate;
};

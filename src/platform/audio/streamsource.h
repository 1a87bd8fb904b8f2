#pragma once
// An internet stream played by the mixer. A worker thread connects, decodes
// and fills a buffer ahead of playback, so a slow server never holds up the
// mixer: when the buffer runs dry the stream is silent (stalled) until data
// comes again. Its state, buffering level, header lines and title are read
// from any thread.

#include "platform/audio/audiosource.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class TStreamSource : public IAudioSource {
public:
    enum class TState { Connecting, Buffering, Playing, Stalled, Ended, Failed };

    // Starts connecting at once (http/https only); see State().
    explicit TStreamSource(const QString &Url, int MixRate = 44100, int BufferMs = 2000);
    ~TStreamSource() override;

    int Read(float *Out, int Frames) override;
    bool Seek(int64_t Pos) override { return Pos == FDelivered.load(); }
    int64_t Position() const override { return FDelivered; }
    int64_t Length() const override { return -1; }
    int Rate() const override { return FMixRate; }

    TState State() const { return FState; }
    // 0..100: how full the buffer is while it fills before playback.
    int BufferedPercent() const;
    QString Error() const;
    QByteArray Headers() const;  // "icy-name: ..." lines as the server sent them
    QByteArray Metadata() const; // the latest "StreamTitle='...';" packet

private:
    void Run(QString Url);

    const int FMixRate;
    const size_t FCapacity; // samples
    mutable std::mutex FMutex;
    std::condition_variable FRoom;
    std::deque<float> FBuf;
    std::atomic<TState> FState{TState::Connecting};
    std::atomic<bool> FStop{false};
    std::atomic<bool> FStarted{false}; // playback has begun (buffer was full once)
    std::atomic<int64_t> FDelivered{0}; // read by Position and Seek from other threads
    QString FError;
    QByteArray FHeaders, FMeta;
    std::thread FThread;
};

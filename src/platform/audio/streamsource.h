#pragma once
// An internet stream played by the mixer. A worker thread connects (see
// THttpStream), decodes and fills a buffer ahead of playback, so a slow
// server never holds up the mixer: when the buffer runs dry the stream is
// silent (stalled) and fills again before it goes on. Its state, buffering
// level, header lines and title are read from any thread. Freeing it never
// waits for the network: the worker is told to stop and ends by itself.

#include "platform/audio/audiosource.h"
#include "platform/audio/httpstream.h"

#include <QByteArray>
#include <QString>
#include <memory>

class TStreamSource : public IAudioSource {
public:
    enum class TState { Connecting, Buffering, Playing, Stalled, Ended, Failed };

    // Starts connecting at once (http/https only); see State(). BufferMs of
    // audio are gathered before playback starts, half of it after a stall.
    explicit TStreamSource(const QString &Url, int MixRate = 44100, int BufferMs = 2000,
                           const THttpStreamLimits &Limits = {});
    ~TStreamSource() override;

    int Read(float *Out, int Frames) override;
    bool Seek(int64_t Pos) override;
    int64_t Position() const override;
    int64_t Length() const override { return -1; }
    int Rate() const override { return FMixRate; }

    TState State() const;
    // 0..100: how far the buffer has filled towards the start (or restart).
    int BufferedPercent() const;
    // Why it failed (or None); the text says it in words.
    TStreamFailure Failure() const;
    QString Error() const;
    // The server's status line and header lines, empty until they came.
    QByteArray StatusLine() const;
    QByteArray Headers() const;  // "icy-name: ..." lines as the server sent them
    QByteArray Metadata() const; // the current ICY block ("StreamTitle='...';")
    // The current title (ICY, Ogg comments or HLS, whichever came last) and
    // a counter that moves on with each new one (0: none yet); a title sent
    // again unchanged does not count as new.
    QString Title(quint64 *Serial = nullptr) const;

    struct TShared;

private:
    const int FMixRate;
    std::shared_ptr<TShared> F;
};

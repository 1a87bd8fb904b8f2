#pragma once
// Where captured audio goes: a WAV file, or an external encoder's input.
// A sink is used only on the thread that started the capture.

#include <QString>
#include <atomic>

class QThread;

class IAudioSink {
public:
    virtual ~IAudioSink() = default;
    // Prepares for interleaved frames at Rate with Channels; false with
    // Error() set when it cannot.
    virtual bool Open(int Rate, int Channels) = 0;
    // After Open, on the same thread: waits up to TimeoutMs until the sink
    // takes what it is given (an encoder has begun to read its input).
    // Cancel, set from any thread, ends the wait early. False with Error()
    // set; the sink is closed then (an encoder is ended).
    virtual bool AwaitReady(int TimeoutMs, const std::atomic<bool> *Cancel = nullptr)
    {
        (void)TimeoutMs;
        (void)Cancel;
        return true;
    }
    // Takes interleaved float frames (already clipped to -1..1).
    virtual bool Write(const float *Frames, int Count) = 0;
    // Finishes the file (or ends the encoder's input and waits for it).
    virtual bool Close() = 0;
    // False once the sink can take no more (an encoder that exited).
    virtual bool Alive() const = 0;
    virtual QString Error() const = 0;
    // The sink is closed on Thread from now on (its objects move there;
    // called on the thread that used it so far).
    virtual void MoveToThread(QThread *) {}
};

/*
 * Calls the render function on its own thread at the pace of the steady clock and drops the
 * samples. The destructor sets the stop flag and then joins the thread.
 */
#include "platform/audio/nulloutputstream.h"
#include "core/threadwait.h"

#include <chrono>
#include <vector>

TNullOutputStream::TNullOutputStream(int Rate, int Channels, TRenderFn Render)
{
    FThread = std::thread([this, Rate, Channels, Render = std::move(Render)] { Run(Rate, Channels, Render); });
}

TNullOutputStream::~TNullOutputStream()
{
    FStop = true;
    // It notices within a tick (20 ms).
    TWindowWaitAllowed allowed("AudioDevice");
    JoinThread(FThread, "TNullOutputStream::~TNullOutputStream");
}

TAudioDeviceInfo TNullOutputStream::DeviceInfo()
{
    return {QStringLiteral("No sound"), QByteArrayLiteral("kv-null-output"), true};
}

void TNullOutputStream::Run(int Rate, int Channels, TRenderFn Render)
{
    using namespace std::chrono;
    const auto Start = steady_clock::now();
    int64_t Done = 0;
    std::vector<float> Buf;
    while (!FStop) {
        PauseFor(20, "TNullOutputStream::Run");
        // Counted from the start, not from the last tick, so a late wake-up is made good and no
        // drift builds up: 20 ms at 44100 Hz make 882 frames due.
        const int64_t Due = duration_cast<microseconds>(steady_clock::now() - Start).count() * Rate / 1000000;
        while (Done < Due && !FStop) {
            // After a long delay the backlog is rendered in pieces, which bounds the buffer and
            // lets the stop flag be seen between them.
            const int Frames = int(std::min<int64_t>(Due - Done, 4096));
            Buf.resize(size_t(Frames) * Channels);
            Render(Buf.data(), Frames);
            Done += Frames;
        }
    }
}

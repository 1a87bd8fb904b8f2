#pragma once
// One controller connection: finds its input and output port by name, keeps
// them open, reconnects when the device comes back, hands input to the main
// thread and sends note, controller and SysEx messages. Everything runs on
// the main thread except the link's input sink, which only fills the ring,
// and the sends: they run on a thread of their own, and the main thread
// waits for each at most SendTimeoutMs, so a device that stops reading
// cannot hold it. A send that does not finish in time counts as failed: the
// connection is dropped, and the link is left alone (no look at its ports,
// no reconnection) until that send has returned and the ports are closed.

#include "pads/midi/midicallthread.h"
#include "pads/midi/midilink.h"
#include "pads/midi/midiring.h"

#include <functional>
#include <memory>

class TLaunchpadMidi {
public:
    using TMsgEvent = std::function<void(TLaunchpadMidi *ASender, const TMidiMsg &AMsg)>;
    using TConnectionEvent = std::function<void(TLaunchpadMidi *ASender, bool AConnected)>;
    using TClockFn = std::function<quint64()>;

    // Nothing is opened until the first Poll.
    TLaunchpadMidi(TMidiLinkPtr ALink, const QString &AInName, const QString &AOutName);
    ~TLaunchpadMidi();
    TLaunchpadMidi(const TLaunchpadMidi &) = delete;
    TLaunchpadMidi &operator=(const TLaunchpadMidi &) = delete;

    // Called by the host's timer: delivers queued input, then keeps the
    // connection (a connection attempt or a port check every ReconnectMs).
    void Poll();
    void Close();

    bool SendNote(int AChannel, int ANumber, int AVelocity);
    bool SendControl(int AChannel, int ANumber, int AValue);
    bool SendSysex(const TMidiBytes &AData);
    bool SendRgb(const TLamps &ALamps);

    int SysexId() const { return FSysexId; }
    void SetSysexId(int AId) { FSysexId = quint8(AId & 0x7F); }
    quint32 ReconnectMs() const { return FReconnectMs; }
    void SetReconnectMs(quint32 AMs) { FReconnectMs = AMs; }
    int SendTimeoutMs() const { return FSendTimeoutMs; }
    void SetSendTimeoutMs(int AMs) { FSendTimeoutMs = AMs > 0 ? AMs : 1; }
    // A send that timed out has not returned yet: the link is left alone.
    bool SendHanging() const { return FCalls && FCalls->Hanging(); }
    void SetClock(TClockFn AClock);
    bool Connected() const { return FConnected; }
    QString LastError() const { return FLastError; }
    quint32 SendCount() const { return FSendCount; }
    quint32 SendMaxMs() const { return FSendMaxMs; }
    quint32 Dropped() const { return FRing->Dropped(); }
    QString InName() const { return FInName; }
    QString OutName() const { return FOutName; }

    TMsgEvent OnMessage;
    TConnectionEvent OnConnection;

private:
    void TryConnect();
    void CheckPorts();
    void Disconnect();
    void CloseLink();
    bool SendShortMsg(TMidiShort AShort);
    // Runs the link's send on the send thread; on failure or time-out the
    // connection is dropped with LastError AWhat + ": " + the reason.
    bool Send(const QString &AWhat, std::function<bool()> ASend);

    TMidiLinkPtr FLink;
    QString FInName, FOutName;
    // The listed names the open ports were found under.
    QString FOpenIn, FOpenOut;
    quint8 FSysexId = 13;
    std::shared_ptr<TMidiRing> FRing; // shared with the input sink, which may outlive a hanging close
    std::unique_ptr<TMidiCallThread> FCalls;
    int FSendTimeoutMs = 200;
    QString FLastError;
    quint32 FSendCount = 0;
    quint32 FSendMaxMs = 0;
    bool FConnected = false;
    quint64 FLastTry = 0;
    bool FHasTried = false;
    quint32 FReconnectMs = 1000;
    TClockFn FClock;
};

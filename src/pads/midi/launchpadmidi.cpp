#include "pads/midi/launchpadmidi.h"

#include "core/clock.h"

TLaunchpadMidi::TLaunchpadMidi(TMidiLinkPtr ALink, const QString &AInName, const QString &AOutName)
    : FLink(std::move(ALink)), FInName(AInName), FOutName(AOutName), FRing(std::make_shared<TMidiRing>()) {
    SetClock({});
}

TLaunchpadMidi::~TLaunchpadMidi() {
    // The link may outlive us (shared); its sink holds the ring until the
    // ports are closed, which after a hanging send happens on the send thread.
    Close();
}

void TLaunchpadMidi::SetClock(TClockFn AClock) {
    FClock = AClock ? std::move(AClock) : TClockFn([] { return quint64(::Clock().MonotonicMs()); });
}

void TLaunchpadMidi::Close() {
    if (!FLink)
        return;
    CloseLink();
    Disconnect();
}

// Closes the ports now, or after the send that hangs in the link.
void TLaunchpadMidi::CloseLink() {
    if (SendHanging())
        FCalls->After([Link = FLink] { Link->CloseAll(); });
    else
        FLink->CloseAll();
}

void TLaunchpadMidi::Disconnect() {
    FOpenIn.clear();
    FOpenOut.clear();
    if (!FConnected)
        return;
    FConnected = false;
    if (OnConnection)
        OnConnection(this, false);
}

void TLaunchpadMidi::Poll() {
    while (FConnected) {
        TMidiShort s;
        quint64 t;
        if (!FRing->Pop(s, t))
            break;
        if (OnMessage)
            OnMessage(this, DecodeShort(s, t));
    }
    if (!FLink || SendHanging())
        return;
    const quint64 now = FClock();
    if (FHasTried && now - FLastTry < FReconnectMs)
        return;
    FHasTried = true;
    FLastTry = now;
    if (FConnected)
        CheckPorts();
    else
        TryConnect();
}

void TLaunchpadMidi::CheckPorts() {
    const QStringList ins = FLink->ListInputs();
    const QStringList outs = FLink->ListOutputs();
    const int i = FindPort(FInName, ins);
    const int o = FindPort(FOutName, outs);
    // The name match ignores ALSA's client numbers; a port that now stands
    // under other numbers is a new port (the device came back between two
    // checks) and our open one is dead.
    const bool same = i >= 0 && o >= 0 && ins[i].compare(FOpenIn, Qt::CaseInsensitive) == 0 &&
                      outs[o].compare(FOpenOut, Qt::CaseInsensitive) == 0;
    if (same)
        return;
    FLastError = QStringLiteral("port missing in the list");
    FLink->CloseAll();
    Disconnect();
}

void TLaunchpadMidi::TryConnect() {
    const QStringList ins = FLink->ListInputs();
    const QStringList outs = FLink->ListOutputs();
    const int i = FindPort(FInName, ins);
    const int o = FindPort(FOutName, outs);
    if (i < 0 || o < 0)
        return;
    // Presses queued before the last disconnect are stale: never replay them.
    FRing->Clear();
    if (!FLink->OpenIn(ins[i], [Ring = FRing](TMidiShort AShort, quint64 ATick) { Ring->Push(AShort, ATick); }))
        return;
    if (!FLink->OpenOut(outs[o])) {
        FLink->CloseAll();
        return;
    }
    FOpenIn = ins[i];
    FOpenOut = outs[o];
    FConnected = true;
    if (OnConnection)
        OnConnection(this, true);
}

bool TLaunchpadMidi::Send(const QString &AWhat, std::function<bool()> ASend) {
    if (!FCalls)
        FCalls = std::make_unique<TMidiCallThread>();
    bool Ok = false;
    const TMidiCallThread::TResult R = FCalls->Call(std::move(ASend), FSendTimeoutMs, Ok);
    if (R == TMidiCallThread::TResult::Done && Ok)
        return true;
    if (R == TMidiCallThread::TResult::Done)
        FLastError = AWhat + QStringLiteral(": ") + FLink->LastError();
    else
        FLastError = AWhat + QStringLiteral(": timeout, the port did not take the message within %1 ms")
                                 .arg(FSendTimeoutMs);
    CloseLink();
    Disconnect();
    return false;
}

bool TLaunchpadMidi::SendShortMsg(TMidiShort AShort) {
    if (!FConnected)
        return false;
    return Send(QStringLiteral("Short"), [Link = FLink, AShort] { return Link->SendShort(AShort); });
}

bool TLaunchpadMidi::SendNote(int AChannel, int ANumber, int AVelocity) {
    return SendShortMsg(EncodeShort(mkNoteOn, AChannel, ANumber, AVelocity));
}

bool TLaunchpadMidi::SendControl(int AChannel, int ANumber, int AValue) {
    return SendShortMsg(EncodeShort(mkControl, AChannel, ANumber, AValue));
}

bool TLaunchpadMidi::SendSysex(const TMidiBytes &AData) {
    if (!FConnected)
        return false;
    const quint64 start = FClock();
    // The bytes are the send's own: a send that hangs outlives this call.
    const bool ok = Send(QStringLiteral("SysEx"), [Link = FLink, AData] { return Link->SendSysex(AData); });
    const quint64 took = FClock() - start;
    ++FSendCount;
    if (took > FSendMaxMs)
        FSendMaxMs = quint32(qMin<quint64>(took, 0xFFFFFFFFu));
    return ok;
}

bool TLaunchpadMidi::SendRgb(const TLamps &ALamps) {
    if (ALamps.isEmpty())
        return FConnected;
    return SendSysex(BuildRgbSysex(ALamps, FSysexId));
}

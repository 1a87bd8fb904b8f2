#include "pads/midi/launchpadmidi.h"

#include "core/clock.h"

TLaunchpadMidi::TLaunchpadMidi(TMidiLinkPtr ALink, const QString &AInName, const QString &AOutName)
    : FLink(std::move(ALink)), FInName(AInName), FOutName(AOutName), FRing(std::make_unique<TMidiRing>()) {
    SetClock({});
}

TLaunchpadMidi::~TLaunchpadMidi() {
    Close();
    // The link may outlive us (shared): Close made sure it no longer feeds the ring.
    FRing.reset();
}

void TLaunchpadMidi::SetClock(TClockFn AClock) {
    FClock = AClock ? std::move(AClock) : TClockFn([] { return quint64(::Clock().MonotonicMs()); });
}

void TLaunchpadMidi::Close() {
    if (!FLink)
        return;
    FLink->CloseAll();
    Disconnect();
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
    if (!FLink)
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
    TMidiRing *ring = FRing.get();
    if (!FLink->OpenIn(ins[i], [ring](TMidiShort AShort, quint64 ATick) { ring->Push(AShort, ATick); }))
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

bool TLaunchpadMidi::SendShortMsg(TMidiShort AShort) {
    if (!FConnected)
        return false;
    if (FLink->SendShort(AShort))
        return true;
    FLastError = QStringLiteral("Short: ") + FLink->LastError();
    FLink->CloseAll();
    Disconnect();
    return false;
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
    const bool ok = FLink->SendSysex(AData);
    const quint64 took = FClock() - start;
    ++FSendCount;
    if (took > FSendMaxMs)
        FSendMaxMs = quint32(qMin<quint64>(took, 0xFFFFFFFFu));
    if (ok)
        return true;
    FLastError = QStringLiteral("SysEx: ") + FLink->LastError();
    FLink->CloseAll();
    Disconnect();
    return false;
}

bool TLaunchpadMidi::SendRgb(const TLamps &ALamps) {
    if (ALamps.isEmpty())
        return FConnected;
    return SendSysex(BuildRgbSysex(ALamps, FSysexId));
}

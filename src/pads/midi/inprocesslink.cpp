/*
 * Plays the part of a MIDI device with one open input and one open output, all its state guarded
 * by FLock. OpenIn stores the sink that Inject later calls; both send functions first wait out a
 * stall and then pass through Deliver, which refuses the message or records it. An open port is a
 * name plus a live flag, so a port that was unplugged differs from one that was closed. Sink and
 * OnSent callbacks run with FLock held, so they must not call back into the link.
 */
#include "pads/midi/inprocesslink.h"
#include "core/threadwait.h"

namespace {
int IndexOf(const QStringList &L, const QString &Name) {
    for (int i = 0; i < L.size(); ++i)
        if (L[i].compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
} // namespace

TInProcessMidiLink::TInProcessMidiLink(const QStringList &AInputs, const QStringList &AOutputs)
    : FInputs(AInputs), FOutputs(AOutputs) {}

// Changes only the lists. An open port that was unplugged stays dead when its name returns,
// because only OpenIn and OpenOut set the live flags.
void TInProcessMidiLink::Plug(const QString &AInput, const QString &AOutput) {
    std::lock_guard<std::mutex> g(FLock);
    if (!AInput.isEmpty())
        FInputs << AInput;
    if (!AOutput.isEmpty())
        FOutputs << AOutput;
}

void TInProcessMidiLink::Unplug(const QString &AInput, const QString &AOutput) {
    std::lock_guard<std::mutex> g(FLock);
    if (!AInput.isEmpty()) {
        FInputs.removeAll(AInput);
        if (FInName.compare(AInput, Qt::CaseInsensitive) == 0)
            FInLive = false;
    }
    if (!AOutput.isEmpty()) {
        FOutputs.removeAll(AOutput);
        // The name stays set while the flag drops, so OutOpen still answers true and Deliver can
        // report a removed device instead of a port that is not open.
        if (FOutName.compare(AOutput, Qt::CaseInsensitive) == 0)
            FOutLive = false;
    }
}

bool TInProcessMidiLink::Inject(TMidiShort AShort, quint64 ATick) {
    std::lock_guard<std::mutex> g(FLock);
    if (FInName.isEmpty() || !FInLive || !FSink)
        return false;
    // Runs under FLock, so CloseAll waits for a delivery in progress, and once it returns the old
    // sink is not called again.
    FSink(AShort, ATick);
    return true;
}

void TInProcessMidiLink::SetFailOpenIn(bool AFail) {
    std::lock_guard<std::mutex> g(FLock);
    FFailOpenIn = AFail;
}

void TInProcessMidiLink::SetFailOpenOut(bool AFail) {
    std::lock_guard<std::mutex> g(FLock);
    FFailOpenOut = AFail;
}

void TInProcessMidiLink::SetFailSend(const QString &AError) {
    std::lock_guard<std::mutex> g(FLock);
    FFailSend = AError;
}

void TInProcessMidiLink::SetStallSends(bool AStall) {
    std::lock_guard<std::mutex> g(FLock);
    FStallSends = AStall;
    // Wakes the waiting sends to test the flag again; when the stall is being switched on they
    // simply go on waiting.
    FStallCv.notify_all();
}

bool TInProcessMidiLink::SendHeld() const {
    std::lock_guard<std::mutex> g(FLock);
    return FHeld > 0;
}

// The wait gives up FLock, so ports can be unplugged or closed meanwhile. Callers therefore check
// the port after this returns, not before. FHeld counts the waiting senders for SendHeld.
void TInProcessMidiLink::WaitWhileStalled(std::unique_lock<std::mutex> &ALock) {
    if (!FStallSends)
        return;
    ++FHeld;
    WaitCondition(FStallCv, ALock, "TInProcessMidiLink::WaitWhileStalled", [this] { return !FStallSends; });
    --FHeld;
}

QList<TInProcessMidiLink::TSent> TInProcessMidiLink::TakeSent() {
    std::lock_guard<std::mutex> g(FLock);
    QList<TSent> r;
    // Swapping with an empty list hands over the record and clears it in one step under the lock,
    // so each message is taken once.
    r.swap(FSent);
    return r;
}

int TInProcessMidiLink::ListCalls() const {
    std::lock_guard<std::mutex> g(FLock);
    return FListCalls;
}

bool TInProcessMidiLink::InOpen() const {
    std::lock_guard<std::mutex> g(FLock);
    return !FInName.isEmpty();
}

bool TInProcessMidiLink::OutOpen() const {
    std::lock_guard<std::mutex> g(FLock);
    return !FOutName.isEmpty();
}

void TInProcessMidiLink::SetOnSent(std::function<void(const TSent &)> AOnSent) {
    std::lock_guard<std::mutex> g(FLock);
    FOnSent = std::move(AOnSent);
}

QStringList TInProcessMidiLink::ListInputs() {
    std::lock_guard<std::mutex> g(FLock);
    // Only the input list counts, so a caller that asks for both lists, as TLaunchpadMidi does,
    // adds one per look.
    ++FListCalls;
    return FInputs;
}

QStringList TInProcessMidiLink::ListOutputs() {
    std::lock_guard<std::mutex> g(FLock);
    return FOutputs;
}

bool TInProcessMidiLink::OpenIn(const QString &AName, TMidiShortSink ASink) {
    std::lock_guard<std::mutex> g(FLock);
    const int i = IndexOf(FInputs, AName);
    if (i < 0) {
        FError = QStringLiteral("input not listed: ") + AName;
        return false;
    }
    if (FFailOpenIn) {
        FError = QStringLiteral("input open refused");
        return false;
    }
    // Keeps the listed spelling, not the caller's. The failed paths above return before this, so a
    // refused open leaves an earlier one as it was.
    FInName = FInputs[i];
    FInLive = true;
    FSink = std::move(ASink);
    return true;
}

bool TInProcessMidiLink::OpenOut(const QString &AName) {
    std::lock_guard<std::mutex> g(FLock);
    const int i = IndexOf(FOutputs, AName);
    if (i < 0) {
        FError = QStringLiteral("output not listed: ") + AName;
        return false;
    }
    if (FFailOpenOut) {
        FError = QStringLiteral("output open refused");
        return false;
    }
    FOutName = FOutputs[i];
    FOutLive = true;
    return true;
}

void TInProcessMidiLink::CloseAll() {
    std::lock_guard<std::mutex> g(FLock);
    FInName.clear();
    FOutName.clear();
    FInLive = FOutLive = false;
    // Dropping the sink also releases what it captured, such as a ring shared with the receiver.
    // Recorded messages and failure switches stay.
    FSink = nullptr;
}

// Needs FLock held by the caller. A refused message sets FError and is neither recorded nor
// announced.
bool TInProcessMidiLink::Deliver(const TSent &S) {
    if (FOutName.isEmpty()) {
        FError = QStringLiteral("output not open");
        return false;
    }
    if (!FOutLive) {
        FError = QStringLiteral("device removed");
        return false;
    }
    if (!FFailSend.isEmpty()) {
        FError = FFailSend;
        return false;
    }
    FSent << S;
    if (FOnSent)
        FOnSent(S);
    return true;
}

bool TInProcessMidiLink::SendShort(TMidiShort AShort) {
    std::unique_lock<std::mutex> g(FLock);
    WaitWhileStalled(g);
    TSent S;
    S.Short = AShort;
    return Deliver(S);
}

bool TInProcessMidiLink::SendSysex(const TMidiBytes &AData) {
    std::unique_lock<std::mutex> g(FLock);
    WaitWhileStalled(g);
    if (FOutName.isEmpty() || AData.empty())
        return false;
    TSent S;
    S.IsSysex = true;
    S.Data = AData;
    return Deliver(S);
}

QString TInProcessMidiLink::LastError() const {
    std::lock_guard<std::mutex> g(FLock);
    return FError;
}

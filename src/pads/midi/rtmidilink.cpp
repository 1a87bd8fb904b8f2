/*
 * Connects the program to the ALSA sequencer, with one RtMidi client for input and one for output.
 * Listing creates the client it needs, and opening looks the name up in a fresh listing before it
 * opens the port by number. Input arrives on RtMidi's thread, is packed and stamped in Incoming
 * and goes straight to the sink, which FSinkLock protects. Errors come as exceptions or through
 * the error callback; Guard joins both into one result and LastError gives the latest text.
 */
#include "pads/midi/rtmidilink.h"

#include "core/clock.h"

#include <QFile>
#include <RtMidi.h>

namespace {

const char *const ClientName = "Kalvora Launchpad";

// The time difference RtMidi passes first is ignored, because Incoming stamps the message with
// FTick.
void InputCallback(double, std::vector<unsigned char> *AMsg, void *AUser) {
    if (AMsg)
        static_cast<TRtMidiLink *>(AUser)->Incoming(*AMsg);
}

// The error type is not looked at, so a mere warning also makes the running Guard call fail.
void ErrorCallback(RtMidiError::Type, const std::string &AText, void *AUser) {
    static_cast<TRtMidiLink *>(AUser)->RtError(AText);
}

int IndexOf(const QStringList &L, const QString &Name) {
    for (int i = 0; i < L.size(); ++i)
        if (L[i].compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Bytes of a short message by its status byte.
size_t ShortSize(quint8 AStatus) {
    // Program change and channel pressure carry one data byte. They are tested first, as the next
    // test would give them 3.
    if (AStatus >= 0xC0 && AStatus <= 0xDF)
        return 2;
    if (AStatus < 0xF0)
        return 3;
    if (AStatus == 0xF1 || AStatus == 0xF3)
        return 2;
    if (AStatus == 0xF2)
        return 3;
    return 1;
}

} // namespace

TRtMidiLink::TRtMidiLink(std::function<quint64()> ATick) : FTick(std::move(ATick)) {
    if (!FTick)
        FTick = [] { return quint64(Clock().MonotonicMs()); };
}

// Closes the ports while the sink, locks and error text that the callbacks use still exist.
TRtMidiLink::~TRtMidiLink() { CloseAll(); }

void TRtMidiLink::SetError(const QString &AText) {
    std::lock_guard<std::mutex> g(FErrLock);
    FError = AText;
}

void TRtMidiLink::RtError(const std::string &AText) {
    std::lock_guard<std::mutex> g(FErrLock);
    FError = QString::fromStdString(AText);
    FErrorSeen = true;
}

bool TRtMidiLink::Guard(const QString &AWhat, const std::function<void()> &ACall) {
    {
        // The lock is let go before the call: RtMidi may run ErrorCallback on this same thread,
        // and RtError takes FErrLock, which cannot be locked twice.
        std::lock_guard<std::mutex> g(FErrLock);
        FErrorSeen = false;
    }
    try {
        ACall();
    } catch (const std::exception &E) {
        SetError(AWhat + QStringLiteral(": ") + QString::fromLocal8Bit(E.what()));
        return false;
    }
    std::lock_guard<std::mutex> g(FErrLock);
    // The callback's text does not say which step failed, so the step is put in front, unless it
    // is there already.
    if (FErrorSeen && !FError.startsWith(AWhat))
        FError = AWhat + QStringLiteral(": ") + FError;
    return !FErrorSeen;
}

// RtMidi and ALSA print to stderr when the sequencer cannot be opened; without
// its device there is no point in trying (and no noise every second).
bool TRtMidiLink::SequencerMissing() {
    if (QFile::exists(QStringLiteral("/dev/snd/seq")))
        return false;
    SetError(QStringLiteral("ALSA sequencer: /dev/snd/seq is missing (snd-seq not loaded)"));
    return true;
}

// Leaves FIn empty on failure, so the next call tries again from the start.
bool TRtMidiLink::EnsureIn() {
    if (FIn)
        return true;
    if (SequencerMissing())
        return false;
    try {
        // A failing constructor throws, since no error callback is set yet; hence the try block
        // here and not Guard.
        FIn = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, ClientName);
        FIn->setErrorCallback(&ErrorCallback, this);
        // SysEx, clock and active sensing are not wanted.
        FIn->ignoreTypes(true, true, true);
    } catch (const std::exception &E) {
        FIn.reset();
        SetError(QStringLiteral("ALSA sequencer: ") + QString::fromLocal8Bit(E.what()));
        return false;
    }
    return true;
}

bool TRtMidiLink::EnsureOut() {
    if (FOut)
        return true;
    if (SequencerMissing())
        return false;
    try {
        FOut = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, ClientName);
        FOut->setErrorCallback(&ErrorCallback, this);
    } catch (const std::exception &E) {
        FOut.reset();
        SetError(QStringLiteral("ALSA sequencer: ") + QString::fromLocal8Bit(E.what()));
        return false;
    }
    return true;
}

QStringList TRtMidiLink::ListInputs() {
    QStringList r;
    if (!EnsureIn())
        return r;
    Guard(QStringLiteral("list inputs"), [&] {
        const unsigned n = FIn->getPortCount();
        for (unsigned i = 0; i < n; ++i)
            r << QString::fromStdString(FIn->getPortName(i));
    });
    return r;
}

QStringList TRtMidiLink::ListOutputs() {
    QStringList r;
    if (!EnsureOut())
        return r;
    Guard(QStringLiteral("list outputs"), [&] {
        const unsigned n = FOut->getPortCount();
        for (unsigned i = 0; i < n; ++i)
            r << QString::fromStdString(FOut->getPortName(i));
    });
    return r;
}

bool TRtMidiLink::OpenIn(const QString &AName, TMidiShortSink ASink) {
    // Port numbers shift as devices come and go, so the number is looked up right before use. The
    // listing also creates FIn, so with an index found the pointer below is not null.
    const int i = IndexOf(ListInputs(), AName);
    if (i < 0) {
        // Without a client the reason is already in FError from EnsureIn and must not be
        // overwritten.
        if (FIn)
            SetError(QStringLiteral("input not listed: ") + AName);
        return false;
    }
    if (FInOpen) {
        Guard(QStringLiteral("close input"), [&] { FIn->closePort(); });
        FInOpen = false;
    }
    // RtMidi refuses a second callback while one is set, so the old one goes first.
    DropCallback();
    {
        std::lock_guard<std::mutex> g(FSinkLock);
        FSink = std::move(ASink);
    }
    // Sink and callback are in place before the port opens, so that the first message already has
    // a receiver.
    FIn->setCallback(&InputCallback, this);
    FCallbackSet = true;
    if (!Guard(QStringLiteral("open input"), [&] { FIn->openPort(unsigned(i), "in"); }) || !FIn->isPortOpen()) {
        // Undoes the steps above, so a failed open leaves no callback and no sink behind.
        Guard(QStringLiteral("close input"), [&] { FIn->closePort(); });
        DropCallback();
        std::lock_guard<std::mutex> g(FSinkLock);
        FSink = nullptr;
        return false;
    }
    FInOpen = true;
    return true;
}

bool TRtMidiLink::OpenOut(const QString &AName) {
    const int i = IndexOf(ListOutputs(), AName);
    if (i < 0) {
        if (FOut)
            SetError(QStringLiteral("output not listed: ") + AName);
        return false;
    }
    if (FOutOpen) {
        Guard(QStringLiteral("close output"), [&] { FOut->closePort(); });
        FOutOpen = false;
    }
    if (!Guard(QStringLiteral("open output"), [&] { FOut->openPort(unsigned(i), "out"); }) || !FOut->isPortOpen()) {
        Guard(QStringLiteral("close output"), [&] { FOut->closePort(); });
        return false;
    }
    FOutOpen = true;
    return true;
}

// RtMidi warns when no callback is set, so only a set one is cancelled.
void TRtMidiLink::DropCallback() {
    // A needless cancel would also replace the text in FError, as the warning arrives through
    // ErrorCallback.
    if (FIn && FCallbackSet)
        FIn->cancelCallback();
    FCallbackSet = false;
}

void TRtMidiLink::CloseAll() {
    // Closing the input joins the sequencer's input thread, so the sink is
    // not called after this.
    if (FIn && FInOpen) {
        Guard(QStringLiteral("close input"), [&] { FIn->closePort(); });
    }
    DropCallback();
    FInOpen = false;
    if (FOut && FOutOpen)
        Guard(QStringLiteral("close output"), [&] { FOut->closePort(); });
    FOutOpen = false;
    // Taken only after the port is closed. Incoming needs this lock on the input thread, so
    // holding it while closing waits for that thread could block both for good.
    std::lock_guard<std::mutex> g(FSinkLock);
    FSink = nullptr;
}

bool PackIncoming(const std::vector<unsigned char> &AMsg, TMidiShort &AShort) {
    // Only short data messages; system real-time (F8 and up) and SysEx are dropped.
    if (AMsg.empty() || AMsg.size() > 3)
        return false;
    const quint8 status = AMsg[0];
    // A first byte below 0x80 is data without a status. System common messages from F1 to F7 pass
    // and later decode as mkOther.
    if (status < 0x80 || status >= 0xF8 || status == 0xF0)
        return false;
    // The bytes 90 24 7F become 0x7F2490; bytes a shorter message lacks stay zero.
    AShort = status;
    if (AMsg.size() > 1)
        AShort |= TMidiShort(AMsg[1]) << 8;
    if (AMsg.size() > 2)
        AShort |= TMidiShort(AMsg[2]) << 16;
    return true;
}

void TRtMidiLink::Incoming(const std::vector<unsigned char> &AMsg) {
    TMidiShort packed;
    if (!PackIncoming(AMsg, packed))
        return;
    // Read before the lock, so that waiting for it does not make the message look later than it
    // was.
    const quint64 tick = FTick();
    // Held while the sink runs, so the sink must be quick and must not open or close the input
    // from inside the call.
    std::lock_guard<std::mutex> g(FSinkLock);
    if (FSink)
        FSink(packed, tick);
}

bool TRtMidiLink::SendShort(TMidiShort AShort) {
    if (!FOut || !FOutOpen) {
        SetError(QStringLiteral("output not open"));
        return false;
    }
    const unsigned char bytes[3] = {quint8(AShort & 0xFF), quint8((AShort >> 8) & 0xFF), quint8((AShort >> 16) & 0xFF)};
    // Just the bytes the status calls for go out: 0x05C0 is sent as C0 05, without the zero third
    // byte.
    return Guard(QStringLiteral("send short"), [&] { FOut->sendMessage(bytes, ShortSize(bytes[0])); });
}

bool TRtMidiLink::SendSysex(const TMidiBytes &AData) {
    if (!FOut || !FOutOpen || AData.empty())
        return false;
    // The ALSA output drains before it returns: the port has taken the message.
    return Guard(QStringLiteral("send SysEx"), [&] { FOut->sendMessage(AData.data(), AData.size()); });
}

QString TRtMidiLink::LastError() const {
    std::lock_guard<std::mutex> g(FErrLock);
    return FError;
}

TMidiLinkPtr CreateRtMidiLink() { return std::make_shared<TRtMidiLink>(); }

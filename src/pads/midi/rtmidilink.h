#pragma once
// The MIDI ports of the ALSA sequencer through RtMidi. The sequencer client
// is created on first use and again after a failure, so a sequencer that
// appears later (module loaded, device plugged) is found by the next look.

#include "pads/midi/midilink.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class RtMidiIn;
class RtMidiOut;

class TRtMidiLink : public IMidiLink {
public:
    // ATick gives the tick stamped on input (default: the program clock).
    explicit TRtMidiLink(std::function<quint64()> ATick = {});
    ~TRtMidiLink() override;

    QStringList ListInputs() override;
    QStringList ListOutputs() override;
    bool OpenIn(const QString &AName, TMidiShortSink ASink) override;
    bool OpenOut(const QString &AName) override;
    void CloseAll() override;
    bool SendShort(TMidiShort AShort) override;
    bool SendSysex(const TMidiBytes &AData) override;
    QString LastError() const override;

    // The RtMidi callbacks (public so that the C-style callbacks reach them).
    void Incoming(const std::vector<unsigned char> &AMsg);
    void RtError(const std::string &AText);

private:
    bool SequencerMissing();
    void DropCallback();
    bool EnsureIn();
    bool EnsureOut();
    void SetError(const QString &AText);
    // Runs an RtMidi call; False when it threw or reported an error.
    bool Guard(const QString &AWhat, const std::function<void()> &ACall);

    std::function<quint64()> FTick;
    std::unique_ptr<RtMidiIn> FIn;
    std::unique_ptr<RtMidiOut> FOut;
    bool FInOpen = false, FOutOpen = false;
    bool FCallbackSet = false;
    std::mutex FSinkLock; // the sink is read on the sequencer's input thread
    TMidiShortSink FSink;
    mutable std::mutex FErrLock;
    QString FError;
    bool FErrorSeen = false;
};

TMidiLinkPtr CreateRtMidiLink();

// One message from the sequencer as a packed short message; False for what
// the ring does not carry (SysEx, system real-time, anything longer than 3 bytes).
bool PackIncoming(const std::vector<unsigned char> &AMsg, TMidiShort &AShort);

#pragma once
// A MIDI link inside the process: a stand-in device whose ports can be
// plugged and unplugged, whose input is fed by Inject (from any thread, as a
// driver would) and whose output is recorded. Tests and demos use it in place
// of the ALSA ports.

#include "pads/midi/midilink.h"

#include <QList>
#include <condition_variable>
#include <functional>
#include <mutex>

class TInProcessMidiLink : public IMidiLink {
public:
    struct TSent {
        bool IsSysex = false;
        TMidiShort Short = 0;
        TMidiBytes Data;
    };

    TInProcessMidiLink(const QStringList &AInputs = {}, const QStringList &AOutputs = {});

    // The device: ports appear and vanish. An open port that vanishes is
    // dead: it delivers no input and its output fails until opened again.
    void Plug(const QString &AInput, const QString &AOutput);
    void Unplug(const QString &AInput, const QString &AOutput);
    // Delivers one message as the driver would; False when no live input is open.
    bool Inject(TMidiShort AShort, quint64 ATick);

    // Failure switches: an open or a send fails with the given text.
    void SetFailOpenIn(bool AFail);
    void SetFailOpenOut(bool AFail);
    void SetFailSend(const QString &AError); // empty: sends work again
    // A device that stops reading: while on, every send waits inside the
    // link until it is switched off again (input and port lists go on).
    void SetStallSends(bool AStall);
    // A send is waiting inside the link now.
    bool SendHeld() const;

    QList<TSent> TakeSent();
    int ListCalls() const;
    bool InOpen() const;
    bool OutOpen() const;
    // Called for every message that reaches the device (on the sender's thread).
    void SetOnSent(std::function<void(const TSent &)> AOnSent);

    QStringList ListInputs() override;
    QStringList ListOutputs() override;
    bool OpenIn(const QString &AName, TMidiShortSink ASink) override;
    bool OpenOut(const QString &AName) override;
    void CloseAll() override;
    bool SendShort(TMidiShort AShort) override;
    bool SendSysex(const TMidiBytes &AData) override;
    QString LastError() const override;

private:
    bool Deliver(const TSent &S);
    // Waits while sends stall (FLock held on entry and on return).
    void WaitWhileStalled(std::unique_lock<std::mutex> &ALock);

    mutable std::mutex FLock;
    std::condition_variable FStallCv;
    bool FStallSends = false;
    int FHeld = 0;
    QStringList FInputs, FOutputs;
    QString FInName, FOutName; // open ports; empty when closed
    bool FInLive = false, FOutLive = false;
    TMidiShortSink FSink;
    bool FFailOpenIn = false, FFailOpenOut = false;
    QString FFailSend;
    QString FError;
    QList<TSent> FSent;
    int FListCalls = 0;
    std::function<void(const TSent &)> FOnSent;
};

#pragma once
// The seam at the MIDI ports: the real link talks to the ALSA sequencer
// through RtMidi, tests use the in-process link.

#include "pads/midi/midimessages.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// Receives each incoming short message with its tick, on the driver's thread.
using TMidiShortSink = std::function<void(TMidiShort AShort, quint64 ATick)>;

class IMidiLink {
public:
    virtual ~IMidiLink() = default;
    // Port names by port number (index = number).
    virtual QStringList ListInputs() = 0;
    virtual QStringList ListOutputs() = 0;
    // Opens and starts the first input whose name equals AName ignoring case.
    virtual bool OpenIn(const QString &AName, TMidiShortSink ASink) = 0;
    virtual bool OpenOut(const QString &AName) = 0;
    // Closes both ports; the sink is not called any more once this returns.
    virtual void CloseAll() = 0;
    virtual bool SendShort(TMidiShort AShort) = 0;
    // One SysEx (F0 to F7 included); returns when the port has taken it.
    virtual bool SendSysex(const TMidiBytes &AData) = 0;
    virtual QString LastError() const = 0;
};

using TMidiLinkPtr = std::shared_ptr<IMidiLink>;

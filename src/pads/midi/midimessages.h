#pragma once
// MIDI wire messages of the Launchpad layer: packed short messages as the
// link carries them, decoded input messages, the RGB lighting SysEx and the
// port-name matching shared by inputs and outputs.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

// Bits 0-7 status, 8-15 first data byte, 16-23 second data byte, 24-31 zero.
using TMidiShort = quint32;
// One complete message as bytes (a SysEx includes F0 and F7).
using TMidiBytes = std::vector<quint8>;

enum TMidiKind { mkNoteOn, mkNoteOff, mkControl, mkOther };

struct TMidiMsg {
    TMidiKind Kind = mkOther;
    quint8 Channel = 1; // 1 to 16
    quint8 Number = 0;  // note or controller number
    quint8 Value = 0;   // velocity or controller value
    quint64 Tick = 0;   // millisecond tick when the driver delivered it
};

// One lamp of an RGB update: lamp number 0-99, colour bytes 0-127.
struct TLamp {
    quint8 Index = 0;
    quint8 R = 0, G = 0, B = 0;
    bool operator==(const TLamp &O) const { return Index == O.Index && R == O.R && G == O.G && B == O.B; }
};
using TLamps = QList<TLamp>;

TMidiMsg DecodeShort(TMidiShort AShort, quint64 ATick);
TMidiShort EncodeShort(TMidiKind AKind, int AChannel, int ANumber, int AValue);
// Novation RGB lighting SysEx: F0 00 20 29 02 id 03, then 03 index R G B per
// lamp, then F7.
TMidiBytes BuildRgbSysex(const TLamps &ALamps, int ASysexId);
// Index of the port that stands for AWanted in APorts, or -1.
int FindPort(const QString &AWanted, const QStringList &APorts);
// The port name without ALSA's trailing " client:port" numbers, which change
// when a device is plugged in again.
QString PortBaseName(const QString &AName);

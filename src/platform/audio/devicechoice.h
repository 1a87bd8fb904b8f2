#pragma once
// Choosing a device by its stored name.

#include "platform/audio/audiotypes.h"

#include <QList>

// How a stored name is compared with the listed names.
enum class TDeviceMatch {
    ExactLastWins,      // case-sensitive, the last listed match wins (main output and input)
    IgnoreCaseFirstWins // ignoring case, the first match wins (pad outputs)
};

// What to do when the name matches no device.
enum class TMissingDevice {
    UseDefault, // fall back to the system default
    None        // the output is missing
};

constexpr int KvDeviceDefault = -1; // the system default device
constexpr int KvDeviceNone = -2;    // no device

// The index into Devices, KvDeviceDefault or KvDeviceNone. An empty name asks
// for the default; "Default" does too unless a device is really named so.
int ChooseDevice(const QList<TAudioDeviceInfo> &Devices, const QString &Name, TDeviceMatch Match,
                 TMissingDevice Missing);

// The index of the system default in Devices (the first flagged one, else the
// first device); -1 when the list is empty.
int DefaultDeviceOf(const QList<TAudioDeviceInfo> &Devices);

#pragma once
// What the Launchpad host runs for the pad window's settings and manage
// buttons: the settings read from the INI files, edited in the dialog and
// written back on OK; the management dialog over the store. Each returns
// what the host has to apply; the host applies it (thresholds, device,
// player, the window opened again).

#include "pads/ui/padsettingsstate.h"

#include <QRect>
#include <QStringList>
#include <memory>

class TIniFile;
class TLaunchpadStore;
class TStandortIni;

// The device profile names: the "*.ini" files in "Geraete" of the pad
// folder, without extension, sorted.
QStringList PadDeviceProfileNames(const QString &APadFolder);

struct TPadSettingsRun {
    bool Ok = false;         // stored with OK
    TPadSettings Old, S;     // as read, as stored
    bool DeviceChanged() const { return Ok && Old.Device.compare(S.Device, Qt::CaseInsensitive) != 0; }
};

// Reads the settings, runs the dialog and on OK writes them back.
// AVariantMode: 0 the second playout kind is off, 1 it is on but RadioBOSS
// is active, 2 the second kind is active (only then the variant is stored).
TPadSettingsRun RunPadSettings(TStandortIni &AMain, TIniFile &AServers, const QString &AServerName,
                               int AProfileThreshold, const QString &APadFolder, const QStringList &AOutputs,
                               int AVariantMode, const QRect &AAnchor);

// Runs the management dialog; true when it changed the store. The store is
// shared: it outlives a host that stops while the dialog is open.
bool RunPadManage(std::shared_ptr<TLaunchpadStore> AStore, const QRect &AAnchor);

#pragma once
// The main INI file read and written through the active location.
//
// A location ("Standort") holds its own values for a fixed set of main-INI
// keys that depend on the workplace (audio output, monitors, window place).
// The values live in "Standorte.ini", one section "Standort:<name>" per
// location, with the fingerprint "Erkennung" of the devices that identify it.
// While a location is active, reads and writes of those keys go to it; all
// other keys go to the main INI file. Main thread only.

#include "core/settings/monitors.h"
#include "platform/inifile.h"

#include <QStringList>
#include <functional>
#include <memory>

// The ten main-INI keys a location may override, as "<Section>.<Key>".
const QStringList &OverridableKeys();
// The three keys that exist only in a location section.
const QStringList &LocationOnlyKeys();

// "<Section>.<Key>" is one of the overridable keys (ASCII case ignored).
bool IsOverridable(const QString &ASection, const QString &AIdent);
// The text is "Audio:Default" (ASCII case ignored).
bool IsDefaultAudio(const QString &AText);

class TStandortIni : public TIniFile {
public:
    // FileName: the main INI file (created with mode 0600, it may hold
    // protected keys); LocationsFile: "Standorte.ini".
    TStandortIni(const QString &FileName, const QString &LocationsFile);
    ~TStandortIni() override;

    QString LocationsFile() const;
    QString Active() const { return FActive; }

    QString ReadString(const QString &ASection, const QString &AIdent, const QString &ADefault) const override;
    bool WriteString(const QString &ASection, const QString &AIdent, const QString &AValue) override;
    bool ValueExists(const QString &ASection, const QString &AIdent) const override;

    // The location-only keys ("Launchpad.Ausgang"...): the active location's
    // value, else ADefault; never the main INI file.
    QString ReadLocation(const QString &AKey, const QString &ADefault) const;
    // False (and nothing written) when no location is active.
    bool WriteLocation(const QString &AKey, const QString &AValue);

    // Location names, sorted in ordinal (case-sensitive) order.
    QStringList Names() const;
    // The fingerprint entries, trimmed, without empty ones and "Audio:Default".
    QStringList Fingerprint(const QString &AName) const;
    // Fingerprint entries not found among APresent; each present entry is used once.
    QStringList MissingDevices(const QString &AName, const QStringList &APresent) const;
    // The location with the longest fully present fingerprint (first name on a tie).
    QString Detect(const QStringList &APresent) const;
    // Empty name: no location. False (active unchanged) when the name has no section.
    bool Activate(const QString &AName);
    // Creates or replaces AName from the current values and the given devices,
    // and makes it active. False when "Standorte.ini" could not be written.
    bool Learn(const QString &AName, const QStringList &APresent);
    // Erases the location; deleting the active one leaves none active.
    bool Delete(const QString &AName);

    // Whether the last write of "Standorte.ini" failed.
    bool LocationsSaveFailed() const;
    TIniSaveError LocationsSaveError() const;
    // Failed saves of the main file and of "Standorte.ini" both go to Handler.
    void SetSaveFailedHandler(TSaveFailedHandler Handler) override;

private:
    static QString SectionOf(const QString &AName) { return QStringLiteral("Standort:") + AName; }
    bool Overrides(const QString &ASection, const QString &AIdent) const;
    bool SaveLocations();

    std::unique_ptr<TMemIniFile> FLocations;
    QString FActive;
};

// The audio output names as the sound system describes them (the default
// device is not listed separately). Tests supply their own list.
QStringList AudioOutputNames();
void SetAudioOutputNamesForTests(std::function<QStringList()> Fn);

// The devices present now: "Monitor:<Id>" for each monitor, then
// "Audio:<name>" for each audio output except the default one.
QStringList PresentDevices();
QStringList PresentDevices(const TMonitorEntries &Monitors, const QStringList &AudioOutputs);

// The display text of one fingerprint entry for the device chooser.
QString DeviceCaption(const QString &Entry);
QString DeviceCaption(const QString &Entry, const TMonitorEntries &Monitors);

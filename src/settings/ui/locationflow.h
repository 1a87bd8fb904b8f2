#pragma once
// The location commands of the main window's admin menu without widgets:
// detect, learn and delete a location, with their questions (through the
// dialog service) and what the presenter hears. What only the main window
// can do (apply the location, place and title the window, show the device
// chooser) it lends through ILocationHost.

#include <QString>
#include <QStringList>

class TStandortIni;

// A location name becomes part of a section name of "Standorte.ini": it must
// not be empty and holds none of ";", "[", "]", "=" and no control characters.
bool ValidLocationName(const QString &Name);
// The caption of a location in a menu ("&" shown as it is) and the name back
// from such a caption.
QString LocationMenuCaption(const QString &Name);
QString LocationFromMenuCaption(const QString &Caption);

class ILocationHost {
public:
    virtual ~ILocationHost() = default;
    // "Monitor:<id>" and "Audio:<name>" entries of the devices present now.
    virtual QStringList PresentDevices() = 0;
    // The display text of one device entry.
    virtual QString DeviceCaption(const QString &Entry) = 0;
    // The device chooser, modal; false on Cancel.
    virtual bool ChooseDevices(const QString &Caption, const QString &Prompt, const QString &NoneMsg,
                               const QStringList &Devices, const QStringList &Captions,
                               const QStringList &PreChecked, QStringList &Chosen) = 0;
    // Applies the now active location to the running program.
    virtual void StandortApply() = 0;
    // The diagnostic log of the location state.
    virtual void StandortLog(const QString &Why) = 0;
    // Writes the window's place to [Start] (through the location layer).
    virtual void StoreWindowPlace() = 0;
    // The window caption after learning.
    virtual void LearnedCaption() = 0;
    // "Standorte.ini" could not be written: tell the presenter.
    virtual void LocationsNotSaved() = 0;
};

class TLocationFlow {
public:
    TLocationFlow(TStandortIni &Ini, ILocationHost &Host) : FIni(Ini), FHost(Host) {}

    // The location that fits the present devices becomes the active one.
    void Detect();
    // Asks for a name and the devices, and learns the location from the
    // values in effect now; it becomes the active one.
    void Learn();
    // Asks, then deletes the location Name.
    void DeletePick(const QString &Name);
    // The delete entry with no location to delete.
    void NoProfiles();

private:
    TStandortIni &FIni;
    ILocationHost &FHost;
};

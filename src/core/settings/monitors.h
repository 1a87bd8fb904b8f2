#pragma once
// Monitor identity and the monitors chosen for full-screen display (the
// full-screen windows themselves are in widgets/fullscreen.h).
//
// A monitor is named by a stable identity built from its own EDID block, so
// that a stored choice (and a location fingerprint) finds the same monitor
// again after connectors are renumbered. Monitors without readable EDID are
// named by their connector. Everything here runs on the main thread.

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <functional>
#include <qnamespace.h>

class QScreen;
class TIniFile;

struct TMonitorEntry {
    QString Device;  // the connector name ("HDMI-A-1"); empty when the platform gives none
    QString Caption; // the text shown in monitor choice lists
    QString Id;      // the stable identity; the Device when no hardware identity is known
    QString Name;    // the model name
};
using TMonitorEntries = QList<TMonitorEntry>;

// What one EDID block says about its monitor.
struct TEdidInfo {
    QString Manufacturer, Product, Serial, Name;
};
// Parses a VESA EDID block; a block shorter than 128 bytes gives all empty.
TEdidInfo ParseEdid(const QByteArray &Edid);

// Manufacturer + product, then "-" + the serial, or "-" + the instance when
// there is no serial.
QString MonitorIdOf(const QString &Manufacturer, const QString &Product, const QString &Serial,
                    const QString &Instance);

// One monitor as the platform reports it, before identities are worked out.
struct TMonitorSource {
    QString Device;       // connector name
    QByteArray Edid;      // raw EDID, empty when unreadable
    QString Description;  // platform model text, used when there is no EDID name
    int Width = 0, Height = 0; // in device pixels
    bool Primary = false;
};
// Builds the list from the platform's monitors, in their order (identities,
// duplicates made unique with the connector name, captions).
TMonitorEntries BuildMonitorList(const QList<TMonitorSource> &Sources);

// The monitors of the running system in the order of QGuiApplication::screens().
TMonitorEntries ListMonitors();
// The platform sources behind ListMonitors (EDID from /sys/class/drm where readable).
QList<TMonitorSource> PlatformMonitorSources();
// Tests supply their own monitor sources; an empty function restores the platform's.
void SetMonitorSourcesForTests(std::function<QList<TMonitorSource>()> Fn);
// The EDID of a connector from /sys/class/drm (DrmRoot for tests); empty when unreadable.
QByteArray ReadConnectorEdid(const QString &Connector, const QString &DrmRoot = QString());

// Text trimmed; empty never matches; else equal to Id or Device, case ignored.
bool MonitorMatches(const TMonitorEntry &Entry, const QString &Text);
// Index of the first monitor that matches Text, -1 when none.
int FindMonitorIndex(const TMonitorEntries &List, const QString &Text);
// The screen of the first monitor that matches Text; nullptr when none.
QScreen *FindMonitor(const QString &Text);
// [Anzeige] "VollbildMonitor" and "SendeansichtMonitor".
QString ReadFullScreenMonitor(const TIniFile &Ini, const QString &FallbackSection = QString());
void WriteFullScreenMonitor(TIniFile &Ini, const QString &Value);
QString ReadOnAirMonitor(const TIniFile &Ini);
void WriteOnAirMonitor(TIniFile &Ini, const QString &Value);

// Alt+Enter (and nothing else held) toggles full screen.
bool IsAltEnter(int Key, Qt::KeyboardModifiers Shift);

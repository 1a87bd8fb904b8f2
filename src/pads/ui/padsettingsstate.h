#pragma once
// The Launchpad settings as one record, where the host keeps each of them,
// and what the settings dialog shows of them: the lists with their chosen
// rows and the texts of the number fields, read back on OK with the
// program's defaults and limits. No widget here; the dialog shows this
// state and pulls its controls back into it.

#include "core/settings/monitors.h"

#include <QString>
#include <QStringList>

class TIniFile;
class TStandortIni;

struct TPadSettings {
    QString Device = QStringLiteral("Novation-Mini-MK3");
    int TapMs = 400;
    int Threshold = 1;
    int FadeMs = 3000;
    bool StartLive = false;
    bool SelectLayout = true;
    QString FullScreenDevice;
    QString GuestScreenDevice;
    QString Variant = QStringLiteral("Eigenwiedergabe");
    QString OutLive;
    QString OutPreview;
    int PreviewVol = 100;
    bool operator==(const TPadSettings &) const = default;
};

// The variant words, in the order of the dialog's variant list.
const QStringList &PadVariantWords();

// Reads the record: [Launchpad] of the main INI (through the active location),
// the server profile's section of "Servers.ini" and the active location's
// output keys. AProfileThreshold: the device profile's own threshold (1
// without a profile), used while "Schwelle" is absent or 0.
TPadSettings ReadPadSettings(const TStandortIni &AMain, const TIniFile &AServers, const QString &AServerName,
                             int AProfileThreshold);
// Writes the record back. AWriteVariant: the dialog let the user choose the
// variant. The outputs go to the active location when there is one, else to
// the server profile.
void WritePadSettings(TStandortIni &AMain, TIniFile &AServers, const QString &AServerName, const TPadSettings &S,
                      bool AWriteVariant);

// A choice list: its item texts and the chosen row (-1: none).
struct TPadChoice {
    QStringList Items;
    int Index = -1;
    QString Text() const { return Index >= 0 && Index < Items.size() ? Items[Index] : QString(); }
};

// An output list: AFirst, then the outputs; ACurrent chosen (ignoring case);
// a current name that is not among them is added as the last item and chosen
// (an output that is not connected stays stored).
TPadChoice OutputChoice(const QStringList &AOutputs, const QString &AFirst, const QString &ACurrent);
// A monitor list: "st.fsauto" (empty id), then the monitors; the last one
// matching ACurrent is chosen; a current id that matches none is added as its
// own last item. AIds gets the id behind every item.
TPadChoice MonitorChoice(const TMonitorEntries &AMonitors, const QString &ACurrent, QStringList &AIds);

struct TPadSettingsState {
    TPadChoice Device;
    QString TapText;
    int Threshold = 1; // the spin box's value
    QString FadeText;
    TPadChoice Start; // 0 live, 1 preview
    TPadChoice Monitor, Guest;
    QStringList MonitorIds, GuestIds;
    bool SelectLayout = true;
    // Variant mode 0: hidden; 1: fixed on the own playback with a note; 2: chosen.
    int VariantMode = 0;
    TPadChoice Variant;
    QString VariantNote;
    TPadChoice Live, Preview;
    QString VolText;
    QString ServerCaption;

    void Load(const TPadSettings &S, const QStringList &ADevices, const QStringList &AOutputs,
              const TMonitorEntries &AMonitors, const QString &AServerName, int AVariantMode);
    // What OK stores; fields the dialog cannot change stay as they are in S.
    void Collect(TPadSettings &S) const;
};

/*
 * Reads the pad settings from the ini files into a record, turns the record into what the dialog
 * shows, and takes both ways back. ReadPadSettings fills the record, Load makes item lists,
 * indexes and texts from it, Collect limits the edited values and returns them to the record, and
 * WritePadSettings stores it. The variant belongs to the server profile's section, while the
 * outputs and the preview volume belong to the active location or, without one, to that section.
 * Where the list shows other texts than those stored, a parallel list in the same order holds the
 * stored words or ids.
 */
#include "pads/ui/padsettingsstate.h"

#include "core/settings/standortini.h"
#include "pads/padtexts.h"
#include "platform/inifile.h"

#include <algorithm>

namespace {

const QString SecLp = QStringLiteral("Launchpad");

QString ServerSection(const QString &AName)
{
    return QStringLiteral("Server:") + AName;
}

// The text as a whole number, or ADefault, limited to ALow ... AHigh.
int NumberIn(const QString &AText, int ADefault, int ALow, int AHigh)
{
    bool Ok = false;
    const int V = AText.trimmed().toInt(&Ok);
    // Text that is empty, not a number or too large for an int gives the default; a readable
    // number is only moved to the nearest limit.
    return std::clamp(Ok ? V : ADefault, ALow, AHigh);
}

// The first match from AFrom on, ignoring case, or -1. OutputChoice starts at 1 to leave out its
// fixed first entry.
int IndexOfText(const QStringList &AItems, const QString &AText, int AFrom = 0)
{
    for (int I = AFrom; I < AItems.size(); ++I)
        if (AItems[I].compare(AText, Qt::CaseInsensitive) == 0)
            return I;
    return -1;
}

} // namespace

const QStringList &PadVariantWords()
{
    // These are the words stored in the file. Their order must match the variant items in Load,
    // because the combo's index is used to pick the word.
    static const QStringList Words = {QStringLiteral("Eigenwiedergabe"), QStringLiteral("Lokal"),
                                      QStringLiteral("Remote")};
    return Words;
}

TPadSettings ReadPadSettings(const TStandortIni &AMain, const TIniFile &AServers, const QString &AServerName,
                             int AProfileThreshold)
{
    TPadSettings S;
    S.Device = AMain.ReadString(SecLp, QStringLiteral("Geraet"), QStringLiteral("Novation-Mini-MK3"));
    // Taken as stored, without limits; Collect applies those when the dialog is confirmed.
    S.TapMs = AMain.ReadInteger(SecLp, QStringLiteral("TippzeitMs"), 400);
    S.Threshold = AProfileThreshold > 0 ? AProfileThreshold : 1;
    // A stored threshold above 0 overrides the profile's, while a missing one, 0 or a negative one
    // does not. With a profile threshold of 20, a stored 0 gives 20 and a stored 200 gives 127.
    const int Stored = AMain.ReadInteger(SecLp, QStringLiteral("Schwelle"), 0);
    if (Stored > 0)
        S.Threshold = std::clamp(Stored, 1, 127);
    S.FadeMs = AMain.ReadInteger(SecLp, QStringLiteral("AusblendenMs"), 3000);
    // Any word other than "Live" means starting in preview.
    S.StartLive = AMain.ReadString(SecLp, QStringLiteral("Startmodus"), QStringLiteral("Vorhoeren"))
                      .compare(QLatin1String("Live"), Qt::CaseInsensitive) == 0;
    S.SelectLayout = AMain.ReadBool(SecLp, QStringLiteral("LayoutWaehlen"), true);
    S.FullScreenDevice = ReadFullScreenMonitor(AMain, SecLp);
    S.GuestScreenDevice = ReadOnAirMonitor(AMain);
    const QString Sec = ServerSection(AServerName);
    S.Variant = AServers.ReadString(Sec, QStringLiteral("Launchpad-Variante"), QStringLiteral("Eigenwiedergabe"));
    // The server section's value is passed as the default for the location's value.
    // WritePadSettings must keep to the same two places, or a stored output would not be found
    // again.
    S.OutLive = AMain.ReadLocation(QStringLiteral("Launchpad.Ausgang"),
                                   AServers.ReadString(Sec, QStringLiteral("Launchpad-Ausgang"), QString()));
    S.OutPreview = AMain.ReadLocation(QStringLiteral("Launchpad.AusgangVorhoeren"),
                                      AServers.ReadString(Sec, QStringLiteral("Launchpad-AusgangVorhoeren"), QString()));
    const QString Vol = AMain.ReadLocation(
        QStringLiteral("Launchpad.LautstaerkeVorhoeren"),
        AServers.ReadString(Sec, QStringLiteral("Launchpad-LautstaerkeVorhoeren"), QStringLiteral("100")));
    bool Ok = false;
    S.PreviewVol = Vol.trimmed().toInt(&Ok);
    // toInt gives 0 for text it cannot read, so Ok is needed to tell that from a real volume of 0.
    if (!Ok)
        S.PreviewVol = 100;
    return S;
}

void WritePadSettings(TStandortIni &AMain, TIniFile &AServers, const QString &AServerName, const TPadSettings &S,
                      bool AWriteVariant)
{
    AMain.WriteString(SecLp, QStringLiteral("Geraet"), S.Device);
    AMain.WriteInteger(SecLp, QStringLiteral("TippzeitMs"), S.TapMs);
    // Always written: from now on it overrides the device profile's threshold.
    AMain.WriteInteger(SecLp, QStringLiteral("Schwelle"), S.Threshold);
    AMain.WriteInteger(SecLp, QStringLiteral("AusblendenMs"), S.FadeMs);
    AMain.WriteString(SecLp, QStringLiteral("Startmodus"),
                      S.StartLive ? QStringLiteral("Live") : QStringLiteral("Vorhoeren"));
    AMain.WriteBool(SecLp, QStringLiteral("LayoutWaehlen"), S.SelectLayout);
    WriteFullScreenMonitor(AMain, S.FullScreenDevice);
    WriteOnAirMonitor(AMain, S.GuestScreenDevice);
    const QString Sec = ServerSection(AServerName);
    // When false, the variant entry in the server section is left as it is.
    if (AWriteVariant)
        AServers.WriteString(Sec, QStringLiteral("Launchpad-Variante"), S.Variant);
    const QString Vol = QString::number(S.PreviewVol);
    // With an active location, these three values go there and the server section's own are not
    // touched.
    if (!AMain.Active().isEmpty()) {
        AMain.WriteLocation(QStringLiteral("Launchpad.Ausgang"), S.OutLive);
        AMain.WriteLocation(QStringLiteral("Launchpad.AusgangVorhoeren"), S.OutPreview);
        AMain.WriteLocation(QStringLiteral("Launchpad.LautstaerkeVorhoeren"), Vol);
    } else {
        AServers.WriteString(Sec, QStringLiteral("Launchpad-Ausgang"), S.OutLive);
        AServers.WriteString(Sec, QStringLiteral("Launchpad-AusgangVorhoeren"), S.OutPreview);
        AServers.WriteString(Sec, QStringLiteral("Launchpad-LautstaerkeVorhoeren"), Vol);
    }
}

TPadChoice OutputChoice(const QStringList &AOutputs, const QString &AFirst, const QString &ACurrent)
{
    TPadChoice C;
    C.Items << AFirst << AOutputs;
    if (ACurrent.isEmpty()) {
        C.Index = 0;
        return C;
    }
    // Searching from 1 keeps an output that happens to be named like the first entry from being
    // taken for it. Index 0 stands for an empty stored name.
    C.Index = IndexOfText(C.Items, ACurrent, 1);
    // A stored output that is not in the list is added at the end, so that pressing OK without a
    // change keeps it. With outputs A and B and a stored C, the items are the first entry, A, B, C
    // and the index is 3.
    if (C.Index < 0) {
        C.Items << ACurrent;
        C.Index = int(C.Items.size()) - 1;
    }
    return C;
}

TPadChoice MonitorChoice(const TMonitorEntries &AMonitors, const QString &ACurrent, QStringList &AIds)
{
    TPadChoice C;
    C.Items << LpText(QStringLiteral("st.fsauto"));
    // AIds runs parallel to the items: the id at a position belongs to the item there. Each item
    // added below needs its id added too, or Collect would store the wrong monitor.
    AIds = QStringList{QString()};
    for (const TMonitorEntry &M : AMonitors) {
        C.Items << M.Caption;
        AIds << M.Id;
        // The search goes on after a match, so the last matching monitor wins.
        if (MonitorMatches(M, ACurrent))
            C.Index = int(C.Items.size()) - 1;
    }
    if (C.Index < 0)
        C.Index = 0;
    const QString Current = ACurrent.trimmed();
    // Index 0 with a stored name means that no monitor matched, since monitors start at 1. The
    // name is kept as an item and id of its own, so a monitor that is unplugged for now is not
    // lost on OK.
    if (C.Index == 0 && !Current.isEmpty()) {
        C.Items << Current;
        AIds << Current;
        C.Index = int(C.Items.size()) - 1;
    }
    return C;
}

void TPadSettingsState::Load(const TPadSettings &S, const QStringList &ADevices, const QStringList &AOutputs,
                             const TMonitorEntries &AMonitors, const QString &AServerName, int AVariantMode)
{
    Device = TPadChoice{ADevices, IndexOfText(ADevices, S.Device)};
    // An unknown device shows as the first one. With an empty list the index stays -1, and Collect
    // then keeps the record's device.
    if (Device.Index < 0 && !ADevices.isEmpty())
        Device.Index = 0;
    TapText = QString::number(S.TapMs);
    Threshold = std::clamp(S.Threshold, 1, 127);
    FadeText = QString::number(S.FadeMs);
    // Live must stay the first item: Collect reads index 0 as live.
    Start = TPadChoice{{LpText(QStringLiteral("st.startlive")), LpText(QStringLiteral("st.startpreview"))},
                       S.StartLive ? 0 : 1};
    Monitor = MonitorChoice(AMonitors, S.FullScreenDevice, MonitorIds);
    Guest = MonitorChoice(AMonitors, S.GuestScreenDevice, GuestIds);
    SelectLayout = S.SelectLayout;
    VariantMode = std::clamp(AVariantMode, 0, 2);
    Variant.Items = QStringList{LpText(QStringLiteral("st.var.own")), LpText(QStringLiteral("st.var.local")),
                                LpText(QStringLiteral("st.var.remote"))};
    // Only mode 2 looks up the stored variant, and an unknown word falls back to item 0 because
    // max(0, -1) is 0.
    Variant.Index = VariantMode == 2 ? std::max(0, IndexOfText(PadVariantWords(), S.Variant)) : 0;
    VariantNote = VariantMode == 1 ? LpText(QStringLiteral("st.varfixed")) : QString();
    Live = OutputChoice(AOutputs, LpText(QStringLiteral("st.default")), S.OutLive);
    Preview = OutputChoice(AOutputs, LpText(QStringLiteral("st.none")), S.OutPreview);
    VolText = QString::number(S.PreviewVol);
    ServerCaption = LpFormat(QStringLiteral("st.server"), {AServerName});
}

void TPadSettingsState::Collect(TPadSettings &S) const
{
    if (Device.Index >= 0 && Device.Index < Device.Items.size())
        S.Device = Device.Text();
    // An empty field gives 400, "50" gives 100 and "9999" gives 2000.
    S.TapMs = NumberIn(TapText, 400, 100, 2000);
    S.Threshold = std::clamp(Threshold, 1, 127);
    S.FadeMs = NumberIn(FadeText, 3000, 0, 20000);
    S.StartLive = Start.Index == 0;
    S.SelectLayout = SelectLayout;
    // value() returns an empty id for an index out of range, which is the same as the automatic
    // entry.
    S.FullScreenDevice = MonitorIds.value(Monitor.Index);
    S.GuestScreenDevice = GuestIds.value(Guest.Index);
    // In modes 0 and 1 the record keeps its variant, whatever the combo shows.
    if (VariantMode == 2 && Variant.Index >= 0 && Variant.Index < PadVariantWords().size())
        S.Variant = PadVariantWords()[Variant.Index];
    // The first entry is stored as an empty name, not as its display text, so the setting does not
    // depend on the wording.
    S.OutLive = Live.Index > 0 ? Live.Text() : QString();
    S.OutPreview = Preview.Index > 0 ? Preview.Text() : QString();
    S.PreviewVol = NumberIn(VolText, 100, 0, 150);
}

// The pad window's part of the host and the shows. The pad window itself is
// not built yet: Ctrl+Alt+L says so; the shows work over the store, since
// the JSON API switches them.
#include "launchpadhost.h"

#include "core/log.h"
#include "core/settings/standortini.h"
#include "core/texts/texts.h"
#include "launchpadhostenv.h"
#include "pads/padtexts.h"

void TLaunchpadHost::ToggleWindow() {
    if (!FPlayer) {
        Announce(TextOr(QStringLiteral("Lp-set.none"), QStringLiteral("Die Pads spielen nicht in Kalvora (Wiedergabe der Pads in den Einstellungen)")));
        return;
    }
    Announce(TextOr(QStringLiteral("Main-NotAvail-Msg"), QStringLiteral("Noch nicht verfuegbar")));
}

void TLaunchpadHost::SaveWindowPlace() {}

void TLaunchpadHost::CloseWindow() { FForm = nullptr; }

void TLaunchpadHost::WindowLevelChosen(int) {}

void TLaunchpadHost::WindowPreviewOutput(bool) {}

QString TLaunchpadHost::CurrentShowName() const {
    const TLevelSet *Set = CurrentSet();
    return Set ? Set->Show.trimmed() : QString();
}

bool TLaunchpadHost::SwitchToShow(const QString &AShow, QString &ACanonical) {
    if (!FStore)
        return false;
    const int Index = FStore->FirstSetOfShow(AShow);
    if (Index < 0 || Index >= FStore->Sets().size())
        return false;
    ACanonical = FStore->Sets()[Index].Show.trimmed();
    if (Index == FSetIndex && CurrentShowName().compare(ACanonical, Qt::CaseInsensitive) == 0)
        return true;
    SetCurrentSet(Index);
    FEnv->MainIni()->WriteString(QStringLiteral("Launchpad"), QStringLiteral("Satz"), FStore->Sets()[Index].Id);
    if (DeviceReady()) {
        ShowPads();
        ShowLevelKeys();
    }
    Announce(QStringLiteral("%1 %2").arg(TextOr(QStringLiteral("Lp-show"), QStringLiteral("Sendung")), ACanonical));
    WriteLog(true, QStringLiteral("LaunchpadHost"), QStringLiteral("SwitchToShow"), ACanonical);
    return true;
}

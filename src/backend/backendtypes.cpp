/*
 * Keeps the process-wide backend kind and the launchpad switch in atomics. A kind passes through
 * EffectiveKind before SetActiveKind stores it, so bkQuorvel becomes active only if the INI file
 * turns it on at that moment. SetActiveKind returns the kind it stored, which can differ from the
 * one asked for.
 */
#include "backendtypes.h"

#include "platform/appdirs.h"
#include "platform/inifile.h"

#include <QFileInfo>
#include <atomic>

namespace {
std::atomic<int> gActiveKind{bkRadioBOSS};
std::atomic<bool> gLaunchpadEnabled{false};
} // namespace

TBackendCaps TBackendCaps::All() {
    return {bcPlaylist, bcTransport, bcScheduler, bcSongRequests, bcTagApi, bcGenerator, bcFileOps, bcLibrarySearch,
            bcRelay};
}

TBackendKind KindFromText(const QString &S) {
    const QString t = S.trimmed();
    // The kinds must stay consecutive and in step with BackendKindNames, which they index; text
    // matching no name gives bkRadioBOSS.
    for (int k = bkRadioBOSS; k <= bkQuorvel; ++k)
        if (t.compare(BackendKindNames[k], Qt::CaseInsensitive) == 0)
            return TBackendKind(k);
    return bkRadioBOSS;
}

TTarget TargetOf(bool Local) { return Local ? tgLocal : tgMain; }

bool IsLocal(TTarget Target) { return Target == tgLocal; }

// A missing file, a missing key or an exception counts as off.
bool ExperimentalBackendOn(const QString &IniPath) {
    try {
        const QString path = IniPath.isEmpty() ? AppDirs::MainIniPath() : IniPath;
        if (path.isEmpty() || !QFileInfo(path).isFile())
            return false;
        TMemIniFile ini(path);
        return ini.ReadBool(QStringLiteral("Experimental"), QStringLiteral("QuorvelOnair"), false);
    } catch (...) {
        return false;
    }
}

TBackendKind EffectiveKind(TBackendKind Kind, const QString &IniPath) {
    if (Kind == bkQuorvel)
        return ExperimentalBackendOn(IniPath) ? bkQuorvel : bkRadioBOSS;
    return Kind;
}

TBackendKind SetActiveKind(TBackendKind Kind) {
    const TBackendKind k = EffectiveKind(Kind, QString());
    gActiveKind = k;
    return k;
}

TBackendKind ActiveKind() { return TBackendKind(gActiveKind.load()); }

bool LaunchpadOn() { return gLaunchpadEnabled; }

void SetLaunchpadOn(bool Value) { gLaunchpadEnabled = Value; }

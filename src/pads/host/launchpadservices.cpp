// The main window's entry points into the Launchpad host: one host while
// the feature is started and the active profile has the Launchpad on.
#include "pads/padservices.h"

#include "backend/backendtypes.h"
#include "core/log.h"
#include "launchpadhost.h"
#include "platform/appdirs.h"

#include <QDir>
#include <QGuiApplication>
#include <exception>
#include <memory>

namespace {
// Borrowed, not owned. CreateHost does nothing while it is null, so it has to be set before
// LaunchpadStart for a host to come up there.
ILaunchpadHostEnv *gEnv = nullptr;
QString gRoot;
std::unique_ptr<TLaunchpadHost> gHost;
bool gStarted = false;

QString Root() { return gRoot.isEmpty() ? QDir(AppDirs::ProgramDir()).filePath(QStringLiteral("Launchpad")) : gRoot; }

void CreateHost() {
    // A running host is kept, never replaced here.
    if (gHost || !gEnv)
        return;
    try {
        gHost = std::make_unique<TLaunchpadHost>(gEnv, Root());
    } catch (const std::exception &E) {
        // A failed creation is logged and leaves no host; the next LaunchpadServerChanged with the
        // Launchpad on tries again.
        gHost.reset();
        WriteLog(false, QStringLiteral("LaunchpadHost"), QStringLiteral("CreateHost"), QString::fromUtf8(E.what()));
    }
}
} // namespace

void SetLaunchpadHostEnv(ILaunchpadHostEnv *Env) { gEnv = Env; }
// Read only when a host is created, so a running host keeps the folder it was given.
void SetLaunchpadRoot(const QString &Root) { gRoot = Root; }
TLaunchpadHost *LaunchpadHost() { return gHost.get(); }

void LaunchpadStart() {
    // Set even when the profile has the Launchpad off, so that a later switch to one that has it
    // on can create the host.
    gStarted = true;
    if (LaunchpadOn())
        CreateHost();
}

void LaunchpadStop() {
    gStarted = false;
    gHost.reset();
}

void LaunchpadServerChanged() {
    if (!gStarted)
        return;
    if (!LaunchpadOn()) {
        // The old profile's fetches go with the host, each said.
        if (gHost)
            gHost->ProfileLeft();
        gHost.reset();
        return;
    }
    if (gHost)
        gHost->ProfileSwitched();
    else
        CreateHost();
}

void LaunchpadInstanceChanged() {
    if (gHost)
        gHost->InstanceChanged();
}

bool LaunchpadShortCut(int Key, bool AltDown, bool CtrlDown) {
    // True only when the window was toggled; without a host the key stays unhandled.
    if (!gHost || Key != 'L' || !AltDown || !CtrlDown)
        return false;
    gHost->ToggleWindow();
    return true;
}

bool LaunchpadShortCut(int Key, bool AltDown) {
    return LaunchpadShortCut(Key, AltDown, QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier));
}

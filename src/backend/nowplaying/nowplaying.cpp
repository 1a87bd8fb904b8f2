/*
 * Manages the life of the one now-playing listener. Settings combine the chosen playout instance
 * with the profile's source credentials; StartNowPlaying publishes the listener in NPListener only
 * once it is listening, and StopNowPlaying withdraws it again.
 */
#include "nowplaying.h"

#include "nplistener.h"

#include "backend/bossinstances.h"
#include "core/log.h"

#include <exception>

TNPListener *NPListener = nullptr;

namespace {
const QString Unit = QStringLiteral("NowPlaying");
}

TNPSettings NPSettingsFromProfile(TIniFile &Ini, const QString &Section, bool Enabled, int Port, bool Local) {
    TNPSettings s;
    s.Enabled = Enabled;
    s.Port = Port;
    s.Local = Local;
    const TBossInstance target = BossInstance(Local);
    s.Site = target.Site;
    s.User = target.User;
    s.Pass = target.Pass;
    ReadNPSourceCredentials(Ini, Section, s);
    return s;
}

void StartNowPlaying(const TNPSettings &Settings) {
    if (NPListener || !Settings.Enabled)
        return;
    if (Settings.SourcePass.isEmpty()) {
        // Without a password anyone could set our cast title.
        WriteLog(false, Unit, QStringLiteral("Start"),
                 QStringLiteral("not started: no source password configured (profile key %1)").arg(NPPassKey),
                 QStringLiteral("port=%1").arg(Settings.Port));
        return;
    }
    auto *l = new TNPListener(Settings);
    QString error;
    // NPListener is still null here, so after a failure a later start can try again.
    if (!l->Start(&error)) {
        WriteLog(false, Unit, QStringLiteral("Start"), error, QStringLiteral("port=%1").arg(Settings.Port));
        delete l;
        return;
    }
    NPListener = l;
    WriteLog(true, Unit, QStringLiteral("Start"),
             QStringLiteral("listening on port %1, target=%2")
                 .arg(Settings.Port)
                 .arg(Settings.Local ? QStringLiteral("local") : QStringLiteral("remote")));
}

void StopNowPlaying() {
    TNPListener *l = NPListener;
    if (!l)
        return;
    // Cleared before the delete, so that NPListener never points to a listener being destroyed.
    NPListener = nullptr;
    try {
        delete l;
    } catch (const std::exception &e) {
        WriteLog(false, Unit, QStringLiteral("Stop"), QString::fromUtf8(e.what()));
    }
}

void RestartNowPlaying(const TNPSettings &Settings) {
    // StartNowPlaying returns at once while a listener exists, so new settings take effect only
    // after this stop. With Enabled false the listener simply stays stopped.
    StopNowPlaying();
    StartNowPlaying(Settings);
}

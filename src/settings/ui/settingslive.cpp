#include "settingslive.h"

#include "core/log.h"

#include <QFileInfo>

namespace {
IPreviewPlayer *gPreviewPlayer = nullptr;
} // namespace

void SetPreviewPlayer(IPreviewPlayer *Player) { gPreviewPlayer = Player; }
IPreviewPlayer *PreviewPlayer() { return gPreviewPlayer; }

TOutputSwitchResult ReopenOutput(IPreviewPlayer &Player, const QString &Device, const QString &LiveUrl,
                                 bool AtCreation) {
    TOutputSwitchResult r;
    const bool live = !LiveUrl.isEmpty();
    // 1. Note what plays and let go of the stream.
    bool wasPlaying = false;
    double pos = 0;
    const QString local = Player.LocalCopy();
    if (Player.HasStream()) {
        wasPlaying = Player.Playing();
        if (wasPlaying)
            pos = Player.PositionSecs();
        if (AtCreation && wasPlaying && local.isEmpty()) {
            Player.StopUrlStream();
            pos = 0;
        }
        Player.FreeStream();
        Player.SetLiveEnabled(AtCreation && live);
    }

    // 2. The output on the chosen device; a device that fails leaves the
    // player on the system default rather than without sound.
    if (Player.OpenOutput(Device)) {
        r.Device = Device;
    } else if (!Device.isEmpty() && Player.OpenOutput(QString())) {
        r.FellBack = true;
    } else {
        return r;
    }
    r.Ok = true;

    // 3. A local preview goes on where it was.
    if (!local.isEmpty() && QFileInfo::exists(local)) {
        if (!Player.LoadLocal(local)) {
            WriteLog(false, QStringLiteral("SetFrm"),
                     AtCreation ? QStringLiteral("FormCreate") : QStringLiteral("cbOutputClick"),
                     QStringLiteral("Stream could not be created"), QStringLiteral("BASS_StreamCreateFile: ") + local);
            return r;
        }
        if (wasPlaying)
            Player.Resume(pos);
        else
            Player.ShowStopped();
        Player.SetLiveEnabled(live);
        return r;
    }

    // 4. A URL stream that played: the station's live stream takes its place.
    if (wasPlaying && live)
        Player.SetLiveEnabled(!Player.StartLive(LiveUrl));
    return r;
}

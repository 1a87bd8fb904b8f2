// The player's part of the main timer, and pre-listening from the lists.
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainhandlerhost.h"

#include "library/libraryservices.h"
#include "mainplayer.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/tags/tagspanel.h"

#include <QFrame>

namespace {
class TMainPlayerHost : public TMainHandlerHost<IMainPlayerHost> {
public:
    using TMainHandlerHost::TMainHandlerHost;
    QString StationLive() const override { return ::StationLive; }
    bool TagsShown() const override { return Form.PnlTags && !Form.PnlTags->isHidden(); }
    void PlayerFileChanged(const QString &LocalCopy, const QString &ServerFile) override {
        ::PlayTrkLocal = LocalCopy;
        ::PlayTrkFile = ServerFile;
    }
    void PlayPositionChanged(double Secs) override { ::PlayPosSecs = Secs; }
};
} // namespace

void TMainForm::InstallMainPlayer() {
    if (!FMainPlayerHost)
        FMainPlayerHost = std::make_unique<TMainPlayerHost>(*this);
    TMainPlayerWidgets w;
    w.Play = BitBtnPlay;
    w.Pause = BitBtnPause;
    w.Stop = BitBtnStop;
    w.Tags = BitBtnTags;
    w.Live = BitBtnLive;
    w.Position = TrackPlayPos;
    w.Title = LblPlayerTag;
    w.Status = stStatus;
    FMainPlayer = new TMainPlayer(*FMainPlayerHost, w, this);
}

void TMainForm::PlayerDisplayTick() { FMainPlayer->DisplayTick(); }

bool TMainForm::PlayTrk(const QString &FileName, bool IsStream) {
    // The open cue editor's unsaved changes belong to the file in the player.
    // A save asked for loads the file once it is done.
    QPointer<TMainForm> self = this;
    if (!TagsPanel().MayLeaveFile([self, FileName, IsStream] {
            if (self)
                self->PlayTrk(FileName, IsStream);
        }))
        return false;
    return ::PlayTrk(FileName, IsStream);
}

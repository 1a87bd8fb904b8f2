#pragma once
// The main window's side of the pre-listening player: it creates the one
// TPreviewPlayer on the main output, owns the player buttons, the position
// bar and the title and status labels, and turns the player's changes and
// stream reports into what the presenter sees and hears. The player's
// stream status timer (25 ms until a stream plays, 50 ms after a stall)
// lives in the player object, which this concern owns on the main thread.

#include "library/playerrules.h"

#include <QObject>
#include <QString>
#include <memory>

class TAudioOutput;
class TMainForm;
class TPreviewPlayer;

class TMainPlayer : public QObject {
public:
    explicit TMainPlayer(TMainForm *Form);
    ~TMainPlayer() override;

    // After the audio start-up: the player sounds on the main output and is
    // known to the library routines ("PlayTrk") and the settings dialog.
    void StartUp(std::shared_ptr<TAudioOutput> Output);
    // A new main output: what the player held is gone.
    void SetOutput(std::shared_ptr<TAudioOutput> Output);
    // At exit: unregistered and emptied before the output goes.
    void Free();

    TPreviewPlayer &Player() { return *FPlayer; }
    bool HasChannel() const;
    bool StreamRunning() const;

    // The bodies of the player buttons and the position bar.
    void PlayerPlay();
    void PlayerPause();
    void PlayerStop();
    void PlayerLive();
    void PlayPosTracking();

    // The main timer (100 ms): position bar and seconds while a file is
    // loaded; the buttons once what the player holds has changed.
    void DisplayTick();

    // A stream report (codes as in previewplayer.h), on the main thread.
    void StreamReport(int Code, qint64 Number, const QString &Text);

private:
    TPlayerUi Ui() const;
    void ApplyButtons();
    void StateChanged();
    void FileLoaded(const QString &Name, const QString &Title);
    void FileFailed(const QString &Name, const QString &Reason);
    void Announce(const QString &Key, bool OnlyWithoutTags);
    void SpeakTitle(const QString &Title);

    TMainForm *FForm;
    TPreviewPlayer *FPlayer;
    TPlayerState FShownState = TPlayerState::Empty;
    bool FShownStream = false;
    bool FShownOnce = false;
    bool FQuiet = false;  // the player's own changes are not shown (an output change, the end)
    bool FFreed = true;   // not started or freed: nothing is shown
    QString FStationName, FStatusLine, FBitRate, FSpokenTitle;
    bool FTitleSeen = false;
};

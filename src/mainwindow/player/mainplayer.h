#pragma once
// The main window's side of the pre-listening player: it creates the one
// TPreviewPlayer on the main output, owns the player buttons (their state
// and their layout), the position bar and the title and status labels, and
// turns the player's changes and stream reports into what the presenter
// sees and hears. The player's stream status timer (25 ms until a stream
// plays, 50 ms after a stall) lives in the player object, which this concern
// owns on the main thread.

#include "library/playerrules.h"
#include "mainwindow/shell/rules/handlerhost.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class QLabel;
class QPushButton;
class QSlider;
class TAudioOutput;
class TPreviewPlayer;

// Player buttons Play, Pause, Stop, Tags, Live sized to their captions.
// GlyphWidth: one glyph's width plus the button's spacing, 0 without glyph.
struct TButtonMeasure {
    int TextWidth = 0;
    int GlyphWidth = 0;
};
// Widths: caption + glyph + 14, at least 75 for short captions; when the
// sum (+24) exceeds Room (> 0), the widest (first of equals) loses one pixel
// at a time, never below 50.
QList<int> PlayerButtonWidths(const QList<TButtonMeasure> &Buttons, int Room);
// A play position as the presenter hears it: minutes and seconds ("1:05").
QString PlayPosText(qint64 Ms);
// Left edges: from 1, 6 pixels between buttons.
QList<int> PlayerButtonLefts(const QList<int> &Widths);

// The player's widgets in the window's bottom bar, and the status label
// beside the level meter, which the stream reports use while nothing records.
struct TMainPlayerWidgets {
    QPushButton *Play = nullptr, *Pause = nullptr, *Stop = nullptr, *Tags = nullptr, *Live = nullptr;
    QSlider *Position = nullptr;
    QLabel *Title = nullptr;
    QLabel *Status = nullptr;
};

// What the player needs of the main window.
class IMainPlayerHost : public IHandlerHost {
public:
    virtual ~IMainPlayerHost() = default;
    // The profile's live-stream URL (empty: none).
    virtual QString StationLive() const = 0;
    // The cue and tag editor panel is shown.
    virtual bool TagsShown() const = 0;
    // What the player holds now, for the cue editor and the key table.
    virtual void PlayerFileChanged(const QString &LocalCopy, const QString &ServerFile) = 0;
    // Where a playing or paused file stands, in seconds.
    virtual void PlayPositionChanged(double Secs) = 0;
};

class TMainPlayer : public QObject {
public:
    TMainPlayer(IMainPlayerHost &Host, const TMainPlayerWidgets &Widgets, QObject *Parent = nullptr);
    ~TMainPlayer() override;

    // After the audio start-up: the player sounds on the main output and is
    // known to the library routines ("PlayTrk") and the settings dialog.
    void StartUp(std::shared_ptr<TAudioOutput> Output);
    // A new main output: what the player held is gone.
    void SetOutput(std::shared_ptr<TAudioOutput> Output);
    // The main output opened again (a location change): before, the player
    // lets go of it (a channel it held goes, its buttons are disabled);
    // after, it sounds on the new one and the live stream can be started
    // again, by the button and by Ctrl+L, as after a profile switch.
    void BeforeOutputChange();
    void AfterOutputChange(std::shared_ptr<TAudioOutput> Output);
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

    // Where the file in the player stands, as the position bar says it
    // ("Position 1:05 von 3:20"): at PosMs, or where it stands now (-1).
    // Empty while the player holds no file.
    QString PositionSaid(qint64 PosMs = -1) const;

    // The main timer (100 ms): position bar and seconds while a file is
    // loaded; the buttons once what the player holds has changed.
    void DisplayTick();

    // A stream report (codes as in previewplayer.h), on the main thread.
    void StreamReport(int Code, qint64 Number, const QString &Text);

    // After the texts changed: the five player buttons fit their captions.
    void LayoutPlayerButtons();
    // Room for the buttons: what the player bar leaves beside the position
    // bar and the title.
    int PlayerButtonRoom() const;

protected:
    // Space on the position bar: the bar has no action for it, so it says
    // where the title stands.
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    TPlayerUi Ui() const;
    void ApplyButtons();
    void ShowPauseTexts(bool Paused);
    void StateChanged();
    void FileLoaded(const QString &Name, const QString &Title);
    void FileFailed(const QString &Name, const QString &Reason);
    void FileEnded();
    void Announce(const QString &Key, bool OnlyWithoutTags);
    void AnnounceWithTitle(const QString &Key);
    void SpeakTitle(const QString &Title);

    IMainPlayerHost &FHost;
    const TMainPlayerWidgets FW;
    TPreviewPlayer *FPlayer;
    TPlayerState FShownState = TPlayerState::Empty;
    bool FShownStream = false;
    bool FShownOnce = false;
    quint64 FShownGeneration = 0; // the load whose title the title line shows
    bool FQuiet = false;  // the player's own changes are not shown (an output change, the end)
    bool FFreed = true;   // not started or freed: nothing is shown
    QString FStationName, FStatusLine, FBitRate, FSpokenTitle;
    // The file's end was said: a position key at the end does not say it
    // again; play and a new file let it be said anew.
    bool FEndSaid = false;
    bool FTitleSeen = false;
};

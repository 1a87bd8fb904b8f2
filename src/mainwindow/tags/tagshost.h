#pragma once
// What the tags panel, its cue editor and its waveform tools need of the main
// window. The panel builds its own controls into the frame it is given; the
// player's buttons and position bar stay the player's, asked for here by
// what the editor wants of them.

#include "core/kvxshared.h"
#include "mainwindow/shell/rules/handlerhost.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QAbstractButton;
class QAction;
class QFrame;
class QTimer;
class QWidget;
class TTrackDbLink;
class TPreviewPlayer;
class TStandortIni;

class ITagsHost : public IHandlerHost {
public:
    virtual ~ITagsHost() = default;
    // The window: owner of the concern's objects; a close is said once it is
    // the active window again.
    virtual QWidget &Window() = 0;
    // The frame the panel is built into: hidden while the panel is closed,
    // shown in place of the left pages.
    virtual QFrame *Panel() = 0;
    virtual void ShowLeftPages(bool Show) = 0;
    // The button that opens and closes the panel; hidden when there is
    // neither a track database nor a playout system.
    virtual QAbstractButton *TagsButton() = 0;
    // The window's action of that name (the editor's tool bar), nullptr when none.
    virtual QAction *Action(const QString &Name) = 0;
    virtual bool RunHandler(const QString &Name, QObject *Sender) = 0;
    // The main INI file (nullptr once it is gone).
    virtual TStandortIni *MainIni() = 0;
    // The main track-database connection (nullptr without one).
    virtual TTrackDbLink *TrackDb() = 0;
    // The ten cue points of the player's file, with their captions.
    virtual QList<TpCuePoint> &CuePoints() = 0;
    // The 10 ms timer of the timed audition.
    virtual QTimer *CueTimer() = 0;
    // The pre-listening player and what its title label shows.
    virtual TPreviewPlayer &Player() = 0;
    virtual QString PlayerTitle() const = 0;
    // The player's position bar shows Ms without seeking.
    virtual void ShowPlayPos(qint64 Ms) = 0;
    // The player's buttons are off while an audition runs (the player's own
    // rules turn them on again).
    virtual void DisableTransport() = 0;
    // Live is not offered while the panel is open; allowed again, it is
    // offered when the station has a live source.
    virtual void SetLiveAllowed(bool Allowed) = 0;
    virtual QString StyleName() const = 0;
    // A key of the waveform's full-screen window goes the window's key path;
    // Key := 0 when it was taken.
    virtual void WindowKey(int &Key, Qt::KeyboardModifiers Mods) = 0;
};

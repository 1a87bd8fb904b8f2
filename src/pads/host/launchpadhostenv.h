#pragma once
// What the Launchpad host needs of the main window. The main window hands
// one over before it starts the host (SetLaunchpadHostEnv); tests put a
// scripted one in its place. Main thread only; nothing here may wait for a
// peer: what goes to the playout system runs in the background.

#include <QString>
#include <functional>

class QObject;
class TIniFile;
class TStandortIni;

class ILaunchpadHostEnv {
public:
    virtual ~ILaunchpadHostEnv() = default;
    // The main INI file with location overrides (the [Launchpad] keys).
    virtual TStandortIni *MainIni() = 0;
    // "Servers.ini" and the active profile's section in it ("Server:" + name).
    virtual TIniFile *ServersIni() = 0;
    virtual QString ProfileSection() = 0;

    // The on-air header's state: the playing position (1-based, below 1:
    // none), the playout state ("play", "pause", "stop") and the countdown
    // to the next playback refresh in 100 ms ticks.
    virtual int OnAirPos() = 0;
    virtual QString PlayState() = 0;
    virtual int RefreshTicks() = 0;
    virtual void SetRefreshTicks(int Ticks) = 0;
    // The last periodic playback read got an answer; the header and its
    // title row are shown.
    virtual bool PlaybackAnswered() = 0;
    virtual bool HeaderShown() = 0;
    // The on-air row after the playing one is a "stop" command entry.
    virtual bool StopFollowsPlaying() = 0;
    // A fresh read of the on-air list of the addressed instance; Then runs
    // once it answered (Read: the list shows what it answered), or with
    // False when the read is dropped unanswered (a profile switch, the end).
    virtual void RefreshOnAirList(std::function<void(bool Read)> Then) = 0;
    // A "stop" command entry into the live list after the playing title, and
    // the one at Position out of it: on-air changes in the background, their
    // outcome said. Done runs once the change was answered (or not sent)
    // and the list read again, or when it is dropped unanswered.
    virtual void InsertStopEntry(std::function<void()> Done) = 0;
    virtual void DeleteStopEntry(int Position, std::function<void()> Done) = 0;

    // The cue mark: one playable entry back (-1) or on (+1), its
    // announcement said now or kept; the kept one said; the marked title
    // started as an on-air change (the mark is cleared), False without a mark.
    virtual void MoveMark(int Dir, bool Speak) = 0;
    virtual void SpeakPending() = 0;
    virtual bool StartMarkedEntry() = 0;

    // A pad dialog's control took the focus: its description is shown and said.
    virtual void FieldEnter(QObject *Control, const QString &Description) = 0;

    // pad window
    // The host is up: the file tab's list starts drags of its rows (its
    // files can then be dragged onto pads).
    virtual void AllowFileListDrag() {}
    // Whether Control is one of the main window's source lists (its entries
    // can become pads).
    virtual bool IsSourceList(QObject *Control) {
        (void)Control;
        return false;
    }
    // The selected sound file of that source list (nullptr: of the one the
    // presenter works in): its server path (a plain file name in a folder)
    // and the list's kind; False when there is none.
    virtual bool SourceEntry(QObject *Source, QString &Origin, QString &SourceName) {
        (void)Source;
        (void)Origin;
        (void)SourceName;
        return false;
    }
    // Fetches a server file to a local path. Made on the main thread (it
    // copies the file server's settings), run on a worker with a background
    // session of its own.
    using TDownload = std::function<bool(const QString &Origin, const QString &LocalPath)>;
    virtual TDownload SourceDownloader() { return {}; }
};

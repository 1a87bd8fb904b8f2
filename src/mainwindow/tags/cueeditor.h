#pragma once
// The cue and tag editor on the tags panel: loads the values of the file in
// the player into the cue rows, the level and the grid, saves them, and runs
// the cue rows' actions, the transport and the auditions (the short one
// after each move, the timed one around a cue with the beep). Positions are
// frames of the player's file. The waveform hooks (WaveLoad, WaveRepaint)
// are where the waveform view joins in.

#include "core/windowask.h"
#include "widgets/programend.h"
#include "library/cueeditor/cuecopy.h"
#include "library/cueeditor/cueedit.h"
#include "library/cueeditor/cueedits.h"
#include "library/cueeditor/cuestore.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

class ITagsHost;
class TTagsPanel;
class TPreviewPlayer;

class TCueEditor : public QObject {
public:
    TCueEditor(ITagsHost &Host, TTagsPanel *Panel);

    // Loads the player's file (TagsLoad) on a worker: the panel says what it
    // waits for and takes no change meanwhile; the values come, and what
    // was found is said, unless the panel closed or another file came first.
    void TagsLoad();
    // Saves the changes on a worker (Ctrl+S, the save action, the yes on
    // leaving the file or the panel): the panel says what it waits for and
    // takes no change meanwhile; a change made meanwhile stays a change.
    // Saved runs once nothing is left unsaved (at once when nothing was);
    // a refusal or no answer is said and the changes stay.
    void TagsSaveInBackground(std::function<void()> Saved = {});
    // A load or a save is on its way.
    bool Busy() const { return FAsk.Busy(); }
    // A load is on its way: the rows show nothing known yet.
    bool Loading() const { return FAsk.Busy() && FLoadAsked; }
    // A save is on its way: a change made now is not in it.
    bool Saving() const { return FAsk.Busy() && !FLoadAsked; }
    // While a load or save is on its way: says what for; true then.
    bool SayBusy() const;
    // True (and said) while the file in the player has a stream whose length
    // is still counted: a cue position has nothing to be measured against.
    bool SayLengthCounted() const;
    void TagsEnableActions();
    // Say: the audition (O) says up to where it plays.
    void TagsNav(QObject *Sender, bool Say = false);
    void TagsStep(int StepMs);
    void TagsCueClick(QObject *Sender);
    // A locked cue says so; true then.
    bool CueLockedSpeak(int Index);
    void CueTimerTimer();
    // The panel closes: auditions end.
    void Closed();

    // What the panel holds unsaved: the cues with the level, the tag rows.
    // Each change is an edit; only a save's answer for that very edit
    // marks it saved.
    bool Changed() const { return FEdits.Changed(); }
    bool CuesChanged() const { return FEdits.CuesChanged(); }
    bool TagsChanged() const { return FEdits.TagsChanged(); }
    // Every edit so far counted: a later count means an edit came between.
    quint64 Edits() const { return FEdits.Edits(); }
    void CueEdited() { FEdits.CueEdited(); }
    void TagsEdited() { FEdits.TagsEdited(); }
    // The cue rows' lines (their hints): each says its value, or that the
    // values are still being read.
    void ShowCueLines();

    bool IsVTOrMessage() const { return FEdit.VTOrMessage; }
    // The level as loaded or last saved.
    double GainSaved() const { return FEdit.GainSaved; }
    bool ApiMode() const { return FEdit.ApiMode; }
    int TrackId() const { return FEdit.TrackId; }
    // The file the values belong to (empty before a load).
    QString LoadedFile() const { return FLoadedFile; }
    // Beeps played by timed auditions (tests hear it).
    int BeepsPlayed() const { return FBeeps; }
    // A short audition waits for its end.
    bool Auditioning() const { return FShort.isActive() || FTimedRunning; }

    // Seams for tests: the tag interface and the file-server time of a new
    // row's file (defaults: the backend's and the main session's).
    TCueBackends Backends() const;
    void SetTagControl(ITagControlPtr Tags) { FTags = std::move(Tags); }

    // A kept copy of an edit of Copy.File opens here: once that file's values
    // are read with its length, the copy's cues, level and rows go over them
    // as an edit not saved yet, and Applied runs (Held: the values read hold
    // the copy already, nothing is unsaved). Saved runs once a save wrote
    // that very edit; another file's values, or the edit dropped, forget it.
    void ExpectCopy(const TCueCopy &Copy, std::function<void(bool Held)> Applied, std::function<void()> Saved);
    void ForgetCopy();

private:
    mutable bool FLengthSaid = false; // the length still counted was said for the key being handled
    // The changes are dropped: the panel's own, on the presenter's No or for
    // a voice track's edits (said).
    void Discard() {
        FEdits = TCueEdits();
        FCopySaved = nullptr;
    }
    // The copy expected, over the values just read of File.
    void TakeCopy(const TCueFile &File);
    friend class TTagsPanel;

    struct TJob;
    struct TAnswer;
    TJob MakeJob(const TCueFile &File) const;
    // What the presenter changed before the values are read again for the
    // player's length alone: it stays on the values read with the length.
    struct TKept {
        TCueEdit Edit;
        bool Cues = false, Tags = false;
    };
    void Load(const std::optional<TKept> &Kept);
    void TakeLoad(const TAnswer &A, const TCueFile &File, quint64 Generation, const std::optional<TKept> &Kept);
    void TakeSave(const TAnswer &A, const TCueEdit &Sent, const TCueEdits::TSave &Save,
                  const std::function<void()> &Saved);
    TPreviewPlayer *Player() const;
    void Follow();
    TCueFile File() const;
    // The editor's values with what the panel holds now.
    TCueEdit Pulled() const;
    void Pull();
    // What an end with nobody to ask keeps: the whole edit, empty when nothing is unsaved.
    QByteArray UnsavedCopy() const;
    void Push(bool Rows);
    void Say(const TCueSays &Says);
    void ShowCue(int Index);
    void ShowGain();
    void SetReadOnly(bool ReadOnly);
    QObject *CueControl(int Row, const char *Part) const;
    int RowOf(QObject *Sender) const;
    qint64 Length() const;
    int Rate() const;
    qint64 FramesOfMs(qint64 Ms) const;
    // The player at P and every display of the position.
    void ShowPos(qint64 P);
    void SetPlayerButtons(bool On);
    void ShortAudition(qint64 P);
    void ShortEnd();
    void TimedAudition(qint64 B);
    void TimedEnd(bool Reached);
    // The player's file changed or its length became known.
    void PlayerChanged();
    // Waveform hooks.
    void WaveLoad();
    void WaveRepaint(bool Full);

    ITagsHost &FHost;
    TTagsPanel *FPanel;
    // Handed over once: the window's timer of the timed audition.
    QPointer<QTimer> FCueTimer;
    TCueEdit FEdit;
    TCueEdits FEdits;
    ITagControlPtr FTags;
    QString FLoadedFile;
    bool FLoadedWithLength = false;
    quint64 FLoadedGeneration = 0; // of the player's holding at the last load
    QPointer<TPreviewPlayer> FFollowed; // the player whose changes the editor follows
    QTimer FShort;
    qint64 FShortPos = -1;
    bool FTimedRunning = false;
    int FBeeps = 0;
    TWindowAsk FAsk;
    bool FLoadAsked = false; // the last ask was a load, not a save
    TEndJob FSaveJob; // a save on its way is one of the end's jobs
    TUnsavedWork FUnsaved; // the end keeps the unsaved edit as a copy
    // A kept copy to go over its track's values once they are read, and what
    // is told once it is in and once it is saved.
    std::optional<TCueCopy> FCopy;
    std::function<void(bool Held)> FCopyApplied;
    std::function<void()> FCopySaved;
};

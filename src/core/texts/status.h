#pragma once
// Status messages: panel 0 of the main window's status bar, spoken by the
// voice guide while the speech toggle is on. The window (or a test) registers
// an IStatusSink; without one, messages are kept as text and nothing is spoken.
// All routines here run on the main thread; a call from another thread is
// handed to the main thread.

#include <QString>

class IStatusSink {
public:
    virtual ~IStatusSink() = default;
    // Panel 0 of the status bar.
    virtual QString PanelText() const = 0;
    virtual void SetPanelText(const QString &Text) = 0;
    // The speech toggle shows "on".
    virtual bool SpeechToggleOn() const = 0;
    // A speech thread exists.
    virtual bool SpeechExists() const = 0;
    // Queues Text on the speech thread; Purge cuts off what is being spoken.
    virtual void Speak(const QString &Text, bool Purge) = 0;
    // The on-air list shows the local playout instance.
    virtual bool OnAirLocal() const = 0;
    // The presenter's key or click came in (the speech trace marks it).
    virtual void Input() {}
};

// Registers the sink (nullptr: back to the built-in one that only keeps text).
void SetStatusSink(IStatusSink *Sink);
IStatusSink &StatusSink();

void StatusMsg(const QString &Text, bool Append, bool ShowBox);
void StatusNew(const QString &Text);
void StatusAdd(const QString &Text, bool Append);
void StatusSpeakAlways(const QString &Text, bool Append, bool ShowBox);
// A running job's progress: Line replaces the message panel without being
// spoken (the next message, appended or not, replaces it in turn); Spoken
// (when not empty) is queued behind what is being said and never cuts it
// off, so a long job says a few words, not every step.
void StatusProgress(const QString &Line, const QString &Spoken);
QString OALKey(const QString &Key);
// The track database at Host could not be reached; without a host, that
// the settings name none.
QString SqlConnErrText(const QString &Host);
// The current text of the message panel (for tests and the on-air screen).
QString StatusPanelText();

// While a window opens or closes, what its opener or its answer says and the
// focus announcement that follows are all heard in turn: nothing cuts off
// what is being said until the presenter's next key or click releases the
// hold (the window policy holds and releases).
void HoldSpeechPurge(bool Hold);
bool SpeechPurgeHeld();
// The program's last words ("Kalvora wird beendet.") were queued: nothing
// is spoken after them (the panel still shows what follows). A new sink
// (SetStatusSink) speaks again.
void SealSpeech();
bool SpeechSealed();
// The last text queued for speech by these routines (a box speaks only what
// its opener has not said yet).
QString LastStatusSpeech();
// How many texts these routines have queued for speech so far.
int StatusSpeechCount();
// Speaks a focus announcement: it cuts off what is being said unless held;
// kept while focus speech is deferred (with the status line's text).
void SpeakFocusText(const QString &Text);
// The presenter's key or click (the window policy reports each). What one
// key makes the program say (within a few seconds of it, until the next key
// or click) is heard once: a text said already for the key is not said again
// (also with other texts between), nor a text that only repeats the title of
// a window said for the key. Outside a key's output (the peers' news) a text
// is only not said again right after itself.
void SpeechInput();
// A window's title as it opens, before its focus: left out where a text
// said for the key holds it already ("Kommando-Assistent geöffnet"), and
// its parts joined by " - " that were said are left out of it.
void SayWindowTitle(const QString &Title);
// While a window or panel closes, what its close did is said before the
// focus that comes back: focus announcements are kept meanwhile, not said;
// the last one kept is shown and said when the last deferral ends. Calls
// nest (each true is ended by one false).
// Ended with SayKept false, the focus kept is dropped (a window opened
// meanwhile speaks its own).
void DeferFocusSpeech(bool Defer, bool SayKept = true);
bool FocusSpeechDeferred();
// A change sent to a peer from a key: the focus lines that come while it
// waits (a question's close, a menu's) are kept, as a deferral does, until
// its outcome was said, or the presenter's next key (what that key does is
// said at once, the old focus not). The hold is ended with the ticket once;
// true then means that a focus line was kept: the caller says the focus
// anew, as the control stands once the outcome is in (a row may stand
// elsewhere by then). False: a key came since, or nothing was kept.
class TFocusHold {
public:
    TFocusHold(const TFocusHold &) = default;
    TFocusHold &operator=(const TFocusHold &) = default;

private:
    TFocusHold(int Input, int Kept) : FInput(Input), FKept(Kept) {}
    int FInput, FKept;
    friend TFocusHold HoldFocusForOutcome();
    friend bool EndFocusHold(const TFocusHold &Hold);
};
TFocusHold HoldFocusForOutcome();
bool EndFocusHold(const TFocusHold &Hold);
// The main window's announcement of its focused control: the status line
// and the voice, as StatusNew, kept while focus speech is deferred.
void StatusFocus(const QString &Text);

// Total length of the texts appended since the last new message.
int StatusAcc();
void SetStatusAcc(int Value);

#pragma once
// The event editor without widgets: one plain value per control, filled from
// an event (Load), checked and written back (Store), with the enabling rules,
// the spoken summaries of the check-box groups and the action-line edits.
// The editor's form shows these values and pulls them back; a test drives
// this struct directly.

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class TSchedEvent;

// The editor's tabs, in their order on screen.
enum TSchedEdTab { etGen, etTime, etExp, etRep, etOpt, etOver };

// The controls a failed check puts the focus on.
enum TSchedEdField {
    efNone, efName, efActions, efTime, efFirstHour, efFirstDay, efFirstWeek, efExpTime,
    efDuration, efRepeatPer, efRepeatCnt, efWaitMin, efWaitSec, efFillerMax, efFillerMin
};

// A time field ("hh:nn:ss" or "hh:nn"; the separators are not examined).
struct TTimeField {
    int Hour = -1, Minute = -1, Second = 0;
    bool Valid() const { return Hour >= 0 && Hour <= 23 && Minute >= 0 && Minute <= 59 && Second >= 0 && Second <= 59; }
    QString Text() const; // "hh:nn:ss"
};
TTimeField ReadTimeField(const QString &Text);

// "True" or "False".
QString BoolText(bool Value);

// A new event: the attribute template, or the built-in defaults when there is
// no template yet (an empty scheduler has taught none). True when the template
// was used.
bool NewEventAttrs(TSchedEvent *Ev);

struct TSchedStoreResult {
    bool Ok = true;
    QString Key;                  // the failure's text key (empty after a "CueNextOnEnd" No)
    TSchedEdTab Tab = etGen;      // the tab to bring to the front
    TSchedEdField Focus = efNone; // the control to focus
    int CaretLine = -1;           // the memo line for the caret (the "CueNextOnEnd" question)
};

// What the "CueNextOnEnd" check found: whether to ask, the question, and the
// memo line the caret goes to after No.
struct TCueCheck {
    bool Ask = false;
    QString Message;
    int MemoLine = 0;
};

// Asks the "CueNextOnEnd" question; true for Yes.
using TCueAsk = std::function<bool(const QString &Message)>;
// The standard asker: announces the question (appended) and asks with a
// warning box, Yes and No, No being the default.
bool AskCueNextOnEnd(const QString &Message);

// Which controls are enabled.
struct TSchedEditEnables {
    bool Time = true;        // FEdTime
    bool Grid = false;       // minutes, seconds, the hour group, its boxes and buttons
    bool Date = false;       // date picker and every-year box
    bool Days = false;       // the weekday boxes
    bool Weeks = false;      // the week boxes
    bool ExpTime = false;    // expiry time and its use-date box
    bool ExpDate = false;    // expiry date picker and its every-year box
    bool Duration = false;   // duration edit
    bool DTMF = false;       // DTMF string and DTMF-only box
    bool DTMFExit = false;   // exit string
    bool RepeatPer = false;  // repeat period and the limit box
    bool RepeatCnt = false;  // repeat count
    bool Wait = false;       // wait minutes, seconds and action
    bool NotAbove = true;    // name as title, artwork box, insert position and kind, Imm, earlier, shuffle
    bool ArtworkFN = false;  // artwork file edit and its button
    bool AboveParts = false; // mute level, pause, relay
    bool Fillers = false;    // every filler control but its own box
};

struct TSchedEditState {
    // General tab
    QString Name;
    QString Group;
    bool Enabled = true;
    QStringList Actions; // the memo's lines, blank ones included

    // Time tab
    bool Grid = false;
    QString Time; // FEdTime
    bool UseDate = false;
    QDate Date;
    bool EveryYear = false;
    bool UseDays = false;
    std::array<bool, 7> Day{}; // on screen, Monday first (day numbers DayNumbers)
    bool UseWeeks = false;
    std::array<bool, 5> Week{};
    std::array<bool, 24> Hour{};
    QString Minutes, Seconds;

    // Expiry tab
    int Expire = 0; // 0 to 3
    QString ExpTime;
    bool ExpUseDate = false;
    QDate ExpDate;
    bool ExpEveryYear = false;
    bool Duration = false;
    QString DurationText;
    bool DTMFOn = false;
    QString DTMF;
    bool DTMFOnly = false;
    bool DTMFExit = false;
    QString DTMFExitText;

    // Repeat tab
    bool Repeat = false;
    QString RepeatPer;
    bool RepeatLim = false;
    QString RepeatCnt;
    bool MaxWait = false;
    QString WaitMin, WaitSec;
    int WaitAction = 0; // 0 or 1

    // Options tab
    bool NameTitle = false;
    bool Artwork = false;
    QString ArtworkFN;
    bool NoIfSched = false, NoIfStop = false;
    int InsertPos = 0; // 0 none, 1 "ClearMainPlaylist", 2 "DelPrev", 3 "Enqueue", 4 "AddToPlaylistEnd"
    int InsertAs = 0;  // 1: "DoNotMarkAsScheduled"
    bool Imm = false, Earlier = false, Shuffle = false;

    // Override tab
    bool Above = false;
    int MuteLev = 50; // 0 to 100
    bool Pause = false, OverRelay = false;
    bool Fillers = false;
    QString FillerSrc;
    bool FillerRec = false;
    QString FillerMax, FillerMin;
    bool FillerAny = false, FillerMult = false;

    bool operator==(const TSchedEditState &) const = default;

    // The day number (1 = Sunday ... 7 = Saturday) of each weekday box on screen.
    static constexpr std::array<int, 7> DayNumbers{2, 3, 4, 5, 6, 7, 1};

    // Fills every value from Ev; Ev is only read.
    void Load(const TSchedEvent &Ev);
    // Checks the values and writes Ev in the editor's order; Strict for OK,
    // not for the template. A failure leaves what earlier steps wrote.
    TSchedStoreResult Store(TSchedEvent &Ev, bool Strict, const TCueAsk &Ask = AskCueNextOnEnd) const;
    // The "CueNextOnEnd" check on the non-blank action lines.
    TCueCheck CheckCueNextOnEnd(const QStringList &Lines) const;
    // The template button after its Yes: a copy of Ev stored non-strictly and
    // merged into the template. The key to announce ("Sched-Ed-Tpl-OK-Msg" or
    // "Sched-Ed-Tpl-Err-Msg"), or Failed with the store's own result.
    QString SaveAsTemplate(const TSchedEvent &Ev, TSchedStoreResult *Failed = nullptr) const;

    static int InsertModeOf(const TSchedEvent &Ev);
    void PutInsertMode(TSchedEvent &Ev) const;

    QString HoursString() const;
    QString DaysString() const;
    QString WeeksString() const;
    QString HoursSummary() const;
    QString DaysSummary() const;
    QString WeeksSummary() const;
    // Captions of the weekday boxes (on screen, Monday first) and the week boxes.
    static QStringList DayCaptions();
    static QStringList WeekCaptions();

    TSchedEditEnables Enables() const;

    // ---- action lines (the memo)
    // The spoken text of memo line Y (empty outside the lines); logins in web
    // addresses are not spoken.
    QString ActionLineText(int Y) const;
    // The line the command wizard edits from caret line CaretY (-1: a new line at the end).
    int WizardTargetLine(int CaretY, bool New) const;
    // Puts the wizard's line at Y (-1: appended); returns the line's index.
    int ApplyWizardLine(int Y, const QString &Line);
    struct TDeleteResult {
        bool Deleted = false;
        int Caret = 0;     // the caret's line afterwards
        QString Message;   // appended and spoken
    };
    TDeleteResult DeleteActionLine(int CaretY);
};

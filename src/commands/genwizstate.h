#pragma once
// The generator wizard without widgets: the job being edited, the row
// editors, the start options, the preview and warning, and what add, store,
// delete, the mode switch and OK do. The wizard's form shows these values,
// pulls the typed texts back in and says what the results name; a test
// drives this struct directly.

#include "gendefs.h"

#include "backend/backendtypes.h"
#include "core/dialogs.h"

#include <QString>
#include <QStringList>
#include <functional>

// The generator presets of the playout system's instance Target, read on a
// worker (the wizard opens at once and fills its preset box when they come).
struct TGenPresets {
    bool Ok = false;
    bool NoAnswer = false; // a time-out or a lost connection, not a refusal
    QStringList Names;
};
TGenPresets ReadGenPresets(TTarget Target);
// What the wizard says once they came: how many, or why there are none.
QString GenPresetsOutcome(const TGenPresets &Presets);

// The controls a refusal puts the focus on.
enum TGenWizField { gfNone, gfPreset, gfCount, gfStart, gfOut, gfTime, gfShift, gfList };

// What an operation of the wizard leads to.
struct TGenWizOutcome {
    bool Done = false;      // the operation took place (OK: the wizard closes)
    QString Report;         // reported: status bar, speech and an information box
    QStringList Announce;   // announced (appended and spoken), in order
    TGenWizField Focus = gfNone;
    QString Result;         // OK: the command line
};

// Questions of the wizard: the text, announced and then asked in a warning box.
using TGenAskYesNo = std::function<bool(const QString &Question)>;
using TGenAskYesNoCancel = std::function<TModalResult(const QString &Question)>;
bool GenAskYesNo(const QString &Question);
TModalResult GenAskYesNoCancel(const QString &Question);

struct TGenWizState {
    TGenJob Job;               // its rows are the list's rows; Mode is the mode opened with; Extra never changes
    bool PlayMode = false;     // the play radio button (gmGenerate) is checked
    int Selected = -1;         // the list's selected row, -1 for none
    QString EdPreset, EdCount, EdStart, EdOut; // the row editors
    QString StartTime;         // FEdTime
    int DayIndex = 0;          // FCbDay (DayItems)
    QString TimeShift;         // FEdShift
    QString KeptDay;           // a start day the list does not know, kept as an item of its own
    QStringList Presets;       // the preset box's choices

    TGenWizState() : Job(NewGenJob(gmRun)) { SelectRow(0); }

    // Opens on Line: a generator command fills the job, anything else (or a
    // command without rows) gives an empty save-mode job of one row.
    void LoadLine(const QString &Line);

    // The start-day items: "Gen-Day-None", the seven day names (Sunday
    // first), "Gen-Day-Now", and the kept value when there is one.
    QStringList DayItems() const;
    // Index of a start-day value: "" 0, "0".."6" 1..7, "now" 8, anything else the kept item.
    int DayIndexOf(const QString &Value) const;
    QString DayValueOf(int Index) const;

    // The list row i as shown: preset, count ("1" when empty), start number
    // ("0" when empty: what the command means by it) and output name.
    QStringList RowCells(int I) const;
    QString RowSpeech(int I) const;
    // Selects row I (brought into range) and fills the editors from it.
    void SelectRow(int I);
    TGenRow RowFromEditors() const;
    TGenJob JobFromControls() const;
    QString Preview() const;
    // What the wizard warns of now, each a sentence of its own.
    QStringList Warnings() const;
    QString WarningText() const;
    // What entering the preview says: "Wiz-Prev-Msg" with the preview spelled
    // at the user's level.
    QString PreviewSpeech() const;
    // What the speak button says: the same and the warning (or "Wiz-Prev-Empty-Msg").
    QString SpeakText() const;

    struct TEnables {
        bool Count = false, Start = false, Out = false, Pick = false, Mac = false, Add = false, Del = false;
        bool Preset = true, Upd = true;
    };
    TEnables Enables() const;

    // The mode buttons: play mode keeps only the first row. The announcement.
    QString SetPlayMode(bool Play);
    TGenWizOutcome AddRow();
    TGenWizOutcome StoreRow(const TGenAskYesNo &Ask = GenAskYesNo);
    TGenWizOutcome DeleteRow();
    TGenWizOutcome Ok(const TGenAskYesNoCancel &Ask = GenAskYesNoCancel);

private:
    // Quotes and "|" would break the command's tokens.
    static bool BadName(const QString &S);
    bool CheckNames(const TGenJob &J, TGenWizOutcome &Out) const;
};

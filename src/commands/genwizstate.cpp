/*
 * Keeps the generator wizard's job and editor texts apart from the widgets and turns them back
 * into a command line. LoadLine fills the state, SelectRow copies one row into the editors, and
 * JobFromControls lays the editors over a copy of the job, from which preview, warnings and OK
 * work. Typed row text reaches Job itself through StoreRow, or through Ok when numbers are added.
 * The row operations and Ok touch no control: they return an outcome naming what to report,
 * announce and focus.
 */
#include "genwizstate.h"

#include "backend/backendintf.h"
#include "backend/bossadapter.h"
#include "backend/playoutreader.h"
#include "backend/radiobossbackend.h"
#include "core/strictdecimal.h"
#include "widgets/focusannounce.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"

namespace {
const QString Crlf = QStringLiteral("\r\n");
// Positions in DayItems: 0 is no day, 1 to 7 stand for the values 0 to 6, then come these two. The
// kept item is appended last, so index 9 is in the list only while KeptDay is not empty.
constexpr int DayNow = 8, DayKept = 9;
} // namespace

TGenPresets ReadGenPresets(TTarget Target) {
    TGenPresets p;
    // A read only: the window's playout control is the on-air routine's.
    p.Ok = GetBackend() && TPlayoutReader(bkRadioBOSS).GeneralInfo(giGenPresets, p.Names, Target);
    // Names are cleared on failure, so that a partly filled list is not taken for a result.
    if (!p.Ok) {
        p.Names.clear();
        p.NoAnswer = BOSS_LastNoAnswer();
    }
    return p;
}

QString GenPresetsOutcome(const TGenPresets &Presets) {
    if (Presets.Ok)
        return TransLang(QStringLiteral("Gen-Preset-Loaded-Msg"), {int(Presets.Names.size())});
    return Tr(Presets.NoAnswer ? QStringLiteral("Boss-NoAnswer-Msg") : QStringLiteral("Gen-Preset-Err-Msg"));
}

bool GenAskYesNo(const QString &Question) {
    StatusAdd(Question, true);
    return Dialogs().MessageDlg(QString(), Question, mtWarning, mbYes | mbNo, mbYes) == mrYes;
}

// Hands the answer on as it is, because Ok treats No (use the line as built) and Cancel (stay in
// the wizard) differently.
TModalResult GenAskYesNoCancel(const QString &Question) {
    StatusAdd(Question, true);
    return Dialogs().MessageDlg(QString(), Question, mtWarning, mbYes | mbNo | mbCancel, mbYes);
}

void TGenWizState::LoadLine(const QString &Line) {
    if (!ParseGeneratorCommand(Line, Job))
        Job = NewGenJob(gmRun);
    // The editors need a row to work on, and DeleteRow likewise refuses to remove the last one.
    if (Job.Rows.isEmpty())
        Job.Rows.append(TGenRow());
    PlayMode = Job.Mode == gmGenerate;
    StartTime = Job.StartTime;
    TimeShift = Job.TimeShift;
    // Emptied first, or a day kept from an earlier line would stay in DayItems. An unknown day is
    // kept untrimmed and goes back into the command as it came.
    KeptDay.clear();
    DayIndex = DayIndexOf(Job.StartDay);
    if (DayIndex == DayKept)
        KeptDay = Job.StartDay;
    SelectRow(0);
}

QStringList TGenWizState::DayItems() const {
    QStringList items{Tr(QStringLiteral("Gen-Day-None"))};
    const QStringList days = Tr(QStringLiteral("Sched-Days-Long")).split(u',');
    // A translated list with fewer than seven names is filled up with day numbers, so the later
    // items keep the positions DayIndexOf returns.
    for (int i = 0; i < 7; ++i)
        items << (i < days.size() ? days.at(i).trimmed() : QString::number(i));
    items << Tr(QStringLiteral("Gen-Day-Now"));
    if (!KeptDay.isEmpty())
        items << TransLang(QStringLiteral("Gen-Day-Kept"), {KeptDay});
    return items;
}

int TGenWizState::DayIndexOf(const QString &Value) const {
    const QString v = Value.trimmed();
    if (v.isEmpty())
        return 0;
    if (v.compare(QLatin1String("now"), Qt::CaseInsensitive) == 0)
        return DayNow;
    // "3" gives index 4. "7" is a number too, but out of range, so it ends up as the kept item
    // just like a word would.
    qint64 n = -1;
    if (ParseDecimal(v, n) == dpNumber && n >= 0 && n <= 6)
        return int(n) + 1;
    // A value this wizard does not offer is the playout system's to judge: keep it.
    return DayKept;
}

// The reverse of DayIndexOf: index 4 gives "3". Index 0 and anything outside the list, such as -1
// for no selection, give an empty day.
QString TGenWizState::DayValueOf(int Index) const {
    if (Index >= 1 && Index <= 7)
        return QString::number(Index - 1);
    if (Index == DayNow)
        return QStringLiteral("now");
    if (Index == DayKept)
        return KeptDay;
    return QString();
}

// Reads the stored row, not the editors, so typed text shows up here after StoreRow. The defaults
// are for display and are not written to Job. RowSpeech relies on the cell order.
QStringList TGenWizState::RowCells(int I) const {
    if (I < 0 || I >= Job.Rows.size())
        return {};
    const TGenRow &r = Job.Rows.at(I);
    return {r.Preset, r.Count.isEmpty() ? QStringLiteral("1") : r.Count,
            r.StartNo.isEmpty() ? QStringLiteral("0") : r.StartNo, r.OutFile};
}

QString TGenWizState::RowSpeech(int I) const {
    if (I < 0 || I >= Job.Rows.size())
        return QString();
    const QStringList c = RowCells(I);
    // An empty value is said as missing (never "Preset " with nothing after it).
    auto said = [&c](int Cell, const char *NoneKey) {
        return c.at(Cell).trimmed().isEmpty() ? Tr(QLatin1String(NoneKey)) : c.at(Cell);
    };
    // Play mode names the preset alone, as the other three editors are disabled then.
    const QString preset = said(0, "Gen-Preset-None");
    if (PlayMode)
        return TransLang(QStringLiteral("Gen-Sel-Play-Msg"), {preset});
    return TransLang(QStringLiteral("Gen-Sel-Msg"), {preset, c.at(1), c.at(2), said(3, "Gen-File-None")});
}

// Overwrites the editors, so typed text that was not stored is lost. With three rows, index 3 is
// brought back to 2.
void TGenWizState::SelectRow(int I) {
    if (Job.Rows.isEmpty()) {
        Selected = -1;
        return;
    }
    Selected = qBound(0, I, int(Job.Rows.size()) - 1);
    const TGenRow &r = Job.Rows.at(Selected);
    EdPreset = r.Preset;
    EdCount = r.Count;
    EdStart = r.StartNo;
    EdOut = r.OutFile;
}

TGenRow TGenWizState::RowFromEditors() const {
    return {EdPreset.trimmed(), EdCount.trimmed(), EdStart.trimmed(), EdOut.trimmed()};
}

// Works on a copy, so the preview can follow the typing without changing the list. The selected
// row is taken from the editors even when it was never stored, and what has no control here comes
// along from Job.
TGenJob TGenWizState::JobFromControls() const {
    TGenJob j = Job;
    j.Mode = PlayMode ? gmGenerate : gmRun;
    if (Selected >= 0 && Selected < j.Rows.size())
        j.Rows[Selected] = RowFromEditors();
    j.StartTime = StartTime.trimmed();
    j.StartDay = DayValueOf(DayIndex);
    j.TimeShift = TimeShift.trimmed();
    return j;
}

QString TGenWizState::Preview() const { return BuildGeneratorCommand(JobFromControls()); }

// Judges the job as typed, so a warning can come or go before the row is stored.
QStringList TGenWizState::Warnings() const {
    const TGenJob j = JobFromControls();
    QStringList w;
    const int row = FirstRowNeedingNumber(j);
    if (row >= 0)
        w << TransLang(QStringLiteral("Gen-Warn-Mod"), {j.Rows.at(row).Preset});
    // Played from a preset the job starts now: only playlists saved for
    // later miss their start time or day.
    if (j.Mode == gmRun && DaypartMissing(j))
        w << Tr(QStringLiteral("Gen-Warn-Daypart"));
    return w;
}

QString TGenWizState::WarningText() const { return Warnings().join(u' '); }

QString TGenWizState::PreviewSpeech() const {
    return TransLang(QStringLiteral("Wiz-Prev-Msg"), {SpellPunctuation(Preview(), SpellLevel(), false)}).trimmed();
}

QString TGenWizState::SpeakText() const {
    if (Preview().isEmpty())
        return Tr(QStringLiteral("Wiz-Prev-Empty-Msg"));
    return (PreviewSpeech() + u' ' + WarningText()).trimmed();
}

// Controls that matter only for saving go off together in play mode, while Preset and Upd keep
// their default of true. Del also needs a second row, in step with the refusal in DeleteRow.
TGenWizState::TEnables TGenWizState::Enables() const {
    TEnables e;
    const bool save = !PlayMode;
    e.Count = e.Start = e.Out = e.Pick = e.Mac = e.Add = save;
    e.Del = save && Job.Rows.size() > 1;
    return e;
}

QString TGenWizState::SetPlayMode(bool Play) {
    PlayMode = Play;
    if (Play && Job.Rows.size() > 1) {
        Job.Rows.resize(1);
        SelectRow(0);
    }
    return TrBool(!Play, QStringLiteral("Gen-Mode-Msg"));
}

// The empty row is accepted for now; StoreRow and Ok refuse it while its preset is empty.
TGenWizOutcome TGenWizState::AddRow() {
    TGenWizOutcome o;
    Job.Rows.append(TGenRow());
    SelectRow(int(Job.Rows.size()) - 1);
    o.Done = true;
    o.Announce << Tr(QStringLiteral("Gen-Add-Msg"));
    o.Focus = gfPreset;
    return o;
}

bool TGenWizState::BadName(const QString &S) { return S.contains(u'"') || S.contains(u'|'); }

// Stops at the first bad value and fills Out for it. The editors show only the selected row, so a
// bad name in another row sends the focus to the list. Rows are counted from 1 in the message.
bool TGenWizState::CheckNames(const TGenJob &J, TGenWizOutcome &Out) const {
    for (int i = 0; i < J.Rows.size(); ++i) {
        const TGenRow &r = J.Rows.at(i);
        const bool badPreset = BadName(r.Preset);
        if (badPreset || BadName(r.OutFile)) {
            Out.Report = TransLang(QStringLiteral("Gen-BadChar-Spk"), {i + 1});
            Out.Focus = i == Selected ? (badPreset ? gfPreset : gfOut) : gfList;
            return false;
        }
    }
    if (J.StartTime.contains(u'"') || J.TimeShift.contains(u'"')) {
        Out.Report = Tr(QStringLiteral("Gen-BadChar-Opt-Spk"));
        Out.Focus = J.StartTime.contains(u'"') ? gfTime : gfShift;
        return false;
    }
    return true;
}

TGenWizOutcome TGenWizState::StoreRow(const TGenAskYesNo &Ask) {
    TGenWizOutcome o;
    if (Selected < 0 || Selected >= Job.Rows.size())
        return o;
    if (EdPreset.trimmed().isEmpty()) {
        o.Report = Tr(QStringLiteral("Gen-NoPreset-Spk"));
        o.Focus = gfPreset;
        return o;
    }
    TGenRow row = RowFromEditors();
    if (BadName(row.Preset) || BadName(row.OutFile)) {
        o.Report = TransLang(QStringLiteral("Gen-BadChar-Spk"), {Selected + 1});
        o.Focus = BadName(row.Preset) ? gfPreset : gfOut;
        return o;
    }
    // An empty Ask counts as no, and after a no the row is still stored, with its name as typed.
    if (!PlayMode && NeedsNumber(row) &&
        Ask && Ask(TransLang(QStringLiteral("Gen-Mod-Row-Qry"), {CountOf(row.Count)}))) {
        row.OutFile = NumberedOutName(row.OutFile, LastNumber(row));
        o.Announce << TransLang(QStringLiteral("Gen-Mod-Row-Added-Msg"), {row.OutFile});
    }
    Job.Rows[Selected] = row;
    // Puts the trimmed and perhaps numbered texts back into the editors; otherwise JobFromControls
    // would lay the old name over the stored one.
    SelectRow(Selected);
    o.Done = true;
    o.Announce << TransLang(QStringLiteral("Gen-Upd-Msg"), {row.Preset});
    return o;
}

TGenWizOutcome TGenWizState::DeleteRow() {
    TGenWizOutcome o;
    if (Selected < 0 || Selected >= Job.Rows.size())
        return o;
    if (Job.Rows.size() <= 1) {
        o.Report = Tr(QStringLiteral("Gen-Last-Spk"));
        return o;
    }
    // Read before the removal, because the announcement names the row that is gone.
    const QString preset = Job.Rows.at(Selected).Preset;
    Job.Rows.removeAt(Selected);
    // The same index now means the row that followed; if the last one was removed, it is clamped
    // to the new last row.
    SelectRow(Selected);
    o.Done = true;
    o.Announce << TransLang(QStringLiteral("Gen-Del-Msg"), {preset});
    return o;
}

TGenWizOutcome TGenWizState::Ok(const TGenAskYesNoCancel &Ask) {
    TGenWizOutcome o;
    // A snapshot with the typed texts in it. Job changes only if the numbering question is
    // answered with yes.
    TGenJob job = JobFromControls();
    for (int i = 0; i < job.Rows.size(); ++i)
        if (job.Rows.at(i).Preset.trimmed().isEmpty()) {
            o.Report = Tr(QStringLiteral("Gen-NoPreset-Spk"));
            o.Focus = i == Selected ? gfPreset : gfList;
            return o;
        }
    if (!CheckNames(job, o))
        return o;
    QString refused;
    QString cmd = BuildGeneratorCommand(job, &refused).trimmed();
    // Tested before the empty line, so that the message can name what was refused.
    if (!refused.isEmpty()) {
        o.Report = TransLang(QStringLiteral("Gen-Unwritable-Spk"), {refused});
        return o;
    }
    if (cmd.isEmpty()) {
        o.Report = Tr(QStringLiteral("Wiz-Empty-Msg"));
        return o;
    }
    const int row = FirstRowNeedingNumber(job);
    if (row >= 0) {
        const QString q = TransLang(QStringLiteral("Gen-Mod-Qry"), {job.Rows.at(row).Preset}) + Crlf + Crlf +
                          Tr(QStringLiteral("Gen-Mod-Opt-Add")) + Crlf + Tr(QStringLiteral("Gen-Mod-Opt-Keep")) + Crlf +
                          Tr(QStringLiteral("Gen-Mod-Opt-Back"));
        // Without Ask the answer is cancel, so no line with unnumbered names gets out unasked. No
        // goes on with the line built above; anything but yes or no returns with Done false and
        // the wizard stays open.
        const TModalResult r = Ask ? Ask(q) : mrCancel;
        if (r == mrYes) {
            Job.Rows = job.Rows;
            for (TGenRow &rr : Job.Rows)
                if (CountOf(rr.Count) > 1)
                    rr.OutFile = NumberedOutName(rr.OutFile, LastNumber(rr));
            // Must come before the line is rebuilt: JobFromControls takes the selected row from
            // the editors, and their old name would undo the number just added.
            SelectRow(Selected);
            cmd = BuildGeneratorCommand(JobFromControls()).trimmed();
            o.Announce << Tr(QStringLiteral("Gen-Mod-Added-Msg"));
        } else if (r != mrNo) {
            return o;
        }
    }
    o.Done = true;
    o.Result = cmd;
    return o;
}

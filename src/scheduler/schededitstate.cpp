/*
 * Turns a scheduler event's text attributes into plain editor values and back. Load splits
 * date-time pairs, masks and flags into separate strings, numbers and booleans; Store makes the
 * reverse trip, checking as it goes, and a failure returns the tab and control to focus. The two
 * must stay mirror images: an attribute name, index order or unit changed in one has to change in
 * the other. SaveAsTemplate runs Store on a copy, the mask builders feed both Store and the spoken
 * summaries, and the action-line edits change the same Actions list that Store later joins.
 */
#include "schededitstate.h"

#include "schedtexts.h"

#include "backend/scheduler/scheddate.h"
#include "backend/scheduler/schedevent.h"
#include "backend/scheduler/schedtemplate.h"
#include "core/clock.h"
#include "core/dialogs.h"
#include "core/strictdecimal.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"

#include <limits>

namespace {
// The playout system keeps its numbers in 32 bits.
constexpr qint64 MaxStored = std::numeric_limits<qint32>::max();
constexpr qint64 MinStored = std::numeric_limits<qint32>::min();

const QString Crlf = QStringLiteral("\r\n");

QString A(const char *Name) { return QLatin1String(Name); }

// Only the word "True", in any letter case, counts as set; any other text, "1" included, reads as
// false.
bool IsSet(const TSchedEvent &Ev, const char *Name) {
    return Ev.Get(A(Name)).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

QDate Today() { return Clock().Now().date(); }

// "yyyy-mm-dd hh:nn:ss" (or a date alone) as (date text, time text).
void SplitDateTime(const QString &Value, QString &DatePart, QString &TimePart, const QString &NoTime) {
    const QString t = Value.trimmed();
    const qsizetype blank = t.indexOf(u' ');
    if (blank >= 0) {
        DatePart = t.left(blank);
        // At most 8 characters are taken, the length of "hh:nn:ss", so anything after the seconds
        // is dropped.
        TimePart = t.mid(blank + 1, 8);
    } else {
        DatePart = t;
        // The caller decides what a missing time means: Load passes an empty string for the start
        // time, so that the field shows as blank, and midnight for the expiry time.
        TimePart = NoTime;
    }
}

// Midnight is appended because the parser is given a full date and time. Text it cannot read gives
// today, so the date pickers always get a date.
QDate DateOf(const QString &DatePart) {
    QDateTime dt;
    return SchedStrToDateTime(DatePart + QStringLiteral(" 00:00:00"), dt) ? dt.date() : Today();
}

// A number field as the editor stores it: Default when it is no number,
// limited below by Min; a number beyond what the playout system keeps fails.
struct TNum {
    qint64 Value = 0;
    bool Ok = true;
};
// The default is returned as it is, without the Min limit. With Default 10 and Min 1, "x" gives
// 10, "0" gives 1 and "3000000000" gives Ok = false, being above 2147483647.
TNum NumberField(const QString &Text, qint64 Default, qint64 Min) {
    qint64 v = 0;
    switch (ParseDecimal(Text, v)) {
    case dpNotNumber:
        return {Default, true};
    case dpTooLarge:
        return {0, false};
    case dpNumber:
        break;
    }
    // Raising to Min comes before the range check, so with a Min of 0 a very negative number
    // becomes 0 and passes instead of failing.
    v = qMax(v, Min);
    return {v, v >= MinStored && v <= MaxStored};
}

// CaretLine stays -1 here; only the "CueNextOnEnd" question in Store sets it.
TSchedStoreResult Fail(const char *Key, TSchedEdTab Tab, TSchedEdField Focus) {
    TSchedStoreResult r;
    r.Ok = false;
    r.Key = QLatin1String(Key);
    r.Tab = Tab;
    r.Focus = Focus;
    return r;
}

// Splits a translated comma list. A text with too few parts gives an empty list rather than a
// short one, so callers can index freely once they have checked for empty; surplus parts are
// ignored.
QStringList Items(const QString &Key, int Need) {
    const QStringList parts = Tr(Key).split(u',');
    if (parts.size() < Need)
        return {};
    QStringList out;
    for (int i = 0; i < Need; ++i)
        out << parts.at(i).trimmed();
    return out;
}
} // namespace

QString TTimeField::Text() const {
    return QStringLiteral("%1:%2:%3")
        .arg(Hour, 2, 10, QLatin1Char('0'))
        .arg(Minute, 2, 10, QLatin1Char('0'))
        .arg(Second, 2, 10, QLatin1Char('0'));
}

// Reads by fixed position: hour at 0, minute at 3, second at 6. "08:30" gives 8, 30 and 0. In
// "8:30:00" the digits are shifted, the minute is cut out as "0:", and the result is not Valid().
// Text under 5 characters keeps Hour and Minute at -1, which is not Valid() either.
TTimeField ReadTimeField(const QString &Text) {
    TTimeField f;
    const QString t = Text.trimmed();
    if (t.size() < 5)
        return f;
    auto part = [&](int From, int Default) {
        qint64 v = 0;
        if (ParseDecimal(t.mid(From, 2), v) != dpNumber || v > 99)
            return Default;
        return int(v);
    };
    f.Hour = part(0, -1);
    f.Minute = part(3, -1);
    // Unlike hour and minute, a second that is missing or unreadable falls back to 0, so it does
    // not make the time invalid by itself.
    f.Second = part(6, 0);
    return f;
}

QString BoolText(bool Value) { return Value ? QStringLiteral("True") : QStringLiteral("False"); }

bool NewEventAttrs(TSchedEvent *Ev) {
    if (!Ev)
        return false;
    if (EventFromTemplate(Ev))
        return true;
    // Cleared first, so that the defaults do not mix with attributes Ev held before.
    Ev->Clear();
    SetDefaultEventAttrs(Ev);
    return false;
}

bool AskCueNextOnEnd(const QString &Message) {
    StatusAdd(Message, true);
    // Only an explicit Yes passes; every other way of ending the box counts as No.
    return Dialogs().MessageDlg(QString(), Message, mtWarning, mbYes | mbNo, mbNo) == mrYes;
}

// ---------------------------------------------------------------- load

void TSchedEditState::Load(const TSchedEvent &Ev) {
    Name = Ev.TaskName();
    Group = Ev.GroupName();
    Enabled = Ev.Enabled();
    Ev.GetActions(&Actions);

    Grid = Ev.Get(A("TimeType")) == QLatin1String("1");
    QString datePart;
    // A value without a time leaves Time empty, which a strict Store refuses unless the hour grid
    // is in use.
    SplitDateTime(Ev.Get(A("Time")), datePart, Time, QString());
    Date = DateOf(datePart);
    UseDate = IsSet(Ev, "UseDate");
    EveryYear = IsSet(Ev, "EveryYear");
    Minutes = Ev.Get(A("Minutes")).trimmed();
    Seconds = Ev.Get(A("Seconds")).trimmed();
    // A mask shorter than 24 characters is ignored as a whole and leaves all hours unchecked,
    // rather than being read in part. The day and week masks below follow the same rule with 7 and
    // 5.
    const QString hours = Ev.Get(A("Hours"));
    for (int h = 0; h < 24; ++h)
        Hour[h] = hours.size() >= 24 && hours.at(h) == u'1';
    UseDays = IsSet(Ev, "UseDaysOfWeek");
    // The mask is ordered by day number, Sunday first, while the boxes start with Monday. So
    // "1000000" checks only the last box: Day[6] has day number 1 and reads character 0.
    const QString days = Ev.Get(A("Days"));
    for (int k = 0; k < 7; ++k)
        Day[k] = days.size() >= 7 && days.at(DayNumbers[k] - 1) == u'1';
    UseWeeks = IsSet(Ev, "UseWeeks");
    const QString weeks = Ev.Get(A("Weeks"));
    for (int i = 0; i < 5; ++i)
        Week[i] = weeks.size() >= 5 && weeks.at(i) == u'1';

    const qint64 expire = DecimalOr(Ev.Get(A("DelTaskAction")), 0);
    // An action outside 0 to 3 is treated as no expiry.
    Expire = expire >= 0 && expire <= 3 ? int(expire) : 0;
    SplitDateTime(Ev.Get(A("DelTaskTime")), datePart, ExpTime, QStringLiteral("00:00:00"));
    ExpDate = DateOf(datePart);
    ExpUseDate = IsSet(Ev, "DelTaskUseDate");
    ExpEveryYear = IsSet(Ev, "DelTaskEveryYear");
    Duration = IsSet(Ev, "IsDurationLimit");
    DurationText = Ev.Get(A("DurationLimit")).trimmed();
    DTMFOn = IsSet(Ev, "DTMFOn");
    DTMF = Ev.Get(A("DTMFString"));
    DTMFOnly = IsSet(Ev, "DTMFOnly");
    DTMFExit = IsSet(Ev, "DTMFExitOn");
    DTMFExitText = Ev.Get(A("DTMFExitString"));

    Repeat = IsSet(Ev, "bRepeat");
    RepeatPer = Ev.Get(A("nRepeatPer")).trimmed();
    RepeatLim = IsSet(Ev, "RepeatLimit");
    RepeatCnt = Ev.Get(A("nRepeat")).trimmed();
    MaxWait = IsSet(Ev, "MaxTimeWaitOn");
    // One stored total is shown as two fields: 90 becomes 1 minute and 30 seconds. A negative
    // total shows as 0. Store joins them again.
    const qint64 wait = qMax<qint64>(0, DecimalOr(Ev.Get(A("MaxTimeWaitSec")), 0));
    WaitMin = QString::number(wait / 60);
    WaitSec = QString::number(wait % 60);
    const qint64 waitAction = DecimalOr(Ev.Get(A("MaxTimeWaitAction")), 0);
    WaitAction = waitAction == 1 ? 1 : 0;

    NameTitle = IsSet(Ev, "TaskNameAsTitle");
    Artwork = IsSet(Ev, "SetArtwork");
    ArtworkFN = Ev.Get(A("SetArtworkFN"));
    NoIfSched = IsSet(Ev, "DoNotRunIfHasScheduled");
    NoIfStop = IsSet(Ev, "DoNotRunIfStopped");
    InsertPos = InsertModeOf(Ev);
    InsertAs = IsSet(Ev, "DoNotMarkAsScheduled") ? 1 : 0;
    Imm = IsSet(Ev, "Imm");
    Earlier = IsSet(Ev, "StartEarlier");
    Shuffle = IsSet(Ev, "Shuffle");

    Above = IsSet(Ev, "Above");
    qint64 mute = 50;
    switch (ParseDecimal(Ev.Get(A("MuteLev")), mute)) {
    case dpNotNumber:
        mute = 50;
        break;
    case dpTooLarge:
        // The number itself is lost when it is too large, but its sign still tells which end of
        // the 0 to 100 range it belongs to.
        mute = Ev.Get(A("MuteLev")).trimmed().startsWith(u'-') ? 0 : 100;
        break;
    case dpNumber:
        break;
    }
    MuteLev = int(qBound(qint64(0), mute, qint64(100)));
    Pause = IsSet(Ev, "PausePlaylist");
    OverRelay = IsSet(Ev, "OverrideRelay");
    Fillers = IsSet(Ev, "UseFillers");
    FillerSrc = Ev.Get(A("FillersSource"));
    FillerRec = IsSet(Ev, "FillersRecurse");
    FillerMax = Ev.Get(A("FillerMaxAmount")).trimmed();
    FillerMin = Ev.Get(A("FillerMinAmount")).trimmed();
    FillerAny = IsSet(Ev, "FillerAllowMax");
    FillerMult = IsSet(Ev, "FillerMultiple");
}

// ---------------------------------------------------------------- store

TCueCheck TSchedEditState::CheckCueNextOnEnd(const QStringList &Lines) const {
    // Lines must be Actions without its blank entries, in the same order. The position rule is
    // judged on Lines, but the caret needs an index into Actions, so the match is carried over by
    // its ordinal among the matching lines. With Actions "", "CueNextOnEnd", "", "CueNextOnEnd",
    // the second match is late, n is 1, and MemoLine becomes 3.
    TCueCheck c;
    const QLatin1String cue("CueNextOnEnd");
    bool any = false, late = false;
    int ordinal = 0, n = 0;
    for (int i = 0; i < Lines.size(); ++i) {
        if (!Lines.at(i).contains(cue, Qt::CaseInsensitive))
            continue;
        any = true;
        // The first non-blank line may hold the command; the first match after it is the one
        // reported.
        if (i > 0 && !late) {
            late = true;
            n = ordinal;
        }
        ++ordinal;
    }
    if (!any)
        return c;
    int seen = 0;
    for (int i = 0; i < Actions.size(); ++i) {
        if (!Actions.at(i).contains(cue, Qt::CaseInsensitive))
            continue;
        // Without a late match n is still 0, so the caret goes to the first line that holds the
        // command.
        if (seen++ == n) {
            c.MemoLine = i;
            break;
        }
    }
    QString msg;
    if (late)
        msg = TransLang(QStringLiteral("Sched-Ed-CueEnd-Pos-Qry"), {c.MemoLine + 1});
    // A second, independent reason to ask. When both apply, the two sentences share one question.
    if (!Imm && !Above) {
        if (!msg.isEmpty())
            msg += u' ';
        msg += Tr(QStringLiteral("Sched-Ed-CueEnd-Imm-Qry"));
    }
    if (msg.isEmpty())
        return c;
    c.Ask = true;
    c.Message = msg + u' ' + Tr(QStringLiteral("Sched-Ed-CueEnd-Ask"));
    return c;
}

// Strict governs the name, the action list, the "CueNextOnEnd" question and an unreadable start
// time. The other checks (no hour, day or week checked, a bad expiry time, a number too large)
// fail in both modes.
TSchedStoreResult TSchedEditState::Store(TSchedEvent &Ev, bool Strict, const TCueAsk &Ask) const {
    // 1-4: name, actions, the "CueNextOnEnd" question.
    if (Strict && Name.trimmed().isEmpty())
        return Fail("Sched-Ed-NoName-Spk", etGen, efName);
    QStringList lines;
    for (const QString &l : Actions)
        if (!l.trimmed().isEmpty())
            lines << l;
    if (Strict && lines.isEmpty())
        return Fail("Sched-Ed-NoAction-Spk", etGen, efActions);
    if (Strict) {
        const TCueCheck cue = CheckCueNextOnEnd(lines);
        // An empty Ask counts as No. Key stays empty, because the user has just answered the
        // question and there is no failure text to speak.
        if (cue.Ask && !(Ask && Ask(cue.Message))) {
            TSchedStoreResult r;
            r.Ok = false;
            r.Tab = etGen;
            r.Focus = efActions;
            r.CaretLine = cue.MemoLine;
            return r;
        }
    }
    // 5: the actions.
    QString fileName = lines.join(Crlf);
    // The joined lines are not blank, so a line end left here comes from the last entry itself.
    // The 2 is the length of Crlf.
    while (fileName.endsWith(Crlf))
        fileName.chop(2);
    // The first write: the checks above leave Ev untouched, while a failure below returns with Ev
    // partly changed.
    Ev.Put(A("FileName"), fileName);

    // 6-7: the time of day and its kind.
    QString oldDate, keptTime;
    // The old value is read before "Time" is overwritten further down. With the hour grid in use
    // its time part is written back unchanged, so a grid event does not lose it.
    SplitDateTime(Ev.Get(A("Time")), oldDate, keptTime, QStringLiteral("00:00:00"));
    const bool oldHasBlank = Ev.Get(A("Time")).trimmed().contains(u' ');
    if (!Grid) {
        TTimeField t = ReadTimeField(Time);
        if (!t.Valid()) {
            if (Strict)
                return Fail("Sched-Ed-BadTime-Spk", etTime, efTime);
            // Midnight stands in, so that a template can be saved while the time field is
            // unfinished.
            t = TTimeField{0, 0, 0};
        }
        keptTime = t.Text();
        Ev.Put(A("TimeType"), QStringLiteral("0"));
    } else {
        // An hour grid with no hour checked is refused. In the other branch Hours, Minutes and
        // Seconds are not written, so the event keeps its earlier grid values.
        if (HoursMaskText(HoursString()).isEmpty())
            return Fail("Sched-Ed-NoHour-Spk", etTime, efFirstHour);
        Ev.Put(A("TimeType"), QStringLiteral("1"));
        Ev.Put(A("Hours"), HoursString());
        Ev.Put(A("Minutes"), Minutes.trimmed());
        Ev.Put(A("Seconds"), Seconds.trimmed());
    }
    // 8: weekdays and weeks in use need one checked.
    if (UseDays && DaysString() == QLatin1String("0000000"))
        return Fail("Sched-Ed-NoDay-Spk", etTime, efFirstDay);
    if (UseWeeks && WeeksString() == QLatin1String("00000"))
        return Fail("Sched-Ed-NoWeek-Spk", etTime, efFirstWeek);
    // 9: the date part.
    QString datePart;
    // The attribute needs a date even when none is in use. The old date is then kept, or today's
    // taken when the old value had no separate date and time, so that Load can split the result
    // again.
    if (UseDate)
        datePart = Date.toString(QStringLiteral("yyyy-MM-dd"));
    else if (oldHasBlank)
        datePart = oldDate;
    else
        datePart = Today().toString(QStringLiteral("yyyy-MM-dd"));
    Ev.Put(A("Time"), datePart + u' ' + keptTime);
    // 10
    Ev.Put(A("TaskName"), Name.trimmed());
    Ev.Put(A("GroupName"), Group.trimmed());
    Ev.Put(A("UseDaysOfWeek"), BoolText(UseDays));
    Ev.Put(A("Days"), DaysString());
    Ev.Put(A("UseWeeks"), BoolText(UseWeeks));
    Ev.Put(A("Weeks"), WeeksString());
    Ev.Put(A("UseDate"), BoolText(UseDate));
    Ev.Put(A("EveryYear"), BoolText(EveryYear));
    // 11: the expiry time, only with an expiry action.
    if (Expire > 0) {
        // With no expiry action the field is not even read: bad text in it does no harm and the
        // old "DelTaskTime" stays.
        const TTimeField t = ReadTimeField(ExpTime);
        if (!t.Valid())
            return Fail("Sched-Ed-BadExpTime-Spk", etExp, efExpTime);
        Ev.Put(A("DelTaskTime"), ExpDate.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + t.Text());
    }
    // The typed numbers: each must fit what the playout system keeps.
    const TNum duration = NumberField(DurationText, 0, std::numeric_limits<qint64>::min());
    if (!duration.Ok)
        return Fail("Sched-Ed-BadNum-Spk", etExp, efDuration);
    const TNum repeatPer = NumberField(RepeatPer, 10, 1);
    if (!repeatPer.Ok)
        return Fail("Sched-Ed-BadNum-Spk", etRep, efRepeatPer);
    const TNum repeatCnt = NumberField(RepeatCnt, 1, 1);
    if (!repeatCnt.Ok)
        return Fail("Sched-Ed-BadNum-Spk", etRep, efRepeatCnt);
    const TNum waitMin = NumberField(WaitMin, 0, 0);
    // Bounding the minutes first keeps the multiplication below small and puts the focus on the
    // right field: 2147483647 / 60 gives at most 35791394 minutes.
    if (!waitMin.Ok || waitMin.Value > MaxStored / 60)
        return Fail("Sched-Ed-BadNum-Spk", etRep, efWaitMin);
    const TNum waitSec = NumberField(WaitSec, 0, 0);
    // The sum is checked as well: 35791394 minutes make 2147483640 seconds, leaving room for 7
    // more, so 8 fails on the seconds field. Seconds above 59 are allowed; 1 and 90 store 150,
    // which loads as 2 and 30.
    if (!waitSec.Ok || waitMin.Value * 60 + waitSec.Value > MaxStored)
        return Fail("Sched-Ed-BadNum-Spk", etRep, efWaitSec);
    const TNum fillerMax = NumberField(FillerMax, 120, 0);
    if (!fillerMax.Ok)
        return Fail("Sched-Ed-BadNum-Spk", etOver, efFillerMax);
    const TNum fillerMin = NumberField(FillerMin, 0, 0);
    if (!fillerMin.Ok)
        return Fail("Sched-Ed-BadNum-Spk", etOver, efFillerMin);
    // 12
    Ev.Put(A("DelTaskAction"), QString::number(qBound(0, Expire, 3)));
    Ev.Put(A("DelTaskUseDate"), BoolText(ExpUseDate));
    Ev.Put(A("DelTaskEveryYear"), BoolText(ExpEveryYear));
    Ev.Put(A("IsDurationLimit"), BoolText(Duration));
    Ev.Put(A("DurationLimit"), QString::number(duration.Value));
    Ev.Put(A("DTMFOn"), BoolText(DTMFOn));
    Ev.Put(A("DTMFString"), DTMF.trimmed());
    Ev.Put(A("DTMFOnly"), BoolText(DTMFOnly));
    Ev.Put(A("DTMFExitOn"), BoolText(DTMFExit));
    Ev.Put(A("DTMFExitString"), DTMFExitText.trimmed());
    Ev.Put(A("bRepeat"), BoolText(Repeat));
    Ev.Put(A("nRepeatPer"), QString::number(repeatPer.Value));
    Ev.Put(A("RepeatLimit"), BoolText(RepeatLim));
    Ev.Put(A("nRepeat"), QString::number(repeatCnt.Value));
    Ev.Put(A("MaxTimeWaitOn"), BoolText(MaxWait));
    Ev.Put(A("MaxTimeWaitSec"), QString::number(waitMin.Value * 60 + waitSec.Value));
    Ev.Put(A("MaxTimeWaitAction"), QString::number(WaitAction == 1 ? 1 : 0));
    Ev.Put(A("TaskNameAsTitle"), BoolText(NameTitle));
    Ev.Put(A("SetArtwork"), BoolText(Artwork));
    Ev.Put(A("SetArtworkFN"), ArtworkFN.trimmed());
    Ev.Put(A("DoNotRunIfHasScheduled"), BoolText(NoIfSched));
    Ev.Put(A("DoNotRunIfStopped"), BoolText(NoIfStop));
    PutInsertMode(Ev);
    Ev.Put(A("DoNotMarkAsScheduled"), BoolText(InsertAs == 1));
    Ev.Put(A("Imm"), BoolText(Imm));
    Ev.Put(A("StartEarlier"), BoolText(Earlier));
    Ev.Put(A("Shuffle"), BoolText(Shuffle));
    Ev.Put(A("Above"), BoolText(Above));
    Ev.Put(A("MuteLev"), QString::number(qBound(0, MuteLev, 100)));
    Ev.Put(A("PausePlaylist"), BoolText(Pause));
    Ev.Put(A("OverrideRelay"), BoolText(OverRelay));
    Ev.Put(A("UseFillers"), BoolText(Fillers));
    Ev.Put(A("FillersSource"), FillerSrc.trimmed());
    Ev.Put(A("FillersRecurse"), BoolText(FillerRec));
    Ev.Put(A("FillerMaxAmount"), QString::number(fillerMax.Value));
    Ev.Put(A("FillerMinAmount"), QString::number(fillerMin.Value));
    Ev.Put(A("FillerAllowMax"), BoolText(FillerAny));
    Ev.Put(A("FillerMultiple"), BoolText(FillerMult));
    // 13
    Ev.SetEnabled(Enabled);
    return {};
}

QString TSchedEditState::SaveAsTemplate(const TSchedEvent &Ev, TSchedStoreResult *Failed) const {
    TSchedEvent copy;
    // Store works on the copy, so neither its writes nor a failure halfway reaches the caller's
    // event.
    copy.Assign(&Ev);
    // Since Strict is false, the default asker is never called and no question box opens here.
    const TSchedStoreResult r = Store(copy, false);
    if (!r.Ok) {
        if (Failed)
            *Failed = r;
        return QString();
    }
    return SchedSaveTemplate(&copy) ? QStringLiteral("Sched-Ed-Tpl-OK-Msg") : QStringLiteral("Sched-Ed-Tpl-Err-Msg");
}

// The order decides when several flags are set: with both "DelPrev" and "Enqueue" true the result
// is 2. Storing that mode then clears the other flag.
int TSchedEditState::InsertModeOf(const TSchedEvent &Ev) {
    if (IsSet(Ev, "ClearMainPlaylist"))
        return 1;
    if (IsSet(Ev, "DelPrev"))
        return 2;
    if (IsSet(Ev, "Enqueue"))
        return 3;
    if (IsSet(Ev, "AddToPlaylistEnd"))
        return 4;
    return 0;
}

// All four flags are written each time, so at most one is "True" afterwards and a previous mode
// cannot linger. Mode 0 sets them all to "False".
void TSchedEditState::PutInsertMode(TSchedEvent &Ev) const {
    Ev.Put(A("ClearMainPlaylist"), BoolText(InsertPos == 1));
    Ev.Put(A("DelPrev"), BoolText(InsertPos == 2));
    Ev.Put(A("Enqueue"), BoolText(InsertPos == 3));
    Ev.Put(A("AddToPlaylistEnd"), BoolText(InsertPos == 4));
}

// ---------------------------------------------------------------- groups

QString TSchedEditState::HoursString() const {
    QString s(24, u'0');
    for (int h = 0; h < 24; ++h)
        if (Hour[h])
            s[h] = u'1';
    return s;
}

QString TSchedEditState::DaysString() const {
    QString s(7, u'0');
    // The inverse of the mapping in Load. With Monday and Sunday checked, Day[0] sets character 1
    // and Day[6] sets character 0, giving "1100000".
    for (int k = 0; k < 7; ++k)
        if (Day[k])
            s[DayNumbers[k] - 1] = u'1';
    return s;
}

QString TSchedEditState::WeeksString() const {
    QString s(5, u'0');
    for (int i = 0; i < 5; ++i)
        if (Week[i])
            s[i] = u'1';
    return s;
}

QString TSchedEditState::HoursSummary() const {
    const QString t = HoursMaskText(HoursString());
    return t.isEmpty() ? Tr(QStringLiteral("Sched-Ed-Hours-Sum-None")) : TransLang(QStringLiteral("Sched-Ed-Hours-Sum"), {t});
}

QString TSchedEditState::DaysSummary() const {
    if (!UseDays)
        return Tr(QStringLiteral("Sched-Ed-Days-Sum-Off"));
    return TransLang(QStringLiteral("Sched-Ed-Days-Sum"), {DaysText(DaysString())});
}

QString TSchedEditState::WeeksSummary() const {
    if (!UseWeeks)
        return Tr(QStringLiteral("Sched-Ed-Weeks-Sum-Off"));
    const QStringList names = WeekCaptions();
    QStringList on;
    for (int i = 0; i < 5; ++i)
        if (Week[i])
            on << names.at(i);
    if (on.isEmpty())
        return Tr(QStringLiteral("Sched-Ed-Weeks-Sum-None"));
    return TransLang(QStringLiteral("Sched-Ed-Weeks-Sum"), {on.join(u' ')});
}

QStringList TSchedEditState::DayCaptions() {
    const QStringList names = Items(QStringLiteral("Sched-Days-Long"), 7);
    QStringList out;
    // The translated names are in day-number order, Sunday first, and are picked in box order:
    // names.at(1) comes first and names.at(0) last. Without usable names the captions are the
    // numbers 2 to 7, then 1.
    for (const int n : DayNumbers)
        out << (names.isEmpty() ? QString::number(n) : names.at(n - 1));
    return out;
}

QStringList TSchedEditState::WeekCaptions() {
    const QStringList names = Items(QStringLiteral("Sched-Ed-Week-Names"), 5);
    return names.isEmpty() ? QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                         QStringLiteral("4"), QStringLiteral("5")}
                           : names;
}

// Computed from the current values alone, so it has to be asked again after a change. Store does
// not consult it: a repeat period too large to store fails even while Repeat is off and its
// control is disabled.
TSchedEditEnables TSchedEditState::Enables() const {
    TSchedEditEnables e;
    e.Time = !Grid;
    e.Grid = Grid;
    e.Date = UseDate;
    e.Days = UseDays;
    e.Weeks = UseWeeks;
    e.ExpTime = Expire > 0;
    e.ExpDate = Expire > 0 && ExpUseDate;
    e.Duration = Duration;
    e.DTMF = DTMFOn;
    e.DTMFExit = DTMFExit;
    e.RepeatPer = Repeat;
    e.RepeatCnt = Repeat && RepeatLim;
    e.Wait = MaxWait;
    e.NotAbove = !Above;
    e.ArtworkFN = Artwork && !Above;
    e.AboveParts = Above;
    e.Fillers = Fillers;
    return e;
}

// ---------------------------------------------------------------- action lines

QString TSchedEditState::ActionLineText(int Y) const {
    if (Y < 0 || Y >= Actions.size())
        return QString();
    const QString l = Actions.at(Y).trimmed();
    if (l.isEmpty())
        return TransLang(QStringLiteral("Sched-Ed-Act-Empty-Msg"), {Y + 1});
    return TransLang(QStringLiteral("Sched-Ed-Act-Line-Msg"), {Y + 1, HideUrlLogin(l)});
}

int TSchedEditState::WizardTargetLine(int CaretY, bool New) const {
    if (New)
        return -1;
    int y = CaretY >= 0 && CaretY < Actions.size() ? CaretY : -1;
    // On a blank line, or outside the list, the caret does not say which command is meant, so a
    // sole non-blank line is taken. With "" and one command, caret 0 gives 1. With two commands
    // the answer stays 0, the blank line to fill, or -1 for a caret outside.
    if (y == -1 || Actions.at(y).trimmed().isEmpty()) {
        int only = -1, count = 0;
        for (int i = 0; i < Actions.size(); ++i)
            if (!Actions.at(i).trimmed().isEmpty()) {
                only = i;
                ++count;
            }
        if (count == 1)
            y = only;
    }
    return y;
}

int TSchedEditState::ApplyWizardLine(int Y, const QString &Line) {
    // An index past the end appends just as -1 does, so a list that shrank in the meantime does
    // not lose the line.
    if (Y < 0 || Y >= Actions.size()) {
        Actions << Line;
        return int(Actions.size()) - 1;
    }
    Actions[Y] = Line;
    return Y;
}

TSchedEditState::TDeleteResult TSchedEditState::DeleteActionLine(int CaretY) {
    TDeleteResult r;
    if (Actions.isEmpty() || CaretY < 0 || CaretY >= Actions.size()) {
        r.Message = Tr(QStringLiteral("Sched-Ed-Wiz-Del-None-Msg"));
        return r;
    }
    Actions.removeAt(CaretY);
    int left = 0;
    // The const view keeps the loop from detaching the shared list.
    for (const QString &l : std::as_const(Actions))
        left += l.trimmed().isEmpty() ? 0 : 1;
    r.Deleted = true;
    // The caret stays at its index, now the following line, or moves up to the new last one:
    // deleting index 2 of three lines gives 1. When nothing is left, size - 1 is -1 and qMax makes
    // it 0.
    r.Caret = qMax(0, CaretY < Actions.size() ? CaretY : int(Actions.size()) - 1);
    // The spoken number is the deleted line's old position counted from 1, and left counts only
    // the non-blank lines that remain.
    r.Message = TrCount(left, QStringLiteral("Sched-Ed-Wiz-Del-Msg"), {CaretY + 1, left});
    return r;
}

/*
 * Tracks one event edit against what the playout system holds, and turns such an edit into an XML
 * copy and back. Show or ShowKept starts the edit, Edit records new values, and BeginWrite gives
 * out a snapshot that is later passed to Written or NotWritten; FHeld and FHeldKnown record what
 * is known to be stored. SchedKeptCopy and ReadSchedKeptCopy both walk EachFormValue, one with
 * TFormWriter, the other with TFormReader.
 */
#include "schededitdoc.h"

#include "backend/scheduler/attrscanner.h"
#include "backend/scheduler/schedevents.h"
#include "backend/scheduler/xmlescape.h"

#include <QHash>
#include <type_traits>

void TSchedEditDoc::Show(const TSchedEditState &Values) {
    // A later opening counts as an edit only if its values differ from FValues; FHeld and a write
    // on its way are left alone.
    if (FShown) {
        Edit(Values);
        return;
    }
    FShown = true;
    FEdits = TDocEdits();
    FValues = FHeld = Values;
    FHeldKnown = true;
    FWrite.reset();
}

void TSchedEditDoc::ShowKept(const TSchedEditState &Values) {
    if (FShown) {
        Edit(Values);
        return;
    }
    FShown = true;
    FEdits = TDocEdits();
    FValues = Values;
    FHeldKnown = false;
    FWrite.reset();
    // Counts an edit at once, though nothing was typed; with FHeldKnown false, Changed() cannot
    // cancel it by comparing values.
    FEdits.Edit();
}

void TSchedEditDoc::Edit(const TSchedEditState &Values) {
    // Setting the controls to the values they already have counts no edit.
    if (Values == FValues)
        return;
    FValues = Values;
    FEdits.Edit();
}

TSchedEditDoc::TSnapshot TSchedEditDoc::BeginWrite() {
    const TSnapshot snap = FEdits.BeginSave();
    // The values are kept with the snapshot because the editor may change FValues before the
    // answer comes.
    FWrite.emplace(snap, FValues);
    // Until a confirmation, Changed() goes by the edit numbers alone, so typing the old values
    // back does not make the edit unchanged.
    FHeldKnown = false;
    return snap;
}

void TSchedEditDoc::Written(const TSnapshot &Snap) {
    if (!FEdits.Current(Snap))
        return;
    // Only the last write's own answer says what the playout system holds
    // now; an older one's may be followed by the newer write.
    if (FWrite && FWrite->first.Edit == Snap.Edit && FWrite->first.Document == Snap.Document) {
        // Takes the values that were sent, not FValues, so anything typed while the write was on
        // its way still differs from FHeld.
        FHeld = FWrite->second;
        FHeldKnown = true;
    }
    FEdits.Saved(Snap);
}

// FHeldKnown stays false here, since a write whose answer was lost may have got through. FWrite
// stays too, which is why OnlyTheWrite also tests Writing().
void TSchedEditDoc::NotWritten(const TSnapshot &Snap) { FEdits.NotSaved(Snap); }

namespace {
// Every value of the form with the name it has in a copy: the writer and the
// reader walk this one list, so no value is written that is not read back.
template <class TState, class TVisit> void EachFormValue(TState &S, TVisit &&V) {
    // These names are the attribute names in the copies. The reader refuses a copy that lacks one,
    // so renaming or adding a value makes copies written before unreadable.
    V("Name", S.Name);
    V("Group", S.Group);
    V("Enabled", S.Enabled);
    V("Actions", S.Actions);
    V("Grid", S.Grid);
    V("Time", S.Time);
    V("UseDate", S.UseDate);
    V("Date", S.Date);
    V("EveryYear", S.EveryYear);
    V("UseDays", S.UseDays);
    V("Day", S.Day);
    V("UseWeeks", S.UseWeeks);
    V("Week", S.Week);
    V("Hour", S.Hour);
    V("Minutes", S.Minutes);
    V("Seconds", S.Seconds);
    // The number after a value is the highest one the reader accepts, here 0 to 3.
    V("Expire", S.Expire, 3);
    V("ExpTime", S.ExpTime);
    V("ExpUseDate", S.ExpUseDate);
    V("ExpDate", S.ExpDate);
    V("ExpEveryYear", S.ExpEveryYear);
    V("Duration", S.Duration);
    V("DurationText", S.DurationText);
    V("DTMFOn", S.DTMFOn);
    V("DTMF", S.DTMF);
    V("DTMFOnly", S.DTMFOnly);
    V("DTMFExit", S.DTMFExit);
    V("DTMFExitText", S.DTMFExitText);
    V("Repeat", S.Repeat);
    V("RepeatPer", S.RepeatPer);
    V("RepeatLim", S.RepeatLim);
    V("RepeatCnt", S.RepeatCnt);
    V("MaxWait", S.MaxWait);
    V("WaitMin", S.WaitMin);
    V("WaitSec", S.WaitSec);
    V("WaitAction", S.WaitAction, 1);
    V("NameTitle", S.NameTitle);
    V("Artwork", S.Artwork);
    V("ArtworkFN", S.ArtworkFN);
    V("NoIfSched", S.NoIfSched);
    V("NoIfStop", S.NoIfStop);
    V("InsertPos", S.InsertPos, 4);
    V("InsertAs", S.InsertAs, 1);
    V("Imm", S.Imm);
    V("Earlier", S.Earlier);
    V("Shuffle", S.Shuffle);
    V("Above", S.Above);
    V("MuteLev", S.MuteLev, 100);
    V("Pause", S.Pause);
    V("OverRelay", S.OverRelay);
    V("Fillers", S.Fillers);
    V("FillerSrc", S.FillerSrc);
    V("FillerRec", S.FillerRec);
    V("FillerMax", S.FillerMax);
    V("FillerMin", S.FillerMin);
    V("FillerAny", S.FillerAny);
    V("FillerMult", S.FillerMult);
}

// The element that holds the form, beside the event's item.
const QString FormOpening = QStringLiteral("<form");
const QString DateForm = QStringLiteral("yyyy-MM-dd");

// Box i becomes character i: three boxes with only the second ticked give "010".
template <size_t N> QString Boxes(const std::array<bool, N> &B) {
    QString s = QString(qsizetype(N), u'0');
    for (size_t i = 0; i < N; ++i)
        if (B[i])
            s[qsizetype(i)] = u'1';
    return s;
}

// One value as text: what the writer puts into the copy.
struct TFormWriter {
    QString Xml;
    void Put(const char *Name, const QString &Text) {
        Xml += u' ' + QLatin1String(Name) + QStringLiteral("=\"") + XmlEscape(Text) + u'"';
    }
    void operator()(const char *Name, const QString &V) { Put(Name, V); }
    void operator()(const char *Name, bool V) { Put(Name, V ? QStringLiteral("True") : QStringLiteral("False")); }
    // The limit is ignored on writing; only the reader checks it.
    void operator()(const char *Name, int V, int) { Put(Name, QString::number(V)); }
    // An invalid date is written as empty text, which the reader turns back into an invalid date.
    void operator()(const char *Name, const QDate &V) { Put(Name, V.isValid() ? V.toString(DateForm) : QString()); }
    template <size_t N> void operator()(const char *Name, const std::array<bool, N> &V) { Put(Name, Boxes(V)); }
    void operator()(const char *Name, const QStringList &V) {
        // The memo's lines, blank ones too: their number tells no line from one empty line.
        Put(Name, V.join(u'\n'));
        // This second attribute is not in EachFormValue's list; the reader's QStringList overload
        // asks for it itself.
        Put((QByteArray(Name) + "Lines").constData(), QString::number(V.size()));
    }
};

// One value read back: anything the form could not show makes the copy none.
struct TFormReader {
    // Only a reference, so the hash must outlive the reader.
    const QHash<QString, QString> &Values;
    QString Why;
    bool Has(const char *Name, QString &Text) {
        const auto it = Values.constFind(QLatin1String(Name));
        if (it == Values.constEnd()) {
            Fail(Name, QStringLiteral("missing"));
            return false;
        }
        Text = *it;
        return true;
    }
    // Keeps the first failure only. The walk goes on after it and may leave refused values in the
    // form, so the caller must look at Why before using any of them.
    void Fail(const char *Name, const QString &What) {
        if (Why.isEmpty())
            Why = QLatin1String(Name) + QStringLiteral(": ") + What;
    }
    void operator()(const char *Name, QString &V) { Has(Name, V); }
    void operator()(const char *Name, bool &V) {
        QString t;
        if (!Has(Name, t))
            return;
        if (t != QLatin1String("True") && t != QLatin1String("False"))
            Fail(Name, t);
        V = t == QLatin1String("True");
    }
    void operator()(const char *Name, int &V, int Max) {
        QString t;
        if (!Has(Name, t))
            return;
        bool ok = false;
        V = t.toInt(&ok);
        if (!ok || V < 0 || V > Max)
            Fail(Name, t);
    }
    void operator()(const char *Name, QDate &V) {
        QString t;
        if (!Has(Name, t))
            return;
        // Empty text means no date and is accepted; anything else must be a real day, so
        // "2024-02-30" fails.
        V = t.isEmpty() ? QDate() : QDate::fromString(t, DateForm);
        if (!t.isEmpty() && !V.isValid())
            Fail(Name, t);
    }
    template <size_t N> void operator()(const char *Name, std::array<bool, N> &V) {
        QString t;
        if (!Has(Name, t))
            return;
        // Length and characters are both checked: for three boxes "010" passes, while "01" and
        // "01x" fail.
        if (t.size() != qsizetype(N) || t.count(u'0') + t.count(u'1') != t.size()) {
            Fail(Name, t);
            return;
        }
        for (size_t i = 0; i < N; ++i)
            V[i] = t.at(qsizetype(i)) == u'1';
    }
    void operator()(const char *Name, QStringList &V) {
        QString t, n;
        if (!Has(Name, t) || !Has((QByteArray(Name) + "Lines").constData(), n))
            return;
        V = t.isEmpty() ? QStringList() : t.split(u'\n');
        // Empty text stands for no lines or for one blank line. With a count of 1 the blank line
        // is put back; with 0 the list stays empty.
        if (n.toInt() == 1 && V.isEmpty())
            V = QStringList{QString()};
        // The counts are compared as text, so "03" does not match three lines.
        if (n != QString::number(V.size()))
            Fail(Name, QStringLiteral("%1 lines, %2 said").arg(V.size()).arg(n));
    }
};
} // namespace

QByteArray SchedKeptCopy(const TSchedEvent &Event, const TSchedEditState &Form) {
    // The event as the form stores it, for a restore; a form its checks
    // refuse leaves the event as it was, never half stored.
    TSchedEvent stored;
    stored.Assign(&Event);
    // The callback returns false to whatever text Store passes it, so nobody is asked anything
    // while a copy is made.
    if (!Form.Store(stored, false, [](const QString &) { return false; }).Ok)
        stored.Assign(&Event);
    TFormWriter w;
    EachFormValue(Form, w);
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<items>\r\n") + stored.ToXML() +
            QStringLiteral("\r\n") + FormOpening + w.Xml + QStringLiteral(" />\r\n</items>\r\n"))
        .toUtf8();
}

std::optional<TSchedKeptEdit> ReadSchedKeptCopy(const QByteArray &Data, QString *Why) {
    // Sets Why only on failure and gives the empty result, so each check can return it directly.
    auto fail = [Why](const QString &What) {
        if (Why)
            *Why = What;
        return std::nullopt;
    };
    const QString text = QString::fromUtf8(Data);
    TSchedEvents events;
    // Exactly one event is required, which also guarantees that events[0] exists below.
    if (!IsSchedListAnswer(text) || ParseSchedList(text, &events) != 1)
        return fail(QStringLiteral("not one scheduler event"));
    QHash<QString, QString> values;
    int forms = 0;
    TAttrScanOptions o;
    o.Opening = FormOpening;
    // The attributes of all form elements land in the same hash, where a later value replaces an
    // earlier one of that name; the count tested next rules out such a mixture.
    ScanAttrElements(text, o, [&forms] { ++forms; },
                     [&values](const QString &Name, const QString &Value) { values.insert(Name, Value); }, [] {});
    if (forms != 1)
        return fail(QStringLiteral("not one form"));
    TSchedKeptEdit kept;
    kept.Event.Assign(events[0]);
    TFormReader r{values, {}};
    EachFormValue(kept.Form, r);
    if (!r.Why.isEmpty())
        return fail(r.Why);
    return kept;
}

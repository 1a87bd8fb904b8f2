/*
 * Holds the loaded requests with the time of their loading and derives from them what is shown,
 * said and inserted. Loaded has to come first: it sets the list that the row functions index and
 * the time from which AgeNow counts on. For an insert, ItemOf serves the live list and
 * EditorRowsOf the playlist editor, and both build the message entry through RequestMessageEntry
 * with the current MsgMode, so the two targets get the same entry. The static report functions
 * pick one text by a fixed order of precedence.
 */
#include "songreqstate.h"

#include "core/clock.h"
#include "core/entrykinds.h"
#include "core/texts/texts.h"
#include "files/rootmapping.h"

#include <limits>

namespace {
bool HasControl(const QString &S) {
    for (const QChar c : S)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

// Line breaks (CR, LF, CR LF) become one blank each; other control
// characters are dropped.
QString WithoutControls(const QString &S) {
    QString out;
    out.reserve(S.size());
    for (qsizetype i = 0; i < S.size(); ++i) {
        const QChar c = S.at(i);
        // CR LF is taken as one break by skipping the LF: "a", CR, LF, "b", tab, "c" becomes "a
        // bc". Without the skip it would give two blanks.
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < S.size() && S.at(i + 1) == u'\n')
                ++i;
            out += QLatin1Char(' ');
        } else if (c.category() != QChar::Other_Control) {
            out += c;
        }
    }
    return out;
}
} // namespace

QString RequestMessageEntry(const QString &Message, int Mode) {
    const QString m = WithoutControls(Message);
    // Tested after the cleaning, so a message of nothing but control characters counts as blank
    // too. Trimming serves the test alone; the entry keeps its outer blanks.
    if (m.trimmed().isEmpty())
        return {};
    if (Mode == 0)
        return QStringLiteral("tts=") + m;
    if (Mode == 1)
        return m + QStringLiteral(".comment");
    return {};
}

QString RequestAgeText(int Seconds) {
    // A negative age counts as 0. Units are cut, not rounded: 59 gives seconds, 119 one minute,
    // 3600 one hour without minutes, 3725 one hour and 2 minutes.
    const int s = qMax(0, Seconds);
    if (s < 60)
        return TransLang(QStringLiteral("Req-Age-Sec"), {s});
    if (s >= 3600) {
        QString t = TransLang(QStringLiteral("Req-Age-Hour"), {s / 3600});
        const int min = (s % 3600) / 60;
        if (min > 0)
            t += QLatin1Char(' ') + TransLang(QStringLiteral("Req-Age-Min"), {min});
        return t;
    }
    return TransLang(QStringLiteral("Req-Age-Min"), {s / 60});
}

QString TSongReqState::StateText(const TSongRequest &Req) {
    // The order decides: a played request whose file has no server path is still shown as outside,
    // and a played one never as merely taken.
    if (DriveToFtp(Req.FileName).isEmpty())
        return Tr(QStringLiteral("Req-State-Outside"));
    if (Req.Played)
        return Tr(QStringLiteral("Req-State-Done"));
    if (IsRequestHandled(Req))
        return Tr(QStringLiteral("Req-State-Taken"));
    return Tr(QStringLiteral("Req-State-Open"));
}

bool TSongReqState::Insertable(const TSongRequest &Req) {
    // A name with control characters is refused rather than cleaned, since without them it would
    // name a different file.
    return !HasControl(Req.FileName) && !DriveToFtp(Req.FileName).isEmpty();
}

void TSongReqState::Loaded(const TSongRequests &List) {
    // List and time are set together, because the ages in Reqs count from this moment.
    Reqs = List;
    LoadedMs = Clock().MonotonicMs();
}

int TSongReqState::AgeNow(const TSongRequest &Req) const {
    // Without a load time the age is returned as it came. Otherwise whole seconds are added: Age
    // 50 read 15.9 seconds ago gives 65. The sum is made in 64 bits and then bounded, so a huge
    // age stops at the largest int instead of overflowing.
    if (LoadedMs < 0)
        return Req.Age;
    const qint64 since = qMax<qint64>(0, Clock().MonotonicMs() - LoadedMs) / 1000;
    return int(qBound<qint64>(0, qint64(Req.Age) + since, qint64(std::numeric_limits<int>::max())));
}

TReqRow TSongReqState::RowOf(int Index) const {
    if (Index < 0 || Index >= Reqs.size())
        return {};
    const TSongRequest &r = Reqs.at(Index);
    return {WinExtractFileName(r.FileName), r.Message, StateText(r), RequestAgeText(AgeNow(r)),
            WinExtractFilePath(r.FileName)};
}

QString TSongReqState::Announcement(int Index) const {
    if (Index < 0 || Index >= Reqs.size())
        return {};
    const TSongRequest &r = Reqs.at(Index);
    QString t = WinExtractFileName(r.FileName) + QStringLiteral(", ") + StateText(r) + QStringLiteral(", ") +
                TransLang(QStringLiteral("Req-Age-Spk"), {RequestAgeText(AgeNow(r))});
    // A blank message is left out entirely. Here the controls are cleaned from what is spoken,
    // while RowOf hands the message on unchanged.
    if (!r.Message.trimmed().isEmpty())
        t += QStringLiteral(", ") + TransLang(QStringLiteral("Req-Msg-Spk"), {WithoutControls(r.Message)});
    return t;
}

bool TSongReqState::HasRequestIds(const TSongRequests &List) {
    for (const TSongRequest &r : List)
        if (!r.Id.isEmpty())
            return true;
    return false;
}

// List holds the requests from before, Reqs must already be the reloaded ones. A request without
// id cannot be looked up and counts as still there; the break counts an id once even if Reqs holds
// it twice. With ids 7, none and 9 against a reload of 9 and 9, the result is 2.
int TSongReqState::CountStillListed(const TSongRequests &List) const {
    int n = 0;
    for (const TSongRequest &r : List) {
        if (r.Id.isEmpty()) {
            ++n;
            continue;
        }
        for (const TSongRequest &now : Reqs)
            if (now.Id == r.Id) {
                ++n;
                break;
            }
    }
    return n;
}

TInsertItem TSongReqState::ItemOf(const TSongRequest &Req) const {
    return {RequestMessageEntry(Req.Message, MsgMode), Req.FileName};
}

QList<TEditorRow> TSongReqState::EditorRowsOf(const TSongRequest &Req, int Image) const {
    QList<TEditorRow> rows;
    const QString entry = RequestMessageEntry(Req.Message, MsgMode);
    // The entry row has no ServerPath, so its line stays as given here; the file row after it has
    // one and gets its line replaced once read.
    if (!entry.isEmpty())
        rows.append(
            {entry, QString(), QStringLiteral("#EXTINF:0,") + entry, EntryImageIndex(EntryKind(entry)), QString()});
    const QString name = WinExtractFileName(Req.FileName);
    rows.append({name, WinExtractFilePath(Req.FileName), QStringLiteral("#EXTINF:0,") + name, Image,
                 DriveToFtp(Req.FileName)});
    return rows;
}

TReqReport TSongReqState::InsertReport(int Outside, int Failed, int Inserted, int Deleted, int FailedDeletes,
                                       const QString &Refusal, const QString &Place, const QStringList &Unsure,
                                       const QStringList &Shown) {
    const QString place = InsertShownPlace(Place, Shown);
    // The first problem found gives the text, in the order outside, failed insert, failed
    // deletion; only without any of them are the inserts counted. Deleted 0 and -1 both leave out
    // the deletion sentence, while Inserted 3 with Deleted 2 gives both sentences and no box.
    TReqReport r;
    if (Outside >= 1)
        r = {TrCount(Outside, QStringLiteral("Req-Outside-Msg"), {Outside}), true};
    else if (Failed >= 1)
        r = {FailedText(TrCount(Failed, QStringLiteral("Req-Ins-Err-Msg"), {Failed}), Failed, Refusal), true};
    else if (FailedDeletes >= 1)
        r = {TrCount(FailedDeletes, QStringLiteral("Req-Del-Err-Msg"), {FailedDeletes}), true};
    else if (Deleted <= 0)
        r = {WithShown(TrCount(Inserted, QStringLiteral("Req-Ins-OK-Msg"), {Inserted, place}).simplified(), Shown),
             false};
    else
        r = {WithShown(TrCount(Inserted, QStringLiteral("Req-Ins-OK-Msg"), {Inserted, place}).simplified(), Shown) +
                 QLatin1Char(' ') + TrCount(Deleted, QStringLiteral("Req-Del-OK-Msg"), {Deleted}),
             false};
    // Some went in beside those not said as inserted: where the list shows them.
    if (Outside + Failed + FailedDeletes >= 1 && Inserted > 0)
        r.Text = WithShown(r.Text, Shown);
    // Anything unsure forces the box, even after a plain success. Deletions are not in the sum, so
    // with no request outside, failed or inserted the text above is dropped and Unsure stands
    // alone.
    if (!Unsure.isEmpty())
        r = {WithUnsure(r.Text, Outside + Failed + Inserted == 0, Unsure), true};
    return r;
}

TReqReport TSongReqState::DeleteReport(int Deleted, int Failed) {
    // Both outcomes ask for the box, unlike a plain insert. One failure is enough for the text to
    // give the failed count alone.
    if (Failed == 0)
        return {TrCount(Deleted, QStringLiteral("Req-Del-OK-Msg"), {Deleted}), true};
    return {TrCount(Failed, QStringLiteral("Req-Del-Err-Msg"), {Failed}), true};
}

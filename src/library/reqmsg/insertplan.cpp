/*
 * Turns a choice of insert position into menu states and wording, start indexes and a list of
 * requests for the live list, and turns the answer to those requests back into one result per
 * item. The functions keep no state between calls; what they need comes in through TInsertTarget
 * and the other arguments. LiveItemsChange numbers its requests in ItemOf and FileRequests, and
 * LiveItemsOutcome reads the answer by those same numbers, so it must get the very change the
 * answer belongs to. The small functions at the end join the resulting sentences into one message.
 */
#include "insertplan.h"

#include "core/strictdecimal.h"
#include "core/texts/texts.h"
#include "onair/liverequests.h"

// Next needs both its flags, so an entry that is not shown is never allowed; a position outside
// the four is refused.
bool TInsertMenu::Allows(int Position) const {
    switch (Position) {
    case ipBefore: return Before;
    case ipAfter: return After;
    case ipNext: return Next && NextVisible;
    case ipEnd: return End;
    default: return false;
    }
}

TInsertMenu InsertMenuState(int Selected, const TInsertTarget &Target) {
    TInsertMenu m;
    const bool editor = Target.Page == TInsertPage::Editor, live = Target.Page == TInsertPage::Live;
    const bool any = Selected > 0;
    // Before and After need exactly one target row to refer to. End needs none, so it stays open
    // with no row or several rows selected.
    m.Before = m.After = any && (editor || live) && Target.Selected == 1;
    m.End = any && (editor || live);
    m.Next = any && live;
    m.NextVisible = live;
    // With no single row selected the caption is dropped, and Before and After fall back to their
    // plain wording.
    const QString row = Target.Selected == 1 ? Target.RowCaption : QString();
    m.BeforeText = InsertMenuText(ipBefore, Target.Page, row);
    m.AfterText = InsertMenuText(ipAfter, Target.Page, row);
    m.NextText = InsertMenuText(ipNext, Target.Page, row);
    m.EndText = InsertMenuText(ipEnd, Target.Page, row);
    return m;
}

QString InsertMenuText(int Position, TInsertPage Page, const QString &RowCaption) {
    const bool live = Page == TInsertPage::Live, editor = Page == TInsertPage::Editor;
    // Indexed by Position, so the order here must follow the ip values from ipBefore to ipEnd; the
    // range check below has to come before any use of it.
    static const char *const plain[] = {"Menu-Trk-AddB-Capt", "Menu-Trk-AddA-Capt", "Menu-Trk-AddN-Capt",
                                        "Menu-Trk-Apnd-Capt"};
    if (Position < ipBefore || Position > ipEnd)
        return {};
    if (!live && !editor)
        return Tr(QLatin1String(plain[Position]));
    const QString list = live ? QStringLiteral("Live") : QStringLiteral("Ed");
    switch (Position) {
    case ipBefore:
    case ipAfter:
        if (RowCaption.isEmpty())
            return Tr(QLatin1String(plain[Position]));
        return TransLang((Position == ipBefore ? QStringLiteral("Ins-Menu-Bef-") : QStringLiteral("Ins-Menu-Aft-")) + list,
                         {RowCaption});
    case ipNext: return Tr(QStringLiteral("Ins-Menu-Next"));
    default: return Tr(QStringLiteral("Ins-Menu-End-") + list);
    }
}

// The editor place is given as a row number counted from 1: After with EditorIndex 4 starts at
// index 5 and is shown as 6. A live place is described by the row's caption instead, and a page
// that is neither gives an empty text.
QString InsertPlaceText(int Position, const TInsertTarget &Target) {
    if (Target.Page == TInsertPage::Editor)
        return TransLang(QStringLiteral("Ins-Place-Ed"), {InsertStartIndex(Position, Target) + 1});
    if (Target.Page != TInsertPage::Live)
        return {};
    switch (Position) {
    case ipBefore:
    case ipAfter:
        if (Target.RowCaption.isEmpty())
            return Tr(QStringLiteral("Ins-Place-Live"));
        return TransLang(Position == ipBefore ? QStringLiteral("Ins-Place-Bef") : QStringLiteral("Ins-Place-Aft"),
                         {Target.RowCaption});
    case ipNext: return Tr(QStringLiteral("Ins-Place-Next"));
    default: return Tr(QStringLiteral("Ins-Place-End"));
    }
}

// The range is checked on the 64-bit value before the cast, so the int holds exactly what was
// read. Pos is left untouched on failure.
bool LivePosition(const QString &Text, int &Pos) {
    qint64 v = 0;
    if (ParseDecimal(Text, v) != dpNumber || v < -0x7fffffff || v > 0x7fffffff)
        return false;
    Pos = int(v);
    return true;
}

// For the editor this is a real row index, the row count meaning the end. Other pages use codes
// beside the positions: -2 for next and -1 for the end, which also stands in when the row's
// position text is not a number. With "5", Before gives 5 and After gives 6.
int InsertStartIndex(int Position, const TInsertTarget &Target) {
    if (Target.Page == TInsertPage::Editor) {
        switch (Position) {
        case ipBefore: return Target.EditorIndex;
        case ipAfter: return Target.EditorIndex + 1;
        default: return Target.EditorRows;
        }
    }
    switch (Position) {
    case ipBefore:
    case ipAfter: {
        int pos = 0;
        if (!LivePosition(Target.LivePosText, pos))
            return -1;
        return Position == ipBefore ? pos : pos + 1;
    }
    case ipNext: return -2;
    default: return -1;
    }
}

TLiveItemsChange LiveItemsChange(const QList<TInsertItem> &Items, const QStringList &Captions, int Position,
                                 const TInsertTarget &Target) {
    TLiveItemsChange out;
    TLiveChange &c = out.Change;
    c.Kind = TLiveChange::Insert;
    c.Local = Target.Local;
    c.Anchor = Target.RowCaption;
    // Before or after the row chosen, found again when the inserts go; a
    // row that is not known as shown: appended, as the end.
    const bool byRow = (Position == ipBefore || Position == ipAfter) && Target.LiveRow;
    const TLiveTarget place = Position == ipNext ? TLiveTarget::NextToPlay()
                              : !byRow           ? TLiveTarget::End()
                              : Position == ipBefore ? TLiveTarget::BeforeEntry(*Target.LiveRow)
                                                     : TLiveTarget::AfterEntry(*Target.LiveRow);
    // Makes the same choice as the target above; the two must be changed together, or the change
    // would describe another place than its requests use.
    c.Place = Position == ipNext     ? TLivePlace::Next
              : !byRow               ? TLivePlace::Append
              : Position == ipBefore ? TLivePlace::Before
                                     : TLivePlace::After;
    for (int i = 0; i < Items.size(); ++i) {
        const TInsertItem &it = Items.at(i);
        // Appends one request and its item number together, which keeps ItemOf parallel to
        // Requests. The reference returned points into the list and holds only until the next
        // append.
        auto request = [&](const QString &File) -> TLiveRequest & {
            // Before or after a row: each right after the one before it.
            TLiveRequest r = TLiveRequest::InsertAt(
                byRow && !c.Requests.isEmpty() ? TLiveTarget::FollowingPrevious() : place, File);
            r.Caption = Captions.value(i);
            c.Requests.append(r);
            out.ItemOf << i;
            return c.Requests.last();
        };
        if (Position == ipNext) {
            // The entry goes in after its file, so it ends up right before it.
            out.FileRequests << int(c.Requests.size());
            request(it.File);
            if (!it.Entry.isEmpty())
                request(it.Entry).OnlyWhenApplied = true;
            continue;
        }
        if (!it.Entry.isEmpty())
            request(it.Entry);
        // Taken after the entry was added, so the size is the index the file is about to get. Two
        // items with entries give the requests entry, file, entry, file: FileRequests is 1, 3 and
        // ItemOf is 0, 0, 1, 1.
        out.FileRequests << int(c.Requests.size());
        request(it.File);
    }
    return out;
}

int TLiveItemsOutcome::Count(TLiveOutcome Outcome) const { return int(Outcomes.count(Outcome)); }

TLiveItemsOutcome LiveItemsOutcome(const TLiveItemsChange &Change, const TLiveAnswer &Answer) {
    TLiveItemsOutcome out;
    const QList<TLiveRequest> &reqs = Change.Change.Requests;
    // The item whose entry or file got no answer: the rest was not sent.
    int unanswered = -1;
    for (int r = 0; r < Answer.Outcomes.size() && r < Change.ItemOf.size() && unanswered < 0; ++r)
        if (Answer.Outcomes.at(r) == TLiveOutcome::NoAnswer)
            unanswered = Change.ItemOf.at(r);
    for (int i = 0; i < Change.FileRequests.size(); ++i) {
        const int file = Change.FileRequests.at(i);
        // An answer shorter than the request list counts as not sent for the remainder. If the
        // second item's entry at index 2 got no answer, its file at index 3 reads as NotSent and
        // is turned into NoAnswer below.
        TLiveOutcome o = Answer.Outcomes.value(file, TLiveOutcome::NotSent);
        // Its file went in for sure even when its entry is unknown; else it may or may not have.
        if (i == unanswered && o != TLiveOutcome::Applied)
            o = TLiveOutcome::NoAnswer;
        out.Outcomes << o;
        const QString words = Answer.Refusals.value(file);
        // Only the first refusal that has words is kept.
        if (o == TLiveOutcome::Refused && out.Refusal.isEmpty() && !words.trimmed().isEmpty())
            out.Refusal = LiveRefusalText(reqs.at(file).Caption, words);
    }
    // An item's entry refused while its file went in: the file airs
    // without its message, which is said in the playout's words.
    for (int r = 0; r < Answer.Outcomes.size() && r < reqs.size() && r < Change.ItemOf.size(); ++r)
        if (Answer.Outcomes.at(r) == TLiveOutcome::Refused && !Change.FileRequests.contains(r) &&
            out.Outcomes.value(Change.ItemOf.at(r)) == TLiveOutcome::Applied)
            out.Unsure << LiveRefusalText(reqs.at(r).File(), Answer.Refusals.value(r));
    if (unanswered >= 0) {
        int rest = 0;
        // Counts the later items that were not sent, by item and not by request.
        for (int i = unanswered + 1; i < out.Outcomes.size(); ++i)
            rest += out.Outcomes.at(i) == TLiveOutcome::NotSent ? 1 : 0;
        const int file = Change.FileRequests.value(unanswered, -1);
        out.Unsure << LiveNoAnswerText(file >= 0 && file < reqs.size() ? reqs.at(file).Caption : QString(), rest);
    }
    // The row chosen was played by the time the request went: nothing sent.
    for (const QString &anchor : Answer.Played)
        out.Unsure << TransLang(QStringLiteral("OAL-Ins-Played-Msg"), {anchor});
    if (Answer.ListUnread)
        out.Unsure << LiveListUnreadText(Answer);
    out.Shown = Answer.Shown;
    return out;
}

// Full stops are added here, so the parts come without one: "a" and "b" become "a. b.". With
// NothingKnown the Known text is dropped.
QString WithUnsure(const QString &Known, bool NothingKnown, const QStringList &Unsure) {
    if (Unsure.isEmpty())
        return Known;
    const QString unsure = Unsure.join(QStringLiteral(". ")) + QLatin1Char('.');
    return NothingKnown ? unsure : Known + QLatin1Char(' ') + unsure;
}

QString InsertShownPlace(const QString &Place, const QStringList &Shown) {
    return Shown.isEmpty() ? Place : Tr(QStringLiteral("Ins-Place-Live"));
}

QString WithShown(const QString &Known, const QStringList &Shown) {
    if (Shown.isEmpty())
        return Known;
    return Known + QLatin1Char(' ') + Shown.join(QStringLiteral(". ")) + QLatin1Char('.');
}

// A single failure is told by its refusal alone; with more, the count comes first and the one
// refusal kept follows it.
QString FailedText(const QString &Count, int Failed, const QString &Refusal) {
    if (Refusal.isEmpty())
        return Count;
    return Failed == 1 ? Refusal : Count + QLatin1Char(' ') + Refusal;
}

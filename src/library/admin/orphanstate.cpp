/*
 * Decides what the review list shows and what an action takes, without touching a widget. The
 * entries in Setup are left as they are here, while the rows in Items carry an index into them and
 * shrink as actions finish. Fill builds the rows, PlanAction turns their ticks into entry indices
 * for a write, and Apply takes the result of that write and drops the handled rows. Row lookups
 * share one range check, so a row number that no longer exists gives an empty answer instead of a
 * bad access.
 */
#include "orphanstate.h"

#include "core/texts/texts.h"

#include <QSet>

bool OrphanOutside(const TOrphanEntry &E) { return E.DirFtp.isEmpty(); }

bool OrphanNotChecked(const TOrphanEntry &E) { return OrphanOutside(E) || E.Unchecked; }

void TOrphanState::Fill() {
    Items.clear();
    Items.reserve(Setup.Entries.size());
    for (int i = 0; i < Setup.Entries.size(); ++i) {
        const TOrphanEntry &e = Setup.Entries[i];
        TOrphanItem it;
        it.Entry = i;
        // One comparison serves both purposes: for a clean-up the left side is true and matches a
        // missing entry, for a restore it is false and matches a found one.
        it.Ticked = !OrphanNotChecked(e) && (Setup.Purpose == opCleanUp) == e.Missing;
        Items.append(it);
    }
}

// Checks the row and then the index the row holds, so callers need to test only for -1 (or for
// null through EntryOfRow).
int TOrphanState::ItemEntryIndex(int Row) const {
    if (Row < 0 || Row >= Items.size())
        return -1;
    const int e = Items[Row].Entry;
    return e >= 0 && e < Setup.Entries.size() ? e : -1;
}

const TOrphanEntry *TOrphanState::EntryOfRow(int Row) const {
    const int e = ItemEntryIndex(Row);
    return e < 0 ? nullptr : &Setup.Entries[e];
}

// Counts the rows still listed, not Setup.Entries, so the number falls with each Apply and
// DeleteEnabled turns false once the last missing row has gone.
int TOrphanState::MissingRows() const {
    int n = 0;
    for (int r = 0; r < Items.size(); ++r)
        if (const TOrphanEntry *e = EntryOfRow(r); e && !OrphanNotChecked(*e) && e->Missing)
            ++n;
    return n;
}

int TOrphanState::FoundRows() const {
    int n = 0;
    for (int r = 0; r < Items.size(); ++r)
        if (const TOrphanEntry *e = EntryOfRow(r); e && !OrphanNotChecked(*e) && !e->Missing)
            ++n;
    return n;
}

QString TOrphanState::StateText(const TOrphanEntry &E) const {
    // An entry under no root was never looked for: saying "found" would be wrong.
    if (OrphanOutside(E))
        return Tr(QStringLiteral("Orph-St-Outside"));
    if (E.Unchecked)
        return Tr(QStringLiteral("Orph-St-Unchecked"));
    return Tr(E.Missing ? QStringLiteral("Orph-St-Missing") : QStringLiteral("Orph-St-Found"));
}

QStringList TOrphanState::RowTexts(int Row) const {
    const TOrphanEntry *e = EntryOfRow(Row);
    if (!e)
        return {QString(), QString(), QString()};
    // Outside entries have no server name: the drive path says which track it is.
    const QString file = OrphanOutside(*e) ? e->Fn : e->FileName;
    return {file, e->DirFtp, StateText(*e)};
}

QString TOrphanState::Caption() const {
    return Setup.LimitDir.isEmpty() ? Tr(QStringLiteral("Orph-Caption"))
                                    : TransLang(QStringLiteral("Orph-Caption-Dir"), {Setup.LimitDir});
}

QString TOrphanState::LoadedMessage() const {
    // The two counts need not add up to the row total, since entries that were not checked are in
    // neither. With 10 rows, 6 missing, 3 found and 1 unchecked, a clean-up passes 10, 6, 3 and a
    // restore 10, 3, 6.
    const int missing = MissingRows(), found = FoundRows();
    if (Setup.Purpose == opRestore)
        return TransLang(QStringLiteral("Orph-Loaded-Back-Msg"), {int(Items.size()), found, missing});
    return TransLang(QStringLiteral("Orph-Loaded-Msg"), {int(Items.size()), missing, found});
}

QString TOrphanState::SelectedMessage(int Row) const {
    if (!EntryOfRow(Row))
        return QString();
    const QStringList t = RowTexts(Row);
    return TransLang(QStringLiteral("Orph-Sel-Msg"), {t[0], t[1], t[2]});
}

QString TOrphanState::CheckMessage(bool Value) const {
    return TrBool(Value, QStringLiteral("Orph-Check-Msg"), {int(Items.size())});
}

// Ticked is the sum of Skipped and the size of Selection. Refusal stays empty exactly when
// Selection holds something.
TOrphanState::TPlan TOrphanState::PlanAction(bool Delete) const {
    TPlan p;
    for (int r = 0; r < Items.size(); ++r) {
        if (!Items[r].Ticked)
            continue;
        ++p.Ticked;
        const TOrphanEntry *e = EntryOfRow(r);
        // Delete takes only missing entries and restore only found ones, so 5 ticked rows with 3
        // missing and 2 found give a delete 3 selected and 2 skipped.
        if (!e || OrphanNotChecked(*e) || e->Missing != Delete) {
            ++p.Skipped;
            continue;
        }
        // The selection holds entry indices, not row numbers: rows move up when others leave the
        // list, entry indices do not.
        p.Selection.append(ItemEntryIndex(r));
    }
    if (p.Ticked == 0)
        p.Refusal = Tr(QStringLiteral("Orph-NoTick-Msg"));
    else if (p.Selection.isEmpty())
        p.Refusal = Tr(Delete ? QStringLiteral("Orph-Del-NoneApt-Msg") : QStringLiteral("Orph-Keep-NoneApt-Msg"));
    return p;
}

QString TOrphanState::DeleteQuestion(int Count) const {
    QString q = TrCount(Count, QStringLiteral("Orph-Del-Qry"), {Count});
    if (!Setup.NoTransTables.isEmpty())
        q += QStringLiteral("\n\n") +
             TransLang(QStringLiteral("Orph-Del-NoTrans-Msg"), {Setup.NoTransTables.join(QStringLiteral(", "))});
    return q;
}

QString TOrphanState::DeleteQuestionSpoken() const {
    QString s = Tr(QStringLiteral("Orph-Del-Qry-Spk"));
    if (!Setup.NoTransTables.isEmpty())
        s += QLatin1Char(' ') +
             TransLang(QStringLiteral("Orph-Del-NoTrans-Msg"), {Setup.NoTransTables.join(QStringLiteral(", "))});
    return s;
}

void TOrphanState::Apply(const TOrphanWriteResult &Result) {
    // Done is added before the early return and on its own: an entry that had vanished is handled
    // and leaves the list, but does not count as a change.
    Changed += Result.Done;
    if (Result.Handled.isEmpty())
        return;
    const QSet<int> gone(Result.Handled.begin(), Result.Handled.end());
    QList<TOrphanItem> kept;
    kept.reserve(Items.size());
    // Only rows are removed. Taking entries out of Setup as well would shift the indices the
    // remaining rows hold. Kept rows keep their order and their ticks.
    for (const TOrphanItem &it : Items)
        if (!gone.contains(it.Entry))
            kept.append(it);
    Items = kept;
}

QString TOrphanState::DoneMessage(bool Delete, int Done, int Skipped, int Failed) const {
    return TrCount(Done, Delete ? QStringLiteral("Orph-Del-Done-Msg") : QStringLiteral("Orph-Keep-Done-Msg"),
                   {Done, Skipped, Failed});
}

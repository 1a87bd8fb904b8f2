/*
 * Parses language file text into lines and answers lookups by name. The lines stay in file order
 * in a list, and a hash maps each case-folded name to the position of its first line. Lookups go
 * only through that hash, so whatever changes positions in the list must also bring the hash up to
 * date. A main text builds a new table; layer texts and single changes then edit it in place.
 */
#include "texttable.h"

#include <QStringList>

#include <vector>

QString TTextTable::NotFoundText() { return QStringLiteral(u"Übersetzung nicht gefunden. Translation not found."); }

TTextTable TTextTable::WithFallback() {
    TTextTable t;
    t.FLines.append({QStringLiteral("0"), NotFoundText(), true});
    t.Reindex();
    return t;
}

QStringList SplitTextLines(QString Text) {
    if (Text.startsWith(QChar(0xFEFF)))
        Text.remove(0, 1);
    // CR LF goes first: with the lone CR replaced before it, each CR LF would become two line ends
    // and add an empty line.
    Text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = Text.split(QLatin1Char('\n'));
    // The line end of the last line does not start another line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

TTextTable TTextTable::FromMainText(const QString &Text) {
    TTextTable t;
    const QStringList lines = SplitTextLines(Text);
    t.FLines.reserve(lines.size());
    for (const QString &l : lines) {
        // Only the first "=" splits, so "a=b=c" gives the name "a" and the value "b=c".
        const int eq = l.indexOf(QLatin1Char('='));
        if (eq < 0)
            t.FLines.append({l, QString(), false});
        else
            t.FLines.append({l.left(eq), l.mid(eq + 1), true});
    }
    t.Reindex();
    return t;
}

void TTextTable::Reindex() {
    FIndex.clear();
    FIndex.reserve(FLines.size());
    for (int i = 0; i < FLines.size(); ++i) {
        if (!FLines[i].HasEq)
            continue;
        const QString k = FLines[i].Name.toCaseFolded();
        // A later line of the same name stays in the list but is not indexed, which is how the
        // first one wins.
        if (!FIndex.contains(k))
            FIndex.insert(k, i);
    }
}

bool TTextTable::Find(const QString &Name, QString &Value) const {
    const auto it = FIndex.constFind(Name.toCaseFolded());
    if (it == FIndex.constEnd())
        return false;
    Value = FLines[*it].Value;
    return true;
}

void TTextTable::Set(const QString &Name, const QString &Value) {
    const auto it = FIndex.constFind(Name.toCaseFolded());
    if (Value.isEmpty()) {
        if (it != FIndex.constEnd()) {
            FLines.removeAt(*it);
            // Removal moves the lines behind it up by one, and a second line of the name, if there
            // is one, now becomes its first.
            Reindex();
        }
        return;
    }
    if (it != FIndex.constEnd()) {
        FLines[*it].Value = Value;
        return;
    }
    FLines.append({Name, Value, true});
    FIndex.insert(Name.toCaseFolded(), int(FLines.size()) - 1);
}

void TTextTable::ApplyLayerText(const QString &Text) {
    // A layer may empty thousands of keys: lines are only marked here and the
    // table is compacted and indexed once at the end, so removing a key costs
    // no shift of the lines behind it.
    const qsizetype base = FLines.size();
    std::vector<int> next(size_t(base), -1); // the next line of the same name
    {
        QHash<QString, int> last;
        last.reserve(FIndex.size());
        for (int i = 0; i < base; ++i) {
            if (!FLines[i].HasEq)
                continue;
            const QString k = FLines[i].Name.toCaseFolded();
            const auto it = last.find(k);
            if (it != last.end()) {
                next[size_t(*it)] = i;
                *it = i;
            } else {
                last.insert(k, i);
            }
        }
    }
    std::vector<bool> gone(size_t(base), false);
    bool removed = false;
    for (const QString &l : SplitTextLines(Text)) {
        if (l.startsWith(QLatin1Char(';')))
            continue;
        const int eq = l.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString name = l.left(eq);
        const QString value = l.mid(eq + 1);
        const QString k = name.toCaseFolded();
        const auto it = FIndex.find(k);
        if (value.isEmpty()) {
            if (it == FIndex.end())
                continue;
            // The first line of the name goes; a later line of it becomes the first.
            const int at = *it;
            // The line itself stays until the end, so the positions in FIndex and next remain
            // valid during the loop.
            gone[size_t(at)] = true;
            removed = true;
            if (next[size_t(at)] >= 0)
                *it = next[size_t(at)];
            else
                FIndex.erase(it);
            continue;
        }
        if (it != FIndex.end()) {
            FLines[*it].Value = value;
            continue;
        }
        FLines.append({name, value, true});
        // Both vectors grow with FLines, since a later line of the same layer may empty the key
        // just added.
        next.push_back(-1);
        gone.push_back(false);
        FIndex.insert(k, int(FLines.size()) - 1);
    }
    // Without a removal no position has moved, and the index was kept current in the loop.
    if (!removed)
        return;
    QList<Line> kept;
    kept.reserve(FLines.size());
    for (qsizetype i = 0; i < FLines.size(); ++i)
        if (!gone[size_t(i)])
            kept.append(std::move(FLines[i]));
    FLines = std::move(kept);
    Reindex();
}

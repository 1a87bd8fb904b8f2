/*
 * Turns a track's cue points, level and editable tags into a small text and back, and puts such a
 * copy into an open edit. CueCopyOf collects the values, WriteCueCopy writes a head line and one
 * "key=value" line for each, and ReadCueCopy accepts the text as a whole or not at all.
 * ApplyCueCopy changes only what differs and is not locked, and reports whether cues or level, and
 * whether tags, were touched.
 */
#include "cuecopy.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {
// ReadCueCopy compares the first line with this whole text; changing one letter makes every saved
// copy unreadable.
const QString Head = QStringLiteral("# Kalvora: cue points, level and tags of one track");

// Backslash, line ends and (in a key) the first "=" are escaped, so that
// every value reads back as it was, whatever the presenter typed.
QString Escaped(const QString &Text, bool Key) {
    // The key "a=b" becomes "a\eb", so the first raw "=" of a line is the one between key and
    // value. In a value "=" stays as it is.
    QString out;
    out.reserve(Text.size());
    for (const QChar c : Text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (Key && c == QLatin1Char('='))
            out += QStringLiteral("\\e");
        else
            out += c;
    }
    return out;
}

std::optional<QString> Unescaped(const QString &Text) {
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // A backslash with nothing after it, or before an unknown letter, makes the text invalid
        // rather than being kept as typed.
        if (++i >= Text.size())
            return std::nullopt;
        switch (Text.at(i).unicode()) {
        case '\\':
            out += QLatin1Char('\\');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case 'e':
            out += QLatin1Char('=');
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// "tag." for the tag table, "track." for the track table.
QString RowPrefix(int Table) { return Table == 0 ? QStringLiteral("track.") : QStringLiteral("tag."); }
} // namespace

bool TCueCopy::operator==(const TCueCopy &Other) const {
    if (File != Other.File || Level != Other.Level || Cues.size() != Other.Cues.size() ||
        Rows.size() != Other.Rows.size())
        return false;
    // Cues and rows are compared place by place, so the same entries in another order count as
    // different.
    for (qsizetype i = 0; i < Cues.size(); ++i)
        if (Cues.at(i).Field != Other.Cues.at(i).Field || Cues.at(i).Ms != Other.Cues.at(i).Ms)
            return false;
    for (qsizetype i = 0; i < Rows.size(); ++i) {
        const TTagRow &a = Rows.at(i), &b = Other.Rows.at(i);
        // Tables count only as zero or not zero, because the written prefix keeps no more than
        // that.
        if (a.Name != b.Name || a.Value != b.Value || (a.Table == 0) != (b.Table == 0))
            return false;
    }
    return true;
}

TCueCopy CueCopyOf(const TCueEdit &E, const TCueFile &File) {
    TCueCopy c;
    c.File = File.ServerPath;
    c.Level = E.Gain;
    // Kept in milliseconds, not in positions, so that a copy can be applied at another length and
    // sample rate.
    for (const TpCuePoint &p : E.Cues)
        c.Cues.append({p.Field, CueMsFromPos(p.Pos, p.ToEnd, File.Length, File.Rate)});
    for (const TTagRow &r : E.Rows)
        if (!r.ReadOnly)
            c.Rows.append({r.Name, r.Value, r.Table == 0 ? 0 : 1, false});
    return c;
}

QByteArray WriteCueCopy(const TCueCopy &Copy) {
    // 17 significant digits bring a double back exactly; with fewer, an unchanged level could look
    // changed when the copy is applied.
    QStringList lines{Head, QStringLiteral("file=") + Escaped(Copy.File, false),
                      QStringLiteral("level=") + QString::number(Copy.Level, 'g', 17)};
    for (const TCueCopyCue &c : Copy.Cues)
        lines << QStringLiteral("cue.") + Escaped(c.Field, true) + QLatin1Char('=') + QString::number(c.Ms);
    for (const TTagRow &r : Copy.Rows)
        lines << RowPrefix(r.Table) + Escaped(r.Name, true) + QLatin1Char('=') + Escaped(r.Value, false);
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

std::optional<TCueCopy> ReadCueCopy(const QByteArray &Data) {
    QStringList lines = QString::fromUtf8(Data).split(QLatin1Char('\n'));
    // A copy saved back by a text editor may end its lines with CR LF; the
    // writer escapes every CR of a value, so a raw one is a line end.
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    if (lines.isEmpty() || lines.first() != Head)
        return std::nullopt;
    TCueCopy c;
    bool file = false, level = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.isEmpty())
            continue;
        // Splits at the first "=" before unescaping: "tag.X=a=b" gives the value "a=b". Unescaping
        // first would let an escaped "=" of the key split the line in the wrong place.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            return std::nullopt;
        const std::optional<QString> key = Unescaped(line.left(eq));
        const std::optional<QString> value = Unescaped(line.mid(eq + 1));
        if (!key || !value)
            return std::nullopt;
        bool ok = true;
        if (*key == QLatin1String("file")) {
            c.File = *value;
            file = true;
        } else if (*key == QLatin1String("level")) {
            c.Level = value->toDouble(&ok);
            // No store holds a level that is no number.
            ok = ok && std::isfinite(c.Level);
            level = true;
        } else if (key->startsWith(QLatin1String("cue."))) {
            c.Cues.append({key->mid(4), value->toLongLong(&ok)});
        } else if (key->startsWith(QLatin1String("tag."))) {
            c.Rows.append({key->mid(4), *value, 1, false});
        } else if (key->startsWith(QLatin1String("track."))) {
            c.Rows.append({key->mid(6), *value, 0, false});
        } else {
            // An unknown key refuses the whole copy, so a new kind of line needs its branch here
            // as well as in the writer.
            ok = false;
        }
        if (!ok)
            return std::nullopt;
    }
    if (!file || !level)
        return std::nullopt;
    return c;
}

QString CueCopyName(const QString &File) {
    // Cuts at both kinds of slash: "Music/a.mp3" gives "a.mp3-Cues.txt". A path ending in a slash
    // leaves no name and gives "Track-Cues.txt".
    const QString name = File.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    return (name.isEmpty() ? QStringLiteral("Track") : name) + QStringLiteral("-Cues.txt");
}

TCueCopyApplied ApplyCueCopy(TCueEdit &E, const TCueCopy &Copy, qint64 Length, int Rate) {
    TCueCopyApplied a;
    for (const TCueCopyCue &kept : Copy.Cues)
        for (int i = 0; i < E.Cues.size(); ++i) {
            TpCuePoint &c = E.Cues[i];
            // A locked cue is passed over and the search goes on; the first unlocked cue of that
            // field takes the position.
            if (c.Field != kept.Field || E.CueLocked(i))
                continue;
            const qint64 pos = CuePosFromMs(kept.Ms, c.ToEnd, Length, Rate);
            if (pos == c.Pos)
                break;
            c.Pos = pos;
            c.Secs = CueSecs(pos, Rate);
            c.Modified = c.Pos != c.Old;
            a.Cues = true;
            break;
        }
    if (Copy.Level != E.Gain) {
        E.Gain = Copy.Level;
        a.Cues = true;
    }
    for (const TTagRow &kept : Copy.Rows) {
        const auto row = std::find_if(E.Rows.begin(), E.Rows.end(), [&kept](const TTagRow &R) {
            return R.Name.compare(kept.Name, Qt::CaseInsensitive) == 0;
        });
        // Read-only, locked and unchanged rows stay as they are and do not set Tags. Rows the copy
        // does not name are left in place.
        if (row != E.Rows.end() && (row->ReadOnly || E.FieldLocked(row->Name) || row->Value == kept.Value))
            continue;
        // Only a name that has no row yet brings its table from the copy; for an existing row -1
        // is passed instead.
        E.MakeRow(kept.Name, kept.Value, row != E.Rows.end() ? -1 : kept.Table, false);
        a.Tags = true;
    }
    return a;
}

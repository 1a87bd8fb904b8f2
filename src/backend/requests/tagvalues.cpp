/*
 * Translates between tag attributes and column keys with one table, finds columns in a list of
 * "column=value" lines, and converts numbers between text and double. The lookups share LineOf, so
 * they agree on which line belongs to a column, and they accept a null list. ToFloat reads a comma
 * or a point as the decimal sign, and FromFloat takes the sign to write from a sample.
 */
#include "tagvalues.h"
#include "core/lineescape.h"

#include <QRegularExpression>
#include <cmath>

namespace {
struct TAttrRow {
    const char *Attr, *Column;
};
// Searched from the top in both directions, so attributes and columns must each stay unique
// ignoring case. The two sides differ for some rows: the attribute Start is the column cuein, and
// asking for a column named start finds nothing.
const TAttrRow AttrTable[] = {
    {"MixStart", "mixstart"},   {"Gender", "gender"},       {"Language", "language"}, {"FadeIn", "fadein"},
    {"Start", "cuein"},         {"Intro", "intro"},         {"HookIn", "hookin"},     {"HookOut", "hookout"},
    {"Mix", "mixpoint"},        {"Outro", "outro"},         {"FadeOut", "fadeout"},   {"End", "cueout"},
    {"Level", "level"},         {"BPM", "bpm"},             {"Rating", "rating"},     {"Playcount", "playcount"},
    {"LastPlayed", "lastplayed"}, {"TypeIdentifier", "identifier"}, {"TagsList", "tagslist"},
    {"Duration", "duration_ms"}, {"Title", "title"},        {"Artist", "artist"},     {"Album", "album"},
    {"Year", "year"},           {"Comment", "comment"},     {"Genre", "genre"},
};

// The index of the line for AColumn ("column=value"), -1 when none.
int LineOf(const QStringList &Vals, const QString &AColumn) {
    for (int i = 0; i < Vals.size(); ++i) {
        const QString &line = Vals.at(i);
        // Only the first = separates, so "title=a=b" is the column title with the value a=b. A
        // line without = is skipped, and the first of two lines for one column wins.
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && QStringView(line).left(eq).compare(AColumn, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}
} // namespace

QString AttrToColumn(const QString &Attr) {
    for (const TAttrRow &r : AttrTable)
        if (Attr.compare(QLatin1String(r.Attr), Qt::CaseInsensitive) == 0)
            return QLatin1String(r.Column);
    return QString();
}

QString ColumnToAttr(const QString &Column) {
    for (const TAttrRow &r : AttrTable)
        if (Column.compare(QLatin1String(r.Column), Qt::CaseInsensitive) == 0)
            return QLatin1String(r.Attr);
    return QString();
}

QString TagValueEscape(const QString &S) { return LineEscape(S); }

QString TagValueUnescape(const QString &S) { return LineUnescape(S); }

QString TagAPI_Value(const QStringList *Vals, const QString &AColumn) {
    if (!Vals)
        return QString();
    const int i = LineOf(*Vals, AColumn);
    if (i < 0)
        return QString();
    const QString &line = Vals->at(i);
    return TagValueUnescape(line.mid(line.indexOf(u'=') + 1));
}

bool TagAPI_Has(const QStringList *Vals, const QString &AColumn) { return Vals && LineOf(*Vals, AColumn) >= 0; }

// A column outside the table is unavailable even with a null list. A known column is unavailable
// only if a list is given and has no line for it; a line with an empty value, such as "title=",
// counts as available.
bool TagAPI_Unavailable(const QStringList *Vals, const QString &AColumn) {
    if (ColumnToAttr(AColumn).isEmpty())
        return true;
    return Vals && LineOf(*Vals, AColumn) < 0;
}

bool TagAPI_ToFloat(const QString &S, double &V) {
    V = 0;
    QString t = S.trimmed();
    if (t.isEmpty())
        return false;
    // "-3,5" is read as -3.5. With a thousands sign it fails: "1,234.5" becomes "1.234.5", which
    // the pattern refuses. V stays 0 then, so only the result tells a failure from a real zero.
    t.replace(u',', u'.');
    // Plain decimal notation only, as the API writes it.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!number.match(t).hasMatch())
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // The pattern bounds the form, not the size: "1e999" matches it but is too large for a double
    // and is refused here.
    if (!ok || !std::isfinite(v))
        return false;
    V = v;
    return true;
}

QString TagAPI_FromFloat(double V, const QString &ASample) {
    // "0.0#": two decimals rounded, a second decimal of 0 dropped.
    QString s = QString::number(V, 'f', 2);
    // 2.00 becomes "2.0" and 2.50 becomes "2.5", while 2.25 keeps both decimals.
    if (s.endsWith(u'0') && s.at(s.size() - 3) == u'.')
        s.chop(1);
    // A small negative value such as -0.001 is rounded to "-0.00" and cut to "-0.0"; the sign is
    // dropped so that it reads as zero.
    if (s == QLatin1String("-0.0"))
        s = QStringLiteral("0.0");
    if (ASample.contains(u','))
        s.replace(u'.', u',');
    return s;
}

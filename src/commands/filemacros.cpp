/*
 * Offers the file-name macros as menu items with a live preview and handles the whole-line macros
 * at the end of a line. The menu functions go by an index into one fixed table and read the time
 * from the program's clock. SplitTrailingMacros peels the line's end with the help of
 * IsShiftMacroSuffix, and AddMacroOnce extends a suffix without repeating a macro.
 */
#include "filemacros.h"

#include "core/clock.h"
#include "core/texts/texts.h"

#include <QList>

namespace {
// Built on first use. The position in the list is the public index, and the number of rows must
// equal FileMacroCount, since the range checks rely on that constant.
const QList<TFileMacro> &Table() {
    static const QList<TFileMacro> t = {
        {"?yyyy", "Mac-yyyy", false}, {"?yy", "Mac-yy", false},       {"?mm", "Mac-mm", false},
        {"?dd", "Mac-dd", false},     {"?hh", "Mac-hh", false},       {"?hp", "Mac-hp", false},
        {"?nn", "Mac-nn", false},     {"?wd", "Mac-wd", false},       {"?wk", "Mac-wk", false},
        {"?any", "Mac-any", false},   {"?noeval", "Mac-noeval", true}, {"?+1d", "Mac-shift", true},
    };
    return t;
}
} // namespace

const TFileMacro &FileMacroAt(int Index) {
    // A static empty row lets an index out of range still return a valid reference.
    static const TFileMacro none;
    return Index >= 0 && Index < FileMacroCount ? Table().at(Index) : none;
}

QString MacroPreview(const QString &Macro) {
    const QDateTime now = Clock().Now();
    if (Macro == QLatin1String("?yyyy"))
        return now.toString(QStringLiteral("yyyy"));
    if (Macro == QLatin1String("?yy"))
        return now.toString(QStringLiteral("yy"));
    // Qt writes the month as "MM" and minutes as "mm", hence "?mm" maps to "MM" here and "?nn" to
    // "mm" below.
    if (Macro == QLatin1String("?mm"))
        return now.toString(QStringLiteral("MM"));
    if (Macro == QLatin1String("?dd"))
        return now.toString(QStringLiteral("dd"));
    if (Macro == QLatin1String("?hh"))
        return now.toString(QStringLiteral("HH"));
    if (Macro == QLatin1String("?nn"))
        return now.toString(QStringLiteral("mm"));
    if (Macro == QLatin1String("?hp")) {
        // Twelve-hour clock: hour 13 gives 1, and hours 0 and 12 both give 12.
        const int h = now.time().hour() % 12;
        return QString::number(h == 0 ? 12 : h);
    }
    return QString();
}

bool IsExtendedMacro(int Index) { return Index >= 0 && Index < FileMacroCount && Table().at(Index).Extended; }

QString MacroItemCaption(int Index) {
    const TFileMacro &m = FileMacroAt(Index);
    const QString preview = MacroPreview(m.Macro);
    if (!preview.isEmpty())
        return TransLang(QStringLiteral("Mac-Item-Ex"), {m.Macro, Tr(m.TextKey), preview});
    return TransLang(QStringLiteral("Mac-Item"), {m.Macro, Tr(m.TextKey)});
}

bool IsShiftMacroSuffix(const QString &Text, int &Len) {
    Len = 0;
    const int L = int(Text.size());
    // The shortest form has four characters, such as "?+1d"; this also keeps back() off an empty
    // text.
    if (L <= 3 || !QStringLiteral("DHMNYdhmny").contains(Text.back()))
        return false;
    // Positions from 1 as the rule reads; i is the position looked at.
    int i = L - 1;
    int digits = 0;
    // isDigit also accepts digits of other scripts, so the code limit keeps the match to 0 to 9.
    while (i >= 2 && Text[i - 1].isDigit() && Text[i - 1].unicode() < 128) {
        --i;
        ++digits;
    }
    if (digits == 0)
        return false;
    // i is now the position of the sign.
    if (i < 2 || (Text[i - 1] != QLatin1Char('+') && Text[i - 1] != QLatin1Char('-')) || Text[i - 2] != QLatin1Char('?'))
        return false;
    // For "abc?+12d" L is 8 and i stops at 5, the sign, so Len is 8 - 4 + 1 = 5, the length of
    // "?+12d".
    Len = L - (i - 1) + 1;
    return true;
}

QString SplitTrailingMacros(QString &Line) {
    QString result;
    // Works from the end inwards and prepends each find, which keeps line order: "a.mp3 ?+1d
    // ?noeval" leaves "a.mp3" and returns "?+1d?noeval". Blanks at the end go even when no macro
    // follows.
    for (;;) {
        while (!Line.isEmpty() && Line.back() == QLatin1Char(' '))
            Line.chop(1);
        int len = 0;
        if (Line.endsWith(QLatin1String("?noeval"), Qt::CaseInsensitive)) {
            result.prepend(Line.right(7));
            Line.chop(7);
        } else if (IsShiftMacroSuffix(Line, len)) {
            result.prepend(Line.right(len));
            Line.chop(len);
        } else {
            break;
        }
    }
    return result;
}

bool AddMacroOnce(QString &Suffix, const QString &Macro) {
    if (Suffix.contains(Macro, Qt::CaseInsensitive))
        return false;
    Suffix += Macro;
    return true;
}

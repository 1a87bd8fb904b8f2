/*
 * Turns a playlist line into a catalogue row with its values, and back again. LoadLine settles the
 * row, the suffix and the raw flag, and BuildLine and GenEnabled then go by them. Before a first
 * load Cmd is -1 and BuildLine gives an empty string.
 */
#include "cmdwizstate.h"

#include "commands/cmdline.h"
#include "commands/filemacros.h"
#include "commands/generatorline.h"
#include "core/texts/texts.h"

QString CommandCaption(int Index) {
    const TCmdDef &d = CmdDefAt(Index);
    return Tr(QStringLiteral("Wiz-Cat-") + QString::number(d.Category)) + QStringLiteral(": ") +
           Tr(QStringLiteral("Wiz-Cmd-") + d.Key + QStringLiteral("-Cap"));
}

TCmdWizState::TLoaded TCmdWizState::LoadLine(const QString &Line) {
    TLoaded r;
    QString l = Line;
    // The split works on the copy l, so that raw mode can still hand back Line with its macros in
    // place.
    Suffix = SplitTrailingMacros(l);
    if (l.trimmed().isEmpty()) {
        Cmd = 0;
        Raw = false;
        for (int i = 0; i < CmdParCount(Cmd); ++i)
            r.Values << QString();
        r.Kind = lkEmpty;
        return r;
    }
    int idx = -1;
    QStringList values;
    // A generator line that the catalogue's row would not write back token
    // for token (a quoted option token loses its quotes there) stays as
    // typed: its syntax is the generator wizard's.
    if (ParseCommandLine(l, idx, values) &&
        (!IsGeneratorLine(l) || SplitCommandTokens(BuildCommandLine(idx, values)) == SplitCommandTokens(l))) {
        Cmd = idx;
        Raw = false;
        r.Kind = lkParsed;
        r.Values = values;
        return r;
    }
    // RawText is the whole Line, macros included, so the suffix must not keep them a second time.
    Suffix.clear();
    Raw = true;
    r.Kind = lkRaw;
    r.RawText = Line;
    return r;
}

QString TCmdWizState::BuildLine(const QStringList &Values, const QString &RawText) const {
    if (Raw)
        return RawText.trimmed();
    if (Cmd < 0)
        return QString();
    QString l = BuildCommandLine(Cmd, Values);
    if (!Suffix.isEmpty())
        l += QLatin1Char(' ') + Suffix;
    return l;
}

bool TCmdWizState::GenEnabled(const QString &PrevText) const {
    // In raw mode Cmd may be -1 or left from an earlier load, so only the text decides there.
    if (!Raw) {
        const QString key = CmdDefAt(Cmd).Key;
        if (key.compare(QLatin1String("Generate"), Qt::CaseInsensitive) == 0 ||
            key.compare(QLatin1String("Run"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return IsGeneratorLine(PrevText);
}

/*
 * Converts between the text line of a playlist entry and its list row. EntryRowFromLine classifies
 * a line, splits file entries into folder and name, and gives commands a title through
 * CommandTitle; CommandLineOf goes the other way. The ".command" ending is matched in any letter
 * case throughout.
 */
#include "entrylines.h"

#include "cmdline.h"
#include "gendefs.h"
#include "core/entrykinds.h"

namespace {
const QString CommandExt = QStringLiteral(".command");

QString WithoutCommandExt(const QString &Line) {
    QString l = Line;
    if (l.endsWith(CommandExt, Qt::CaseInsensitive))
        l.chop(CommandExt.size());
    return l;
}
} // namespace

QString CommandLineOf(const QString &Caption, const QString &Folder) {
    return WithoutCommandExt(Folder + Caption);
}

QString NormalizeCommandLine(const QString &Line) {
    // A line that has the ending is returned unparsed, so normalizing twice changes nothing.
    if (Line.endsWith(CommandExt, Qt::CaseInsensitive))
        return Line;
    int idx = -1;
    QStringList values;
    // Catalogue rows marked IsEntry are recognised too, but must keep their text without the
    // ending.
    if (ParseCommandLine(Line, idx, values) && !CmdDefAt(idx).IsEntry)
        return Line + CommandExt;
    return Line;
}

QString ColonTail(const QString &Text) {
    // "a:b" gives "b" and "a:" gives an empty text, while ":b" comes back whole because its colon
    // has nothing before it.
    const int at = int(Text.lastIndexOf(QLatin1Char(':')));
    return at >= 1 ? Text.mid(at + 1) : Text;
}

QString CommandTitle(const QString &Line) {
    const QString line = WithoutCommandExt(Line.trimmed());
    // A generator line is named by the presets it generates from, a title
    // without an artist part; its options (times with their colons) are no
    // part of the name.
    TGenJob job;
    if (ParseGeneratorCommand(line, job)) {
        QStringList presets;
        for (const TGenRow &r : std::as_const(job.Rows))
            if (!r.Preset.trimmed().isEmpty())
                presets << r.Preset.trimmed();
        // When every preset is blank, the general rule below names the line instead.
        if (!presets.isEmpty())
            return presets.join(QStringLiteral(", "));
    }
    const int blank = int(line.indexOf(QLatin1Char(' ')));
    QString t = blank >= 0 ? line.mid(blank + 1).trimmed() : QString();
    // A command without a parameter, such as "stop", is its own title.
    if (t.isEmpty())
        t = line;
    // A cast title may hold colons of its own, so "setcasttitle News: Today" keeps "News: Today"
    // instead of shrinking to "Today".
    if (!line.startsWith(QLatin1String("setcasttitle "), Qt::CaseInsensitive))
        t = ColonTail(t);
    // The query part is cut only on lines with an address; elsewhere a "?" belongs to the title.
    if (line.contains(QLatin1String("://")) && t.contains(QLatin1Char('?')))
        t = t.left(t.indexOf(QLatin1Char('?')));
    if (!t.contains(QLatin1Char('-')))
        t += QStringLiteral(" -");
    return t;
}

TEntryRow EntryRowFromLine(const QString &Line) {
    TEntryRow r;
    const TEntryKind kind = EntryKind(Line);
    r.ImageIndex = EntryImageIndex(kind);
    if (IsFileEntry(kind)) {
        r.Caption = DriveNamePart(Line);
        r.Folder = DriveFolderPart(Line);
    } else {
        r.Caption = Line;
    }
    if (kind == ekCommand) {
        r.IsCommand = true;
        r.ExtInf = QStringLiteral("#EXTINF:0,") + CommandTitle(Line);
    }
    return r;
}

/*
 * Writes a playlist-generator job as a command line and reads such a line back.
 * BuildGeneratorCommand sends its named options through WriteToken, which tests them with the same
 * splitting and unquoting the reader uses, and returns nothing when a value would not survive.
 * ParseGeneratorCommand recognises the form and leaves the options to ParseGenOptions, which keeps
 * unknown tokens in Extra so that they are written again. JoinValues and SplitValues are
 * counterparts: a value shared by the rows is collapsed to one and spread again on reading. No
 * state is kept between calls.
 */
#include "gendefs.h"

#include "cmdline.h"

#include "core/strictdecimal.h"

#include <limits>

namespace {
const QLatin1String Program(GenProgram);

QStringList Trimmed(const QStringList &L) {
    QStringList out;
    for (const QString &s : L)
        out << s.trimmed();
    return out;
}

// The token as written into a line: as it stands, or in quotes when it holds
// a blank (the other way round when that is what reads back); empty when no
// form reads back as this one token.
QString WriteToken(const QString &Token) {
    // Callers pass an option name with its value, never an empty token, so an empty result can
    // only mean that no form reads back.
    const QString quoted = u'"' + Token + u'"';
    const QStringList tries = Token.contains(u' ') ? QStringList{quoted, Token} : QStringList{Token, quoted};
    for (const QString &t : tries)
        // A neighbour after it must stay a token of its own.
        if (SplitCommandTokens(t + QStringLiteral(" x")) == QStringList{t, QStringLiteral("x")} &&
            UnquoteToken(t) == Token)
            return t;
    return QString();
}

// "generate" alone or followed by a blank (any case).
bool IsGenerateForm(const QString &T) {
    // The blank is part of the test so that a longer word such as "generated" does not match.
    return T.compare(QLatin1String("generate"), Qt::CaseInsensitive) == 0 ||
           T.startsWith(QLatin1String("generate "), Qt::CaseInsensitive);
}
} // namespace

TGenJob NewGenJob(TGenMode Mode) {
    TGenJob j;
    j.Mode = Mode;
    // A new job starts with one empty row, so there is a first row to edit and to build from.
    j.Rows.append(TGenRow());
    return j;
}

qint64 CountOf(const QString &Count) {
    const qint64 v = DecimalOr(Count, 1);
    // Holding the count at 1 or more also keeps "count - 1" in LastNumber from going negative.
    return v < 1 ? 1 : v;
}

qint64 LastNumber(const TGenRow &Row) {
    const qint64 c = CountOf(Row.Count);
    qint64 s = 0;
    if (ParseDecimal(Row.StartNo, s) != dpNumber)
        s = 0;
    // A negative start counts as if numbering began at 0: five playlists end at 4.
    if (s < 0)
        return c - 1;
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    // The limit is compared by subtraction because the sum itself could overflow. Start 10 with
    // count 5 gives 14.
    return s > most - (c - 1) ? most : s + c - 1;
}

bool NeedsNumber(const TGenRow &Row) {
    // Looking for "%n" also finds "%nn" and "%nnn", which begin with it.
    return CountOf(Row.Count) >= 2 && !Row.OutFile.trimmed().isEmpty() &&
           !Row.OutFile.contains(QLatin1String("%n"), Qt::CaseInsensitive);
}

int FirstRowNeedingNumber(const TGenJob &Job) {
    // The "generate" form writes neither counts nor output names, so no row of it can need a
    // number.
    if (Job.Mode != gmRun)
        return -1;
    for (int i = 0; i < Job.Rows.size(); ++i)
        if (NeedsNumber(Job.Rows.at(i)))
            return i;
    return -1;
}

bool DaypartMissing(const TGenJob &Job) { return Job.StartTime.trimmed().isEmpty() || Job.StartDay.trimmed().isEmpty(); }

// ---------------------------------------------------------------- tokens

QString QuoteIfBlank(const QString &Token) { return Token.contains(u' ') ? u'"' + Token + u'"' : Token; }

// The command catalogue's token rules are the generator's too.
QStringList SplitArgs(const QString &Text) { return SplitCommandTokens(Text); }

QString Unquote(const QString &Token) { return UnquoteToken(Token); }

bool ArgValue(const QString &Token, const QString &Name, QString &Value) {
    // Quotes go first because a value with blanks is written with the whole option inside them, as
    // in "-preset=My Mix". The "=" in the head keeps "starttime" from matching "-starttimeshift=".
    // Value is untouched when the name does not match.
    const QString t = Unquote(Token);
    const QString head = u'-' + Name + u'=';
    if (!t.startsWith(head, Qt::CaseInsensitive))
        return false;
    Value = t.mid(head.size());
    return true;
}

// A single value applies to every row: "5" for three rows gives 5, 5, 5. A list is matched by
// position, so "5|6" gives 5, 6 and an empty value, and surplus parts are dropped.
QStringList SplitValues(const QString &Text, int N) {
    const QStringList parts = Text.split(u'|');
    QStringList out;
    for (int i = 0; i < N; ++i) {
        if (parts.size() == 1)
            out << parts.first().trimmed();
        else
            out << (i < parts.size() ? parts.at(i).trimmed() : QString());
    }
    return out;
}

QString JoinValues(const QStringList &Values, const QString &Default) {
    const QStringList v = Trimmed(Values);
    bool allEmpty = true;
    for (const QString &s : v)
        allEmpty = allEmpty && s.isEmpty();
    // Nothing given means no option at all. An empty list also leaves here, before first() is used
    // below.
    if (allEmpty)
        return QString();
    // Empty values count as the default already here, so a job read back from
    // its command ("1|1" for an empty and a "1" count) writes the same command.
    QStringList out;
    for (const QString &s : v)
        out << (s.isEmpty() ? Default : s);
    bool allSame = true;
    for (const QString &s : std::as_const(out))
        allSame = allSame && s.compare(out.first(), Qt::CaseInsensitive) == 0;
    // With the default "1", an empty value and "3" give "1|3", while "3" and "3" shrink to "3",
    // which SplitValues spreads over the rows again.
    return allSame ? out.first() : out.join(u'|');
}

// ---------------------------------------------------------------- build and parse

QString BuildGeneratorCommand(const TGenJob &Job, QString *Refused) {
    // Only the first refused value is kept. Building carries on after it, and result() discards
    // the command at the end.
    QString refused;
    // One option token, name and "=" included; a value that cannot be written is refused.
    auto token = [&refused](const QString &Name, const QString &Value) {
        const QString t = WriteToken(Name + Value);
        if (t.isEmpty() && refused.isEmpty())
            refused = Value;
        return t;
    };
    // Every return goes through here, so a caller's Refused is also reset to empty when the build
    // succeeds.
    auto result = [&](const QString &Cmd) {
        if (Refused)
            *Refused = refused;
        return refused.isEmpty() ? Cmd.trimmed() : QString();
    };
    QString o;
    auto option = [&](const char *Name, const QString &Value) {
        const QString v = Value.trimmed();
        if (!v.isEmpty())
            o += u' ' + token(QLatin1String(Name), v);
    };
    option("-starttime=", Job.StartTime);
    option("-startday=", Job.StartDay);
    option("-starttimeshift=", Job.TimeShift);
    // Extra already holds complete tokens with their own quotes; passing it through token() would
    // make one token of several.
    if (!Job.Extra.trimmed().isEmpty())
        o += u' ' + Job.Extra.trimmed();
    if (Job.Rows.isEmpty())
        return result(QString());
    // The rows' values are joined with "|": one inside a value would make rows of its own.
    auto rowValue = [&refused](const QString &Value) {
        const QString v = Value.trimmed();
        if (v.contains(u'|') && refused.isEmpty())
            refused = v;
        return v;
    };
    // This form carries only the first row's preset, unquoted, and puts a bar before the options,
    // as in "generate Morning | -starttime=08:00". The reader cuts at the first bar, which is
    // another reason why a preset may not contain one.
    if (Job.Mode == gmGenerate) {
        QString s = QStringLiteral("generate ") + rowValue(Job.Rows.first().Preset);
        if (!o.trimmed().isEmpty())
            s += QStringLiteral(" |") + o;
        return result(s);
    }
    QStringList presets, outs, counts, starts;
    bool anyOut = false;
    for (const TGenRow &r : Job.Rows) {
        presets << rowValue(r.Preset);
        outs << rowValue(r.OutFile);
        counts << rowValue(r.Count);
        starts << rowValue(r.StartNo);
        // One output name is enough to write the option for all rows; the empty places keep each
        // name on its row, so a name in the second row only gives "|b.m3u".
        anyOut = anyOut || !r.OutFile.trimmed().isEmpty();
    }
    QString n = JoinValues(counts, QStringLiteral("1"));
    // A count of 1 for every row is what the reader assumes anyway, so the option is left out. A
    // start number typed as "0" is still written, as "-s=0".
    if (n == QLatin1String("1"))
        n.clear();
    const QString s = JoinValues(starts, QStringLiteral("0"));
    // The program as the line named it (a path keeps its folder), when it still names the generator.
    const QString program =
        UnquoteToken(Job.Program).contains(Program, Qt::CaseInsensitive) ? Job.Program.trimmed() : QString(Program);
    // Presets are joined as they are, not through JoinValues, because their number decides how
    // many rows the reader makes; two equal presets must stay two.
    QString cmd = QStringLiteral("run ") + program + u' ' + token(QStringLiteral("-preset="), presets.join(u'|'));
    if (!n.isEmpty())
        cmd += u' ' + token(QStringLiteral("-n="), n);
    if (!s.isEmpty())
        cmd += u' ' + token(QStringLiteral("-s="), s);
    if (anyOut)
        cmd += u' ' + token(QStringLiteral("-out="), outs.join(u'|'));
    cmd += o;
    return result(cmd);
}

bool SameGenJob(const TGenJob &A, const TGenJob &B) {
    if (A.Mode != B.Mode || A.Rows.size() != B.Rows.size())
        return false;
    auto same = [](const QString &X, const QString &Y) { return X.trimmed() == Y.trimmed(); };
    // Counts and start numbers are compared as text once the default is filled in, so "" equals
    // "1" for a count, but "01" does not.
    auto or_ = [](const QString &X, const char *Default) {
        const QString t = X.trimmed();
        return t.isEmpty() ? QString::fromLatin1(Default) : t;
    };
    for (int i = 0; i < A.Rows.size(); ++i) {
        const TGenRow &a = A.Rows.at(i), &b = B.Rows.at(i);
        if (!same(a.Preset, b.Preset) || !same(a.OutFile, b.OutFile) ||
            or_(a.Count, "1").compare(or_(b.Count, "1"), Qt::CaseInsensitive) != 0 ||
            or_(a.StartNo, "0").compare(or_(b.StartNo, "0"), Qt::CaseInsensitive) != 0)
            return false;
    }
    // The "generate" form never writes the program token, so a difference there does not matter.
    if (A.Mode == gmRun && !same(A.Program, B.Program))
        return false;
    return same(A.StartTime, B.StartTime) && same(A.StartDay, B.StartDay) && same(A.TimeShift, B.TimeShift) &&
           same(A.Extra, B.Extra);
}

bool IsGeneratorCommand(const QString &Text) {
    const QString t = Text.trimmed();
    if (IsGenerateForm(t))
        return true;
    // A looser test than ParseGeneratorCommand: the program name may stand anywhere after "run "
    // and no preset is needed, so a line accepted here can still fail to parse.
    return t.startsWith(QLatin1String("run "), Qt::CaseInsensitive) && t.contains(Program, Qt::CaseInsensitive);
}

void ParseGenOptions(const QStringList &Tokens, TGenJob &Job, int First, bool WithRows) {
    QString presets, outs, counts, starts, v;
    // When an option is repeated, the last one wins, whereas unknown tokens add up in Extra in
    // line order with their quotes. Without WithRows the row options count as unknown too, so
    // "-n=2" on a "generate" line is kept in Extra.
    for (int i = qMax(0, First); i < Tokens.size(); ++i) {
        const QString &t = Tokens.at(i);
        if (WithRows && ArgValue(t, QStringLiteral("preset"), v))
            presets = v;
        else if (WithRows && ArgValue(t, QStringLiteral("out"), v))
            outs = v;
        else if (WithRows && ArgValue(t, QStringLiteral("n"), v))
            counts = v;
        else if (WithRows && ArgValue(t, QStringLiteral("s"), v))
            starts = v;
        else if (ArgValue(t, QStringLiteral("starttime"), v))
            Job.StartTime = v;
        else if (ArgValue(t, QStringLiteral("startday"), v))
            Job.StartDay = v;
        else if (ArgValue(t, QStringLiteral("starttimeshift"), v))
            Job.TimeShift = v;
        else
            Job.Extra = Job.Extra.isEmpty() ? t : Job.Extra + u' ' + t;
    }
    if (!WithRows)
        return;
    const QStringList p = presets.split(u'|');
    // Splitting an empty text yields one blank part, which must not become a row. "A|" still makes
    // two rows, the second with an empty preset.
    const int n = p.size() == 1 && p.first().trimmed().isEmpty() ? 0 : int(p.size());
    const QStringList c = SplitValues(counts, n);
    const QStringList s = SplitValues(starts, n);
    const QStringList o = outs.split(u'|');
    for (int i = 0; i < n; ++i) {
        TGenRow r;
        r.Preset = p.at(i).trimmed();
        r.Count = c.at(i);
        r.StartNo = s.at(i);
        // Output names are not spread like counts and start numbers: a single name belongs to the
        // first row, and the rows after it get none.
        r.OutFile = i < o.size() ? o.at(i).trimmed() : QString();
        Job.Rows.append(r);
    }
}

bool ParseGeneratorCommand(const QString &Text, TGenJob &Job) {
    // The job is cleared before anything is tested, so a failed parse loses the old content and
    // may leave mode, program and options filled in.
    Job = TGenJob();
    const QString t = Text.trimmed();
    if (t.isEmpty())
        return false;
    if (IsGenerateForm(t)) {
        Job.Mode = gmGenerate;
        // The 8 skips the word "generate". From "generate Morning | -startday=Mo" the preset
        // becomes "Morning" and the options "-startday=Mo".
        const QString r = t.mid(8).trimmed();
        const qsizetype bar = r.indexOf(u'|');
        TGenRow row;
        QString opts;
        if (bar >= 0) {
            row.Preset = r.left(bar).trimmed();
            opts = r.mid(bar + 1).trimmed();
        } else {
            // Without a bar the whole rest is the preset name, even words that look like options.
            row.Preset = r;
        }
        Job.Rows.append(row);
        if (!opts.isEmpty())
            ParseGenOptions(SplitArgs(opts), Job, 0, false);
        return true;
    }
    if (!t.startsWith(QLatin1String("run "), Qt::CaseInsensitive))
        return false;
    const QStringList tokens = SplitArgs(t.mid(4).trimmed());
    // The program has to be the first token here; its name further along the line is not enough.
    if (tokens.isEmpty() || !Unquote(tokens.first()).contains(Program, Qt::CaseInsensitive))
        return false;
    Job.Mode = gmRun;
    Job.Program = tokens.first();
    // Starts at token 1, since token 0 is the program and would otherwise end up in Extra.
    ParseGenOptions(tokens, Job, 1, true);
    // A "run" line without a preset makes no rows and is therefore not a job.
    return !Job.Rows.isEmpty();
}

QString NumberedOutName(const QString &OutName, qint64 LastNo) {
    const QString name = OutName.trimmed();
    if (name.isEmpty() || name.contains(QLatin1String("%n"), Qt::CaseInsensitive))
        return name;
    // The last number sets the width for the whole series: 9 gives "%n", 10 gives "%nn", and 100
    // or more gives "%nnn".
    const QString ph = LastNo < 10 ? QStringLiteral("%n") : LastNo < 100 ? QStringLiteral("%nn") : QStringLiteral("%nnn");
    // The extension starts at the last "." of the name part (after the last path delimiter).
    const qsizetype slash = qMax(name.lastIndexOf(u'\\'), qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u':')));
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot before the last delimiter belongs to a folder, so "M:\a.b\list" gets its placeholder
    // at the end. With neither dot nor delimiter both are -1 and the same branch applies.
    // "mix.m3u" with last number 12 becomes "mix_%nn.m3u".
    if (dot <= slash)
        return name + u'_' + ph;
    return name.left(dot) + u'_' + ph + name.mid(dot);
}

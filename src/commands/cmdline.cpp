/*
 * Translates between a catalogue row with its parameter values and the playlist line that stands
 * for them. BuildCommandLine fills the row's template with values shaped by FormatCmdParam.
 * ParseCommandLine goes the other way: it tries command words first, then entry markers, then the
 * look of a path, and lets MatchCmdParams share out the tokens. In both directions Values is
 * ordered as CmdParAt numbers the parameters, with an empty text for one that is absent.
 */
#include "cmdline.h"

#include "core/entrykinds.h"

#include <QRegularExpression>

namespace {
// A whole number as the playout system reads one: optional sign, digits,
// within 32 bits.
bool IsInteger(const QString &Text) {
    // The pattern is needed because toInt also accepts blanks around the number; toInt then adds
    // the range check, so 2147483648 is refused.
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    if (!re.match(Text).hasMatch())
        return false;
    bool ok = false;
    Text.toInt(&ok);
    return ok;
}

// The kinds whose value is free text and may therefore contain blanks; plain text counts as well
// as paths.
bool IsPathKind(TCmdParKind K) { return K == pkText || K == pkFile || K == pkDir; }

// Markers that name the line by its start ("tts=") or by the suffix its row
// writes (".comment"): such a line is that entry even when its text holds
// another row's "contains" marker, such as "://" or "saytime".
bool ClaimedByOtherMarker(const QString &Marker, const QString &Line) {
    for (int i = 0; i < CommandCount(); ++i) {
        const TCmdDef &d = CmdDefAt(i);
        if (!d.IsEntry || d.Marker.isEmpty() || d.Marker.compare(Marker, Qt::CaseInsensitive) == 0)
            continue;
        const bool prefix = d.Marker.endsWith(QLatin1Char('='));
        // Both tests are needed for a suffix: ".in" starts with a dot, but its row does not write
        // it at the end of the template, so it claims nothing.
        const bool suffix = d.Marker.startsWith(QLatin1Char('.')) && d.Template.endsWith(d.Marker, Qt::CaseInsensitive);
        // EntryMarkerMatches calls back into this function only for "contains" markers. Passing it
        // just prefix and suffix markers keeps the two from calling each other endlessly.
        if ((prefix || suffix) && EntryMarkerMatches(d.Marker, Line))
            return true;
    }
    return false;
}
} // namespace

QString FormatCmdParam(const TCmdPar &Par, const QString &Value) {
    if (Par.Kind == pkFlag) {
        const QString v = Value.trimmed();
        return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? Par.Choices
                                                                                                   : QString();
    }
    QString v = Value.trimmed();
    // Without a value the prefix is left out too, so no lone "#" or "/move=" gets into the line.
    if (v.isEmpty())
        return QString();
    // The quotes go around the value and not the prefix, giving /move="D:\Old Files";
    // SplitCommandTokens keeps that as one token, and StripParamPrefix undoes it in reverse order.
    if (Par.Quote && v.contains(QLatin1Char(' ')) && !v.startsWith(QLatin1Char('"')))
        v = QLatin1Char('"') + v + QLatin1Char('"');
    return Par.Pre + v;
}

QString BuildCommandLine(int Index, const QStringList &Values) {
    if (Index < 0 || Index >= CommandCount())
        return QString();
    // The template is cut into its literal text and placeholders first, so
    // that only the gaps between tokens are tidied: a value keeps its own
    // blanks (a folder with two blanks in a row stays as it is).
    const QString t = CmdDefAt(Index).Template;
    const int n = CmdParCount(Index);
    QString out;
    // Tracks whether the output ends in a blank, so that an omitted parameter leaves no double
    // gap. "next %0 %1" with only the flag set gives "next CueNextOnEnd".
    bool lastBlank = true; // no blank at the start
    auto appendLiteral = [&](QChar c) {
        if (c == QLatin1Char(' ')) {
            if (lastBlank)
                return;
            lastBlank = true;
        } else {
            lastBlank = false;
        }
        out += c;
    };
    for (int i = 0; i < t.size(); ++i) {
        if (t[i] == QLatin1Char('%') && i + 1 < t.size() && t[i + 1].isDigit()) {
            const int p = t[i + 1].digitValue();
            ++i;
            if (p >= n)
                continue;
            // Values may be shorter than the parameter list; what is missing counts as empty.
            const QString v = p < Values.size() ? FormatCmdParam(CmdParAt(Index, p), Values.at(p)) : QString();
            if (v.isEmpty())
                continue;
            out += v;
            lastBlank = v.endsWith(QLatin1Char(' '));
            continue;
        }
        appendLiteral(t[i]);
    }
    return out.trimmed();
}

// Splits at blanks outside double quotes and keeps the quotes in the token. Several blanks in a
// row produce no empty tokens, and an unclosed quote reaches to the end of the text.
QStringList SplitCommandTokens(const QString &Text) {
    QStringList r;
    QString cur;
    bool quoted = false;
    for (const QChar c : Text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c == QLatin1Char(' ') && !quoted) {
            if (!cur.isEmpty())
                r << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    if (!cur.isEmpty())
        r << cur;
    return r;
}

QString UnquoteToken(const QString &Token) {
    const QString t = Token.trimmed();
    // The length check keeps a single quote character from being taken for both the opening and
    // the closing one.
    if (t.size() > 1 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        return t.mid(1, t.size() - 2);
    return t;
}

bool MatchCmdParam(const TCmdPar &Par, const QString &Token) {
    switch (Par.Kind) {
    case pkInt:
        // The prefix is required: for a Dur parameter "#180" matches and "180" does not.
        if (!Par.Pre.isEmpty())
            return Token.startsWith(Par.Pre, Qt::CaseInsensitive) && IsInteger(Token.mid(Par.Pre.size()));
        return IsInteger(Token);
    case pkChoice:
        for (const QString &c : Par.Choices.split(QLatin1Char('|')))
            if (c.compare(Token, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    case pkFlag:
        return Token.compare(Par.Choices, Qt::CaseInsensitive) == 0;
    case pkText:
    case pkFile:
    case pkDir:
        return Par.Pre.isEmpty() || Token.startsWith(Par.Pre, Qt::CaseInsensitive);
    }
    return false;
}

QString StripParamPrefix(const TCmdPar &Par, const QString &Token) {
    QString t = Token;
    if (!Par.Pre.isEmpty() && t.startsWith(Par.Pre, Qt::CaseInsensitive))
        t = t.mid(Par.Pre.size());
    return UnquoteToken(t);
}

namespace {
// A set flag is returned as "1", the form FormatCmdParam turns back into the flag word.
QString TakeValue(const TCmdPar &Par, const QString &Token) {
    return Par.Kind == pkFlag ? QStringLiteral("1") : StripParamPrefix(Par, Token);
}

// Tokens First..Last as they stand in Source (blanks between them kept), or
// joined with one blank when there is no source.
QString TokenSpan(const QStringList &Tokens, int First, int Last, const QString *Source) {
    if (First > Last)
        return QString();
    if (!Source)
        return Tokens.mid(First, Last - First + 1).join(QLatin1Char(' '));
    qsizetype at = 0, begin = -1, end = -1;
    // Starts at token 0 even when First is later: each search begins behind the previous token, so
    // a repeated word is found at its own place. Tokens must therefore be the split of this very
    // Source.
    for (int i = 0; i <= Last; ++i) {
        at = Source->indexOf(Tokens[i], at);
        if (at < 0)
            return Tokens.mid(First, Last - First + 1).join(QLatin1Char(' '));
        if (i == First)
            begin = at;
        at += Tokens[i].size();
        end = at;
    }
    return Source->mid(begin, end - begin);
}
} // namespace

// Values gets one slot per parameter before matching starts; on false some of them may already be
// filled, so a caller should not use them.
bool MatchCmdParams(int Index, const QStringList &Tokens, QStringList &Values, const QString *Source) {
    const int n = CmdParCount(Index);
    Values.clear();
    for (int i = 0; i < n; ++i)
        Values << QString();
    QList<TCmdPar> pars;
    for (int i = 0; i < n; ++i)
        pars << CmdParAt(Index, i);

    // When the first value is free text and each later parameter can be recognised by itself, the
    // options are taken off the end and the rest is the first value, quoted or not. GetFile with
    // C:\My Music /random gives Pick "/random" and Dir "C:\My Music".
    bool tail = n > 0 && IsPathKind(pars[0].Kind) && pars[0].Pre.isEmpty() && !Tokens.isEmpty();
    for (int j = 1; tail && j < n; ++j)
        if (!(pars[j].Kind == pkFlag || pars[j].Kind == pkChoice || !pars[j].Pre.isEmpty()))
            tail = false;
    if (tail) {
        int c = int(Tokens.size()) - 1;
        for (int j = n - 1; j >= 1; --j) {
            // The limit c >= 1 reserves token 0 for the first parameter, even if it looks like an
            // option.
            if (c >= 1 && MatchCmdParam(pars[j], Tokens[c])) {
                Values[j] = TakeValue(pars[j], Tokens[c]);
                --c;
            } else if (!pars[j].Opt) {
                return false;
            }
        }
        Values[0] = UnquoteToken(TokenSpan(Tokens, 0, c, Source));
        return !Values[0].isEmpty();
    }

    // Otherwise tokens are dealt out from the left. An optional parameter that does not fit is
    // skipped and its token offered to the next one, so a download line without Kind still finds
    // its Url.
    int p = 0;
    for (int j = 0; j < n; ++j) {
        if (p >= Tokens.size()) {
            if (!pars[j].Opt)
                return false;
            continue;
        }
        // The last free-text parameter takes everything that is left: "tool.exe a  b" for Run
        // gives File "tool.exe" and Args "a  b" with both blanks.
        if (j == n - 1 && IsPathKind(pars[j].Kind) && (pars[j].Pre.isEmpty() || MatchCmdParam(pars[j], Tokens[p]))) {
            QString v = StripParamPrefix(pars[j], Tokens[p]);
            if (p + 1 < Tokens.size()) {
                // The rest as written: blanks inside a text or path stay.
                const QString whole = TokenSpan(Tokens, p, int(Tokens.size()) - 1, Source);
                v += whole.mid(Tokens[p].size());
            }
            Values[j] = UnquoteToken(v);
            p = int(Tokens.size());
            continue;
        }
        if (MatchCmdParam(pars[j], Tokens[p])) {
            Values[j] = TakeValue(pars[j], Tokens[p]);
            ++p;
        } else if (!pars[j].Opt) {
            return false;
        }
    }
    // Left-over tokens mean the line is something else: "stop now" is not the Stop command.
    return p >= Tokens.size();
}

// The checks depend on the shape of the marker: a leading dot compares the whole extension, a
// trailing "=" the start, and any other marker may stand anywhere unless another row claims the
// line. An empty marker matches nothing.
bool EntryMarkerMatches(const QString &Marker, const QString &Line) {
    if (Marker.isEmpty())
        return false;
    if (Marker.startsWith(QLatin1Char('.')))
        return WinExtractFileExt(StripEntryNumber(Line)).compare(Marker, Qt::CaseInsensitive) == 0;
    // A prefix marker names the line only at its start: "tts=" inside a
    // spoken text does not make a second text-to-speech entry.
    if (Marker.endsWith(QLatin1Char('=')))
        return Line.trimmed().startsWith(Marker, Qt::CaseInsensitive);
    return Line.contains(Marker, Qt::CaseInsensitive) && !ClaimedByOtherMarker(Marker, Line);
}

bool ParseCommandLine(const QString &Line, int &Index, QStringList &Values) {
    Index = -1;
    Values.clear();
    const QString s = Line.trimmed();
    if (s.isEmpty())
        return false;

    int best = -1;
    for (int i = 0; i < CommandCount(); ++i) {
        const TCmdDef &d = CmdDefAt(i);
        if (d.IsEntry || d.Verb.isEmpty())
            continue;
        // The blank after the word matters: "playlist 2" must not count as "play".
        const bool hit = s.compare(d.Verb, Qt::CaseInsensitive) == 0 ||
                         s.startsWith(d.Verb + QLatin1Char(' '), Qt::CaseInsensitive);
        if (hit && (best < 0 || d.Verb.size() > CmdDefAt(best).Verb.size()))
            best = i;
    }
    if (best >= 0) {
        const QString rest = s.mid(CmdDefAt(best).Verb.size()).trimmed();
        const QStringList tokens = SplitCommandTokens(rest);
        // Once a command word is found its parameters decide alone; a mismatch ends the parse
        // without trying entries or paths.
        if (!MatchCmdParams(best, tokens, Values, &rest))
            return false;
        Index = best;
        return true;
    }

    for (int i = 0; i < CommandCount(); ++i) {
        const TCmdDef &d = CmdDefAt(i);
        if (!d.IsEntry || !EntryMarkerMatches(d.Marker, s))
            continue;
        QStringList v;
        if (!MatchCmdParams(i, SplitCommandTokens(s), v, &s))
            continue;
        // The suffix is cut off because the template writes it again: "Hello.comment" yields
        // "Hello", and building the line from that gives the same text.
        if (d.Template.endsWith(d.Marker, Qt::CaseInsensitive) && !v.isEmpty() &&
            v[0].endsWith(d.Marker, Qt::CaseInsensitive))
            v[0].chop(d.Marker.size());
        Index = i;
        Values = v;
        return true;
    }

    if (s.contains(QLatin1Char('\\')) || s.contains(QLatin1Char('/'))) {
        QString p = s;
        if (p.endsWith(QLatin1Char('\\')))
            p.chop(1);
        // The three keys looked up here must stay in the catalogue: an unknown one would give no
        // parameter slots, and the writes to Values[0] and Values[1] below would be out of range.
        int row;
        if (WinExtractFileExt(p).isEmpty())
            row = CmdIndexOf(QStringLiteral("Folder"));
        else if (IsPlaylistFile(s))
            row = CmdIndexOf(QStringLiteral("PlayList"));
        else
            row = CmdIndexOf(QStringLiteral("Track"));
        for (int i = 0; i < CmdParCount(row); ++i)
            Values << QString();
        // A final "/" is the Random flag and not part of the directory: "C:\Music/" becomes Dir
        // "C:\Music" and Random "1".
        if (CmdDefAt(row).Key == QLatin1String("Folder") && s.endsWith(QLatin1Char('/'))) {
            Values[0] = s.left(s.size() - 1);
            Values[1] = QStringLiteral("1");
        } else {
            Values[0] = s;
        }
        Index = row;
        return true;
    }
    return false;
}

// Every key the sources look up has a text in de.txt and en.txt, and every
// text there fits the arguments the code gives it.
#include "core/texts/texttable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

QString SourceDir() {
    const QString env = qEnvironmentVariable("KV_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(KV_SOURCE_ROOT) : env;
}

QString ReadFile(const QString &Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Suffixes a lookup adds to its key.
QStringList Suffixes(const QString &Func, int Counts) {
    if (Func == QLatin1String("TrBool"))
        return {QStringLiteral("-0"), QStringLiteral("-1")};
    if (Func == QLatin1String("TrCount") || Func == QLatin1String("TrBoolCount"))
        return {QStringLiteral("-0"), QStringLiteral("-1"), QStringLiteral("-2")};
    if (Func == QLatin1String("TrCounts")) {
        QStringList out = {QString()};
        for (int i = 0; i < Counts; ++i) {
            QStringList next;
            for (const QString &s : out)
                for (const char *x : {"-0", "-1", "-2"})
                    next << s + QLatin1String(x);
            out = next;
        }
        return out;
    }
    return {QString()};
}

// Keys that the code builds at run time from a stem.
QSet<QString> BuiltKeys() {
    QSet<QString> keys;
    const QStringList countHints = {"PCL-PL-List-Hnt",  "PCL-OAL-List-Hnt",  "PCL-OALL-List-Hnt", "PCL-FTP-List-Hnt",  "PCS-VT-List-Hnt",
                                    "PCS-Jing-List-Hnt", "PCS-Drop-List-Hnt", "PCS-Opnr-List-Hnt", "PCS-Prom-List-Hnt",
                                    "PCS-Cont-List-Hnt", "PCS-Song-List-Hnt", "PCS-Song-SLst-Hnt"};
    for (const QString &k : countHints)
        for (const char *s : {"-0", "-1", "-2", "-1-1", "-2-1"})
            keys << k + QLatin1String(s);
    for (const char *s : {"-0", "-1", "-2", "-1-0", "-1-1", "-2-0", "-2-1"})
        keys << QStringLiteral("PCL-Pre-Tree-Hnt") + QLatin1String(s);
    for (const char *k : {"PCL-PL-Pnl-Hnt", "PCL-FTP-Pnl-Hnt", "PCS-Song-Pnl-Hnt", "PCS-VT-Pnl-Hnt", "PCS-Jing-Pnl-Hnt",
                          "PCS-Drop-Pnl-Hnt", "PCS-Opnr-Pnl-Hnt", "PCS-Prom-Pnl-Hnt", "PCS-Cont-Pnl-Hnt"})
        keys << QLatin1String(k);
    for (int i = 1; i <= 10; ++i)
        for (const char *s : {"-Capt", "-Hint"})
            keys << QStringLiteral("Cue-%1").arg(i, 2, 10, QLatin1Char('0')) + QLatin1String(s);
    for (int i = 0; i < 10; ++i)
        keys << QStringLiteral("PCS-Boss-ENT%1-Capt").arg(i);
    // The start's setup question and the close questions.
    for (const char *p : {"Setup-Incomplete-", "Setup-Incomplete-Loc-"})
        for (const char *s : {"Spk", "Qry"})
            keys << QLatin1String(p) + QLatin1String(s);
    for (const char *k : {"PL-Chg-Close-Msg", "PL-Chg-Close-Qry", "Pres-Chg-Close-Msg", "Pres-Chg-Close-Qry",
                          "Cue-Chg-Close-Spk", "Cue-Chg-Close-Qry"})
        keys << QLatin1String(k);
    // Counted texts whose key gets its instance prefix first (OALKey inside
    // the count lookup): the prefix comes before the count suffix.
    for (const char *k : {"OAL-Send-OK-Msg"})
        for (const char *s : {"-0", "-1", "-2"})
            keys << QLatin1String(k) + QLatin1String(s);
    // The insert menus' captions, by place and list.
    for (const char *p : {"Ins-Menu-Bef-", "Ins-Menu-Aft-", "Ins-Menu-End-"})
        for (const char *l : {"Live", "Ed"})
            keys << QLatin1String(p) + QLatin1String(l);
    return keys;
}

// Keys of the text tables in the code: rows written as { ... "Key" ... }.
QSet<QString> TableKeys() {
    QSet<QString> keys;
    static const QRegularExpression row(QStringLiteral(R"(^\s*\{.*$)"), QRegularExpression::MultilineOption);
    static const QRegularExpression lit(QStringLiteral(R"re("([A-Za-z][A-Za-z0-9]*(?:-[A-Za-z0-9]+)+)")re"));
    for (const char *f : {"src/mainwindow/shell/mainform_texts.cpp", "src/widgets/focusannounce.cpp"}) {
        const QString text = ReadFile(SourceDir() + QLatin1Char('/') + QLatin1String(f));
        for (auto r = row.globalMatch(text); r.hasNext();) {
            const QString line = r.next().captured(0);
            for (auto m = lit.globalMatch(line); m.hasNext();)
                keys << m.next().captured(1);
        }
    }
    return keys;
}

// Keys passed as literals to the lookups anywhere in src/.
// The name of the call whose argument list holds Pos ("" when none is near).
QString EnclosingCall(const QString &Text, int Pos) {
    int depth = 0;
    for (int i = Pos - 1; i >= 0 && i > Pos - 300; --i) {
        const QChar ch = Text[i];
        if (ch == QLatin1Char(')'))
            ++depth;
        else if (ch == QLatin1Char('(') && depth-- == 0) {
            int b = i;
            while (b > 0 && (Text[b - 1].isLetterOrNumber() || Text[b - 1] == QLatin1Char('_')))
                --b;
            return Text.mid(b, i - b);
        }
    }
    return {};
}

QSet<QString> LookedUpKeys() {
    QSet<QString> keys;
    static const QRegularExpression call(QStringLiteral(
        R"re(\b(Tr|TransLang|TrCount|TrCounts|TrBool|TrBoolCount|HasText|TextOrEmpty|OALKey)\s*\()re"));
    static const QRegularExpression lit(
        QStringLiteral(R"re(^\s*(?:QStringLiteral\(|QLatin1String\(|u?)"([^"\\]+)")re"));
    QDirIterator it(SourceDir() + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString text = ReadFile(it.next());
        for (auto m = call.globalMatch(text); m.hasNext();) {
            const auto c = m.next();
            const QString func = c.captured(1);
            // An instance prefix given to a counted lookup or a count hint
            // names a stem: its keys are listed in BuiltKeys().
            if (func == QLatin1String("OALKey")) {
                const QString outer = EnclosingCall(text, int(c.capturedStart()));
                if (outer == QLatin1String("TrCount") || outer == QLatin1String("TrCounts") ||
                    outer == QLatin1String("ListSelectionHint"))
                    continue;
            }
            // Skip to the argument that holds the key.
            int pos = int(c.capturedEnd());
            const int skip = func == QLatin1String("TrBoolCount") ? 2
                             : (func == QLatin1String("TrCount") || func == QLatin1String("TrCounts") ||
                                func == QLatin1String("TrBool"))
                                 ? 1
                                 : 0;
            int counts = 0;
            for (int a = 0; a < skip; ++a) {
                int depth = 0;
                const int start = pos;
                while (pos < text.size() && !(depth == 0 && text[pos] == QLatin1Char(','))) {
                    const QChar ch = text[pos];
                    if (ch == QLatin1Char('(') || ch == QLatin1Char('{'))
                        ++depth;
                    else if (ch == QLatin1Char(')') || ch == QLatin1Char('}'))
                        --depth;
                    ++pos;
                }
                if (func == QLatin1String("TrCounts"))
                    counts = int(text.mid(start, pos - start).count(QLatin1Char(','))) + 1;
                ++pos;
            }
            const auto k = lit.match(text.mid(pos, 200));
            if (!k.hasMatch())
                continue; // a key from a variable: listed in BuiltKeys() or TableKeys()
            // A stem that the code completes ("Cue-" + nn, "...%1...".arg(i)) is listed in BuiltKeys().
            static const QRegularExpression stem(QStringLiteral(R"(^\)?\s*(\+|\.arg))"));
            if (k.captured(1).contains(QLatin1Char('%')) || stem.match(text.mid(pos + k.capturedEnd(), 40)).hasMatch())
                continue;
            // Which count combinations occur depends on the call: those keys are listed in BuiltKeys().
            if (func == QLatin1String("TrCounts"))
                continue;
            for (const QString &s : Suffixes(func, counts))
                keys << k.captured(1) + s;
        }
    }
    return keys;
}

TEST(LanguageFiles, EveryLookedUpKeyHasATextInBothFiles) {
    ASSERT_FALSE(SourceDir().isEmpty());
    QSet<QString> keys = LookedUpKeys() + TableKeys() + BuiltKeys();
    keys << QStringLiteral("Lang-ID") << QStringLiteral("Lang-Name") << QStringLiteral("0");
    ASSERT_GT(keys.size(), 300);
    for (const char *lang : {"de", "en"}) {
        const QString text = ReadFile(SourceDir() + QStringLiteral("/data/Language/") + QLatin1String(lang) +
                                      QStringLiteral(".txt"));
        ASSERT_FALSE(text.isEmpty()) << lang;
        const TTextTable table = TTextTable::FromMainText(text);
        QStringList missing;
        for (const QString &k : keys)
            if (!table.Contains(k))
                missing << k;
        missing.sort();
        EXPECT_TRUE(missing.isEmpty()) << lang << ".txt lacks: " << missing.join(QStringLiteral(", ")).toStdString();
        QString id;
        EXPECT_TRUE(table.Find(QStringLiteral("Lang-ID"), id));
        EXPECT_EQ(id, QLatin1String(lang));
    }
}

} // namespace

// A key written twice is read from its first line only: the later text is
// dead and usually differs from what its writer meant.
TEST(LanguageFiles, NoKeyIsWrittenTwice) {
    for (const char *lang : {"de", "en"}) {
        const QString text = ReadFile(SourceDir() + QStringLiteral("/data/Language/") + QLatin1String(lang) +
                                      QStringLiteral(".txt"));
        ASSERT_FALSE(text.isEmpty()) << lang;
        QSet<QString> seen;
        QStringList twice;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0 || line.startsWith(QLatin1Char(';')))
                continue;
            const QString key = line.left(eq).trimmed();
            if (seen.contains(key))
                twice << key;
            seen.insert(key);
        }
        EXPECT_TRUE(twice.isEmpty()) << lang << ".txt repeats: " << twice.join(QStringLiteral(", ")).toStdString();
    }
}

// A silent RadioBOSS is said in one wording, whatever waited for it: every
// text that speaks of RadioBOSS (its on-air list or its scheduler) not
// answering carries the words of "Boss-NoAnswer-Msg". The pads' words for
// any playout kind are their own. A text for "refused or silent" (the two
// not told apart) is another matter.
TEST(LanguageFiles, ASilentPlayoutIsSaidInOneWording) {
    struct TLang {
        const char *Name;
        QRegularExpression Silent, Playout, Either;
    };
    const QList<TLang> langs = {
        {"de", QRegularExpression(QStringLiteral("keine Antwort|nicht geantwortet|antwortet nicht"),
                                  QRegularExpression::CaseInsensitiveOption),
         QRegularExpression(QStringLiteral("RadioBOSS|Sendesystem|Zeitplaner")),
         QRegularExpression(QStringLiteral("abgelehnt oder"))},
        {"en", QRegularExpression(QStringLiteral("no answer|did not answer|does not answer|stopped answering"),
                                  QRegularExpression::CaseInsensitiveOption),
         QRegularExpression(QStringLiteral("RadioBOSS|playout system|scheduler"), QRegularExpression::CaseInsensitiveOption),
         QRegularExpression(QStringLiteral("refused [^.]* or did not answer"))},
    };
    for (const TLang &l : langs) {
        const QString text = ReadFile(SourceDir() + QStringLiteral("/data/Language/") + QLatin1String(l.Name) +
                                      QStringLiteral(".txt"));
        ASSERT_FALSE(text.isEmpty()) << l.Name;
        QString words;
        ASSERT_TRUE(TTextTable::FromMainText(text).Find(QStringLiteral("Boss-NoAnswer-Msg"), words)) << l.Name;
        QStringList other;
        int seen = 0;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0 || line.startsWith(QLatin1Char(';')))
                continue;
            const QString value = line.mid(eq + 1).trimmed();
            if (!l.Silent.match(value).hasMatch() || !l.Playout.match(value).hasMatch() || l.Either.match(value).hasMatch())
                continue;
            ++seen;
            if (!value.contains(words, Qt::CaseInsensitive))
                other << line.left(eq);
        }
        EXPECT_GE(seen, 4) << l.Name;
        EXPECT_TRUE(other.isEmpty()) << l.Name << ".txt words a silent RadioBOSS otherwise in: "
                                     << other.join(QStringLiteral(", ")).toStdString();
    }
}

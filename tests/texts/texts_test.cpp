// The text table: loading the language files with their layers, lookups and
// the count and flag suffixes, and what a text that does not fit its
// arguments gives.
#include "core/log.h"
#include "core/texts/texts.h"
#include "support/testsupport.h"

#include <QDir>
#include <tuple>

namespace {

// Each test writes small language files into a program folder of its own, loads them with
// LoadTransTable and compares what the lookup functions return and what the log file then holds.
// The loaded table and the layer source are state shared by the whole process, so the fixture
// resets them before and after each test. Files must be written before the load that should see
// them, because a lookup answers from the loaded table and not from the disk. The tests further
// down without this fixture call the table class and the number formatting directly and load no
// files.
class TextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetTextsForTests();
        QDir().mkpath(Prog.File(QStringLiteral("Language")));
    }
    // The reset runs while the program folder still exists, as gtest destroys the fixture's
    // members only after TearDown. Without it the last loaded table would outlive the folder it
    // came from.
    void TearDown() override { ResetTextsForTests(); }
    void Lang(const QString &Name, const QString &Text) { Prog.WriteText(QStringLiteral("Language/") + Name, Text); }
    // Reads the log file anew at each call, so a copy taken earlier does not hold the lines of
    // later lookups.
    QString Log() const { return Prog.ReadText(QStringLiteral("Kalvora.log")); }

    TProgramDir Prog;
};

// The main file most tests share. It has 16 lines with a name and a value, the second Dup
// included, and one test expects exactly that number in the log, so a line added or removed here
// changes that figure too.
const QString kMain = QStringLiteral("Lang-ID=de\nLang-Name=Deutsch\n0=Text fehlt\n"
                                     "PCL-PL-Tab-Capt=Wiedergabeliste\nTwo-Lines=Erste%crlfZweite\n"
                                     "Caps=Oben%CRLFUnten\nCount-0=keine\nCount-1=eine Zeile\nCount-2=%d Zeilen\n"
                                     "Pair-2-1=%d Zeilen, Auswahl: %2:s\nFlag-0=aus\nFlag-1=an\n"
                                     "Bad=%d von %d\nPct=100 %% fertig\nDup=erste\nDup=zweite\n");

// With no table loaded the key itself serves as the text and still goes through the formatting:
// "Zeile %d" with 4 gives "Zeile 4". This differs from a load that failed, after which lookups
// give the fixed fallback text.
TEST_F(TextsTest, BeforeAnyLoadTheKeyIsTheText) {
    EXPECT_EQ(Tr(QStringLiteral("PCL-PL-Tab-Capt")), QStringLiteral("PCL-PL-Tab-Capt"));
    EXPECT_EQ(TransLang(QStringLiteral("Zeile %d"), {4}), QStringLiteral("Zeile 4"));
    EXPECT_FALSE(HasText(QStringLiteral("0")));
    EXPECT_TRUE(TextOrEmpty(QStringLiteral("PCL-PL-Tab-Capt")).isEmpty());
}

TEST_F(TextsTest, MainFileLookupsCaseLineBreaksAndDuplicates) {
    Lang(QStringLiteral("de.txt"), QChar(0xFEFF) + kMain);
    ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
    EXPECT_EQ(Tr(QStringLiteral("PCL-PL-Tab-Capt")), QStringLiteral("Wiedergabeliste"));
    EXPECT_EQ(Tr(QStringLiteral("pcl-pl-tab-capt")), QStringLiteral("Wiedergabeliste"));
    EXPECT_EQ(Tr(QStringLiteral("Lang-ID")), QStringLiteral("de")); // the byte-order mark is not part of the name
    EXPECT_EQ(Tr(QStringLiteral("Two-Lines")), QStringLiteral("Erste\r\nZweite"));
    EXPECT_EQ(Tr(QStringLiteral("Caps")), QStringLiteral("Oben\r\nUnten"));
    // TextOrEmpty shares the case-insensitive lookup and the line break replacement with Tr; the
    // two differ in what they do for a missing key.
    EXPECT_EQ(TextOrEmpty(QStringLiteral("two-lines")), QStringLiteral("Erste\r\nZweite"));
    // Tr formats the text even without arguments, so a literal percent sign has to be doubled in
    // the language file.
    EXPECT_EQ(Tr(QStringLiteral("Pct")), QStringLiteral("100 % fertig"));
    EXPECT_EQ(Tr(QStringLiteral("Dup")), QStringLiteral("erste"));
    EXPECT_TRUE(HasText(QStringLiteral("FLAG-1")));
}

// The order of the calls matters: the silent lookups come first, because the line that Tr logs
// names the key and would make the check for silence fail.
TEST_F(TextsTest, MissingKeyGivesTheTextOfZeroAndOneInfoLine) {
    LogVerbose = true;
    Lang(QStringLiteral("de.txt"), kMain);
    ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
    EXPECT_TRUE(TextOrEmpty(QStringLiteral("Nope-Key")).isEmpty());
    EXPECT_FALSE(HasText(QStringLiteral("Nope-Key")));
    EXPECT_FALSE(Log().contains(QStringLiteral("Nope-Key"))); // TextOrEmpty and HasText stay silent
    EXPECT_EQ(Tr(QStringLiteral("Nope-Key")), QStringLiteral("Text fehlt"));
    const QString log = Log();
    EXPECT_EQ(log.count(QStringLiteral("Key not found: Nope-Key")), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("[INFO ] VoiceGuideFunctions.TransLang: Key not found: Nope-Key | Thread ")));
    // Both Dup lines count, so the figure is 16 although there are only 15 different names.
    EXPECT_TRUE(log.contains(QStringLiteral(", texts 16")));
}

// The count picks the suffix: 0 and below take "-0", 1 takes "-1" and larger numbers take "-2".
// The arguments are passed separately and only fill the text that was picked.
TEST_F(TextsTest, CountAndFlagSuffixes) {
    Lang(QStringLiteral("de.txt"), kMain);
    ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
    struct Case {
        int N;
        QString Want;
    };
    for (const Case &c : {Case{-3, QStringLiteral("keine")}, Case{0, QStringLiteral("keine")},
                          Case{1, QStringLiteral("eine Zeile")}, Case{7, QStringLiteral("7 Zeilen")}})
        EXPECT_EQ(TrCount(c.N, QStringLiteral("Count"), {c.N}), c.Want) << c.N;
    // Each count adds its own suffix, so 5 and 1 lead to "Pair-2-1". In that text "%2:s" names the
    // argument by its index from zero, which skips the 1 and takes "Titel".
    EXPECT_EQ(TrCounts({5, 1}, QStringLiteral("Pair"), {5, 1, QStringLiteral("Titel")}),
              QStringLiteral("5 Zeilen, Auswahl: Titel"));
    EXPECT_EQ(TrBool(true, QStringLiteral("Flag")), QStringLiteral("an"));
    EXPECT_EQ(TrBool(false, QStringLiteral("Flag")), QStringLiteral("aus"));
    // False takes the "-0" text whatever the count is; with true the count decides, so 5 leads to
    // "Count-2".
    EXPECT_EQ(TrBoolCount(false, 5, QStringLiteral("Count"), {5}), QStringLiteral("keine"));
    EXPECT_EQ(TrBoolCount(true, 5, QStringLiteral("Count"), {5}), QStringLiteral("5 Zeilen"));
}

TEST_F(TextsTest, TextThatDoesNotFitItsArgumentsLogsAnErrorAndGivesTheKey) {
    Lang(QStringLiteral("de.txt"), kMain);
    ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
    EXPECT_EQ(TransLang(QStringLiteral("Bad"), {3}), QStringLiteral("Bad"));                        // too few
    EXPECT_EQ(TransLang(QStringLiteral("Bad"), {QStringLiteral("x"), 2}), QStringLiteral("Bad"));   // wrong type
    EXPECT_EQ(TransLang(QStringLiteral("Bad"), {1, 2}), QStringLiteral("1 von 2"));
    const QString log = Log();
    // Exactly two errors: one for the call with too few arguments, one for the wrong type, none
    // for the call that fits.
    EXPECT_EQ(log.count(QStringLiteral("[ERROR] VoiceGuideFunctions.TransLang: Format '%d' invalid or incompatible "
                                       "with argument | Key: Bad")),
              2);
}

// A main file without the key "0" makes the load return false, yet its own texts stay usable. The
// layer file is present and would turn "Other" into "Vom Layer", so "Anderes" shows that it was
// not applied. The launchpad state of -1 stands for no layers loaded, as opposed to the 1 seen
// after a launchpad layer.
TEST_F(TextsTest, MainFileWithoutZeroSkipsTheLayers) {
    Lang(QStringLiteral("de.txt"), QStringLiteral("PCL-PL-Tab-Capt=Wiedergabeliste\nOther=Anderes\n"));
    Lang(QStringLiteral("de.radioboss.txt"), QStringLiteral("Other=Vom Layer\n"));
    EXPECT_FALSE(LoadTransTable(QStringLiteral("de")));
    EXPECT_EQ(Tr(QStringLiteral("PCL-PL-Tab-Capt")), QStringLiteral("Wiedergabeliste"));
    EXPECT_EQ(Tr(QStringLiteral("Other")), QStringLiteral("Anderes"));
    EXPECT_EQ(Tr(QStringLiteral("Nope")), TTextTable::NotFoundText());
    EXPECT_EQ(TransLoadedLaunchpad(), -1);
}

TEST_F(TextsTest, MissingMainFileGivesTheFallbackForEveryKey) {
    EXPECT_FALSE(LoadTransTable(QStringLiteral("xx")));
    EXPECT_EQ(Tr(QStringLiteral("PCL-PL-Tab-Capt")), QStringLiteral(u"Übersetzung nicht gefunden. Translation not found."));
}

// The layer of the loaded language is preferred, then the English one, then the German one, and
// only one of them is applied. For "fr" with both files present the result is therefore
// "en-layer"; with no layer file the main text stays.
TEST_F(TextsTest, LayersOverrideDeleteAndFallBackInOrder) {
    struct Case {
        QString LangId;
        QStringList Files; // layer files present
        QString Want;      // text of "Other" after the load
    };
    const QList<Case> cases = {
        {QStringLiteral("de"), {QStringLiteral("de.radioboss.txt"), QStringLiteral("en.radioboss.txt")}, QStringLiteral("de-layer")},
        {QStringLiteral("fr"), {QStringLiteral("de.radioboss.txt"), QStringLiteral("en.radioboss.txt")}, QStringLiteral("en-layer")},
        {QStringLiteral("fr"), {QStringLiteral("de.radioboss.txt")}, QStringLiteral("de-layer")},
        {QStringLiteral("fr"), {}, QStringLiteral("main")},
    };
    for (const Case &c : cases) {
        // Empties the folder between cases, or a layer file of an earlier case would still be
        // found and decide the result.
        QDir(Prog.File(QStringLiteral("Language"))).removeRecursively();
        QDir().mkpath(Prog.File(QStringLiteral("Language")));
        Lang(c.LangId + QStringLiteral(".txt"), QStringLiteral("0=fehlt\nOther=main\nPCL-PL-Tab-Capt=Liste\n"));
        // The first three lines must have no effect: a comment, a line with an empty name and a
        // line without an equals sign. The last one takes the first two letters of the file name,
        // so "en.radioboss.txt" sets "Other" to "en-layer" and the result tells which file was
        // used.
        for (const QString &f : c.Files)
            Lang(f, QStringLiteral("; Kommentar=nicht anwenden\n=ohne Namen\nohne Gleich\nOther=%1-layer\n")
                        .arg(f.left(2)));
        ASSERT_TRUE(LoadTransTable(c.LangId));
        EXPECT_EQ(Tr(QStringLiteral("Other")), c.Want) << c.LangId.toStdString() << c.Files.join(',').toStdString();
        EXPECT_FALSE(HasText(QStringLiteral("; Kommentar")));
        EXPECT_FALSE(HasText(QStringLiteral("ohne Gleich")));
    }
}

// The layer of the current kind goes over the main file, then the launchpad layer over both. An
// empty value in a layer removes the key, so its lookup gives the text of "0" and logs a missing
// key, just as for a name that never existed.
TEST_F(TextsTest, EmptyLayerValueDeletesTheKeyAndLaunchpadLayerFollows) {
    LogVerbose = true;
    Lang(QStringLiteral("de.txt"), QStringLiteral("0=fehlt\nPCL-PL-Tab-Capt=Liste\nPad=ohne\n"));
    Lang(QStringLiteral("de.quorvel.txt"), QStringLiteral("PCL-PL-Tab-Capt=\nQ-Only=Quorvel\n"));
    Lang(QStringLiteral("de.launchpad.txt"), QStringLiteral("Pad=mit Launchpad\n"));
    // The two functions tell the loader which kind of layer to use and whether the launchpad layer
    // applies. They have to be set before the load.
    SetTransLayerSource([] { return QStringLiteral("quorvel"); }, [] { return true; });
    ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
    EXPECT_EQ(Tr(QStringLiteral("PCL-PL-Tab-Capt")), QStringLiteral("fehlt"));
    EXPECT_TRUE(Log().contains(QStringLiteral("Key not found: PCL-PL-Tab-Capt")));
    EXPECT_EQ(Tr(QStringLiteral("q-only")), QStringLiteral("Quorvel"));
    EXPECT_EQ(Tr(QStringLiteral("Pad")), QStringLiteral("mit Launchpad"));
    EXPECT_EQ(TransLoadedKind(), QStringLiteral("quorvel"));
    EXPECT_EQ(TransLoadedLaunchpad(), 1);
    EXPECT_FALSE(TransLayersChanged());
    // Only the source changes here, nothing is reloaded. TransLayersChanged compares what the
    // source now says with what was loaded, so it turns true until a new load.
    SetTransLayerSource([] { return QStringLiteral("radioboss"); }, [] { return true; });
    EXPECT_TRUE(TransLayersChanged());
}

// What is kept depends on the file: an unreadable layer leaves the main texts in place and the
// load still returns true, while an unreadable main file makes the load fail and the "de" table
// loaded before no longer answers.
TEST_F(TextsTest, UnreadableFilesLogAnErrorAndKeepWhatWasLoaded) {
    Lang(QStringLiteral("de.txt"), QStringLiteral("0=fehlt\nOther=main\n"));
    // A folder in place of the layer file: it exists but cannot be read.
    QDir().mkpath(Prog.File(QStringLiteral("Language/de.radioboss.txt")));
    Lang(QStringLiteral("en.radioboss.txt"), QStringLiteral("Other=en\n"));
    ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
    EXPECT_EQ(Tr(QStringLiteral("Other")), QStringLiteral("main")); // the first existing layer counts, even unreadable
    EXPECT_TRUE(Log().contains(QStringLiteral("[ERROR] VoiceGuideFunctions.LoadTransLayer: Cannot open file")));

    // The same for the main file: every lookup gives the fallback text.
    QDir().mkpath(Prog.File(QStringLiteral("Language/fr.txt")));
    EXPECT_FALSE(LoadTransTable(QStringLiteral("fr")));
    EXPECT_EQ(Tr(QStringLiteral("Other")), TTextTable::NotFoundText());
    EXPECT_TRUE(Log().contains(QStringLiteral("[ERROR] VoiceGuideFunctions.LoadTrans: Cannot open file")));
    EXPECT_TRUE(Log().contains(QStringLiteral("| LangId: fr")));
}

// A reload puts a new table in place instead of changing the current one. The pointer taken before
// keeps the old table alive, so its holder goes on reading "alt" while new lookups give "neu".
TEST_F(TextsTest, ReloadSwapsWhileAnOldTableIsStillHeld) {
    Lang(QStringLiteral("de.txt"), QStringLiteral("0=fehlt\nK=alt\n"));
    ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
    const TTextTablePtr held = TextTable();
    Lang(QStringLiteral("de.txt"), QStringLiteral("0=fehlt\nK=neu\n"));
    ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
    QString v;
    ASSERT_TRUE(held->Find(QStringLiteral("K"), v));
    EXPECT_EQ(v, QStringLiteral("alt"));
    EXPECT_EQ(Tr(QStringLiteral("K")), QStringLiteral("neu"));
}

} // namespace

// A layer applied at once gives the table that setting its lines one by one
// gives: an empty value removes the first line of a name, so a later line of
// the same name takes its place, and a name set after its removal comes back
// at the end.
TEST(TextTableLayer, AppliedAtOnceEqualsOneByOne) {
    struct Case {
        QString Main, Layer;
        QStringList Want; // "name=value" of every line after the layer
    };
    // In the second case "a=" removes "a=1", and "a=x" then finds the remaining line "A=2", which
    // keeps its place and spelling and becomes "A=x". In the third both lines are removed first,
    // so "a=new" is appended. Lines of the main text without an equals sign survive, and removing
    // an absent name changes nothing.
    const QList<Case> cases = {
        {QStringLiteral("a=1\nb=2\nc=3\n"), QStringLiteral("b=\n"), {QStringLiteral("a=1"), QStringLiteral("c=3")}},
        {QStringLiteral("a=1\nA=2\nb=3\n"), QStringLiteral("a=\na=x\n"), {QStringLiteral("A=x"), QStringLiteral("b=3")}},
        {QStringLiteral("a=1\na=2\n"), QStringLiteral("A=\na=\na=new\n"), {QStringLiteral("a=new")}},
        {QStringLiteral("no eq\na=1\nx\n"), QStringLiteral("a=\nb=\nc=4\n"), {QStringLiteral("no eq"), QStringLiteral("x"), QStringLiteral("c=4")}},
        {QStringLiteral("a=1\n"), QStringLiteral("; a=\n=\nb=2\nb=\nb=3\n"), {QStringLiteral("a=1"), QStringLiteral("b=3")}},
    };
    for (const Case &c : cases) {
        TTextTable table = TTextTable::FromMainText(c.Main);
        table.ApplyLayerText(c.Layer);
        QStringList got;
        for (const auto &l : table.Lines())
            got << (l.HasEq ? l.Name + u'=' + l.Value : l.Name);
        EXPECT_EQ(got, c.Want) << c.Layer.toStdString();
        // The index follows the compacted lines.
        for (const auto &l : table.Lines()) {
            // Removed lines shift the positions of those after them, so each remaining name must
            // still be found. A line left in the table has a nonempty value in all these cases.
            QString v;
            if (l.HasEq) {
                EXPECT_TRUE(table.Find(l.Name, v) && !v.isEmpty()) << l.Name.toStdString();
            }
        }
        TTextTable one = TTextTable::FromMainText(c.Main);
        // The reference result: the same layer through Set, line by line. Comments and empty names
        // are filtered here as ApplyLayerText does itself, and the split is at the first equals
        // sign. An empty rest makes Set remove the line.
        for (const QString &l : SplitTextLines(c.Layer)) {
            const int eq = l.indexOf(u'=');
            if (!l.startsWith(u';') && eq > 0)
                one.Set(l.left(eq), l.mid(eq + 1));
        }
        QStringList byOne;
        for (const auto &l : one.Lines())
            byOne << (l.HasEq ? l.Name + u'=' + l.Value : l.Name);
        EXPECT_EQ(byOne, got) << c.Layer.toStdString();
    }
}

// Numbers with a fraction in a text, as the language writes them: the
// decimal separator of the language, no group separators, halves away from
// zero, never a negative zero.
TEST(LanguageNumbers, DecimalSeparatorOfTheLanguage) {
    const QLocale de(QStringLiteral("de")), en(QStringLiteral("en"));
    // Some rows pin down one rule each: 37.2449 must be rounded once, since going through 37.245
    // would give 37.25; -12.25 is exactly representable and a true half, so it becomes -12.3;
    // -0.04 rounds to zero and loses its sign.
    const struct {
        double Value;
        int Places;
        const char *De, *En;
    } cases[] = {
        {37.24, 2, "37,24", "37.24"},
        {37.2449, 2, "37,24", "37.24"},
        {-22.24, 1, "-22,2", "-22.2"},
        {-22.26, 1, "-22,3", "-22.3"},
        {-12.25, 1, "-12,3", "-12.3"},
        {2.5, 0, "3", "3"},
        {-0.04, 1, "0,0", "0.0"},
        {-0.004, 2, "0,00", "0.00"},
        {1234.5, 1, "1234,5", "1234.5"},
        {-98765.432, 2, "-98765,43", "-98765.43"},
        {0, 2, "0,00", "0.00"},
        {7, 1, "7,0", "7.0"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(NumberText(c.Value, c.Places, de), QString::fromUtf8(c.De)) << c.Value << " " << c.Places;
        EXPECT_EQ(NumberText(c.Value, c.Places, en), QString::fromUtf8(c.En)) << c.Value << " " << c.Places;
    }
}

// Two ways for a number to reach a text: SpokenNumber fills a "%s" with the number of places
// chosen by the caller, a plain double fills "%.1f" with the places from the text. Both must use
// the decimal separator of the loaded language.
TEST_F(TextsTest, NumbersFollowTheLoadedLanguage) {
    Lang(QStringLiteral("de.txt"), kMain + QStringLiteral("Secs=Position %s Sekunden\nLufs=%.1f LUFS\n"));
    // This file also begins with "Lang-ID=de" from the shared text, yet a point is expected. The
    // separator thus follows the id passed to LoadTransTable and not the Lang-ID line.
    Lang(QStringLiteral("en.txt"), kMain + QStringLiteral("Secs=Position %s seconds\nLufs=%.1f LUFS\n"));
    for (const auto &[lang, secs, lufs] : {std::tuple{"de", "Position 37,24 Sekunden", "-22,2 LUFS"},
                                           std::tuple{"en", "Position 37.24 seconds", "-22.2 LUFS"}}) {
        ASSERT_TRUE(LoadTransTable(QLatin1String(lang)));
        EXPECT_EQ(TransLang(QStringLiteral("Secs"), {SpokenNumber(37.2401, 2)}), QLatin1String(secs)) << lang;
        EXPECT_EQ(TransLang(QStringLiteral("Lufs"), {-22.24}), QLatin1String(lufs)) << lang;
        EXPECT_EQ(LanguageLocale().decimalPoint(), QLatin1String(lang) == QLatin1String("de") ? "," : ".");
    }
}

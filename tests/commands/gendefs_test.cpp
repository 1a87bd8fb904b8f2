// Playlist-generator command lines: a job written as a command, read back,
// and written again; the rules for numbered output files.

#include "commands/gendefs.h"
#include "commands/generatorline.h"
#include "support/qtprint.h"

#include <gtest/gtest.h>
#include <limits>

namespace {
std::string S(const QString &T) { return T.toStdString(); }

// Only the preset has to be given; a value left out is an empty string, which is also what the
// parser gives for a value the line does not hold.
TGenRow Row(const char *Preset, const char *Count = "", const char *Start = "", const char *Out = "") {
    return {QString::fromUtf8(Preset), QString::fromUtf8(Count), QString::fromUtf8(Start), QString::fromUtf8(Out)};
}

TGenJob Job(TGenMode Mode, QList<TGenRow> Rows, const char *Time = "", const char *Day = "", const char *Shift = "",
            const char *Extra = "") {
    TGenJob j;
    j.Mode = Mode;
    j.Rows = Rows;
    j.StartTime = QString::fromUtf8(Time);
    j.StartDay = QString::fromUtf8(Day);
    j.TimeShift = QString::fromUtf8(Shift);
    j.Extra = QString::fromUtf8(Extra);
    // The parser keeps the program token in the job, so an expected run job needs one to compare
    // equal. A generate line names no program and leaves the field empty.
    if (Mode == gmRun)
        j.Program = QLatin1String(GenProgram);
    return j;
}

// The job with the program token as the line wrote it.
TGenJob WithProgram(TGenJob J, const char *Program) {
    // Replaces the bare name set by Job(). The token is taken literally, with its capitals, its
    // folder and any quotes around it.
    J.Program = QString::fromUtf8(Program);
    return J;
}

} // namespace

// Readable jobs in failure messages (found next to TGenJob).
void PrintTo(const TGenJob &J, std::ostream *Os) {
    *Os << (J.Mode == gmRun ? "run" : "generate") << " {";
    for (const TGenRow &r : J.Rows)
        *Os << "[" << S(r.Preset) << "," << S(r.Count) << "," << S(r.StartNo) << "," << S(r.OutFile) << "]";
    *Os << "} t=" << S(J.StartTime) << " d=" << S(J.StartDay) << " s=" << S(J.TimeShift) << " x=" << S(J.Extra);
}

// A job -> its command -> the job read back -> the same command again.
TEST(GenCommand, BuildParseBuild) {
    const auto gen = gmGenerate;
    const auto run = gmRun;
    // Parsed is given apart from Job because writing settles what the job left open. Starts "" and
    // "5" are written as -s=0|5, so the first row reads back with "0"; counts "2" and "" become
    // -n=2|1. Where each count is blank or 1, -n is left out and both read back blank.
    const struct {
        TGenJob Job;
        const char *Command;
        TGenJob Parsed; // the job read back from the command
    } cases[] = {
        {Job(gen, {Row("Morning")}), "generate Morning", Job(gen, {Row("Morning")})},
        {Job(gen, {Row("Morning")}, "06:00:00"), "generate Morning | -starttime=06:00:00",
         Job(gen, {Row("Morning")}, "06:00:00")},
        // Only the first row of a play job counts; options in their order, a blank quotes the token.
        {Job(gen, {Row("Night Mix"), Row("B")}, " 22:00:00 ", "now", "-5", "-x=1"),
         "generate Night Mix | -starttime=22:00:00 -startday=now -starttimeshift=-5 -x=1",
         Job(gen, {Row("Night Mix")}, "22:00:00", "now", "-5", "-x=1")},
        {Job(gen, {Row("Morning")}, "06:00 next"), "generate Morning | \"-starttime=06:00 next\"",
         Job(gen, {Row("Morning")}, "06:00 next")},
        // Row options in the play form are foreign options there.
        {Job(gen, {Row("Morning")}, "", "", "", "-n=3 -out=a.m3u8"), "generate Morning | -n=3 -out=a.m3u8",
         Job(gen, {Row("Morning")}, "", "", "", "-n=3 -out=a.m3u8")},
        {Job(gen, {Row("")}), "generate", Job(gen, {Row("")})},
        // One value per row, or one value for all.
        {Job(run, {Row("A", "3", "", "x_%n.m3u8"), Row("B", "1", "5", "y.m3u8")}),
         "run DarizozuZoriduzodOdu.exe -preset=A|B -n=3|1 -s=0|5 -out=x_%n.m3u8|y.m3u8",
         Job(run, {Row("A", "3", "0", "x_%n.m3u8"), Row("B", "1", "5", "y.m3u8")})},
        {Job(run, {Row("A", "", ""), Row("B", "1", "")}), "run DarizozuZoriduzodOdu.exe -preset=A|B",
         Job(run, {Row("A", "", ""), Row("B", "", "")})},
        {Job(run, {Row("A", "2", "0"), Row("B", "2", "0")}), "run DarizozuZoriduzodOdu.exe -preset=A|B -n=2 -s=0",
         Job(run, {Row("A", "2", "0"), Row("B", "2", "0")})},
        {Job(run, {Row("A", "2"), Row("B", "")}), "run DarizozuZoriduzodOdu.exe -preset=A|B -n=2|1",
         Job(run, {Row("A", "2"), Row("B", "1")})},
        // An empty output name before a named one keeps its place.
        {Job(run, {Row("A", "", "", ""), Row("B", "", "", "b.m3u8")}),
         "run DarizozuZoriduzodOdu.exe -preset=A|B -out=|b.m3u8",
         Job(run, {Row("A"), Row("B", "", "", "b.m3u8")})},
        // Blanks: the whole option token in quotes.
        {Job(run, {Row("Night Mix", "2", "", "D:\\My Lists\\night_%n.m3u8")}, "06:00:00", "0", "", "-x=1 \"-y=a b\""),
         "run DarizozuZoriduzodOdu.exe \"-preset=Night Mix\" -n=2 \"-out=D:\\My Lists\\night_%n.m3u8\" "
         "-starttime=06:00:00 -startday=0 -x=1 \"-y=a b\"",
         Job(run, {Row("Night Mix", "2", "", "D:\\My Lists\\night_%n.m3u8")}, "06:00:00", "0", "", "-x=1 \"-y=a b\"")},
    };
    // The second build must give the same text as the first: what the writer fills in or drops is
    // settled after one pass, so saving a line again does not change it.
    for (const auto &c : cases) {
        const QString built = BuildGeneratorCommand(c.Job);
        EXPECT_EQ(S(built), c.Command);
        TGenJob parsed;
        // The checks below read the parsed job, so a line that does not parse ends the test here
        // instead of adding misleading failures.
        ASSERT_TRUE(ParseGeneratorCommand(built, parsed)) << c.Command;
        EXPECT_EQ(parsed, c.Parsed) << c.Command;
        EXPECT_EQ(S(BuildGeneratorCommand(parsed)), c.Command);
        EXPECT_TRUE(IsGeneratorCommand(built));
    }
    // Without rows there is no command, even if a start time is set. That differs from one row
    // with an empty preset, which is written as a plain "generate" in the cases above.
    EXPECT_TRUE(BuildGeneratorCommand(Job(gmRun, {})).isEmpty());
    EXPECT_TRUE(BuildGeneratorCommand(Job(gmGenerate, {}, "06:00")).isEmpty());
}

TEST(GenCommand, ParseLinesWrittenByHand) {
    // Rebuilt is the form the writer gives the line: names in lower case, known options in a fixed
    // order, single blanks between tokens. The presets decide the number of rows. A lone count or
    // start number serves them all, but a lone output name goes to the first row only, so two rows
    // give "-out=a_%n.m3u8|", with the bar holding the second row's empty place.
    const struct {
        const char *Line;
        bool Parses;
        TGenJob Job;
        const char *Rebuilt; // nullptr: the line itself
    } cases[] = {
        // Capitals: names and options in any case.
        {"RUN DARIZOZUZORIDUZODODU.EXE -PRESET=A|B -N=2 -S=1|7 -OUT=a_%n.m3u8 -STARTDAY=NOW", true,
         WithProgram(Job(gmRun, {Row("A", "2", "1", "a_%n.m3u8"), Row("B", "2", "7")}, "", "NOW"),
                     "DARIZOZUZORIDUZODODU.EXE"),
         "run DARIZOZUZORIDUZODODU.EXE -preset=A|B -n=2 -s=1|7 -out=a_%n.m3u8| -startday=NOW"},
        {"  Generate Morning  |  -StartTime=06:00:00  ", true, Job(gmGenerate, {Row("Morning")}, "06:00:00"),
         "generate Morning | -starttime=06:00:00"},
        // The program with its folder, quoted, is kept as written; foreign options keep their place after the known ones.
        {"run \"C:\\Program Files\\DarizozuZoriduzodOdu.exe\"  -x=1   -preset=A \"-out=D:\\a b.m3u8\"", true,
         WithProgram(Job(gmRun, {Row("A", "", "", "D:\\a b.m3u8")}, "", "", "", "-x=1"),
                     "\"C:\\Program Files\\DarizozuZoriduzodOdu.exe\""),
         "run \"C:\\Program Files\\DarizozuZoriduzodOdu.exe\" -preset=A \"-out=D:\\a b.m3u8\" -x=1"},
        // One count for all rows; too few counts leave the rest empty; a later option wins.
        {"run DarizozuZoriduzodOdu.exe -preset=A|B|C -n=4", true,
         Job(gmRun, {Row("A", "4"), Row("B", "4"), Row("C", "4")}), "run DarizozuZoriduzodOdu.exe -preset=A|B|C -n=4"},
        {"run DarizozuZoriduzodOdu.exe -preset=A|B|C -n=4|2", true,
         Job(gmRun, {Row("A", "4"), Row("B", "2"), Row("C", "")}), "run DarizozuZoriduzodOdu.exe -preset=A|B|C -n=4|2|1"},
        {"run DarizozuZoriduzodOdu.exe -preset=X -preset=A -out=o.m3u8|p.m3u8", true,
         Job(gmRun, {Row("A", "", "", "o.m3u8")}), "run DarizozuZoriduzodOdu.exe -preset=A -out=o.m3u8"},
        // An unknown start day is kept as it stands.
        {"run DarizozuZoriduzodOdu.exe -preset=A -startday=monday", true, Job(gmRun, {Row("A")}, "", "monday"), nullptr},
        // No rows, or not the generator.
        {"run DarizozuZoriduzodOdu.exe", false, TGenJob(), nullptr},
        {"run DarizozuZoriduzodOdu.exe -preset=", false, TGenJob(), nullptr},
        {"run C:\\tools\\other.exe DarizozuZoriduzodOdu.exe -preset=A", false, TGenJob(), nullptr},
        {"run other.exe -preset=A", false, TGenJob(), nullptr},
        {"run", false, TGenJob(), nullptr},
        {"generated Morning", false, TGenJob(), nullptr},
        {"", false, TGenJob(), nullptr},
    };
    for (const auto &c : cases) {
        // The job starts with a row and a start time that no line contains. If parsing added to
        // the old job or skipped a field, "stale" or "x" would show up in the comparison.
        TGenJob j = Job(gmRun, {Row("stale")}, "x");
        EXPECT_EQ(ParseGeneratorCommand(QString::fromUtf8(c.Line), j), c.Parses) << c.Line;
        // For a refused line only the return value is checked; what the job then holds is left
        // open.
        if (!c.Parses)
            continue;
        EXPECT_EQ(j, c.Job) << c.Line;
        EXPECT_EQ(S(BuildGeneratorCommand(j)), c.Rebuilt ? c.Rebuilt : c.Line) << c.Line;
    }
}

// Recognising is looser than parsing: a bare "run" with the generator's name counts though it has
// no preset, and so does "generate" alone. The keyword must be a whole word, so "generated" and a
// "run" joined to the program name do not count.
TEST(GenCommand, RecognisedByOneRoutine) {
    const struct {
        const char *Line;
        bool Is;
    } cases[] = {
        {"generate Morning", true},
        {"  GENERATE  ", true},
        {"generate", true},
        {"generated", false},
        {"run DarizozuZoriduzodOdu.exe -preset=A", true},
        {"RUN darizozuzoriduzododu.exe", true},
        // Another program first still counts as a generator line (but does not parse).
        {"run C:\\tools\\other.exe DarizozuZoriduzodOdu.exe", true},
        {"run other.exe", false},
        {"run", false},
        {"runDarizozuZoriduzodOdu.exe", false},
        {"D:\\Music\\a.mp3", false},
    };
    for (const auto &c : cases) {
        // Both functions are asked the same question for each line, so a change to one that the
        // other does not follow fails here.
        EXPECT_EQ(IsGeneratorCommand(QString::fromUtf8(c.Line)), c.Is) << c.Line;
        EXPECT_EQ(IsGeneratorLine(QString::fromUtf8(c.Line)), c.Is) << c.Line;
    }
}

TEST(GenCommand, TokenHelpers) {
    // Tokens keep their quotes. A quote may open in the middle of a token and protects the blanks
    // up to its partner, so d"e f"g is one token; an empty pair of quotes is a token too.
    EXPECT_EQ(SplitArgs(QStringLiteral("  a  \"b c\"  d\"e f\"g \"\" ")),
              (QStringList{"a", "\"b c\"", "d\"e f\"g", "\"\""}));
    // The blanks outside the quotes go first, then the pair itself. A lone quote has no partner
    // and stays.
    EXPECT_EQ(S(Unquote(QStringLiteral(" \"a b\" "))), "a b");
    EXPECT_EQ(S(Unquote(QStringLiteral("\""))), "\"");
    QString v = "old";
    // The quotes around the whole token are taken off before the name is compared, in any case.
    // The name must stand between the dash and the equals sign, so "-outfile=x" is no match for
    // "out".
    EXPECT_TRUE(ArgValue(QStringLiteral("\"-OUT=a b\""), QStringLiteral("out"), v));
    EXPECT_EQ(S(v), "a b");
    EXPECT_FALSE(ArgValue(QStringLiteral("-outfile=x"), QStringLiteral("out"), v));
    EXPECT_FALSE(ArgValue(QStringLiteral("out=x"), QStringLiteral("out"), v));
    // A single value without a bar is repeated for each row. Once there is a bar, values go by
    // position: "4| 2" for three rows gives 4, 2 and an empty one. Values beyond the number of
    // rows are dropped, as with "|" for one row.
    EXPECT_EQ(SplitValues(QStringLiteral(" 4 "), 3), (QStringList{"4", "4", "4"}));
    EXPECT_EQ(SplitValues(QStringLiteral("4| 2"), 3), (QStringList{"4", "2", ""}));
    EXPECT_EQ(SplitValues(QStringLiteral("|"), 1), (QStringList{""}));
    // The second argument stands in for a blank, but only next to a filled value: all blank gives
    // an empty result. Values equal apart from case and outer blanks shrink to the first one;
    // otherwise every position is written, so "2", "", "3" gives 2|1|3.
    EXPECT_EQ(S(JoinValues({" ", ""}, "1")), "");
    EXPECT_EQ(S(JoinValues({"abc", "ABC "}, "1")), "abc");
    EXPECT_EQ(S(JoinValues({"2", "", "3"}, "1")), "2|1|3");
    EXPECT_EQ(S(QuoteIfBlank("-out=a b")), "\"-out=a b\"");
    EXPECT_EQ(S(QuoteIfBlank("-out=ab")), "-out=ab");
}

TEST(GenRules, NumberedOutName) {
    // Last is the highest number to fit in; its digits set how many n follow the percent sign, at
    // least one and at most three: 9 gives %n, 10 gives %nn, 100 and the largest qint64 give %nnn.
    // The mark goes before the last dot of the file name, not of a folder. A name that already has
    // a mark in either case stays as it is, even if the number needs more digits.
    const struct {
        const char *Name;
        qint64 Last;
        const char *Numbered;
    } cases[] = {
        {"a.m3u8", 9, "a_%n.m3u8"},
        {"a.m3u8", 10, "a_%nn.m3u8"},
        {"a.m3u8", 99, "a_%nn.m3u8"},
        {"a.m3u8", 100, "a_%nnn.m3u8"},
        {"a.m3u8", 0, "a_%n.m3u8"},
        {"a.m3u8", -3, "a_%n.m3u8"},
        {"a.m3u8", std::numeric_limits<qint64>::max(), "a_%nnn.m3u8"},
        {" D:\\Lists\\show.m3u8 ", 2, "D:\\Lists\\show_%n.m3u8"},
        {"D:\\Lists.d\\show", 2, "D:\\Lists.d\\show_%n"},
        {"show", 50, "show_%nn"},
        {"a.b.m3u8", 5, "a.b_%n.m3u8"},
        {"a_%n.m3u8", 100, "a_%n.m3u8"},
        {"a_%NN.m3u8", 5, "a_%NN.m3u8"},
        {"%nnn", 5, "%nnn"},
        {"", 5, ""},
        {"   ", 5, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(S(NumberedOutName(QString::fromUtf8(c.Name), c.Last)), c.Numbered) << c.Name << " " << c.Last;
}

TEST(GenRules, CountsAndNumbers) {
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    // Last is start + count - 1: 98 and 3 give 100. A count that is blank, below 1 or no number
    // becomes 1; such a start, or a negative one, becomes 0, so "3" and "-5" end at 2.
    const struct {
        const char *Count, *Start;
        qint64 CountOf, Last;
    } cases[] = {
        {"3", "", 3, 2},
        {"3", "1", 3, 3},
        {"3", "-5", 3, 2},
        {"", "", 1, 0},
        {"0", "7", 1, 7},
        {"-4", "7", 1, 7},
        {"x", "7", 1, 7},
        {" 12 ", " 98 ", 12, 109},
        {"3", "98", 3, 100},
        {"3", "abc", 3, 2},
        {"3", "-9223372036854775808", 3, 2},
        // Huge start numbers and counts stay at the largest number.
        {"3", "9223372036854775807", 3, most},
        {"3", "9223372036854775806", 3, most},
        {"3", "9223372036854775805", 3, most},
        {"3", "9223372036854775804", 3, most - 1},
        {"9223372036854775807", "9223372036854775807", most, most},
        {"9223372036854775807", "0", most, most - 1},
        {"99999999999999999999", "5", 1, 5},  // no 64-bit number: as not given
        {"3", "99999999999999999999", 3, 2},
    };
    // The sum has to be limited before it is formed, as signed overflow is undefined. With a count
    // of 3, a start two below the largest number just reaches it, one below would pass it and is
    // held there, and three below ends at most - 1.
    for (const auto &c : cases) {
        const TGenRow r = Row("A", c.Count, c.Start);
        EXPECT_EQ(CountOf(r.Count), c.CountOf) << c.Count;
        EXPECT_EQ(LastNumber(r), c.Last) << c.Count << " / " << c.Start;
    }

    // A name needs a number only if the row writes more than one file, has a name that is not
    // blank and holds no mark yet. The mark is found in either case, so "a_%N.m3u8" is enough.
    const struct {
        TGenRow Row;
        bool Needs;
    } needs[] = {
        {Row("A", "2", "", "a.m3u8"), true},
        {Row("A", "2", "", "a_%N.m3u8"), false},
        {Row("A", "1", "", "a.m3u8"), false},
        {Row("A", "", "", "a.m3u8"), false},
        // No output name: nothing to number.
        {Row("A", "5", "", ""), false},
        {Row("A", "5", "", "  "), false},
    };
    for (const auto &n : needs)
        EXPECT_EQ(NeedsNumber(n.Row), n.Needs) << S(n.Row.Count) << " " << S(n.Row.OutFile);
    // The result is a zero-based row index: A has its mark and B has no name, so C at index 2 is
    // the first.
    const TGenJob job = Job(gmRun, {Row("A", "2", "", "a_%n.m3u8"), Row("B", "3", "", ""), Row("C", "3", "", "c.m3u8")});
    EXPECT_EQ(FirstRowNeedingNumber(job), 2);
    // The same rows in generate mode give -1, since the numbering rule applies to run jobs only.
    TGenJob play = job;
    play.Mode = gmGenerate;
    EXPECT_EQ(FirstRowNeedingNumber(play), -1);
    // Start time and start day belong together: one without the other is reported, from either
    // side. A day of one blank counts as not given, while "0" is a real value.
    EXPECT_TRUE(DaypartMissing(Job(gmRun, {}, "06:00", " ")));
    EXPECT_TRUE(DaypartMissing(Job(gmRun, {}, "", "now")));
    EXPECT_FALSE(DaypartMissing(Job(gmRun, {}, "06:00", "0")));
    // A new job comes with one empty row, so code that fills in Rows[0] needs no check first. The
    // size is asserted before first(), which must not be called on an empty list.
    const TGenJob fresh = NewGenJob(gmRun);
    EXPECT_EQ(fresh.Mode, gmRun);
    ASSERT_EQ(fresh.Rows.size(), 1);
    EXPECT_EQ(fresh.Rows.first(), TGenRow());
}

// Lines the wizard can meet, quotes included: read, written, read again is the
// same job; a value no line can hold so is refused rather than written wrong.
TEST(GenCommand, ParseWriteParseIsTheSameJob) {
    // Refused marks lines that can be read but whose job cannot be written back. Paired quotes
    // inside a value survive, as in a"b"; an unpaired one, as in a"b, has no written form that
    // reads back the same.
    const struct {
        const char *Line;
        bool Refused;
    } cases[] = {
        {"generate Morning", false},
        {"generate Morning | -starttime=06:00:00 -startday=now -starttimeshift=-5", false},
        {"generate My \"Best\" Show | -startday=1", false},
        {"run DarizozuZoriduzodOdu.exe -preset=A|B -n=3|1 -s=0|5 -out=x_%n.m3u8|y.m3u8", false},
        {"run DarizozuZoriduzodOdu.exe -preset=A|B -n=|2 -s=|5", false},
        {"run \"C:\\Program Files\\RadioBOSS\\DarizozuZoriduzodOdu.exe\" \"-preset=Morning Show\" -n=2 "
         "\"-out=D:\\My Lists\\m_%n.m3u8\" -starttime=06:00:00 -startday=0",
         false},
        {"run C:\\RadioBOSS\\DarizozuZoriduzodOdu.exe -preset=A -x=1 \"-y=a b\"", false},
        // Quotes inside a value: kept where they read back, ...
        {"run DarizozuZoriduzodOdu.exe \"-preset=My \"Best\" Show\" -out=a.m3u8", false},
        {"run DarizozuZoriduzodOdu.exe -preset=A \"-starttime=\"06:00\"\"", false},
        {"run DarizozuZoriduzodOdu.exe -preset=a\"b\" -n=2", false},
        // ... refused where no quoting can hold them.
        {"run DarizozuZoriduzodOdu.exe -preset=a\"b -n=2", true},
        {"run DarizozuZoriduzodOdu.exe -preset=A -startday=x\"y z", true},
    };
    for (const auto &c : cases) {
        TGenJob first;
        ASSERT_TRUE(ParseGeneratorCommand(QString::fromUtf8(c.Line), first)) << c.Line;
        // Takes the writer's report: it stays empty when the command was written and gets a text
        // when it was refused. A refusal also returns an empty command, so no half-right line can
        // reach the caller.
        QString refused;
        const QString written = BuildGeneratorCommand(first, &refused);
        if (c.Refused) {
            EXPECT_TRUE(written.isEmpty()) << c.Line << " wrote " << S(written);
            EXPECT_FALSE(refused.isEmpty()) << c.Line;
            continue;
        }
        EXPECT_TRUE(refused.isEmpty()) << c.Line << " refused " << S(refused);
        TGenJob again;
        ASSERT_TRUE(ParseGeneratorCommand(written, again)) << c.Line << " wrote " << S(written);
        // SameGenJob compares by meaning. For "-n=|2 -s=|5" the first job has a blank count and
        // start in row A, the second reads the 1 and 0 that the writer put there, and both must
        // count as the same job.
        EXPECT_TRUE(SameGenJob(first, again)) << c.Line << " wrote " << S(written);
        // The written form must not drift, even where it differs from the line typed by hand.
        EXPECT_EQ(S(BuildGeneratorCommand(again)), S(written)) << c.Line;
    }
    // The program path stays as the line named it.
    TGenJob j;
    // The folder contains a blank, so the quotes must stay part of the program token; without them
    // the path would split into two arguments.
    ASSERT_TRUE(ParseGeneratorCommand(
        QStringLiteral("run \"C:\\Program Files\\RadioBOSS\\DarizozuZoriduzodOdu.exe\" -preset=A"), j));
    EXPECT_EQ(S(BuildGeneratorCommand(j)), "run \"C:\\Program Files\\RadioBOSS\\DarizozuZoriduzodOdu.exe\" -preset=A");
    // A new job names the bare program.
    TGenJob fresh = NewGenJob(gmRun);
    // NewGenJob leaves the preset empty but sets the program itself, so the preset is all that is
    // missing for a complete command.
    fresh.Rows[0].Preset = QStringLiteral("A");
    EXPECT_EQ(S(BuildGeneratorCommand(fresh)), "run DarizozuZoriduzodOdu.exe -preset=A");
}

// The command catalogue's two rules: a line to its row and values and back.
#include "commands/cmdcatalogue.h"
#include "commands/cmdline.h"
#include "commands/entrylines.h"
#include "commands/generatorline.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {
// Turns Qt text into a type that GoogleTest prints readably when a check fails.
std::string S(const QString &T) { return T.toStdString(); }
} // namespace

// Pins the size of the catalogue and spot-checks its rows. Adding a row or a parameter means
// changing the totals here, and fixed row numbers such as 12 and 42 move if a row is put in before
// them.
TEST(CmdCatalogue, TablesAsTabled) {
    EXPECT_EQ(CommandCount(), 43);
    EXPECT_EQ(CmdParTableSize(), 50);
    int entries = 0, params = 0;
    QSet<int> cats;
    for (int i = 0; i < CommandCount(); ++i) {
        entries += CmdDefAt(i).IsEntry ? 1 : 0;
        params += CmdParCount(i);
        cats << CmdDefAt(i).Category;
        // Looking a key up in capitals must lead back to the same row. This shows that case is
        // ignored and also that keys are unique, as one row number cannot equal two values of i.
        EXPECT_EQ(CmdIndexOf(CmdDefAt(i).Key.toUpper()), i);
    }
    EXPECT_EQ(entries, 11);
    EXPECT_EQ(params, 50); // every parameter belongs to a row
    EXPECT_EQ(cats.size(), 7);
    EXPECT_EQ(CmdIndexOf("nope"), -1);
    // A row number outside the table gives 0 and no failure; 43 is the first one past the end,
    // since rows run from 0 to 42.
    EXPECT_EQ(CmdParCount(-1), 0);
    EXPECT_EQ(CmdParCount(43), 0);
    EXPECT_TRUE(CmdParAt(12, 0).Key.isEmpty()); // "Stop" has none
    // Parameters count from 0, so 3 is the fourth one of the row.
    const TCmdPar moveTo = CmdParAt(CmdIndexOf("GetFile"), 3);
    EXPECT_EQ(S(moveTo.Key), "MoveTo");
    EXPECT_EQ(S(moveTo.Pre), "/move=");
    EXPECT_TRUE(moveTo.Opt && moveTo.Quote);
    EXPECT_EQ(S(CmdParAt(CmdIndexOf("GetFile"), 1).Choices), "/random|/newest|/oldest|/first");
    EXPECT_EQ(S(CmdParAt(CmdIndexOf("LoadFile"), 0).Exts), ".m3u8,.m3u,.pls,.asx,.prf,.sdl");
    EXPECT_EQ(S(CmdParAt(CmdIndexOf("Track"), 0).Exts), ".mp3,.ogg,.wav,.flac,.aac,.m4a,.opus,.wma,.webm,.snd");
    // The placeholders stand for the row's parameters by position, %0 being the first.
    EXPECT_EQ(S(CmdDefAt(42).Template), "download %0 %1 %2");
}

// One line -> (row, values) -> the line built again.
TEST(CmdLine, ParseAndBuildRoundTrip) {
    struct Case {
        const char *Line, *Key;
        // One value per parameter, in the row's order. A parameter that is not given is an empty
        // text, and a switch that is present is "1", so "next CueNextOnEnd" gives an empty first
        // value and "1".
        QStringList Values;
        const char *Rebuilt; // nullptr: the line itself
    };
    const Case cases[] = {
        // entries (category 1)
        {"D:\\Music\\song.mp3", "Track", {"D:\\Music\\song.mp3"}, nullptr},
        {"D:\\My  Music\\two  blanks.mp3", "Track", {"D:\\My  Music\\two  blanks.mp3"}, nullptr},
        {"D:\\Lists\\show.m3u8", "PlayList", {"D:\\Lists\\show.m3u8"}, nullptr},
        {"http://stream.example.com/live podcast #3600", "Stream", {"http://stream.example.com/live", "1", "3600"}, nullptr},
        {"http://stream.example.com/live", "Stream", {"http://stream.example.com/live", "", ""}, nullptr},
        {"line2.in #300", "LineIn", {"line2.in", "300"}, nullptr},
        {"D:\\Music\\Rock/", "Folder", {"D:\\Music\\Rock", "1"}, nullptr},
        {"D:\\Music\\Rock\\", "Folder", {"D:\\Music\\Rock\\", ""}, nullptr},
        {"D:\\Jingles\\SayTime\\time.mp3", "SayTime", {"D:\\Jingles\\SayTime\\time.mp3"}, nullptr},
        {"News at six.comment", "Comment", {"News at six"}, nullptr},
        {"tts=Good morning all", "TTS", {"Good morning all"}, nullptr},
        {"tts=Good  morning", "TTS", {"Good  morning"}, nullptr},
        {"Top of the hour.hourmarker", "HourMark", {"Top of the hour"}, nullptr},
        {"teaser=D:\\Teaser\\a.mp3", "Teaser", {"D:\\Teaser\\a.mp3"}, nullptr},
        {"container=D:\\Cont\\c.txt", "Container", {"D:\\Cont\\c.txt"}, nullptr},
        // a text-to-speech line or a comment holding an address is no stream
        {"tts=Visit http://example.com today", "TTS", {"Visit http://example.com today"}, nullptr},
        {"See http://example.com.comment", "Comment", {"See http://example.com"}, nullptr},
        {"tts=what saytime is it", "TTS", {"what saytime is it"}, nullptr},
        // playback (0)
        {"play 3", "Play", {"3"}, nullptr},
        {"stop", "Stop", {}, nullptr},
        {"PAUSE", "Pause", {}, "pause"},
        {"next", "Next", {"", ""}, nullptr},
        {"next 500 CueNextOnEnd", "Next", {"500", "1"}, nullptr},
        {"next CueNextOnEnd", "Next", {"", "1"}, nullptr},
        {"prev", "Prev", {}, nullptr},
        {"setvol 80 2000", "SetVol", {"80", "2000"}, nullptr},
        {"fadeout 3000", "FadeOut", {"3000"}, nullptr},
        {"stopoverlays", "StopOL", {}, nullptr},
        {"eqpreset Rock  Loud", "EqPreset", {"Rock  Loud"}, nullptr},
        // playlist (1)
        {"getfile C:\\My Music\\ /random /delete", "GetFile", {"C:\\My Music\\", "/random", "1", ""},
         "getfile \"C:\\My Music\\\" /random /delete"},
        {"getfile \"D:\\In  Box\" /move=\"D:\\Done  Dir\"", "GetFile", {"D:\\In  Box", "", "", "D:\\Done  Dir"}, nullptr},
        {"getfile D:\\In /newest", "GetFile", {"D:\\In", "/newest", "", ""}, nullptr},
        {"getrandomplaylist D:\\Lists\\Rock  Hits", "GetRndPL", {"D:\\Lists\\Rock  Hits"}, nullptr},
        {"generate Morning", "Generate", {"Morning"}, nullptr},
        {"clearplaylist up", "ClearPL", {"up"}, nullptr},
        {"clearplaylist", "ClearPL", {""}, nullptr},
        {"playlist 2", "PLTab", {"2"}, nullptr},
        {"resetplayedstate", "ResetPL", {}, nullptr},
        {"playrequestedsong 5", "ReqSong", {"5"}, nullptr},
        {"songrequestclear", "ReqClear", {""}, nullptr},
        {"load D:\\Lists\\show.m3u8", "LoadFile", {"D:\\Lists\\show.m3u8"}, nullptr},
        // broadcast (2)
        {"connect", "Connect", {""}, nullptr},
        {"disconnect 1", "Disconn", {"1"}, nullptr},
        {"setencodersource 2", "EncSrc", {"2"}, nullptr},
        {"setcasttitle Morning  Show", "CastTitle", {"Morning  Show"}, nullptr},
        // scheduler (3)
        {"scheduler on 30", "SchedOn", {"on", "30"}, nullptr},
        {"scheduler off", "SchedOn", {"off", ""}, nullptr},
        {"enablegroup News", "EnGroup", {"News"}, nullptr},
        {"disablegroup News", "DisGroup", {"News"}, nullptr},
        {"enableevent E1", "EnEvent", {"E1"}, nullptr},
        {"disableevent E1", "DisEvent", {"E1"}, nullptr},
        {"runevent E1", "RunEvent", {"E1"}, nullptr},
        // relay (4): the command word wins over the address marker
        {"relaystart http://relay.example.com/x", "RelayOn", {"http://relay.example.com/x"}, nullptr},
        {"relaystop", "RelayOff", {}, nullptr},
        // program (5) and download (6)
        {"run \"C:\\Program Files\\tool.exe\" -x", "Run", {"C:\\Program Files\\tool.exe", "-x"}, nullptr},
        {"download podcast http://x.example/feed D:\\Pod", "Download", {"podcast", "http://x.example/feed", "D:\\Pod"},
         nullptr},
        {"download http://x.example/f.mp3 \"D:\\My Pod\\f.mp3\"", "Download", {"", "http://x.example/f.mp3", "D:\\My Pod\\f.mp3"},
         nullptr},
    };
    QSet<int> cats;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Line);
        // Starts as neither a row nor the -1 that means "not recognised", so a call that leaves it
        // alone is noticed.
        int idx = -2;
        QStringList values;
        // ASSERT and not EXPECT: the checks after it use idx to read the catalogue, which makes no
        // sense without a recognised line.
        ASSERT_TRUE(ParseCommandLine(QString::fromUtf8(c.Line), idx, values));
        ASSERT_GE(idx, 0);
        EXPECT_EQ(S(CmdDefAt(idx).Key), c.Key);
        EXPECT_EQ(values, c.Values);
        // Building from the parsed values has to give the line back. Where several spellings are
        // accepted, Rebuilt holds the one that is written, as with "PAUSE" and "pause".
        EXPECT_EQ(S(BuildCommandLine(idx, values)), c.Rebuilt ? c.Rebuilt : c.Line);
        cats << CmdDefAt(idx).Category;
    }
    // Makes sure the table above has at least one line for each of the seven categories.
    EXPECT_EQ(cats.size(), 7);
}

// A line has to fit a row completely. "play" lacks its number, "stop now" and "play 3 4" have
// something left over, "next abc" offers a value of the wrong kind, and "setvolume" only begins
// like a known command word.
TEST(CmdLine, LinesThatAreNotRecognised) {
    for (const char *line : {"", "   ", "stop now", "setvolume 5", "song.mp3", "play", "next abc", "play 3 4",
                             "setencodersource 7"}) {
        SCOPED_TRACE(line);
        // Starts as a valid row, so the check for -1 proves that a failed parse resets it and the
        // caller is not left with an old row.
        int idx = 5;
        QStringList values;
        EXPECT_FALSE(ParseCommandLine(QString::fromUtf8(line), idx, values));
        EXPECT_EQ(idx, -1);
    }
}

TEST(CmdLine, BuildingRules) {
    const int getFile = CmdIndexOf("GetFile");
    EXPECT_EQ(S(BuildCommandLine(getFile, {"D:\\x"})), "getfile D:\\x"); // missing values count as empty
    // The blank in each path calls for quotes, "true" switches /delete on just as "1" does, and
    // the empty second value disappears without leaving a doubled blank.
    EXPECT_EQ(S(BuildCommandLine(getFile, {"D:\\A B", "", "true", "D:\\C D"})), "getfile \"D:\\A B\" /delete /move=\"D:\\C D\"");
    // A value that comes with quotes does not get a second pair.
    EXPECT_EQ(S(BuildCommandLine(getFile, {"\"D:\\A B\""})), "getfile \"D:\\A B\"");
    // This row's path is trimmed but not quoted in spite of its blank; whether quotes are added
    // depends on the parameter.
    EXPECT_EQ(S(BuildCommandLine(CmdIndexOf("GetRndPL"), {" D:\\My Lists "})), "getrandomplaylist D:\\My Lists");
    EXPECT_EQ(S(BuildCommandLine(CmdIndexOf("Next"), {})), "next");
    // "0" means off, so the slash that marks the folder's switch is not added.
    EXPECT_EQ(S(BuildCommandLine(CmdIndexOf("Folder"), {"D:\\Rock", "0"})), "D:\\Rock");
    // Row numbers just past either end of the table give an empty line.
    EXPECT_EQ(S(BuildCommandLine(43, {"x"})), "");
    EXPECT_EQ(S(BuildCommandLine(-1, {})), "");
    // A switch turns into its word for "1" or "true" in any case; another text such as "yes"
    // counts as off and gives nothing.
    EXPECT_EQ(S(FormatCmdParam(CmdParAt(CmdIndexOf("Stream"), 1), "TRUE")), "podcast");
    EXPECT_EQ(S(FormatCmdParam(CmdParAt(CmdIndexOf("Stream"), 1), "yes")), "");
}

TEST(CmdLine, BuildingBlocks) {
    // Blanks separate only outside quotes, and the quotes stay in the token. A quote may also open
    // in the middle of one, so d"e f" is a single token.
    EXPECT_EQ(SplitCommandTokens("  a  \"b  c\" d\"e f\"  "), (QStringList{"a", "\"b  c\"", "d\"e f\""}));
    // Trims the blanks first, then takes off one pair of quotes. A lone quote is not a pair and
    // stays, and of two pairs the inner one remains.
    EXPECT_EQ(S(UnquoteToken(" \"x y\" ")), "x y");
    EXPECT_EQ(S(UnquoteToken("\"")), "\"");
    EXPECT_EQ(S(UnquoteToken("\"\"a\"\"")), "\"a\"");
    const TCmdPar dur = CmdParAt(CmdIndexOf("Stream"), 2);
    // The duration needs its "#" and nothing but digits after it, which keeps a bare "60" from
    // being taken for one.
    EXPECT_TRUE(MatchCmdParam(dur, "#60"));
    EXPECT_FALSE(MatchCmdParam(dur, "60"));
    EXPECT_FALSE(MatchCmdParam(dur, "#6x"));
    EXPECT_TRUE(MatchCmdParam(CmdParAt(CmdIndexOf("GetFile"), 1), "/RANDOM"));
    // The prefix is found in any case, and the quotes around the value go with it.
    EXPECT_EQ(S(StripParamPrefix(CmdParAt(CmdIndexOf("GetFile"), 3), "/MOVE=\"D:\\a b\"")), "D:\\a b");
    // A marker that is an ending is still found when an option such as "#3" follows it. One such
    // as "tts=" counts only at the start of the line, and "://" does not count in a line that
    // begins with "tts=". An empty marker matches nothing, or it would claim every line.
    EXPECT_TRUE(EntryMarkerMatches(".comment", "News.COMMENT #3"));
    EXPECT_FALSE(EntryMarkerMatches("", "anything"));
    EXPECT_TRUE(EntryMarkerMatches("://", "http://host/x"));
    EXPECT_FALSE(EntryMarkerMatches("://", "tts=see http://host"));
    EXPECT_FALSE(EntryMarkerMatches("tts=", "say tts=x"));
    QStringList v;
    // With no tokens at all, a row matches only if its parameters may be left out: "play" needs
    // its number, while "next" matches and still gets one empty value for each of its two
    // parameters.
    EXPECT_FALSE(MatchCmdParams(CmdIndexOf("Play"), {}, v));
    EXPECT_TRUE(MatchCmdParams(CmdIndexOf("Next"), {}, v));
    EXPECT_EQ(v, (QStringList{"", ""}));
}

TEST(CmdLine, GeneratorLinesAndEntryRows) {
    // Blanks around the line and the case of the word do not matter, but the word has to be whole,
    // so "generated" is no generator line. A "run" line counts only if it starts the generator's
    // own program.
    EXPECT_TRUE(IsGeneratorLine("  Generate Morning "));
    EXPECT_TRUE(IsGeneratorLine("GENERATE"));
    EXPECT_TRUE(IsGeneratorLine("run C:\\Gen\\darizozuzoriduzododu.exe job.xml"));
    EXPECT_FALSE(IsGeneratorLine("generated"));
    EXPECT_FALSE(IsGeneratorLine("run C:\\tool.exe"));
    // Adds ".command" unless the line already carries such an ending in any case, or is another
    // kind of entry such as a comment. In the "load" line the command word decides, although the
    // line ends like a playlist.
    EXPECT_EQ(S(NormalizeCommandLine("stop")), "stop.command");
    EXPECT_EQ(S(NormalizeCommandLine("stop.COMMAND")), "stop.COMMAND");
    EXPECT_EQ(S(NormalizeCommandLine("News.comment")), "News.comment");
    EXPECT_EQ(S(NormalizeCommandLine("load D:\\a.m3u8")), "load D:\\a.m3u8.command");
    // A generator line is named by the presets it generates from, a title
    // without an artist; its options (times with colons) are no part of it.
    const struct {
        // An ordinary command's title ends in " -", which leaves the second half of "artist -
        // title" empty; a generator line with presets has no such tail. In the "run" line the
        // quoted value "Night Mix|Morning" is split at the bar and joined as "Night Mix, Morning".
        // The relay line shows what follows its first colon, up to the question mark.
        const char *Line, *Title;
    } titles[] = {
        {"stop.command", "stop -"},
        {"relaystart http://r.example/start.php?dj=Anna", "//r.example/start.php -"},
        {"setcasttitle News: Today", "News: Today -"},
        {"generate Morning.command", "Morning"},
        {"generate Night Mix | -starttime=06:00:00 -startday=now", "Night Mix"},
        {"run DarizozuZoriduzodOdu.exe \"-preset=Night Mix|Morning\" -n=3|1 -starttime=06:00:00.command",
         "Night Mix, Morning"},
        {"generate.command", "generate -"}, // no preset: a command like any other
    };
    for (const auto &t : titles)
        EXPECT_EQ(S(CommandTitle(t.Line)), t.Title) << t.Line;
    const struct {
        const char *Line, *ExtInf;
    } rows[] = {
        {"load D:\\Lists\\show.m3u8.command", "#EXTINF:0,\\Lists\\show.m3u8 -"}, // the colon tail of a drive path
        {"generate Morning.command", "#EXTINF:0,Morning"},
    };
    for (const auto &c : rows) {
        // The row's text is "#EXTINF:0," followed by the command's title, so both kinds of title,
        // with and without the tail, have to come through here unchanged.
        const TEntryRow r = EntryRowFromLine(c.Line);
        EXPECT_TRUE(r.IsCommand) << c.Line;
        EXPECT_EQ(S(r.ExtInf), c.ExtInf) << c.Line;
    }
}

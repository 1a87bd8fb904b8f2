// The entries the fixed commands become, with what each asks and refuses.
#include "commands/commandbuild.h"
#include "core/entrykinds.h"
#include "core/texts/texts.h"
#include "../commands/recordingsink.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

namespace {
// Turns a QString into UTF-8 so that EXPECT_EQ compares by content with the const char* columns of
// the tables and prints readable text on a failure.
std::string S(const QString &T) { return T.toStdString(); }

// GoogleTest builds a fresh fixture for each TEST_F, so changes to Env or the scripted answers end
// with the test. Inside a test they carry over from row to row, which is why the loops set them
// again each time.
class CommandBuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        LoadTransTable(QStringLiteral("de"));
        Env.RelayRoot = QStringLiteral("https://relay.example/start.php?dj=");
        Env.TriggerRoot = QStringLiteral("http://site.example/trigger.php?show=");
        Env.CurFTPDir = QStringLiteral("/Music");
        // Server paths under "/" are drive paths on E:.
        Env.FtpToDrive = [](const QString &P) {
            // "/Music/Rock" becomes "E:\Music\Rock". A path without a leading slash gives a null
            // string, which is how the tests make a folder lie outside the roots. The copy is
            // needed because replace() changes its string in place and P is const.
            return P.startsWith(QLatin1Char('/')) ? QStringLiteral("E:") + QString(P).replace(QLatin1Char('/'), QLatin1Char('\\'))
                                                   : QString();
        };
    }
    TProgramDir Dir;
    // No test hands Dialogs or Sink to the builders; they are scripted before the call and read
    // after it.
    TScriptedDialogs Dialogs;
    TRecordingSink Sink;
    TCommandEnv Env;
};
} // namespace

TEST_F(CommandBuildTest, EntryOfEveryVerb) {
    struct Case {
        const char *Verb;
        QList<QString> Answers; // input boxes; none left: Cancel
        // Row below Env.CurFTPDir: "Rock" under "/Music" gives E:\Music\Rock, an empty one the
        // current folder itself.
        const char *FolderRow;
        bool OK;
        // All three stay empty in the refused rows, so a refusal must not leave a half-built entry
        // behind.
        const char *FileName, *ExtInf, *RawParam;
        bool External;
    };
    // A title without " - " gets " -" appended, while "News - Today" stays as it is. Links are
    // encoded in FileName and RawParam but readable in ExtInf; without %26 the "&" in "Morning
    // Show&x=1" would start a new query parameter. Verbs are case-sensitive, so "Stop" is refused,
    // and dummytrack is refused here because BuildDummyTrack handles it.
    const Case cases[] = {
        {"stop", {}, "", true, "stop.command", "stop -", "", false},
        {"relaystop", {}, "", true, "relaystop.command", "relaystop -", "", false},
        {"clearplaylist up", {}, "", true, "clearplaylist up.command", "clearplaylist up -", "", false},
        {"connect", {}, "", true, "connect.command", "connect -", "", false},
        {"disconnect", {}, "", true, "disconnect.command", "disconnect -", "", false},
        // A full address is the relay itself; its title is the colon tail.
        {"relaystart", {"https://live.example/anna"}, "", true, "relaystart https://live.example/anna.command",
         "//live.example/anna -", "https://live.example/anna", true},
        // A name goes behind the relay link, encoded as part of its address.
        {"relaystart", {"Anna"}, "", true, "relaystart https://relay.example/start.php?dj=Anna.command",
         "//relay.example/start.php?dj=Anna -", "https://relay.example/start.php?dj=Anna", false},
        {"relaystart", {"Anna & Bo"}, "", true,
         "relaystart https://relay.example/start.php?dj=Anna%20%26%20Bo.command",
         "//relay.example/start.php?dj=Anna & Bo -", "https://relay.example/start.php?dj=Anna%20%26%20Bo", false},
        {"relaystart", {}, "", false, "", "", "", false},
        {"relaystart", {"  "}, "", false, "", "", "", false},
        {"getrandomplaylist", {}, "", true, "getrandomplaylist E:\\Music.command", "Music -", "E:\\Music", false},
        {"getrandomplaylist", {}, "Rock", true, "getrandomplaylist E:\\Music\\Rock.command", "Rock -",
         "E:\\Music\\Rock", false},
        {"setsendung", {"Morning Show&x=1"}, "", true,
         "download http://site.example/trigger.php?show=Morning%20Show%26x%3D1.command",
         "//site.example/trigger.php?show=Morning Show&x=1 -",
         "http://site.example/trigger.php?show=Morning%20Show%26x%3D1", false},
        {"setsendung", {}, "", false, "", "", "", false},
        {"setcasttitle", {"News - Today"}, "", true, "setcasttitle News - Today.command", "News - Today",
         "News - Today", false},
        {"setcasttitle", {"Weather"}, "", true, "setcasttitle Weather.command", "Weather -", "Weather", false},
        // Cancel never goes on with the default text.
        {"setcasttitle", {}, "", false, "", "", "", false},
        {"dummytrack", {"x"}, "", false, "", "", "", false},
        {"Stop", {}, "", false, "", "", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Verb) + " " + (c.Answers.isEmpty() ? "<cancel>" : S(c.Answers.first())));
        Dialogs.InputAnswers = c.Answers;
        Env.FolderRow = QLatin1String(c.FolderRow);
        // No expected value contains "Artist - Song", so a row fails if this text slips into its
        // entry, for example after a cancelled setcasttitle.
        const TCommandBuild b = BuildCommandEntry(QLatin1String(c.Verb), QStringLiteral("Artist - Song"), Env);
        EXPECT_EQ(b.OK, c.OK);
        EXPECT_EQ(S(b.FileName), c.FileName);
        EXPECT_EQ(S(b.ExtInf), c.ExtInf);
        EXPECT_EQ(S(b.RawParam), c.RawParam);
        EXPECT_EQ(b.IsExternalLink, c.External);
        // Questions is not cleared between rows, so one unexpected message also fails the rows
        // after it. Cancelled and blank input must end without a message.
        EXPECT_TRUE(Dialogs.Questions.isEmpty()) << S(Dialogs.Questions.value(0).Text);
    }
    // The editor rows of a command and of an external relay.
    TCommandBuild stop;
    // Filled by hand, so CommandEntryRow is checked apart from BuildCommandEntry.
    stop.FileName = QStringLiteral("stop.command");
    stop.ExtInf = QStringLiteral("stop -");
    stop.OK = true;
    const TEntryRow r = CommandEntryRow(stop);
    EXPECT_EQ(S(r.Caption), "stop.command");
    EXPECT_EQ(S(r.ExtInf), "#EXTINF:0,stop -");
    EXPECT_EQ(r.ImageIndex, ImgCommand);
    // Only the flag changes and the file name is still stop.command, so the image depends on the
    // flag and not on the verb.
    stop.IsExternalLink = true;
    EXPECT_EQ(CommandEntryRow(stop).ImageIndex, ImgRelayCommand);
}

TEST_F(CommandBuildTest, MissingLinksAndFoldersOutsideAreSaidAndShown) {
    struct Case {
        const char *Verb, *Key;
        // A full copy of the fixture's environment with one setting spoiled, so each refusal has a
        // single cause.
        TCommandEnv Change;
    };
    TCommandEnv noRelay = Env, noTrigger = Env, outside = Env;
    // Blanks alone count as a missing link, just like the cleared TriggerRoot below.
    noRelay.RelayRoot = QStringLiteral("  ");
    noTrigger.TriggerRoot.clear();
    outside.CurFTPDir = QStringLiteral("elsewhere");
    const Case cases[] = {{"relaystart", "Trk-Cmd-Rel-Err", noRelay},
                          {"setsendung", "Trk-Cmd-STi-Err", noTrigger},
                          {"getrandomplaylist", "Trk-Cmd-Outside-Err", outside}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Verb);
        Dialogs.Questions.clear();
        // This answer is bait: an input box would use it up, and the size check at the end of the
        // loop would find 0 instead of 1.
        Dialogs.InputAnswers = {QStringLiteral("never asked")};
        EXPECT_FALSE(BuildCommandEntry(QLatin1String(c.Verb), QString(), c.Change).OK);
        // ASSERT stops here because first() must not be called on an empty list.
        ASSERT_EQ(Dialogs.Questions.size(), 1);
        EXPECT_EQ(S(Dialogs.Questions.first().Text), S(Tr(QLatin1String(c.Key))));
        EXPECT_TRUE(Sink.Said(Tr(QLatin1String(c.Key))));
        EXPECT_EQ(Dialogs.InputAnswers.size(), 1); // nothing asked
    }
    // Without a file-tab folder the random playlist ends without a word.
    TCommandEnv none = Env;
    // An empty folder differs from one outside the roots: both are refused, but only the latter
    // shows a message.
    none.CurFTPDir.clear();
    Dialogs.Questions.clear();
    EXPECT_FALSE(BuildCommandEntry(QStringLiteral("getrandomplaylist"), QString(), none).OK);
    EXPECT_TRUE(Dialogs.Questions.isEmpty());
}

TEST_F(CommandBuildTest, DummyTrackNamedByThePresenter) {
    struct Case {
        QList<QString> Answers;
        const char *FolderRow;
        bool OK;
        const char *Caption, *Folder, *ExtInf;
    };
    // "Intro" gains .mp3, while "Jingle-A.MP3" keeps its own ending, recognised in either case.
    // The title drops the ending, and a hyphen without blanks is no separator, so it becomes
    // "Jingle-A -". The name "teil" is refused just like an empty one.
    const Case cases[] = {
        {{"Intro"}, "", true, "Intro.mp3", "E:\\Music\\", "#EXTINF:1200,Intro -"},
        {{"Jingle-A.MP3"}, "Rock", true, "Jingle-A.MP3", "E:\\Music\\Rock\\", "#EXTINF:1200,Jingle-A"},
        {{"teil"}, "", false, "", "", ""},
        {{""}, "", false, "", "", ""},
        {{}, "", false, "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Answers.isEmpty() ? std::string("<cancel>") : S(c.Answers.first()));
        Dialogs.InputAnswers = c.Answers;
        Env.FolderRow = QLatin1String(c.FolderRow);
        const TDummyTrack d = BuildDummyTrack(Env);
        EXPECT_EQ(d.OK, c.OK);
        EXPECT_EQ(S(d.Caption), c.Caption);
        // The folder ends in a backslash, so the caption can follow it directly.
        EXPECT_EQ(S(d.Folder), c.Folder);
        EXPECT_EQ(S(d.ExtInf), c.ExtInf);
    }
    // Checked once after the loop, so it holds as soon as any one row has reported this text.
    EXPECT_TRUE(Sink.Said(Tr(QStringLiteral("Trk-Cmd-DuT-Msg"))));
    // A folder outside the roots: said, shown, nothing made.
    Env.CurFTPDir = QStringLiteral("elsewhere");
    // With a valid name waiting, the refusal can come only from the folder and not from a
    // cancelled box.
    Dialogs.InputAnswers = {QStringLiteral("Intro")};
    EXPECT_FALSE(BuildDummyTrack(Env).OK);
    // Nothing has cleared Questions in this test, so a count of 1 also shows that the refused
    // names above raised no message box.
    ASSERT_EQ(Dialogs.Questions.size(), 1);
    EXPECT_EQ(S(Dialogs.Questions.first().Text), S(Tr(QStringLiteral("Trk-Cmd-Outside-Err"))));
}

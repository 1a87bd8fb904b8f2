// The rules of the song-request and listener-message dialogs and of the
// message folder, without a widget or a peer.
#include "support/liveentryfortests.h"
#include "backend/requests/songrequest.h"
#include "core/texts/texts.h"
#include "files/rootmapping.h"
#include "library/msgwatch/msgwatch.h"
#include "library/reqmsg/msgformstate.h"
#include "library/reqmsg/songreqstate.h"
#include "onair/liverequests.h"
#include "platform/inifile.h"
#include "support/stubplayout.h"
#include "support/testsupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QLocale>
#include <algorithm>
#include <gtest/gtest.h>

namespace {
// Converts to UTF-8, so the umlauts and quotation marks of a German text compare directly with a
// source literal and a failed check prints readable words.
std::string S(const QString &T) { return T.toStdString(); }

// The fixture each test starts from: German texts, one root mapping and no handled requests. The
// expected strings and drive paths below hold only with this setup, so a change here shows up in
// many tests at once.
class ReqMsgRules : public ::testing::Test {
protected:
    void SetUp() override {
        // The language files must be in place before the table is loaded, as LoadTransTable reads
        // the text files under this directory.
        Dir.InstallLanguageFiles();
        LoadTransTable(QStringLiteral("de"));
        // Server folder "/" stands for drive E:\, so "E:\Music\Noon.mp3" is "/Music/Noon.mp3" on
        // the server. A path on another drive, such as D:\, has no server path and counts as not
        // reachable.
        SetRootMaps({{"/", "E:\\", Dir.Dir() + "/"}});
        ForgetHandledRequestsForTests(); // a mark of a test before would hold a request of this one
    }
    // The mapping is set process-wide, not in the fixture, so it has to be emptied or it would
    // reach into the next test.
    void TearDown() override { SetRootMaps({}); }
    TProgramDir Dir;
};

// Sets just what the rules below look at. The time of the request keeps its default, which is why
// an announcement further down reads "wartet seit 0 s".
TSongRequest Req(const QString &Id, const QString &File, const QString &Msg = {}, bool Played = false) {
    TSongRequest r;
    r.Id = Id;
    r.FileName = File;
    r.Message = Msg;
    r.Played = Played;
    return r;
}
} // namespace

// Mode 0 puts "tts=" in front, mode 1 puts ".comment" behind, and another mode gives no entry.
// Playlist text is line based, so a break left in a message would end its line early: "\r\n"
// counts as one break and becomes one blank, while a tab or bell is dropped without a blank.
TEST_F(ReqMsgRules, MessageEntryKeepsControlCharactersOutOfThePlaylist) {
    const struct {
        const char *Message;
        int Mode;
        const char *Entry;
    } cases[] = {
        {"Happy birthday", 1, "Happy birthday.comment"},
        {"Happy birthday", 0, "tts=Happy birthday"},
        {"  Gruß  ", 0, "tts=  Gruß  "},          // untrimmed
        {"   ", 0, ""},                            // blanks only: no entry
        {"Hallo", 2, ""},                          // no such mode
        {"Hallo\r\nWelt", 0, "tts=Hallo Welt"},    // a line break becomes a blank
        {"Eins\nZwei\rDrei", 1, "Eins Zwei Drei.comment"},
        {"Tab\there\x07", 0, "tts=Tabhere"},       // other control characters go
        {"\r\n\r\n", 0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RequestMessageEntry(QString::fromUtf8(c.Message), c.Mode), QString::fromUtf8(c.Entry)) << c.Message;
    // In the editor the note precedes the file with its own title line.
    TSongReqState st;
    // Mode 1, so the note is expected as "Happy birthday.comment" rather than with the "tts="
    // prefix.
    st.MsgMode = 1;
    // The message has a line break on purpose: the editor row has to go through the same cleaning
    // as the entry above. The 52 comes back as Image of the file's row.
    const QList<TEditorRow> rows = st.EditorRowsOf(Req("1", "E:\\Music\\Noon.mp3", "Happy\r\nbirthday"), 52);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].Caption, "Happy birthday.comment");
    EXPECT_EQ(rows[0].ExtInf, "#EXTINF:0,Happy birthday.comment");
    // The note is text and not a file, so it has no folder and no server path that could be looked
    // up.
    EXPECT_TRUE(rows[0].Folder.isEmpty());
    EXPECT_EQ(rows[1].Caption, "Noon.mp3");
    EXPECT_EQ(rows[1].Folder, "E:\\Music\\");
    // The note is complete as it is; the file's line is read from the server.
    EXPECT_TRUE(rows[0].ServerPath.isEmpty());
    // The length is 0 and the title is the bare file name until the server has been asked.
    EXPECT_EQ(rows[1].ExtInf, "#EXTINF:0,Noon.mp3");
    EXPECT_EQ(rows[1].Image, 52);
    // The drive path translated through the fixture's root mapping, with backslashes turned into
    // slashes.
    EXPECT_EQ(rows[1].ServerPath, "/Music/Noon.mp3");
    // A message of blanks gives no note, so the file's row stands alone.
    EXPECT_EQ(st.EditorRowsOf(Req("1", "E:\\Music\\Noon.mp3", "  "), 52).size(), 1);
}

// Pins the borders between the units. A negative age counts as 0, the smaller rest is dropped and
// not rounded (3599 s is 59 min), and a full hour leaves out its minutes. 7322 s is 2 * 3600 + 2 *
// 60 + 2, hence "2 h 2 min".
TEST_F(ReqMsgRules, AgeTexts) {
    const struct {
        int Secs;
        const char *Text;
    } cases[] = {{-5, "0 s"}, {0, "0 s"}, {59, "59 s"}, {60, "1 min"}, {3599, "59 min"},
                 {3600, "1 h"}, {3660, "1 h 1 min"}, {7322, "2 h 2 min"}};
    for (const auto &c : cases)
        EXPECT_EQ(RequestAgeText(c.Secs), QString::fromUtf8(c.Text)) << c.Secs;
}

// Before and After need a chosen request and exactly one selected row in the target; two rows
// leave no clear place. End needs a chosen request and a page that takes entries. Next also needs
// the live page, as only that list has a playing title; its visibility depends on the page alone,
// so the item is shown but disabled when no request is chosen.
TEST_F(ReqMsgRules, PopupStatesFollowSelectionAndTargetPage) {
    auto t = [](TInsertPage P, int Sel) {
        TInsertTarget x;
        x.Page = P;
        x.Selected = Sel;
        return x;
    };
    const struct {
        int Selected;
        TInsertTarget Target;
        bool Before, After, Next, NextVisible, End;
    } cases[] = {
        {1, t(TInsertPage::Editor, 1), true, true, false, false, true},
        {1, t(TInsertPage::Editor, 0), false, false, false, false, true}, // nothing chosen in the editor: end only
        {2, t(TInsertPage::Editor, 2), false, false, false, false, true},
        {1, t(TInsertPage::Live, 1), true, true, true, true, true},
        {1, t(TInsertPage::Live, 0), false, false, true, true, true},
        {0, t(TInsertPage::Live, 1), false, false, false, true, false},   // no request chosen
        {3, t(TInsertPage::Other, 1), false, false, false, false, false},
    };
    for (const auto &c : cases) {
        const TInsertMenu m = InsertMenuState(c.Selected, c.Target);
        EXPECT_EQ(m.Before, c.Before);
        EXPECT_EQ(m.After, c.After);
        EXPECT_EQ(m.Next, c.Next);
        EXPECT_EQ(m.NextVisible, c.NextVisible);
        EXPECT_EQ(m.End, c.End);
    }
}

// The insert menu's items name where they put the entries, and the report
// says where they went.
TEST_F(ReqMsgRules, MenusAndReportsNameThePlace) {
    // One selected row with its position and caption. The caption goes into the texts for Before
    // and After, while Next and End name a place that does not depend on the row.
    TInsertTarget live;
    live.Page = TInsertPage::Live;
    live.Selected = 1;
    live.LivePosText = QStringLiteral("4");
    live.RowCaption = QStringLiteral("Mila.mp3");
    const TInsertMenu m = InsertMenuState(1, live);
    EXPECT_EQ(S(m.BeforeText), "Vor „Mila.mp3“ in die Sendeliste einfügen");
    EXPECT_EQ(S(m.AfterText), "Nach „Mila.mp3“ in die Sendeliste einfügen");
    EXPECT_EQ(S(m.NextText), "In die Sendeliste nach dem laufenden Titel einfügen");
    EXPECT_EQ(S(m.EndText), "Ans Ende der Sendeliste anhängen");
    EXPECT_EQ(S(InsertPlaceText(ipNext, live)), "nach dem laufenden Titel");
    EXPECT_EQ(S(InsertPlaceText(ipEnd, live)), "ans Ende der Sendeliste");
    // The first three numbers count requests outside the server folders, not inserted, and
    // inserted; the next two count deleted and not deleted. A deleted count of -1 means no
    // deletion is reported, so the sentence about it is missing here and present in the next check
    // with 1.
    EXPECT_EQ(S(TSongReqState::InsertReport(0, 0, 1, -1, 0, {}, InsertPlaceText(ipBefore, live)).Text),
              "1 Wunsch in die Sendeliste vor „Mila.mp3“ eingefügt.");
    // The list read after the insert shows it elsewhere: that, not the row aimed at.
    const QStringList shown{QStringLiteral("Die Sendeliste hat sich inzwischen geändert: „x.mp3“ steht jetzt an Position 3")};
    EXPECT_EQ(S(TSongReqState::InsertReport(0, 0, 1, 1, 0, {}, InsertPlaceText(ipBefore, live), {}, shown).Text),
              "1 Wunsch in die Sendeliste eingefügt. Die Sendeliste hat sich inzwischen geändert: „x.mp3“ steht jetzt "
              "an Position 3. 1 Wunsch gelöscht.");
    // Starts as true so that the check below proves the report clears it; a report without a
    // problem needs no message box.
    bool liveBox = true;
    // The numbers differ from those of the song requests: here the second one counts the messages
    // that went in, not those that failed. Swapping the two signatures in one's head turns a
    // success into an error.
    EXPECT_EQ(S(TMsgFormState::InsertReport(0, 1, 0, liveBox, {}, InsertPlaceText(ipAfter, live), {}, shown)),
              "1 Nachricht in die Sendeliste eingefügt. Die Sendeliste hat sich inzwischen geändert: „x.mp3“ steht "
              "jetzt an Position 3.");
    EXPECT_FALSE(liveBox);
    TInsertTarget editor;
    editor.Page = TInsertPage::Editor;
    editor.Selected = 1;
    // Editor rows count from 0 and the report counts from 1: after row 2 the insert starts at
    // index 3, which is said as "an Position 4".
    editor.EditorIndex = 2;
    editor.EditorRows = 5;
    editor.RowCaption = QStringLiteral("b.mp3");
    EXPECT_EQ(S(InsertMenuState(1, editor).AfterText), "Nach „b.mp3“ in die Playlist einfügen");
    EXPECT_EQ(S(InsertMenuState(1, editor).EndText), "Ans Ende der Playlist anhängen");
    bool box = true;
    EXPECT_EQ(S(TMsgFormState::InsertReport(0, 2, 0, box, {}, InsertPlaceText(ipAfter, editor))),
              "2 Nachrichten in die Playlist an Position 4 eingefügt.");
}

// In the editor an index counts from 0: before row 2 is 2, after it is 3, and the end is the row
// count 5. The editor has no playing title, so Next falls back to the end.
TEST_F(ReqMsgRules, StartIndexNeverPutsAnAfterAtTheTop) {
    TInsertTarget ed;
    ed.Page = TInsertPage::Editor;
    ed.EditorIndex = 2;
    ed.EditorRows = 5;
    EXPECT_EQ(InsertStartIndex(ipBefore, ed), 2);
    EXPECT_EQ(InsertStartIndex(ipAfter, ed), 3);
    EXPECT_EQ(InsertStartIndex(ipNext, ed), 5);
    EXPECT_EQ(InsertStartIndex(ipEnd, ed), 5);
    TInsertTarget live;
    live.Page = TInsertPage::Live;
    // On the live page positions count from 1, with -1 for the end and -2 for the place after the
    // playing entry. "4" gives 5 for After, and " 7 " is trimmed and gives 8. A text that is not
    // wholly a number gives -1: read as 0, an After would become 1 and land at the top.
    const struct {
        const char *PosText;
        int Position, Index;
    } cases[] = {
        {"4", ipBefore, 4}, {"4", ipAfter, 5},  {" 7 ", ipAfter, 8}, {"4", ipNext, -2}, {"4", ipEnd, -1},
        {"", ipBefore, -1}, {"", ipAfter, -1}, {"x", ipAfter, -1},   {"3a", ipBefore, -1},
    };
    for (const auto &c : cases) {
        live.LivePosText = QLatin1String(c.PosText);
        EXPECT_EQ(InsertStartIndex(c.Position, live), c.Index) << c.PosText << " " << c.Position;
    }
}

// The requests of a dialog's live insert for each place: kinds, positions,
// and how each goes after the one before.
TEST_F(ReqMsgRules, LiveItemsChangeForEachPlace) {
    // Item 0 has a message entry and a file, item 1 only a file, so each case has to produce three
    // requests.
    const QList<TInsertItem> two = {{"tts=Hi", "E:\\a.mp3"}, {QString(), "E:\\b.mp3"}};
    // The name is the caption of both requests of an item, so a refused entry can be traced to its
    // file: the lines below show "tts=Hi (a.mp3)".
    const QStringList names = {"a.mp3", "b.mp3"};
    // One request as a line: its place, file, caption, then its flags.
    auto line = [](const TLiveRequest &R) {
        QString l;
        switch (R.Target().Kind()) {
        case TLiveTarget::Before: l = QStringLiteral("before ") + R.Target().Caption(); break;
        case TLiveTarget::After: l = QStringLiteral("after ") + R.Target().Caption(); break;
        case TLiveTarget::AfterPlaying: l = QStringLiteral("next"); break;
        case TLiveTarget::AtEnd: l = QStringLiteral("end"); break;
        case TLiveTarget::AfterPrevious: l = QStringLiteral("follows"); break;
        default: l = QStringLiteral("other"); break;
        }
        l += QLatin1Char(' ') + R.File() + QStringLiteral(" (") + R.Caption + QLatin1Char(')');
        // No expected line holds this flag or the refusal flag below, so a request of another
        // kind, or one that depends on a refusal, fails the comparison.
        if (R.Kind() != TLiveRequest::Insert)
            l += QStringLiteral(" not an insert");
        if (R.OnlyWhenApplied)
            l += QStringLiteral(" if-in");
        if (R.OnlyWhenRefused || R.StopWhenRefused)
            l += QStringLiteral(" refusal-flag");
        return l;
    };
    // Index 3 counts from 0 in the list of files, and the text "4" is the same row counted from 1;
    // both have to name E:\Mila.mp3.
    const TLiveEntry mila = TLiveEntryForTests::Make({QStringLiteral("E:\\a.mp3"), QStringLiteral("E:\\b.mp3"), QStringLiteral("E:\\c.mp3"),
                           QStringLiteral("E:\\Mila.mp3")},
                          3, QStringLiteral("4"), QStringLiteral("Mila.mp3"));
    const struct {
        const char *Name;
        int Position;
        // Whether the target carries the row as it was shown. Without it, Before and After are
        // expected to become an append, even when a position text is there.
        bool Anchored;
        const char *PosText;
        TLivePlace Place;
        QStringList Lines;
        // Indexes of the requests that carry a file, not a message entry. Normally the entry goes
        // first, giving {1, 2}; at Next the file goes first, giving {0, 2}, because whatever is
        // inserted later after the playing title lands above what went in earlier.
        QList<int> Files;
    } cases[] = {
        {"before the row", ipBefore, true, "4", TLivePlace::Before,
         {"before Mila.mp3 tts=Hi (a.mp3)", "follows E:\\a.mp3 (a.mp3)", "follows E:\\b.mp3 (b.mp3)"}, {1, 2}},
        {"after the row", ipAfter, true, "4", TLivePlace::After,
         {"after Mila.mp3 tts=Hi (a.mp3)", "follows E:\\a.mp3 (a.mp3)", "follows E:\\b.mp3 (b.mp3)"}, {1, 2}},
        // A row not known as shown is no place: a bare position may have moved.
        {"before a row known by its position only: the end", ipBefore, false, "4", TLivePlace::Append,
         {"end tts=Hi (a.mp3)", "end E:\\a.mp3 (a.mp3)", "end E:\\b.mp3 (b.mp3)"}, {1, 2}},
        {"after a row without a position: the end", ipAfter, false, "", TLivePlace::Append,
         {"end tts=Hi (a.mp3)", "end E:\\a.mp3 (a.mp3)", "end E:\\b.mp3 (b.mp3)"}, {1, 2}},
        {"next: the file, then its entry when it went in", ipNext, true, "4", TLivePlace::Next,
         {"next E:\\a.mp3 (a.mp3)", "next tts=Hi (a.mp3) if-in", "next E:\\b.mp3 (b.mp3)"}, {0, 2}},
        {"end", ipEnd, true, "4", TLivePlace::Append,
         {"end tts=Hi (a.mp3)", "end E:\\a.mp3 (a.mp3)", "end E:\\b.mp3 (b.mp3)"}, {1, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TInsertTarget t;
        t.Page = TInsertPage::Live;
        t.Selected = 1;
        t.Local = true;
        t.LivePosText = QLatin1String(c.PosText);
        t.RowCaption = QStringLiteral("Mila.mp3");
        if (c.Anchored)
            t.LiveRow = mila;
        const TLiveItemsChange ch = LiveItemsChange(two, names, c.Position, t);
        QStringList lines;
        for (const TLiveRequest &r : ch.Change.Requests)
            lines << line(r);
        EXPECT_EQ(lines, c.Lines);
        EXPECT_EQ(ch.FileRequests, c.Files);
        // Requests 0 and 1 both belong to item 0 and request 2 to item 1. This holds for each
        // place, even where file and entry trade their order.
        EXPECT_EQ(ch.ItemOf, QList<int>({0, 0, 1}));
        EXPECT_EQ(ch.Change.Kind, TLiveChange::Insert);
        EXPECT_EQ(ch.Change.Place, c.Place);
        // The caption of the row is kept as the anchor in each case, also where the place itself
        // does not use it.
        EXPECT_EQ(S(ch.Change.Anchor), "Mila.mp3");
        EXPECT_TRUE(ch.Change.Local);
    }
}

namespace {
// A playout list in order, changed as the playout system changes it: a
// position counted from 1, -1 the end, -2 right after the playing entry
// (the first). An insert of Refuse is refused in words; one of Silent goes
// in without an answer.
class TOrderPlayout : public TStubPlayout {
public:
    // The first entry is taken as the playing one, so a test has to fill the list before a change
    // runs.
    QStringList List;
    QString Refuse, Silent;

    // Entries are appended, so D is expected to come in empty. The position is sent as text
    // counted from 1, the form that the live target's position text also uses.
    TCtlResult GetPlaylist(TTarget, TPlaylistData &D, QString &) override {
        for (int i = 0; i < List.size(); ++i)
            D.Entries.append({List[i], QString(), QString(), QString::number(i + 1), QString()});
        return crOk;
    }
    // The first entry plays (an insert beside an entry reads where).
    TCtlResult GetPlaybackInfo(TTarget, TPlaybackData &D, QString &) override {
        // Has to agree with AddEntry, where -2 inserts at index 1, directly behind the first
        // entry.
        D.PlaylistPos = QStringLiteral("1");
        D.State = QStringLiteral("play");
        return crOk;
    }
    bool AddEntry(int Pos, const QString &File, const QString &, TTarget) override {
        // Both answers are set anew on each call, so LastRefusal and LastNoAnswer speak of the
        // latest insert only and an earlier refusal does not stick to a later success.
        FRefusal = File == Refuse ? QStringLiteral("Error: locked") : QString();
        FNoAnswer = File == Silent;
        // Returns before the insert: a refused entry leaves the list as it was.
        if (!FRefusal.isEmpty())
            return false;
        // Position 3 becomes index 2, in front of the entry that was third. Positions beyond the
        // list are clamped to its ends, and -2 needs at least one entry in the list.
        const int at = Pos == -1 ? int(List.size()) : Pos == -2 ? 1 : std::clamp(Pos - 1, 0, int(List.size()));
        List.insert(at, File);
        // A silent entry is already in the list when false is returned. The caller can tell this
        // from a refusal by LastNoAnswer, and must not say that the entry was left out.
        return !FNoAnswer;
    }
    QString LastRefusal() const override { return FRefusal; }
    bool LastNoAnswer() const override { return FNoAnswer; }

private:
    QString FRefusal;
    bool FNoAnswer = false;
};
} // namespace

// Two items (the first with its entry) sent through the on-air routine's
// requests: they keep their order in every place, a refused one never moves
// the rest, a refused file sends no entry at next, a refused entry is said
// beside its file that went in, and one without an answer stops the rest and
// is not counted as refused.
TEST_F(ReqMsgRules, LiveItemsKeepTheirOrderAndARefusedOneNeverMovesTheRest) {
    const TInsertItem a{"tts=Hi", "E:\\a.mp3"}, b{QString(), "E:\\b.mp3"};
    const QStringList start = {"E:\\p.mp3", "E:\\x.mp3", "E:\\m.mp3", "E:\\y.mp3"};
    // The row as the dialog saw it in start: index 2, shown as position 3. Cases with another list
    // in Now test that the row is found again by its surroundings and not by this number.
    const TLiveEntry m = TLiveEntryForTests::Make(start, 2, QStringLiteral("3"), QStringLiteral("m.mp3"));
    using O = TLiveOutcome;
    const struct {
        const char *Name;
        int Position;
        QStringList Now; // the list when the change goes
        QString Refuse, Silent;
        QStringList After;
        // The outcome of an item is that of its file. With a refused message entry the item still
        // counts as Applied, and the refusal is told in Said.
        QList<TLiveOutcome> Outcomes; // per item, in the presenter's order
        // The refusal comes first, then the unsure texts, joined with "|". The number not sent
        // counts items, not requests: when the entry of a.mp3 gets no answer, its own file is also
        // held back, yet only b.mp3 is the "1 weiterer Eintrag".
        QString Said;                 // the refusal and what is unsure, as said
    } cases[] = {
        {"before the row", ipBefore, start, {}, {}, {"E:\\p.mp3", "E:\\x.mp3", "tts=Hi", "E:\\a.mp3", "E:\\b.mp3", "E:\\m.mp3", "E:\\y.mp3"}, {O::Applied, O::Applied}, ""},
        {"after the row", ipAfter, start, {}, {}, {"E:\\p.mp3", "E:\\x.mp3", "E:\\m.mp3", "tts=Hi", "E:\\a.mp3", "E:\\b.mp3", "E:\\y.mp3"}, {O::Applied, O::Applied}, ""},
        {"next", ipNext, start, {}, {}, {"E:\\p.mp3", "tts=Hi", "E:\\a.mp3", "E:\\b.mp3", "E:\\x.mp3", "E:\\m.mp3", "E:\\y.mp3"}, {O::Applied, O::Applied}, ""},
        {"end", ipEnd, start, {}, {}, start + QStringList{"tts=Hi", "E:\\a.mp3", "E:\\b.mp3"}, {O::Applied, O::Applied}, ""},
        {"after the row that moved down", ipAfter, QStringList{"E:\\p.mp3", "E:\\n.mp3"} + start.mid(1), {}, {},
         {"E:\\p.mp3", "E:\\n.mp3", "E:\\x.mp3", "E:\\m.mp3", "tts=Hi", "E:\\a.mp3", "E:\\b.mp3", "E:\\y.mp3"}, {O::Applied, O::Applied}, ""},
        // The file went in without its message: said, in the playout's words.
        {"before the row, its entry refused", ipBefore, start, "tts=Hi", {}, {"E:\\p.mp3", "E:\\x.mp3", "E:\\a.mp3", "E:\\b.mp3", "E:\\m.mp3", "E:\\y.mp3"}, {O::Applied, O::Applied},
         "tts=Hi nicht eingefügt: Error: locked"},
        {"next, its entry refused", ipNext, start, "tts=Hi", {}, {"E:\\p.mp3", "E:\\a.mp3", "E:\\b.mp3", "E:\\x.mp3", "E:\\m.mp3", "E:\\y.mp3"}, {O::Applied, O::Applied},
         "tts=Hi nicht eingefügt: Error: locked"},
        {"before the row, the first file refused", ipBefore, start, "E:\\a.mp3", {}, {"E:\\p.mp3", "E:\\x.mp3", "tts=Hi", "E:\\b.mp3", "E:\\m.mp3", "E:\\y.mp3"}, {O::Refused, O::Applied}, "a.mp3 nicht eingefügt: Error: locked"},
        {"next, the first file refused: no entry for it", ipNext, start, "E:\\a.mp3", {}, {"E:\\p.mp3", "E:\\b.mp3", "E:\\x.mp3", "E:\\m.mp3", "E:\\y.mp3"}, {O::Refused, O::Applied}, "a.mp3 nicht eingefügt: Error: locked"},
        {"end, the first file refused", ipEnd, start, "E:\\a.mp3", {}, start + QStringList{"tts=Hi", "E:\\b.mp3"}, {O::Refused, O::Applied}, "a.mp3 nicht eingefügt: Error: locked"},
        {"before the row, its entry unanswered", ipBefore, start, {}, "tts=Hi", {"E:\\p.mp3", "E:\\x.mp3", "tts=Hi", "E:\\m.mp3", "E:\\y.mp3"}, {O::NoAnswer, O::NotSent},
         "a.mp3: RadioBOSS antwortet nicht, die Sendeliste wird neu gelesen|1 weiterer Eintrag nicht gesendet"},
        // At next the last item goes first: without its answer, the first is not sent.
        {"next, the last item's file unanswered", ipNext, start, {}, "E:\\b.mp3", {"E:\\p.mp3", "E:\\b.mp3", "E:\\x.mp3", "E:\\m.mp3", "E:\\y.mp3"}, {O::NotSent, O::NoAnswer},
         "b.mp3: RadioBOSS antwortet nicht, die Sendeliste wird neu gelesen|1 weiterer Eintrag nicht gesendet"},
        {"end, the second file unanswered", ipEnd, start, {}, "E:\\b.mp3", start + QStringList{"tts=Hi", "E:\\a.mp3", "E:\\b.mp3"}, {O::Applied, O::NoAnswer},
         "b.mp3: RadioBOSS antwortet nicht, die Sendeliste wird neu gelesen"},
        {"before the row that is gone", ipBefore, {"E:\\p.mp3", "E:\\x.mp3", "E:\\y.mp3"}, {}, {}, {"E:\\p.mp3", "E:\\x.mp3", "E:\\y.mp3"}, {O::NotSent, O::NotSent}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TInsertTarget t;
        t.Page = TInsertPage::Live;
        t.Selected = 1;
        // Stays at 3 in every case, though the row is at 4 in the one where it moved down. The
        // entries are still expected right behind m.mp3, so the row decides and not this text.
        t.LivePosText = QStringLiteral("3");
        t.RowCaption = QStringLiteral("m.mp3");
        t.LiveRow = m;
        // At next the dialog hands the items over reversed.
        const bool next = c.Position == ipNext;
        // Each insert at Next lands directly behind the playing title, so the last item has to go
        // first. With b, a handed over, the list grows from p, x to p, b, x, then p, a, b, x, then
        // p, tts=Hi, a, b, x: the order the user chose.
        const TLiveItemsChange ch = LiveItemsChange(next ? QList<TInsertItem>{b, a} : QList<TInsertItem>{a, b},
                                                    next ? QStringList{"b.mp3", "a.mp3"} : QStringList{"a.mp3", "b.mp3"},
                                                    c.Position, t);
        TOrderPlayout p;
        p.List = c.Now;
        p.Refuse = c.Refuse;
        p.Silent = c.Silent;
        const TLiveAnswer answer = RunLiveRequests(ch.Change.Requests, &p, tgMain);
        EXPECT_EQ(p.List, c.After);
        // Folds the answers for single requests back into one outcome per item, by the request
        // indexes that LiveItemsChange stored in ch. Change and answer must therefore belong
        // together.
        const TLiveItemsOutcome o = LiveItemsOutcome(ch, answer);
        QList<TLiveOutcome> outcomes = o.Outcomes;
        // The outcomes follow the order of the items handed over, so at Next they are turned round
        // to match the table.
        if (next)
            std::reverse(outcomes.begin(), outcomes.end());
        EXPECT_EQ(outcomes, c.Outcomes);
        QStringList said = o.Unsure;
        if (!o.Refusal.isEmpty())
            said.prepend(o.Refusal);
        EXPECT_EQ(S(said.join(QLatin1Char('|'))), S(c.Said));
    }
}

TEST_F(ReqMsgRules, StatesHandledSetAndStillListed) {
    TSongReqState st;
    // One request for each state: open with a message, without a server path, already played, and
    // one without an id.
    st.Reqs = {Req("1", "E:\\Music\\a.mp3", "für Oma"), Req("2", "D:\\x\\b.mp3"), Req("3", "E:\\b.mp3", {}, true),
               Req("", "E:\\c.mp3")};
    EXPECT_EQ(TSongReqState::StateText(st.Reqs[0]), "offen");
    EXPECT_EQ(TSongReqState::StateText(st.Reqs[1]), "nicht erreichbar"); // no server path
    EXPECT_EQ(TSongReqState::StateText(st.Reqs[2]), "gespielt");
    // The mark is kept outside the request list and outlives a test, which is why SetUp clears it.
    // From here on the same request reads as planned instead of open.
    MarkRequestHandled(st.Reqs[0]);
    EXPECT_EQ(TSongReqState::StateText(st.Reqs[0]), "eingeplant");
    EXPECT_EQ(st.RowOf(0).Title, "a.mp3");
    EXPECT_EQ(st.RowOf(0).Path, "E:\\Music\\");
    EXPECT_EQ(S(st.Announcement(0)), "a.mp3, eingeplant, wartet seit 0 s, Nachricht: für Oma");
    EXPECT_FALSE(TSongReqState::Insertable(st.Reqs[1]));
    // A line break in a file name would split the playlist line, so such a request is refused even
    // though its folder is reachable.
    EXPECT_FALSE(TSongReqState::Insertable(Req("9", "E:\\bad\nname.mp3")));

    // One request with an id is enough, as the mixed list shows; a list where no request has one
    // gives false.
    EXPECT_TRUE(TSongReqState::HasRequestIds(st.Reqs));
    EXPECT_FALSE(TSongReqState::HasRequestIds({Req("", "E:\\c.mp3")}));
    // After a reload that still holds 2: deleted were 1 and 3; the one
    // without id always counts as still listed.
    const TSongRequests tried = {st.Reqs[0], st.Reqs[1], st.Reqs[3]};
    st.Reqs = {Req("2", "D:\\x\\b.mp3")};
    EXPECT_EQ(st.CountStillListed(tried), 2);

    // One problem is named at a time: those outside the server folders come before those not
    // inserted, and the counts behind them are left out of the text. In the next check the one
    // inserted request is likewise not mentioned.
    EXPECT_EQ(S(TSongReqState::InsertReport(1, 2, 0, -1, 0).Text), "1 Wunsch liegt außerhalb der Server-Ordner und wurde nicht eingefügt.");
    EXPECT_EQ(S(TSongReqState::InsertReport(0, 2, 1, -1, 0).Text), "2 Wünsche konnten nicht eingefügt werden.");
    EXPECT_EQ(S(TSongReqState::InsertReport(0, 0, 2, 1, 1).Text), "1 Wunsch konnte nicht gelöscht werden.");
    EXPECT_EQ(S(TSongReqState::InsertReport(0, 0, 2, -1, 0).Text), "2 Wünsche eingefügt.");
    EXPECT_FALSE(TSongReqState::InsertReport(0, 0, 2, -1, 0).Box);
    EXPECT_EQ(S(TSongReqState::InsertReport(0, 0, 2, 2, 0).Text), "2 Wünsche eingefügt. 2 Wünsche gelöscht.");
    // A refusal in the playout's words: the first refused item that has
    // them, in place of the count when it is the only one, after it else.
    TInsertTarget live;
    live.Page = TInsertPage::Live;
    // Files without message entries, so request and item numbers are the same and the answer below
    // can be written by hand.
    const TLiveItemsChange three = LiveItemsChange({{QString(), "E:\\a.mp3"}, {QString(), "E:\\b.mp3"}, {QString(), "E:\\c.mp3"}},
                                                   {"a.mp3", "b.mp3", "c.mp3"}, ipEnd, live);
    TLiveAnswer answer;
    answer.Outcomes = {TLiveOutcome::Applied, TLiveOutcome::Refused, TLiveOutcome::Refused};
    // The second item was refused without words, so the report takes those of the third. The
    // blanks around the text are expected to be trimmed.
    answer.Refusals = {QString(), QString(), " Error: locked "};
    const QString refusal = LiveItemsOutcome(three, answer).Refusal;
    EXPECT_EQ(S(refusal), "c.mp3 nicht eingefügt: Error: locked");
    answer.Refusals = {QString(), QString(), QString()};
    EXPECT_TRUE(LiveItemsOutcome(three, answer).Refusal.isEmpty());
    EXPECT_EQ(S(TSongReqState::InsertReport(0, 1, 0, -1, 0, refusal).Text), S(refusal));
    EXPECT_EQ(S(TSongReqState::InsertReport(0, 2, 1, -1, 0, refusal).Text),
              "2 Wünsche konnten nicht eingefügt werden. c.mp3 nicht eingefügt: Error: locked");
    EXPECT_TRUE(TSongReqState::InsertReport(0, 1, 0, -1, 0, refusal).Box);
    // One without an answer is never counted as not inserted: the on-air
    // routine's words after what is known, in the box.
    const QStringList unsure = LiveNoAnswerText(QStringLiteral("b.mp3"), 1);
    const TReqReport none = TSongReqState::InsertReport(0, 0, 0, -1, 0, {}, QStringLiteral("ans Ende der Sendeliste"), unsure);
    EXPECT_EQ(S(none.Text), "b.mp3: RadioBOSS antwortet nicht, die Sendeliste wird neu gelesen. 1 weiterer Eintrag nicht gesendet.");
    EXPECT_TRUE(none.Box);
    const TReqReport one = TSongReqState::InsertReport(0, 0, 1, -1, 0, {}, QStringLiteral("ans Ende der Sendeliste"), unsure);
    EXPECT_EQ(S(one.Text), "1 Wunsch ans Ende der Sendeliste eingefügt. b.mp3: RadioBOSS antwortet nicht, die Sendeliste "
                           "wird neu gelesen. 1 weiterer Eintrag nicht gesendet.");
    EXPECT_TRUE(one.Box);
    // Starts as false here, the reverse of the earlier check, to prove that an unsure text alone
    // turns the box on while all counts are 0.
    bool box = false;
    EXPECT_EQ(S(TMsgFormState::InsertReport(0, 0, 0, box, {}, QStringLiteral("ans Ende der Sendeliste"),
                                            {Tr(QStringLiteral("OAL-Chg-ListUnread-Msg"))})),
              "Die Sendeliste konnte nicht gelesen werden: nichts geändert.");
    EXPECT_TRUE(box);
}

TEST_F(ReqMsgRules, MessageNamesTimesAndFolders) {
    // The time is taken from what follows the first "_": 10 characters of date, 2 between and 8 of
    // time, 20 together. Dashes and dots both pass as separators. A date or hour that does not
    // exist gives no time at all, not a corrected one.
    const struct {
        const char *Name;
        const char *Time; // "" none
    } times[] = {
        {"Anruf_2024-05-17__14-30-00.mp3", "2024-05-17 14:30:00"},
        {"X_2024.05.17  14.30.00.wav", "2024-05-17 14:30:00"},
        {"Anruf_2024-05-17_14-30.mp3", ""},       // fewer than 20 characters after "_"
        {"Anruf.mp3", ""},                        // no "_"
        {"A_2024-02-30__10-00-00.mp3", ""},       // no such day
        {"A_2024-05-17__25-00-00.mp3", ""},       // no such hour
        {"A_2024-O5-17__10-00-00.mp3", ""},       // a letter in the month
        {"B_c_2024-05-17__10-00-00.mp3", ""},     // after the first "_"
    };
    for (const auto &c : times) {
        const QDateTime t = MsgFileTime(QLatin1String(c.Name));
        EXPECT_EQ(t.isValid() ? t.toString("yyyy-MM-dd hh:mm:ss") : QString(), QLatin1String(c.Time)) << c.Name;
    }
    EXPECT_TRUE(MsgFileTimeText("Anruf.mp3").isEmpty());
    EXPECT_FALSE(MsgFileTimeText("Anruf_2024-05-17__14-30-00.mp3").isEmpty());
    // In the program's language, on a system of another (here the C locale).
    const QLocale system;
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(MsgFileTimeText("Anruf_2026-12-15__14-30-00.mp3"), QStringLiteral("15.12.26 14:30"));
    QLocale::setDefault(system);

    // Slashes are taken out and blanks trimmed before the name is judged: "/../" becomes ".." and
    // falls back to the default, as do "." and an empty name. Otherwise the trash could be the
    // message folder itself or its parent. "..x" is an ordinary name and stays.
    const struct {
        const char *Value, *Name;
    } subs[] = {{"Papierkorb", "Papierkorb"}, {" Müll ", "Müll"}, {"/", "Papierkorb"}, {"", "Papierkorb"},
                {"..", "Papierkorb"},        {"/../", "Papierkorb"}, {".", "Papierkorb"}, {"a/b\\c", "abc"},
                {"..x", "..x"}};
    for (const auto &c : subs)
        EXPECT_EQ(MsgSubfolderName(QString::fromUtf8(c.Value), "Papierkorb"), QString::fromUtf8(c.Name)) << c.Value;

    // The time goes in front of the last extension, so the file keeps its type: 14:30:00 on 17 May
    // 2024 becomes "_20240517143000", and "a.b.ogg" is split at its second dot.
    EXPECT_EQ(MsgClashName("Anruf.mp3", QDateTime(QDate(2024, 5, 17), QTime(14, 30, 0))), "Anruf_20240517143000.mp3");
    EXPECT_EQ(MsgClashName("a.b.ogg", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))), "a.b_20240102030405.ogg");
    // One unit of the setting is 300 ticks, so 5 gives 1500. Zero and negative values count as one
    // unit, and large ones stop at 60 units, 18000 ticks, as 200 shows.
    EXPECT_EQ(MsgIntervalTicks(0), 300);
    EXPECT_EQ(MsgIntervalTicks(-4), 300);
    EXPECT_EQ(MsgIntervalTicks(5), 1500);
    EXPECT_EQ(MsgIntervalTicks(200), 18000);
    // Outer blanks and closing slashes go, but the root "/" must stay, or it would turn into an
    // empty path. MsgJoin in turn adds no second slash behind the root.
    EXPECT_EQ(MsgFolderName(" /Messages// "), "/Messages");
    EXPECT_EQ(MsgFolderName("/"), "/");
    EXPECT_EQ(MsgJoin("/", "a.mp3"), "/a.mp3");

    // Keeps names by their extension without regard to case, and drops those with a path part or a
    // control character. The order ignores case too, so "a.mp3" comes before "A.wav" and "b.MP3".
    EXPECT_EQ(MessageNames({"b.MP3", "A.wav", "x.txt", "..", "a/b.mp3", "c\r.mp3", "Ä.ogg", "a.mp3"}),
              QStringList({"a.mp3", "A.wav", "b.MP3", "Ä.ogg"}));
    // Names without a readable time are ranked by the alphabet, ignoring case; a comparison by
    // character code would put "Zeta" before "anruf".
    EXPECT_TRUE(MsgIsNewer("anruf", "Zeta"));
    EXPECT_EQ(MsgNewest({"Zeta_1.mp3", "anruf_1.mp3", "Y.mp3"}), "anruf_1.mp3");
}

TEST_F(ReqMsgRules, MessageRowsNewestFirstAndTextsWithFallbacks) {
    TIniFile ini(Dir.File("Servers.ini"));
    ini.WriteString("Server:T", "Msg-Folder", "/Messages");
    // Passes the settings straight to the ini file, without a window or a file server. It holds a
    // reference, so ini is declared first and outlives it.
    struct THost : IMsgWatchHost {
        TIniFile &Ini;
        explicit THost(TIniFile &I) : Ini(I) {}
        QString ReadSetting(const QString &S, const QString &K, const QString &D) override { return Ini.ReadString(S, K, D); }
        void WriteSetting(const QString &S, const QString &K, const QString &V) override { Ini.WriteString(S, K, V); }
        TFileServerSettings BgSettings() override { return {}; }
        bool SaveBusy() override { return false; }
    } host(ini);
    TMsgWatch w;
    // The message folder reaches the watch only through the host's settings, so the host has to be
    // set before Setup.
    w.SetHost(&host);
    w.Setup("Server:T");
    // The first listing is the starting point: its messages count as known. Only C, which appears
    // in the second one, is then shown as new.
    w.MergeListing({"B_2024-05-17__11-00-00.mp3", "A_2024-05-17__10-00-00.mp3"});
    w.MergeListing({"B_2024-05-17__11-00-00.mp3", "A_2024-05-17__10-00-00.mp3", "C_2024-05-17__12-00-00.mp3"});
    TMsgFormState st(w);
    EXPECT_EQ(st.MessageAt(0), "C_2024-05-17__12-00-00.mp3");
    EXPECT_EQ(st.MessageAt(2), "A_2024-05-17__10-00-00.mp3");
    // An index past the last message gives an empty name, so a selection that is out of date picks
    // nothing.
    EXPECT_TRUE(st.MessageAt(3).isEmpty());
    EXPECT_EQ(st.RowOf(0).State, "neu");
    EXPECT_EQ(st.RowOf(1).State, "bekannt");
    EXPECT_EQ(st.DrivePathOf("A_2024-05-17__10-00-00.mp3"), "E:\\Messages\\A_2024-05-17__10-00-00.mp3");
    QString name;
    // The folder is matched without regard to case, while the name comes back as written. A file
    // in a subfolder, or the folder path without a name, is no message.
    EXPECT_TRUE(w.FileOf("/messages/C_2024-05-17__12-00-00.mp3", name));
    EXPECT_EQ(name, "C_2024-05-17__12-00-00.mp3");
    EXPECT_FALSE(w.FileOf("/Messages/sub/x.mp3", name));
    EXPECT_FALSE(w.FileOf("/Messages/", name));

    // The mapping now covers only /Music/, so /Messages has no drive path any more. The state is
    // worked out at each call, and not reachable comes before new.
    SetRootMaps({{"/Music/", "E:\\", Dir.Dir() + "/"}});
    EXPECT_EQ(st.RowOf(0).State, "nicht erreichbar");
    bool box = false;
    EXPECT_EQ(S(TMsgFormState::InsertReport(1, 0, 0, box)), "1 Nachricht liegt außerhalb der Server-Ordner und wurde nicht eingefügt.");
    EXPECT_TRUE(box);

    // A language file without the singular of the question: the built-in text.
    EXPECT_EQ(S(TMsgFormState::TrashQuestion(2)), "Die 2 gewählten Nachrichten in den Papierkorb verschieben?");
    QString de = Dir.ReadText("Language/de.txt");
    // The (?m) lets ^ match at the start of each line, so just the line of the singular key is cut
    // out, together with its line break. The plural stays, which the check with 3 relies on.
    de.remove(QRegularExpression("(?m)^Msg-Trash-Qry-1=.*\\n"));
    Dir.WriteText("Language/de.txt", de);
    // The table is held in memory, so the changed file has no effect until it is loaded again.
    LoadTransTable(QStringLiteral("de"));
    EXPECT_EQ(S(TMsgFormState::TrashQuestion(1)), "Move the chosen message into the trash?");
    EXPECT_EQ(S(TMsgFormState::TrashQuestion(3)), "Die 3 gewählten Nachrichten in den Papierkorb verschieben?");
    // A key unknown to the table takes the built-in text as well, and its %s is filled just as in
    // a translated one.
    EXPECT_EQ(S(MsgText("No-Such-Key", "Moving into %s.", {"Papierkorb"})), "Moving into Papierkorb.");
}

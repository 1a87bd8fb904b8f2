// The rules of the song-request and listener-message dialogs and of the
// message folder, without a widget or a peer.
#include "backend/requests/songrequest.h"
#include "core/texts/texts.h"
#include "files/rootmapping.h"
#include "library/msgwatch/msgwatch.h"
#include "library/reqmsg/msgformstate.h"
#include "library/reqmsg/songreqstate.h"
#include "platform/inifile.h"
#include "support/testsupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QLocale>
#include <gtest/gtest.h>

namespace {
std::string S(const QString &T) { return T.toStdString(); }

class ReqMsgRules : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        LoadTransTable(QStringLiteral("de"));
        SetRootMaps({{"/", "E:\\", Dir.Dir() + "/"}});
    }
    void TearDown() override { SetRootMaps({}); }
    TProgramDir Dir;
};

TSongRequest Req(const QString &Id, const QString &File, const QString &Msg = {}, bool Played = false) {
    TSongRequest r;
    r.Id = Id;
    r.FileName = File;
    r.Message = Msg;
    r.Played = Played;
    return r;
}
} // namespace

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
    st.MsgMode = 1;
    const QList<TEditorRow> rows = st.EditorRowsOf(Req("1", "E:\\Music\\Noon.mp3", "Happy\r\nbirthday"), 52);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].Caption, "Happy birthday.comment");
    EXPECT_EQ(rows[0].ExtInf, "#EXTINF:0,Happy birthday.comment");
    EXPECT_TRUE(rows[0].Folder.isEmpty());
    EXPECT_EQ(rows[1].Caption, "Noon.mp3");
    EXPECT_EQ(rows[1].Folder, "E:\\Music\\");
    // The note is complete as it is; the file's line is read from the server.
    EXPECT_TRUE(rows[0].ServerPath.isEmpty());
    EXPECT_EQ(rows[1].ExtInf, "#EXTINF:0,Noon.mp3");
    EXPECT_EQ(rows[1].Image, 52);
    EXPECT_EQ(rows[1].ServerPath, "/Music/Noon.mp3");
    EXPECT_EQ(st.EditorRowsOf(Req("1", "E:\\Music\\Noon.mp3", "  "), 52).size(), 1);
}

TEST_F(ReqMsgRules, AgeTexts) {
    const struct {
        int Secs;
        const char *Text;
    } cases[] = {{-5, "0 s"}, {0, "0 s"}, {59, "59 s"}, {60, "1 min"}, {3599, "59 min"},
                 {3600, "1 h"}, {3660, "1 h 1 min"}, {7322, "2 h 2 min"}};
    for (const auto &c : cases)
        EXPECT_EQ(RequestAgeText(c.Secs), QString::fromUtf8(c.Text)) << c.Secs;
}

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
    EXPECT_EQ(S(TSongReqState::InsertReport(0, 0, 1, -1, 0, {}, InsertPlaceText(ipBefore, live)).Text),
              "1 Wunsch in die Sendeliste vor „Mila.mp3“ eingefügt.");
    TInsertTarget editor;
    editor.Page = TInsertPage::Editor;
    editor.Selected = 1;
    editor.EditorIndex = 2;
    editor.EditorRows = 5;
    editor.RowCaption = QStringLiteral("b.mp3");
    EXPECT_EQ(S(InsertMenuState(1, editor).AfterText), "Nach „b.mp3“ in die Playlist einfügen");
    EXPECT_EQ(S(InsertMenuState(1, editor).EndText), "Ans Ende der Playlist anhängen");
    bool box = true;
    EXPECT_EQ(S(TMsgFormState::InsertReport(0, 2, 0, box, {}, InsertPlaceText(ipAfter, editor))),
              "2 Nachrichten in die Playlist an Position 4 eingefügt.");
}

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

// The live inserts batch by batch, with the answers the playout system gives.
TEST_F(ReqMsgRules, AFailedInsertNeverMovesTheOnesAfterIt) {
    struct TSent {
        int Pos;
        QString File;
        bool Stop;
    };
    auto run = [](const QList<TInsertItem> &Items, int Start, QList<bool> Answers, QList<TSent> &Sent) {
        TLiveInsertRun r(Items, Start);
        while (!r.Finished()) {
            const QList<TLiveInsert> b = r.Batch();
            QList<bool> res;
            for (const TLiveInsert &i : b) {
                Sent.append({i.Pos, i.File, i.StopWhenRefused});
                res.append(Answers.isEmpty() ? true : Answers.takeFirst());
                if (!res.last() && i.StopWhenRefused)
                    break;
            }
            r.Answer(res);
        }
        return r.Outcomes();
    };
    const QList<TInsertItem> two = {{"tts=Hi", "E:\\a.mp3"}, {QString(), "E:\\b.mp3"}};
    QList<TSent> sent;
    // After position 3: the entry, the file, then the next file; each where the last one went in.
    EXPECT_EQ(run(two, 4, {true, true, true}, sent), QList<bool>({true, true}));
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].Pos, 4);
    EXPECT_EQ(sent[1].Pos, 5);
    EXPECT_EQ(sent[2].Pos, 6);
    // The message refused: the file takes its place; the first file refused: the second takes its place.
    sent.clear();
    EXPECT_EQ(run(two, 4, {false, false, true}, sent), QList<bool>({false, true}));
    EXPECT_EQ(sent[1].Pos, 4);
    EXPECT_EQ(sent[2].Pos, 4);
    // Next: the file first, its entry only when the file went in, both at -2.
    sent.clear();
    EXPECT_EQ(run(two, -2, {false, true}, sent), QList<bool>({false, true}));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].File, "E:\\a.mp3");
    EXPECT_TRUE(sent[0].Stop);
    EXPECT_EQ(sent[1].File, "E:\\b.mp3");
    EXPECT_EQ(sent[1].Pos, -2);
    // End: appended in order.
    sent.clear();
    EXPECT_EQ(run(two, -1, {}, sent), QList<bool>({true, true}));
    EXPECT_EQ(sent[0].File, "tts=Hi");
    EXPECT_EQ(sent[1].Pos, -1);
    EXPECT_EQ(sent[2].File, "E:\\b.mp3");
    // The words kept for an item are those of its file's refusal, never its entry's.
    TLiveInsertRun words(two, 4);
    words.Answer({false}, {"entry refused"});
    words.Answer({false}, {"file refused"});
    words.Answer({true}, {QString()});
    EXPECT_EQ(words.Refusals(), QStringList({"file refused", QString()}));
}

TEST_F(ReqMsgRules, StatesHandledSetAndStillListed) {
    TSongReqState st;
    st.Reqs = {Req("1", "E:\\Music\\a.mp3", "für Oma"), Req("2", "D:\\x\\b.mp3"), Req("3", "E:\\b.mp3", {}, true),
               Req("", "E:\\c.mp3")};
    EXPECT_EQ(TSongReqState::StateText(st.Reqs[0]), "offen");
    EXPECT_EQ(TSongReqState::StateText(st.Reqs[1]), "nicht erreichbar"); // no server path
    EXPECT_EQ(TSongReqState::StateText(st.Reqs[2]), "gespielt");
    MarkRequestHandled(st.Reqs[0]);
    EXPECT_EQ(TSongReqState::StateText(st.Reqs[0]), "eingeplant");
    EXPECT_EQ(st.RowOf(0).Title, "a.mp3");
    EXPECT_EQ(st.RowOf(0).Path, "E:\\Music\\");
    EXPECT_EQ(S(st.Announcement(0)), "a.mp3, eingeplant, wartet seit 0 s, Nachricht: für Oma");
    EXPECT_FALSE(TSongReqState::Insertable(st.Reqs[1]));
    EXPECT_FALSE(TSongReqState::Insertable(Req("9", "E:\\bad\nname.mp3")));

    EXPECT_TRUE(TSongReqState::HasRequestIds(st.Reqs));
    EXPECT_FALSE(TSongReqState::HasRequestIds({Req("", "E:\\c.mp3")}));
    // After a reload that still holds 2: deleted were 1 and 3; the one
    // without id always counts as still listed.
    const TSongRequests tried = {st.Reqs[0], st.Reqs[1], st.Reqs[3]};
    st.Reqs = {Req("2", "D:\\x\\b.mp3")};
    EXPECT_EQ(st.CountStillListed(tried), 2);

    EXPECT_EQ(S(TSongReqState::InsertReport(1, 2, 0, -1, 0).Text), "1 Wunsch liegt außerhalb der Server-Ordner und wurde nicht eingefügt.");
    EXPECT_EQ(S(TSongReqState::InsertReport(0, 2, 1, -1, 0).Text), "2 Wünsche konnten nicht eingefügt werden.");
    EXPECT_EQ(S(TSongReqState::InsertReport(0, 0, 2, 1, 1).Text), "1 Wunsch konnte nicht gelöscht werden.");
    EXPECT_EQ(S(TSongReqState::InsertReport(0, 0, 2, -1, 0).Text), "2 Wünsche eingefügt.");
    EXPECT_FALSE(TSongReqState::InsertReport(0, 0, 2, -1, 0).Box);
    EXPECT_EQ(S(TSongReqState::InsertReport(0, 0, 2, 2, 0).Text), "2 Wünsche eingefügt. 2 Wünsche gelöscht.");
    // A refusal in the playout's words: the first refused item that has
    // them, in place of the count when it is the only one, after it else.
    const QString refusal =
        LiveRunRefusal({"a.mp3", "b.mp3", "c.mp3"}, {true, false, false}, {QString(), QString(), " Error: locked "});
    EXPECT_EQ(S(refusal), "c.mp3 nicht eingefügt: Error: locked");
    EXPECT_TRUE(LiveRunRefusal({"a.mp3"}, {false}, {QString()}).isEmpty());
    EXPECT_EQ(S(TSongReqState::InsertReport(0, 1, 0, -1, 0, refusal).Text), S(refusal));
    EXPECT_EQ(S(TSongReqState::InsertReport(0, 2, 1, -1, 0, refusal).Text),
              "2 Wünsche konnten nicht eingefügt werden. c.mp3 nicht eingefügt: Error: locked");
    EXPECT_TRUE(TSongReqState::InsertReport(0, 1, 0, -1, 0, refusal).Box);
}

TEST_F(ReqMsgRules, MessageNamesTimesAndFolders) {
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

    const struct {
        const char *Value, *Name;
    } subs[] = {{"Papierkorb", "Papierkorb"}, {" Müll ", "Müll"}, {"/", "Papierkorb"}, {"", "Papierkorb"},
                {"..", "Papierkorb"},        {"/../", "Papierkorb"}, {".", "Papierkorb"}, {"a/b\\c", "abc"},
                {"..x", "..x"}};
    for (const auto &c : subs)
        EXPECT_EQ(MsgSubfolderName(QString::fromUtf8(c.Value), "Papierkorb"), QString::fromUtf8(c.Name)) << c.Value;

    EXPECT_EQ(MsgClashName("Anruf.mp3", QDateTime(QDate(2024, 5, 17), QTime(14, 30, 0))), "Anruf_20240517143000.mp3");
    EXPECT_EQ(MsgClashName("a.b.ogg", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))), "a.b_20240102030405.ogg");
    EXPECT_EQ(MsgIntervalTicks(0), 300);
    EXPECT_EQ(MsgIntervalTicks(-4), 300);
    EXPECT_EQ(MsgIntervalTicks(5), 1500);
    EXPECT_EQ(MsgIntervalTicks(200), 18000);
    EXPECT_EQ(MsgFolderName(" /Messages// "), "/Messages");
    EXPECT_EQ(MsgFolderName("/"), "/");
    EXPECT_EQ(MsgJoin("/", "a.mp3"), "/a.mp3");

    EXPECT_EQ(MessageNames({"b.MP3", "A.wav", "x.txt", "..", "a/b.mp3", "c\r.mp3", "Ä.ogg", "a.mp3"}),
              QStringList({"a.mp3", "A.wav", "b.MP3", "Ä.ogg"}));
    EXPECT_TRUE(MsgIsNewer("anruf", "Zeta"));
    EXPECT_EQ(MsgNewest({"Zeta_1.mp3", "anruf_1.mp3", "Y.mp3"}), "anruf_1.mp3");
}

TEST_F(ReqMsgRules, MessageRowsNewestFirstAndTextsWithFallbacks) {
    TIniFile ini(Dir.File("Servers.ini"));
    ini.WriteString("Server:T", "Msg-Folder", "/Messages");
    struct THost : IMsgWatchHost {
        TIniFile &Ini;
        explicit THost(TIniFile &I) : Ini(I) {}
        QString ReadSetting(const QString &S, const QString &K, const QString &D) override { return Ini.ReadString(S, K, D); }
        void WriteSetting(const QString &S, const QString &K, const QString &V) override { Ini.WriteString(S, K, V); }
        TFileServerSettings BgSettings() override { return {}; }
        bool SaveBusy() override { return false; }
    } host(ini);
    TMsgWatch w;
    w.SetHost(&host);
    w.Setup("Server:T");
    w.MergeListing({"B_2024-05-17__11-00-00.mp3", "A_2024-05-17__10-00-00.mp3"});
    w.MergeListing({"B_2024-05-17__11-00-00.mp3", "A_2024-05-17__10-00-00.mp3", "C_2024-05-17__12-00-00.mp3"});
    TMsgFormState st(w);
    EXPECT_EQ(st.MessageAt(0), "C_2024-05-17__12-00-00.mp3");
    EXPECT_EQ(st.MessageAt(2), "A_2024-05-17__10-00-00.mp3");
    EXPECT_TRUE(st.MessageAt(3).isEmpty());
    EXPECT_EQ(st.RowOf(0).State, "neu");
    EXPECT_EQ(st.RowOf(1).State, "bekannt");
    EXPECT_EQ(st.DrivePathOf("A_2024-05-17__10-00-00.mp3"), "E:\\Messages\\A_2024-05-17__10-00-00.mp3");
    QString name;
    EXPECT_TRUE(w.FileOf("/messages/C_2024-05-17__12-00-00.mp3", name));
    EXPECT_EQ(name, "C_2024-05-17__12-00-00.mp3");
    EXPECT_FALSE(w.FileOf("/Messages/sub/x.mp3", name));
    EXPECT_FALSE(w.FileOf("/Messages/", name));

    SetRootMaps({{"/Music/", "E:\\", Dir.Dir() + "/"}});
    EXPECT_EQ(st.RowOf(0).State, "nicht erreichbar");
    bool box = false;
    EXPECT_EQ(S(TMsgFormState::InsertReport(1, 0, 0, box)), "1 Nachricht liegt außerhalb der Server-Ordner und wurde nicht eingefügt.");
    EXPECT_TRUE(box);

    // A language file without the singular of the question: the built-in text.
    EXPECT_EQ(S(TMsgFormState::TrashQuestion(2)), "Die 2 gewählten Nachrichten in den Papierkorb verschieben?");
    QString de = Dir.ReadText("Language/de.txt");
    de.remove(QRegularExpression("(?m)^Msg-Trash-Qry-1=.*\\n"));
    Dir.WriteText("Language/de.txt", de);
    LoadTransTable(QStringLiteral("de"));
    EXPECT_EQ(S(TMsgFormState::TrashQuestion(1)), "Move the chosen message into the trash?");
    EXPECT_EQ(S(TMsgFormState::TrashQuestion(3)), "Die 3 gewählten Nachrichten in den Papierkorb verschieben?");
    EXPECT_EQ(S(MsgText("No-Such-Key", "Moving into %s.", {"Papierkorb"})), "Moving into Papierkorb.");
}

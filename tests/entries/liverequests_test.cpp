// Live requests that act on a row chosen before a dialog: the entry is found
// again in the playout's list as it is now.
#include "support/liveentryfortests.h"
#include "onair/liverequests.h"

#include "core/texts/texts.h"
#include "support/stubplayout.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {
// Answers the list it holds; records every change request.
class TListPlayout : public TStubPlayout {
public:
    QList<TPlayEntry> Entries;
    bool ListReadable = true;
    TCtlResult Unread = crNoAnswer; // what a list read gives when it is not readable
    bool UnreadSilent = true;       // ... and whether no answer came at all
    QStringList Seen;
    QString RefuseFile, RefuseWords; // an insert of RefuseFile is refused with these words
    QString SilentFile;              // an insert of SilentFile gets no answer
    bool SilentAll = false;          // no request gets an answer
    int PlayingPos = 0;              // the playing position answered; 0: the playback read gets no answer

    TCtlResult GetPlaylist(TTarget, TPlaylistData &D, QString &) override {
        FNoAnswer = !ListReadable && UnreadSilent;
        if (!ListReadable)
            return Unread;
        D.Entries = Entries;
        return crOk;
    }
    TCtlResult GetPlaybackInfo(TTarget, TPlaybackData &D, QString &) override {
        if (PlayingPos <= 0)
            return crNoAnswer;
        D.PlaylistPos = QString::number(PlayingPos);
        D.State = QStringLiteral("play");
        return crOk;
    }
    bool MoveEntry(int A, int B, TTarget) override { return Note(QStringLiteral("move %1 %2").arg(A).arg(B)); }
    bool DeleteEntry(const QString &I, TTarget) override { return Note(QStringLiteral("delete ") + I); }
    bool StartEntry(int I, TTarget) override { return Note(QStringLiteral("start %1").arg(I)); }
    bool AddEntry(int I, const QString &F, const QString &T, TTarget) override {
        FRefusal = F == RefuseFile ? RefuseWords : QString();
        FNoAnswer = F == SilentFile;
        if (!FRefusal.isEmpty() || FNoAnswer)
            return false;
        return Note(QStringLiteral("add %1 %2 [%3]").arg(I).arg(F, T));
    }
    QString LastRefusal() const override { return FRefusal; }
    bool LastNoAnswer() const override { return FNoAnswer; }

private:
    QString FRefusal;
    bool FNoAnswer = false;
    bool Note(const QString &S) {
        Seen << S;
        FNoAnswer = SilentAll;
        return !SilentAll;
    }
};

// Entries "1".."n" with the given files.
QList<TPlayEntry> ListOf(const QStringList &Files) {
    QList<TPlayEntry> r;
    for (int i = 0; i < Files.size(); ++i)
        r.append({Files[i], QString(), QString(), QString::number(i + 1), QString()});
    return r;
}

// The entry at playout position Pos of the list Shown, as the presenter chose it.
TLiveEntry Chosen(const QStringList &Shown, int Pos) {
    return TLiveEntryForTests::Make(Shown, Pos - 1, QString::number(Pos), Shown.value(Pos - 1));
}
} // namespace

TEST(LiveRequests, AnEditActsWhereItsEntryStandsNowOrNotAtAll) {
    const QStringList start = {"E:\\a.mp3", "stop.command", "E:\\b.mp3", "stop.command"};
    struct Case {
        const char *Name;
        QStringList Now; // the playout's list when the requests go
        bool Readable;
        QStringList Seen;
        QStringList Gone, Doubt;
    };
    const Case cases[] = {
        {"unchanged", start, true, {"delete 2", "add 2 setvol 80.command [80 -]"}, {}, {}},
        {"shifted down", {"E:\\x.mp3", "E:\\a.mp3", "stop.command", "E:\\b.mp3", "stop.command"}, true,
         {"delete 3", "add 3 setvol 80.command [80 -]"}, {}, {}},
        {"shifted up", {"stop.command", "E:\\b.mp3", "stop.command"}, true,
         {"delete 1", "add 1 setvol 80.command [80 -]"}, {}, {}},
        // The same file elsewhere is another entry: nothing is touched. It
        // stands where it stood and no other entry of the file is left: the
        // one chosen went.
        {"gone, its twin further down", {"E:\\a.mp3", "E:\\b.mp3", "stop.command"}, true, {}, {"stop.command"}, {}},
        {"gone", {"E:\\a.mp3", "E:\\b.mp3"}, true, {}, {"stop.command"}, {}},
        {"list not readable", start, false, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TListPlayout p;
        p.Entries = ListOf(c.Now);
        p.ListReadable = c.Readable;
        TLiveRequest del = TLiveRequest::DeleteOf(Chosen(start, 2));
        del.StopWhenRefused = true;
        TLiveRequest ins = TLiveRequest::InsertAt(TLiveTarget::WherePreviousActed(), QStringLiteral("setvol 80.command"), QStringLiteral("80 -"));
        const TLiveAnswer a = RunLiveRequests({del, ins}, &p, tgMain);
        EXPECT_EQ(p.Seen, c.Seen);
        EXPECT_EQ(a.Gone, c.Gone);
        EXPECT_EQ(a.Doubt, c.Doubt);
        EXPECT_EQ(a.Results.value(0), !c.Seen.isEmpty());
        EXPECT_EQ(a.Results.size(), c.Seen.isEmpty() ? 1 : 2); // the batch stops at the refused delete
    }
}

// The list read before a request that names an entry failed: nothing is
// sent, and a read RadioBOSS never answered is said as its silence, not as
// a failed read.
TEST(LiveRequests, AnUnreadListSaysWhetherRadioBOSSAnswered) {
    const struct {
        const char *Name;
        TCtlResult Read;
        bool Silent;
        const char *Key;
    } cases[] = {
        {"no answer", crNoAnswer, true, "OAL-Chg-ListNoAnswer-Msg"},
        {"an error status", crNoAnswer, false, "OAL-Chg-ListUnread-Msg"},
        {"a wrong answer", crBadAnswer, false, "OAL-Chg-ListUnread-Msg"},
    };
    const QStringList shown = {"E:\\a.mp3", "E:\\b.mp3"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TListPlayout p;
        p.Entries = ListOf(shown);
        p.ListReadable = false;
        p.Unread = c.Read;
        p.UnreadSilent = c.Silent;
        const TLiveAnswer a =
            RunLiveRequests({TLiveRequest::DeleteOf(Chosen(shown, 2))}, &p, tgMain);
        EXPECT_TRUE(p.Seen.isEmpty());
        ASSERT_TRUE(a.ListUnread);
        EXPECT_EQ(LiveListUnreadText(a), Tr(QLatin1String(c.Key)));
    }
}

// A chosen entry found again in the list as it is now: on its row when one
// row only can be it, else nowhere. The later rows are counterexamples the
// property test shrank.
TEST(LiveRequests, AChosenEntryIsFoundOnlyWithoutDoubt) {
    struct Case {
        const char *Name;
        QStringList Shown;
        int Row;
        QStringList Now;
        TLiveEntry::TFound Found;
        int At;
    };
    using F = TLiveEntry;
    const Case cases[] = {
        {"unchanged", {"a", "s", "b", "s"}, 1, {"a", "s", "b", "s"}, F::Found, 1},
        {"one in above", {"a", "s", "b", "s"}, 3, {"x", "a", "s", "b", "s"}, F::Found, 4},
        {"played and taken out above", {"a", "s", "b", "s"}, 1, {"s", "b", "s"}, F::Found, 0},
        // Its file once, then and now, but not where the lists line up: it
        // may have moved there, or gone while a namesake came in (below).
        {"its file once, moved", {"a", "s", "b"}, 0, {"s", "b", "a"}, F::Ambiguous, -1},
        {"its file once, gone while the presenter's own one went in",
         {"a", "a", "a", "b", "a"}, 3, {"a", "a", "a", "a", "b"}, F::Ambiguous, -1},
        {"its file once, a row above gone", {"a", "s", "b"}, 1, {"s", "b"}, F::Found, 0},
        {"gone", {"a", "s", "b"}, 1, {"a", "b"}, F::Gone, -1},
        // Its twin is found where it stood (beside the same row), and the
        // list holds no other entry of the file: this one went.
        {"gone, its twin further down", {"a", "s", "b", "s"}, 1, {"a", "b", "s"}, F::Gone, -1},
        {"one of two namesakes gone", {"s", "s"}, 0, {"s"}, F::Ambiguous, -1},
        {"a namesake put in before it", {"s", "s"}, 0, {"s", "s", "s"}, F::Ambiguous, -1},
        // Moved by an earlier change of the presenter's: it is there, so it is not said gone.
        {"moved among namesakes", {"a", "s", "a", "a", "s"}, 4, {"s", "a", "s", "a", "a"}, F::Ambiguous, -1},
        {"the row was out of the list", {"a"}, 3, {"a"}, F::Gone, -1},
        // Two taken out and a namesake put in at the top: the list reads as
        // the chosen one taken out, its namesakes found where they stood.
        {"reads as taken out, a namesake put in meanwhile",
         {"b", "a", "b", "a", "b"}, 0, {"a", "b", "a", "b"}, F::Gone, -1},
        // Moved below another's row while a namesake went: the same reading.
        {"reads as taken out, moved while a namesake went",
         {"a", "o", "a", "a", "a", "b"}, 0, {"o", "a", "a", "a", "b"}, F::Gone, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        int at = -2;
        EXPECT_EQ(TLiveEntryForTests::Make(c.Shown, c.Row, QString::number(c.Row + 1), c.Shown.value(c.Row)).FindIn(c.Now, at), c.Found);
        EXPECT_EQ(at, c.At);
    }
    // Its file once, elsewhere: not touched, and said as such, not as a namesake.
    TListPlayout p;
    p.Entries = ListOf({"a", "a", "a", "a", "b"});
    const TLiveEntry b = Chosen({"a", "a", "a", "b", "a"}, 4);
    const TLiveAnswer a = RunLiveRequests({TLiveRequest::StartOf(b)}, &p, tgMain);
    EXPECT_TRUE(p.Seen.isEmpty());
    EXPECT_EQ(a.Moved, QStringList{"b"});
    EXPECT_TRUE(a.Doubt.isEmpty());
}

TEST(LiveRequests, DeletesTheEntriesStillThereAndInsertsBesideTheRowChosen) {
    TListPlayout p;
    p.Entries = ListOf({"E:\\new.mp3", "E:\\a.mp3", "E:\\c.mp3", "E:\\d.mp3"}); // b went, all moved down
    p.PlayingPos = 1;
    const QStringList shown = {"E:\\a.mp3", "E:\\b.mp3", "E:\\c.mp3", "E:\\d.mp3"};
    TLiveRequest del = TLiveRequest::DeleteOf({Chosen(shown, 1), Chosen(shown, 2), Chosen(shown, 4)});
    TLiveRequest after = TLiveRequest::InsertAt(TLiveTarget::AfterEntry(Chosen(shown, 3)), QStringLiteral("stop.command"), QStringLiteral("stop -"));
    TLiveRequest start = TLiveRequest::StartOf(Chosen(shown, 3));
    TLiveRequest append = TLiveRequest::InsertAt(TLiveTarget::End(), QStringLiteral("E:\\z.mp3"));
    append.ServerPath = QStringLiteral("/z.mp3");
    const TLiveAnswer a = RunLiveRequests({del, after, start, append}, &p, tgMain,
                                          [](const QString &Server, const QString &Drive) {
                                              return Server + QLatin1Char('|') + Drive;
                                          });
    EXPECT_EQ(p.Seen, (QStringList{"delete 2,4", "add 4 stop.command [stop -]", "start 3",
                                   "add -1 E:\\z.mp3 [/z.mp3|E:\\z.mp3]"}));
    EXPECT_EQ(a.Gone, QStringList{"E:\\b.mp3"});
    EXPECT_EQ(a.Results, (QList<bool>{true, true, true, true}));
    // Without a playout control nothing is sent and every request counts as refused.
    EXPECT_EQ(RunLiveRequests({append}, nullptr, tgMain).Results, QList<bool>{false});
}

TEST(LiveRequests, ARefusedInsertCarriesThePlayoutsWords) {
    TListPlayout p;
    p.RefuseFile = QStringLiteral("E:\\b.mp3");
    p.RefuseWords = QStringLiteral("Error: playlist locked");
    const TLiveTarget next = TLiveTarget::NextToPlay();
    const QList<TLiveRequest> reqs = {TLiveRequest::InsertAt(next, QStringLiteral("E:\\a.mp3"), QStringLiteral("a")),
                                      TLiveRequest::InsertAt(next, QStringLiteral("E:\\b.mp3"), QStringLiteral("b")),
                                      TLiveRequest::InsertAt(next, QStringLiteral("E:\\c.mp3"), QStringLiteral("c"))};
    const TLiveAnswer a = RunLiveRequests(reqs, &p, tgMain);
    EXPECT_EQ(a.Results, (QList<bool>{true, false, true}));
    EXPECT_EQ(a.Refusals, (QStringList{QString(), QStringLiteral("Error: playlist locked"), QString()}));
}

// Several rows keep the presenter's order wherever they go; a refused one
// never moves the ones after it.
TEST(LiveRequests, SeveralRowsKeepTheirOrder) {
    auto rows = [] {
        QList<TLiveRequest> r;
        for (const char *f : {"E:\\a.mp3", "E:\\b.mp3", "E:\\c.mp3"}) {
            TLiveRequest q = TLiveRequest::InsertAt(TLiveTarget::End(), QString::fromLatin1(f), QStringLiteral("t"));
            q.Caption = QString::fromLatin1(f).mid(3);
            r << q;
        }
        return r;
    };
    const QStringList shown = {"E:\\w.mp3", "E:\\v.mp3", "E:\\x.mp3"};
    struct Case {
        const char *Name;
        TLiveTarget Place;
        QStringList Seen;
    };
    const Case cases[] = {
        {"before a row", TLiveTarget::BeforeEntry(Chosen(shown, 3)), {"add 3 E:\\a.mp3 [t]", "add 4 E:\\c.mp3 [t]"}},
        {"after a row", TLiveTarget::AfterEntry(Chosen(shown, 2)), {"add 3 E:\\a.mp3 [t]", "add 4 E:\\c.mp3 [t]"}},
        {"after the playing title", TLiveTarget::NextToPlay(), {"add -2 E:\\c.mp3 [t]", "add -2 E:\\a.mp3 [t]"}},
        {"at the end", TLiveTarget::End(), {"add -1 E:\\a.mp3 [t]", "add -1 E:\\c.mp3 [t]"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TListPlayout p;
        p.Entries = ListOf(shown);
        p.PlayingPos = 1;
        p.RefuseFile = QStringLiteral("E:\\b.mp3");
        p.RefuseWords = QStringLiteral("Error: <b>locked</b>");
        const TLiveChange change = LiveInsertChange(rows(), c.Place, false);
        const TLiveAnswer a = RunLiveRequests(change.Requests, &p, tgMain);
        EXPECT_EQ(p.Seen, c.Seen);
        const QStringList said = LiveChangeOutcome(change, a);
        ASSERT_EQ(said.size(), 2) << said.join('|').toStdString();
        EXPECT_EQ(said.at(1), TransLang(QStringLiteral("OAL-Ins-Refused-Msg"), {QStringLiteral("b.mp3"), QStringLiteral("Error: locked")}));
    }
}

// A delete is said with what went: one entry with its name and the place it
// stood when it went, several by their positions as shown.
TEST(LiveRequests, ADeleteIsSaidWithWhatWent) {
    const QStringList shown = {"E:\\a.mp3", "E:\\b.mp3", "E:\\c.mp3", "E:\\d.mp3"};
    struct Case {
        const char *Name;
        QList<int> Rows;
        QString Said;
    };
    const Case cases[] = {
        // b moved up one while the question was open: said where it went from.
        {"one row", {2}, TransLang(QStringLiteral("OAL-Del-One-Msg"), {QStringLiteral("b.mp3"), 1})},
        {"two rows", {2, 4}, TransLang(QStringLiteral("OAL-Del-Conf-Msg"), {QStringLiteral("2,4")})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TListPlayout p;
        p.Entries = ListOf({"E:\\b.mp3", "E:\\c.mp3", "E:\\d.mp3"}); // a went meanwhile
        QList<TLiveEntry> chosen;
        QStringList positions;
        for (int row : c.Rows) {
            chosen << TLiveEntryForTests::Make(shown, row - 1, QString::number(row), shown.value(row - 1).mid(3));
            positions << QString::number(row);
        }
        TLiveChange del;
        del.Kind = TLiveChange::Delete;
        TLiveRequest r = TLiveRequest::DeleteOf(chosen);
        r.Caption = chosen.size() == 1 ? chosen.first().Caption() : positions.join(QLatin1Char(','));
        del.Requests = {r};
        const TLiveAnswer a = RunLiveRequests(del.Requests, &p, tgMain);
        EXPECT_EQ(LiveChangeOutcome(del, a), QStringList{c.Said});
    }
}

// Where an insert that got no answer stands once the list was read again:
// at the place it was sent to when its file stands there, else where its
// file stands once; not there when no entry of its file came in.
TEST(LiveRequests, AnUnansweredInsertIsFoundWhereTheListTellsIt) {
    const QStringList before = {"a", "x", "b", "c"};
    struct Case {
        const char *Name;
        QStringList Now;
        int SentPos, Playing, Row;
    };
    const Case cases[] = {
        {"went in where it was sent", {"a", "x", "b", "x", "c"}, 4, 1, 3},
        {"went in at the end", {"a", "x", "b", "c", "x"}, -1, 1, 4},
        {"went in after the playing one", {"a", "b", "x", "x", "c"}, -2, 2, 2},
        {"another hand moved rows: the one new entry of its file", {"z"}, 3, 1, -1},
        {"not in", {"a", "x", "b", "c"}, 2, 1, -1},
        {"as many of its file as before", {"x", "a", "b"}, 3, 1, -1},
        {"two new namesakes, none where it was sent", {"x", "a", "x", "b", "x", "c"}, 4, 1, -2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(LiveInsertStands(before, c.Now, QStringLiteral("x"), c.SentPos, c.Playing), c.Row);
    }
    // Its file new in the list and there once: that row, wherever it went.
    EXPECT_EQ(LiveInsertStands({"a", "b"}, {"b", "y", "a"}, QStringLiteral("y"), 1, 1), 1);
}

// A move, delete or start RadioBOSS made without answering: once the list
// was read again, where its entry stands now (its row; -1: not in the list;
// -2: the lists cannot tell), and how that is said.
TEST(LiveRequests, AnUnansweredMoveDeleteOrStartSaysWhatTheListNowHolds) {
    const QStringList before = {"a", "s", "b", "c"};
    struct Case {
        const char *Name;
        QStringList Before;
        int Row, MadeRow; // the entry's row before; its row had the change been made (-1: deleted)
        QStringList Now;
        int Stands;
    };
    const Case cases[] = {
        {"a delete made", before, 1, -1, {"a", "b", "c"}, -1},
        {"a delete not made", before, 1, -1, before, 1},
        {"a delete not made, a row above gone meanwhile", before, 1, -1, {"s", "b", "c"}, 0},
        {"a move made", before, 1, 2, {"a", "b", "s", "c"}, 2},
        {"a move not made", before, 1, 2, before, 1},
        {"a move made, a row put in above meanwhile", before, 1, 2, {"x", "a", "b", "s", "c"}, 3},
        {"a start: the list as it was", before, 2, 2, before, 2},
        // Two entries of its file: which one went or moved cannot be told.
        // The other one still beside the row it stood beside: this one went.
        {"a delete of one of two namesakes, the other one found", {"s", "a", "s", "b"}, 0, -1, {"a", "s"}, -1},
        {"a move among namesakes made, a row put in after", {"s", "a", "s"}, 0, 2, {"a", "s", "s", "x"}, 2},
        {"a move among namesakes, another hand's row beside it", {"s", "s", "a"}, 0, 2, {"s", "x", "s", "a"}, -2},
        {"a move that leaves the list as it was", {"s", "s"}, 0, 1, {"s", "s"}, -2},
        {"its file gone", before, 1, 2, {"a", "b", "c"}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(LiveEntryStands(c.Before, c.Row, c.MadeRow, c.Now), c.Stands);
    }
    // How it is said: the position from the "#" column; a start by whether
    // it is the playing one.
    const QStringList index = {"1", "2", "3"};
    const QString x = QStringLiteral("x.mp3");
    EXPECT_EQ(LiveStandsText(TLiveRequest::Move, x, 2, index, 0),
              TransLang(QStringLiteral("OAL-Chg-NowAt-Msg"), {x, QStringLiteral("3")}));
    EXPECT_EQ(LiveStandsText(TLiveRequest::Delete, x, 1, index, -1),
              TransLang(QStringLiteral("OAL-Chg-StillAt-Msg"), {x, QStringLiteral("2")}));
    const QString notThere = TransLang(QStringLiteral("OAL-Chg-NotThere-Msg"), {x});
    EXPECT_EQ(LiveStandsText(TLiveRequest::Delete, x, -1, index, 0), notThere);
    EXPECT_EQ(LiveStandsText(TLiveRequest::Start, x, 1, index, 1),
              TransLang(QStringLiteral("OAL-Chg-Playing-Msg"), {x}));
    EXPECT_EQ(LiveStandsText(TLiveRequest::Start, x, 1, index, 0),
              TransLang(QStringLiteral("OAL-Chg-NotPlaying-Msg"), {x}));
    EXPECT_EQ(LiveStandsText(TLiveRequest::Start, x, -1, index, 0), notThere);
    for (TLiveRequest::TKind k : {TLiveRequest::Move, TLiveRequest::Delete, TLiveRequest::Start})
        EXPECT_EQ(LiveStandsText(k, x, -2, index, 0), TransLang(QStringLiteral("OAL-Chg-Unclear-Msg"), {x}));

    // The routine keeps what the list held just before the unanswered request.
    TListPlayout p;
    p.Entries = ListOf(before);
    p.SilentAll = true;
    const TLiveRequest move = TLiveRequest::MoveTo(Chosen(before, 2), TLiveTarget::AfterEntry(Chosen(before, 3)));
    const TLiveAnswer a = RunLiveRequests({move}, &p, tgMain);
    ASSERT_EQ(a.Outcomes.value(0), TLiveOutcome::NoAnswer);
    EXPECT_EQ(a.Silent.Before, before);
    EXPECT_EQ(a.Silent.Rows, QList<int>{1});
    EXPECT_EQ(a.Silent.MadeRow, 2);
}

// A command line edited on air is one change: the old entry goes, the new
// line comes; refused, the old one is put back; unanswered, nothing more is sent.
TEST(LiveRequests, AnEditedLineRefusedPutsTheOldOneBack) {
    struct Case {
        const char *Name;
        bool Refuse, Silent;
        QStringList Seen;
        const char *LastKey;
    };
    const Case cases[] = {
        {"applied", false, false, {"delete 2", "add 2 setvol 80.command [80 -]"}, "OAL-Edit-Done-Msg"},
        {"refused", true, false, {"delete 2", "add 2 stop.command [stop]"}, "OAL-Edit-Back-Msg"},
        {"no answer", false, true, {"delete 2"}, "OAL-Chg-NoAnswer-Msg"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TListPlayout p;
        const QStringList shown = {"E:\\a.mp3", "stop.command", "E:\\b.mp3"};
        p.Entries = ListOf(shown);
        if (c.Refuse) {
            p.RefuseFile = QStringLiteral("setvol 80.command");
            p.RefuseWords = QStringLiteral("Error: unknown command");
        }
        if (c.Silent)
            p.SilentFile = QStringLiteral("setvol 80.command");
        const TLiveChange change = LiveEditChange(Chosen(shown, 2), QStringLiteral("setvol 80.command"),
                                                  QStringLiteral("80 -"), QStringLiteral("setvol 80"),
                                                  QStringLiteral("stop.command"), QStringLiteral("stop"), false);
        const TLiveAnswer a = RunLiveRequests(change.Requests, &p, tgMain);
        EXPECT_EQ(p.Seen, c.Seen);
        const QStringList said = LiveChangeOutcome(change, a);
        ASSERT_FALSE(said.isEmpty());
        // The text up to its first argument (whatever language is loaded).
        const QString head = TransLang(QLatin1String(c.LastKey), {QStringLiteral("\x01"), QStringLiteral("\x01")})
                                 .section(QLatin1Char('\x01'), 0, 0);
        EXPECT_TRUE(said.last().startsWith(head)) << said.join('|').toStdString();
        if (c.Refuse) {
            EXPECT_EQ(said.first(), TransLang(QStringLiteral("OAL-Ins-Refused-Msg"),
                                              {QStringLiteral("setvol 80"), QStringLiteral("Error: unknown command")}));
        }
    }
}

TEST(LiveRequests, ThePlayoutsWordsAreSaidWithoutMarkupAndBounded) {
    EXPECT_EQ(LiveRefusalWords(QStringLiteral("<html><body><h1>Error</h1>\n  <p>list &amp; lock</p></body></html>")),
              QStringLiteral("Error list & lock"));
    const QString long_ = LiveRefusalWords(QString(100000, QLatin1Char('x')));
    EXPECT_EQ(long_.size(), 200);
    EXPECT_TRUE(long_.endsWith(QChar(0x2026)));
    EXPECT_EQ(LiveRefusalText(QStringLiteral("a.mp3"), QString()),
              TransLang(QStringLiteral("OAL-Ins-Refused-Msg"), {QStringLiteral("a.mp3"), Tr(QStringLiteral("OAL-Chg-NoWords"))}));
}

// An insert beside an entry is judged against the playing position read just
// before it goes: the title chosen while it played may have ended while the
// request waited (RadioBOSS slow, a question open); put after it now, the
// new entry would never air. Nothing is sent then, and that is said.
TEST(LiveRequests, AnInsertBesideAnEntryPlayedByNowIsNotSent) {
    const QStringList shown = {"E:\\a.mp3", "E:\\b.mp3", "E:\\c.mp3"};
    struct Case {
        const char *Name;
        TLiveTarget::TKind Place;
        int Chosen;  // playout position of the anchor, as shown
        int Playing; // the playing position when the request goes (0: not read)
        QStringList Seen;
        QStringList Played;
    };
    const Case cases[] = {
        {"after the playing one, still playing", TLiveTarget::After, 1, 1, {"add 2 E:\\x.mp3 []"}, {}},
        {"after the playing one, ended meanwhile", TLiveTarget::After, 1, 2, {}, {"E:\\a.mp3"}},
        {"after the playing one, two ended meanwhile", TLiveTarget::After, 1, 3, {}, {"E:\\a.mp3"}},
        {"after one to come, playing now", TLiveTarget::After, 2, 2, {"add 3 E:\\x.mp3 []"}, {}},
        {"before one to come, playing now", TLiveTarget::Before, 2, 2, {}, {"E:\\b.mp3"}},
        {"before one to come, still to come", TLiveTarget::Before, 3, 2, {"add 3 E:\\x.mp3 []"}, {}},
        // Where RadioBOSS plays is not known: nothing goes in blind (said).
        {"playing position not read", TLiveTarget::After, 2, 0, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TListPlayout p;
        p.Entries = ListOf(shown);
        p.PlayingPos = c.Playing;
        const TLiveEntry anchor = TLiveEntryForTests::Make(shown, c.Chosen - 1, QString::number(c.Chosen), shown.value(c.Chosen - 1),
                                c.Chosen == 1 ? TLiveEntry::Playing : TLiveEntry::ToCome);
        const TLiveTarget place =
            c.Place == TLiveTarget::After ? TLiveTarget::AfterEntry(anchor) : TLiveTarget::BeforeEntry(anchor);
        TLiveRequest ins = TLiveRequest::InsertAt(TLiveTarget::End(), QStringLiteral("E:\\x.mp3"));
        ins.Caption = QStringLiteral("x.mp3");
        const TLiveChange change = LiveInsertChange({ins}, place, false);
        ASSERT_FALSE(LiveChangeNeverAirs(change)); // chosen where it would air
        const TLiveAnswer a = RunLiveRequests(change.Requests, &p, tgMain);
        EXPECT_EQ(p.Seen, c.Seen);
        EXPECT_EQ(a.Played, c.Played);
        EXPECT_EQ(a.Outcomes.value(0), c.Seen.isEmpty() ? TLiveOutcome::NotSent : TLiveOutcome::Applied);
        // What is said: nothing went in, for the row was played by then.
        const QStringList said = LiveChangeOutcome(change, a);
        if (c.Playing == 0)
            EXPECT_EQ(said, QStringList{Tr(QStringLiteral("OAL-Chg-NoPlaying-Msg"))});
        else if (c.Played.isEmpty())
            EXPECT_EQ(said.size(), 1) << said.join('|').toStdString();
        else
            EXPECT_EQ(said, QStringList{TransLang(QStringLiteral("OAL-Ins-Played-Msg"), {c.Played.first()})});
    }
}

// An insert that gets no answer keeps the list as it was when it went: the
// batch's last read of it, else the list as shown when the batch went, with
// what the batch put in before it. What a later read shows is laid beside that.
TEST(LiveRequests, AnUnansweredInsertKeepsTheListAsItWasWhenItWent) {
    const QStringList shown = {"a", "b"};
    struct Case {
        const char *Name;
        QStringList Playout; // the playout's list when a read goes
        QList<TLiveRequest> Requests;
        QStringList Before;
    };
    const Case cases[] = {
        {"appended alone", {"a", "b", "c"}, {TLiveRequest::InsertAt(TLiveTarget::End(), "x")}, shown},
        {"after the playing title",
         {"a", "b", "c"},
         {TLiveRequest::InsertAt(TLiveTarget::NextToPlay(), "x")},
         shown},
        {"appended after one that went in",
         {"a", "b", "c"},
         {TLiveRequest::InsertAt(TLiveTarget::End(), "y"),
          TLiveRequest::InsertAt(TLiveTarget::End(), "x")},
         {"a", "b", "y"}},
        {"beside an entry: the list read just before it",
         {"c", "a", "b"},
         {TLiveRequest::InsertAt(TLiveTarget::AfterEntry(Chosen(shown, 2)), "x")},
         {"c", "a", "b"}},
        {"after one that went in beside an entry",
         {"c", "a", "b"},
         {TLiveRequest::InsertAt(TLiveTarget::AfterEntry(Chosen(shown, 1)), "y"),
          TLiveRequest::InsertAt(TLiveTarget::FollowingPrevious(), "x")},
         {"c", "a", "y", "b"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TListPlayout p;
        p.Entries = ListOf(c.Playout);
        p.PlayingPos = 1;
        p.SilentFile = QStringLiteral("x");
        const TLiveAnswer a = RunLiveRequests(c.Requests, &p, tgMain, {}, {}, shown);
        ASSERT_EQ(a.Outcomes.last(), TLiveOutcome::NoAnswer);
        EXPECT_EQ(a.Silent.Before, c.Before);
        EXPECT_TRUE(a.Silent.Rows.isEmpty());
    }
}

// What is said after a move or an insert comes from the list read after its
// answer: as chosen when the list shows it there; else that the list changed
// meanwhile and where the entry stands now (another hand's insert between
// the request's own read and the request moved another entry, or put the
// new one beside another).
TEST(LiveRequests, TheWordsAfterAChangeComeFromTheListReadAfterIt) {
    const QStringList before = {"a.mp3", "sid.mp3", "rivets.mp3", "mila.mp3", "stop.command", "q.mp3"};
    const QString meanwhile = Tr(QStringLiteral("OAL-Chg-Meanwhile-Msg")) + QStringLiteral(": ");
    auto indexOf = [](const QStringList &Now) {
        TLiveReadBack r;
        r.Files = Now;
        for (int i = 0; i < Now.size(); ++i)
            r.Index << QString::number(i + 1);
        r.Playing = 0;
        return r;
    };
    struct TCase {
        const char *Name;
        TLiveChange Change;
        QStringList Now; // the list read after the answer
        QString Said;
        int Playing = 0; // the row playing in the list read after
    };
    auto moveDown = [&] {
        TLiveChange c;
        c.Kind = TLiveChange::Move;
        c.Requests = {TLiveRequest::MoveTo(Chosen(before, 2), TLiveTarget::AfterEntry(Chosen(before, 3)))};
        return c;
    };
    auto insertAfter = [&] {
        TLiveRequest x = TLiveRequest::InsertAt(TLiveTarget::End(), QStringLiteral("x.mp3"));
        x.Caption = QStringLiteral("x.mp3");
        return LiveInsertChange({x}, TLiveTarget::AfterEntry(Chosen(before, 2)), false);
    };
    // The songs dropped before an entry of one of their own files: the
    // entry and its namesake put in stand side by side.
    auto namesakeBefore = [&](const QStringList &Files) {
        QList<TLiveRequest> rows;
        for (const QString &f : Files) {
            TLiveRequest x = TLiveRequest::InsertAt(TLiveTarget::End(), f);
            x.Caption = f;
            rows << x;
        }
        return LiveInsertChange(rows, TLiveTarget::BeforeEntry(Chosen(before, 2)), false);
    };
    auto startCommand = [&] {
        TLiveChange c;
        c.Kind = TLiveChange::Start;
        TLiveRequest r = TLiveRequest::StartOf(Chosen(before, 5));
        r.Caption = QStringLiteral("stop.command");
        c.Requests = {r};
        return c;
    };
    auto insertNext = [&] {
        TLiveRequest x = TLiveRequest::InsertAt(TLiveTarget::End(), QStringLiteral("x.mp3"));
        x.Caption = QStringLiteral("x.mp3");
        return LiveInsertChange({x}, TLiveTarget::NextToPlay(), false);
    };
    // A request as its dialog puts it in: its greeting, then its title, under the title's name.
    auto greetingAfter = [&] {
        TLiveRequest g = TLiveRequest::InsertAt(TLiveTarget::End(), QStringLiteral("tts=Hi"));
        TLiveRequest w = TLiveRequest::InsertAt(TLiveTarget::End(), QStringLiteral("w.mp3"));
        g.Caption = w.Caption = QStringLiteral("w.mp3");
        return LiveInsertChange({g, w}, TLiveTarget::AfterEntry(Chosen(before, 2)), false);
    };
    auto deleteRivets = [&] {
        TLiveChange c;
        c.Kind = TLiveChange::Delete;
        TLiveRequest r = TLiveRequest::DeleteOf(Chosen(before, 3));
        r.Caption = QStringLiteral("rivets.mp3");
        c.Requests = {r};
        return c;
    };
    const TCase cases[] = {
        // RadioBOSS confirmed the change, yet the list reads as before:
        // another hand acted meanwhile (a namesake put in beside the entry,
        // or an entry of its own that the request took instead). Which of
        // them stands there the list cannot tell.
        {"a delete confirmed, the list read after as before", deleteRivets(), before,
         meanwhile + TransLang(QStringLiteral("OAL-Chg-Namesake-Msg"), {QStringLiteral("rivets.mp3"), QStringLiteral("3")})},
        {"a move confirmed, the list read after as before", moveDown(), before,
         meanwhile + TransLang(QStringLiteral("OAL-Chg-Namesake-Msg"), {QStringLiteral("sid.mp3"), QStringLiteral("2")})},
        // Nothing else gone from the list: the delete took an entry whose
        // file came back, the chosen one or another hand's namesake.
        {"a delete confirmed, a namesake put in further down meanwhile", deleteRivets(),
         {"a.mp3", "sid.mp3", "mila.mp3", "stop.command", "rivets.mp3", "q.mp3"},
         meanwhile + TransLang(QStringLiteral("OAL-Chg-Namesake-Msg"), {QStringLiteral("rivets.mp3"), QStringLiteral("5")})},
        // Another entry gone: the request took it (another hand put its own
        // file in above), the chosen one still stands.
        {"a delete that took another entry", deleteRivets(),
         {"y.mp3", "a.mp3", "rivets.mp3", "mila.mp3", "stop.command", "q.mp3"},
         meanwhile + TransLang(QStringLiteral("OAL-Chg-StillAt-Msg"), {QStringLiteral("rivets.mp3"), QStringLiteral("3")})},
        {"a delete as chosen", deleteRivets(), {"a.mp3", "sid.mp3", "mila.mp3", "stop.command", "q.mp3"},
         TransLang(QStringLiteral("OAL-Del-One-Msg"), {QStringLiteral("rivets.mp3"), 3})},
        {"a request's greeting and title put beside another entry: said once, where the title stands",
         greetingAfter(),
         {"y.mp3", "a.mp3", "tts=Hi", "w.mp3", "sid.mp3", "rivets.mp3", "mila.mp3", "stop.command", "q.mp3"},
         meanwhile + TransLang(QStringLiteral("OAL-Chg-NowAt-Msg"), {QStringLiteral("w.mp3"), QStringLiteral("4")})},
        {"a move as chosen", moveDown(), {"a.mp3", "rivets.mp3", "sid.mp3", "mila.mp3", "stop.command", "q.mp3"},
         TransLang(QStringLiteral("OAL-Mov-Done-Msg"), {QStringLiteral("sid.mp3"), 2, 3})},
        {"a move as chosen, another hand appended meanwhile",
         moveDown(),
         {"a.mp3", "rivets.mp3", "sid.mp3", "mila.mp3", "stop.command", "q.mp3", "z.mp3"},
         TransLang(QStringLiteral("OAL-Mov-Done-Msg"), {QStringLiteral("sid.mp3"), 2, 3})},
        {"another hand's insert above moved another entry",
         moveDown(),
         {"y.mp3", "sid.mp3", "a.mp3", "rivets.mp3", "mila.mp3", "stop.command", "q.mp3"},
         meanwhile + TransLang(QStringLiteral("OAL-Chg-NowAt-Msg"), {QStringLiteral("sid.mp3"), QStringLiteral("2")})},
        {"an insert as chosen", insertAfter(),
         {"a.mp3", "sid.mp3", "x.mp3", "rivets.mp3", "mila.mp3", "stop.command", "q.mp3"},
         TransLang(QStringLiteral("OAL-Ins-Aft-Msg-1"), {QStringLiteral("x.mp3"), QStringLiteral("sid.mp3")})},
        {"another hand's insert above put it beside another entry",
         insertAfter(),
         {"y.mp3", "a.mp3", "x.mp3", "sid.mp3", "rivets.mp3", "mila.mp3", "stop.command", "q.mp3"},
         meanwhile + TransLang(QStringLiteral("OAL-Chg-NowAt-Msg"), {QStringLiteral("x.mp3"), QStringLiteral("3")})},
        {"a namesake of the entry put in right before it: the list shows it as chosen",
         namesakeBefore({"sid.mp3"}),
         {"a.mp3", "sid.mp3", "sid.mp3", "rivets.mp3", "mila.mp3", "stop.command", "q.mp3"},
         TransLang(QStringLiteral("OAL-Ins-Bef-Msg-1"), {QStringLiteral("sid.mp3"), QStringLiteral("sid.mp3")})},
        {"two entries, one a namesake of the entry, put in right before it",
         namesakeBefore({"sid.mp3", "x.mp3"}),
         {"a.mp3", "sid.mp3", "x.mp3", "sid.mp3", "rivets.mp3", "mila.mp3", "stop.command", "q.mp3"},
         TransLang(QStringLiteral("OAL-Ins-Bef-Msg-2"), {2, QStringLiteral("sid.mp3")})},
        {"a command started runs and plays on past itself", startCommand(), before,
         TransLang(QStringLiteral("OAL-Start-Done-Msg"), {QStringLiteral("stop.command"), 5}), 5},
        // Another hand's file put in at the top between the start's read and
        // its request: the entry above the command was started, and plays.
        {"a command started, another hand's insert above started the entry before it", startCommand(),
         {"y.mp3", "a.mp3", "sid.mp3", "rivets.mp3", "mila.mp3", "stop.command", "q.mp3"},
         meanwhile + TransLang(QStringLiteral("OAL-Chg-NotPlaying-Msg"), {QStringLiteral("stop.command")}), 4},
        {"after the playing title, as chosen", insertNext(),
         {"a.mp3", "x.mp3", "sid.mp3", "rivets.mp3", "mila.mp3", "stop.command", "q.mp3"},
         TransLang(QStringLiteral("OAL-Ins-Next-Msg-1"), {QStringLiteral("x.mp3"), QString()})},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TListPlayout p;
        p.Entries = ListOf(before);
        p.PlayingPos = 1;
        const TLiveAnswer a = RunLiveRequests(c.Change.Requests, &p, tgMain);
        ASSERT_EQ(a.Outcomes.value(0), TLiveOutcome::Applied);
        TLiveReadBack now = indexOf(c.Now);
        now.Playing = c.Playing;
        EXPECT_EQ(LiveChangeOutcomeRead(c.Change, a, now).join(QStringLiteral(". ")).toStdString(),
                  c.Said.toStdString());
    }
}

// An insert beside an entry needs the playing position read just before it
// (beside a played entry it would never air); unread, nothing is put in and
// that is said. A move that would take an entry still to come before the
// playing title is not sent either, and said.
TEST(LiveRequests, BesideTheTitleThatPlaysNothingGoesBlind) {
    const QStringList shown = {"a.mp3", "b.mp3", "c.mp3", "d.mp3"};
    {
        TListPlayout p;
        p.Entries = ListOf(shown);
        p.PlayingPos = 0; // the playback read gets no answer
        TLiveRequest x = TLiveRequest::InsertAt(TLiveTarget::End(), QStringLiteral("x.mp3"));
        x.Caption = QStringLiteral("x.mp3");
        const TLiveChange c = LiveInsertChange({x}, TLiveTarget::AfterEntry(Chosen(shown, 3)), false);
        const TLiveAnswer a = RunLiveRequests(c.Requests, &p, tgMain);
        EXPECT_TRUE(p.Seen.isEmpty());
        EXPECT_TRUE(a.PlayingUnread);
        EXPECT_EQ(LiveChangeOutcome(c, a), QStringList{Tr(QStringLiteral("OAL-Chg-NoPlaying-Msg"))});
    }
    {
        TListPlayout p;
        p.Entries = ListOf(shown);
        p.PlayingPos = 2; // b plays
        TLiveChange c;
        c.Kind = TLiveChange::Move;
        c.Requests = {TLiveRequest::MoveTo(Chosen(shown, 3), TLiveTarget::BeforeEntry(Chosen(shown, 2)))};
        const TLiveAnswer a = RunLiveRequests(c.Requests, &p, tgMain);
        EXPECT_TRUE(p.Seen.isEmpty());
        EXPECT_EQ(LiveChangeOutcome(c, a),
                  QStringList{TransLang(QStringLiteral("OAL-Mov-Played-Msg"), {QStringLiteral("c.mp3")})});
        // Past it downwards, or with nothing playing before it: sent.
        c.Requests = {TLiveRequest::MoveTo(Chosen(shown, 3), TLiveTarget::AfterEntry(Chosen(shown, 4)))};
        EXPECT_EQ(RunLiveRequests(c.Requests, &p, tgMain).Outcomes.value(0), TLiveOutcome::Applied);
        EXPECT_EQ(p.Seen, QStringList{QStringLiteral("move 3 4")});
    }
}

// Two rows before an entry, the first refused: the second goes where the
// first would have gone, right before the entry, and is said as chosen.
TEST(LiveRequests, ARefusedFirstRowLeavesTheNextOneSaidWhereItWent) {
    const QStringList before = {"a.mp3", "sid.mp3", "rivets.mp3"};
    TListPlayout p;
    p.Entries = ListOf(before);
    p.PlayingPos = 1;
    p.RefuseFile = QStringLiteral("one.mp3");
    p.RefuseWords = QStringLiteral("Error: refused");
    TLiveRequest one = TLiveRequest::InsertAt(TLiveTarget::End(), QStringLiteral("one.mp3"));
    one.Caption = QStringLiteral("one.mp3");
    TLiveRequest two = TLiveRequest::InsertAt(TLiveTarget::End(), QStringLiteral("two.mp3"));
    two.Caption = QStringLiteral("two.mp3");
    const TLiveChange c = LiveInsertChange({one, two}, TLiveTarget::BeforeEntry(Chosen(before, 2)), false);
    const TLiveAnswer a = RunLiveRequests(c.Requests, &p, tgMain);
    EXPECT_EQ(p.Seen, QStringList{QStringLiteral("add 2 two.mp3 []")});
    TLiveReadBack now;
    now.Files = {"a.mp3", "two.mp3", "sid.mp3", "rivets.mp3"};
    now.Index = {"1", "2", "3", "4"};
    now.Playing = 0;
    EXPECT_EQ(LiveChangeOutcomeRead(c, a, now), LiveChangeOutcome(c, a));
    EXPECT_EQ(LiveChangeOutcome(c, a).first(),
              TransLang(QStringLiteral("OAL-Ins-Bef-Msg-1"), {QStringLiteral("two.mp3"), QStringLiteral("sid.mp3")}));
}

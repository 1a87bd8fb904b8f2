// The song search in the track database (the rig's MariaDB): each mode, the
// repeat rule, words that are special to SQL or LIKE, rows outside the
// mapped roots, invalid rows, the 200-row limit, and how the panel picks its
// mode on opening.
#include "searchfixture.h"

#include "core/clock.h"
#include "core/entrykinds.h"
#include "core/settings/standortini.h"
#include "core/db/trackdblink.h"
#include "db/dbtestutil.h"
#include "mainwindow/shell/bilder.h"

#include <QCheckBox>
#include <QRadioButton>

namespace {
// Now stays at 2026-05-04 12:00:00, so a play time worked out by Played keeps its distance to the
// repeat rule's cutoff however long the test runs.
class TFixedClock : public IClock {
public:
    qint64 MonotonicMs() const override { return 0; }
    QDateTime Now() const override { return QDateTime(QDate(2026, 5, 4), QTime(12, 0, 0)); }
};

class SongSearchDbTest : public SearchFormTest {
protected:
    void SetUp() override {
        SearchFormTest::SetUp();
        UseLocalStation(); // drive root E:\ is the server root "/"
        SetClockForTests(&FClock);
    }
    // The clock set in SetUp is a pointer to FClock, a member of this fixture, so it is taken back
    // before the fixture and the member go away.
    void TearDown() override {
        SetClockForTests(nullptr);
        SearchFormTest::TearDown();
    }
    // The window's connection (on its own thread) to the rig, with empty
    // copies of the tables that only this connection sees.
    bool ConnectDb() {
        // The lambda may write to this local by reference because RunAndWait comes back only after
        // it has run.
        bool ok = false;
        Form->TrackDb()->RunAndWait([&ok](TDBConnection &C) {
            ok = RigConnect(C);
            // The tables are made only on a connection that stands. Without one the result is
            // false, and the tests stop at their ASSERT_TRUE before any statement is sent.
            if (ok)
                RigTempTables(C);
        });
        return ok;
    }
    void Exec(const QString &Sql) {
        Form->TrackDb()->RunAndWait([&Sql](TDBConnection &C) { RigExec(C, Sql); });
    }
    // A search in the track database, and its answer.
    void Search(const QString &Text) {
        // The search only starts here and its answer arrives later, so the rows may be read only
        // after DBSearching has turned false.
        Form->SongSearch().DBSongSearch(Text);
        ASSERT_TRUE(WaitFor([this] { return !Form->SongSearch().DBSearching(); })) << "no answer";
    }
    // Counted back from the fixed clock: 23 gives 2026-05-03 13:00:00 and 25 gives 2026-05-03
    // 11:00:00, one hour on either side of the point 24 hours ago.
    QString Played(int HoursAgo) const {
        return FClock.Now().addSecs(-3600 * HoursAgo).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    void FillTracks() {
        // Four backslashes in the source are two in the statement and one in the stored path.
        // Several rows exist only as counterparts: 9 gets no tags, 10 lies on a drive that is not
        // mapped, 11 is invalid, and 13 to 15 differ in when they were last played.
        Exec(QStringLiteral(
            "INSERT INTO tracks2 (track_id, fn, valid, lastplayed) VALUES "
            "(1, 'E:\\\\Music\\\\abba.mp3', 1, NULL), (2, 'E:\\\\Music\\\\100pct.mp3', 1, NULL),"
            "(3, 'E:\\\\Music\\\\hundred.mp3', 1, NULL), (4, 'E:\\\\Music\\\\snake.mp3', 1, NULL),"
            "(5, 'E:\\\\Music\\\\snakex.mp3', 1, NULL), (6, 'E:\\\\Music\\\\obrien.mp3', 1, NULL),"
            "(7, 'E:\\\\Music\\\\sayhi.mp3', 1, NULL), (8, 'E:\\\\Music\\\\backslash.mp3', 1, NULL),"
            "(9, 'E:\\\\Music\\\\untagged.mp3', 1, NULL), (10, 'F:\\\\Other\\\\abba2.mp3', 1, NULL),"
            "(11, 'E:\\\\Music\\\\broken.mp3', 0, NULL), (12, 'E:\\\\Music\\\\Sub\\\\deep.mp3', 1, NULL),"
            "(13, 'E:\\\\Music\\\\recent.mp3', 1, '%1'), (14, 'E:\\\\Music\\\\old.mp3', 1, '%2'),"
            "(15, 'E:\\\\Music\\\\never.mp3', 1, NULL), (16, 'E:\\\\Music\\\\bang.mp3', 1, NULL)")
                           .arg(Played(23), Played(25)));
        // Titles 2 and 3 differ only in the percent sign, 4 and 5 only in underscore against X. A
        // search word whose % or _ acted as a wildcard would therefore find both rows of a pair
        // instead of one. Track 9 is left out on purpose, so that modes which join the tags can be
        // told from those which do not need them.
        Exec(QStringLiteral(
            "INSERT INTO taginfo (track_id, artist, title, genre, album) VALUES "
            "(1, 'ABBA', 'Waterloo', 'Pop', 'Arrival'), (2, 'Chart', '100% Love', 'Dance', 'Hits'),"
            "(3, 'Chart', '100 Love', 'Dance', 'Hits'), (4, 'Snake', 'snake_case', 'Rock', 'S'),"
            "(5, 'Snake', 'snakeXcase', 'Rock', 'S'), (6, 'O''Brien', 'Song', 'Folk', 'F'),"
            "(7, 'Say \"Hi\"', 'Quote', 'Folk', 'F'), (8, 'Slash', 'back\\\\slash', 'Folk', 'F'),"
            "(10, 'ABBA', 'Waterloo', 'Pop', 'Arrival'), (11, 'Broken', 'Gone', 'Pop', 'B'),"
            "(12, 'Deep', 'Deep', 'Pop', 'D'), (13, 'Repeat', 'R1', 'Pop', 'R'), (14, 'Repeat', 'R2', 'Pop', 'R'),"
            "(15, 'Repeat', 'R3', 'Pop', 'R'), (16, 'Bang', 'Wow!', 'Pop', 'B')"));
    }
    // The mode's name is the end of the button's object name: "DBTitle" leads to
    // RBSongSearchDBTitle. A misspelt mode fails at the assertion, before the null pointer is
    // used.
    void SetMode(const QString &Mode, bool RepeatRule) {
        auto *rb = Form->findChild<QRadioButton *>(QStringLiteral("RBSongSearch") + Mode);
        ASSERT_TRUE(rb) << Mode.toStdString();
        rb->setChecked(true);
        // These tests do not open the panel, so the box gets by hand the visibility that
        // InitSongSearchMode is expected to give it: hidden for File, shown for the database
        // modes.
        Form->CBSongSearchRepeatRule->setVisible(Mode != QLatin1String("File"));
        Form->CBSongSearchRepeatRule->setChecked(RepeatRule);
    }
    // Cuts each row at the bar, so "abba.mp3|/Music" becomes "abba.mp3" and the cases need not
    // name folders.
    QStringList Captions() const {
        QStringList r;
        for (const QString &row : Rows())
            r << row.section(QLatin1Char('|'), 0, 0);
        return r;
    }
    TFixedClock FClock;
};
} // namespace

// Needs no database, as only the built statement and its bound values are compared. The mode File
// is no database search and has to give an empty statement.
TEST(SongSearchSqlTest, SearchWordsAndTheCutoffAreBoundNeverPartOfTheStatement) {
    // Each entry has a meaning in SQL or LIKE, the exclamation mark because the statements use it
    // as their escape character. The last one holds spaces and falls into three parts.
    const char *const words[] = {"%", "_", "'", "\"", "\\", "!", "x' OR '1'='1"};
    for (const QString &mode : SongSearchModes()) {
        if (mode == QLatin1String("File")) {
            EXPECT_TRUE(SongSearchSql(mode, QStringLiteral("a"), false, QString()).IsEmpty());
            continue;
        }
        for (const char *w : words) {
            SCOPED_TRACE(mode.toStdString() + " / " + w);
            const QString word = QString::fromUtf8(w);
            const TSQLText sql = SongSearchSql(mode, word, true, QStringLiteral("2026-05-03 12:00:00"));
            // The year occurs only in the cutoff, so finding it in the text would mean the cutoff
            // was pasted in instead of bound.
            EXPECT_FALSE(sql.Text.contains(QStringLiteral("2026")));
            EXPECT_TRUE(sql.Text.contains(QStringLiteral(" ESCAPE '!'")));
            EXPECT_TRUE(sql.Values.contains(QVariant(QStringLiteral("2026-05-03 12:00:00"))));
            // Each part of the input is bound separately, so for the last word the value to look
            // for is built from "x'" alone.
            const QString first = word.split(QLatin1Char(' ')).first();
            EXPECT_TRUE(sql.Values.contains(QVariant(QLatin1Char('%') + SQLLikeEscape(first) + QLatin1Char('%'))));
            // The statement has the same text as for a harmless word with as many parts.
            const QString same = word.contains(QLatin1Char(' ')) ? QStringLiteral("a b c") : QStringLiteral("zz");
            // Word and cutoff both differ from the first call, so equal texts show that neither
            // reaches the statement. Only the number of parts may change it, hence "a b c" for the
            // word with three parts.
            EXPECT_EQ(sql.Text, SongSearchSql(mode, same, true, QStringLiteral("2000-01-01 00:00:00")).Text);
        }
    }
}

TEST_F(SongSearchDbTest, EachModeFindsItsRowsAndSqlSpecialWordsAreLiteral) {
    KV_REQUIRE_RIG("KV_MYSQL_HOST");
    ASSERT_TRUE(ConnectDb());
    FillTracks();
    struct Case {
        const char *Mode, *Text;
        bool Repeat;
        QStringList Want;
    };
    // Want is in path order, as the whole list is compared. In "abba waterloo" one word is the
    // artist and the other the title, so the words may match in different columns. As a wildcard,
    // "e_c" would also find snakeXcase, and "100%" would also find "100 Love".
    const Case cases[] = {
        {"DBArtTit", "abba waterloo", false, {"abba.mp3"}}, // abba2.mp3 lies outside the mapped roots
        {"DBArtTit", "%", false, {"100pct.mp3"}},
        {"DBArtTit", "100%", false, {"100pct.mp3"}},
        {"DBTitle", "e_c", false, {"snake.mp3"}},
        {"DBTitle", "_", false, {"snake.mp3"}},
        {"DBArtist", "'", false, {"obrien.mp3"}},
        {"DBArtist", "\"", false, {"sayhi.mp3"}},
        {"DBTitle", "\\", false, {"backslash.mp3"}},
        {"DBTitle", "!", false, {"bang.mp3"}},
        {"DBArtist", "' OR '1'='1", false, {}},
        {"DBGenre", "rock", false, {"snake.mp3", "snakex.mp3"}},
        {"DBAll", "arrival", false, {"abba.mp3"}},
        {"DBAll", "hits love", false, {"100pct.mp3", "hundred.mp3"}},
        {"DBFile", "untagged", false, {"untagged.mp3"}}, // no join: a track without tags
        {"DBArtTit", "untagged", false, {}},
        {"DBAllFn", "untagged", false, {"untagged.mp3"}}, // left join
        {"DBFile", "music\\sub", false, {"deep.mp3"}},
        {"DBAllFn", "repeat recent", false, {"recent.mp3"}},
        // The repeat rule: played 23 hours ago is left out, 25 hours ago and never are found.
        {"DBArtist", "repeat", true, {"never.mp3", "old.mp3"}},
        {"DBArtist", "repeat", false, {"never.mp3", "old.mp3", "recent.mp3"}},
        {"DBAllFn", "repeat", true, {"never.mp3", "old.mp3"}},
    };
    // All cases run in the same window, so a search that left rows of the one before it would fail
    // here too, above all where no row is wanted.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Mode) + " / " + c.Text);
        SetMode(QLatin1String(c.Mode), c.Repeat);
        Search(QString::fromUtf8(c.Text));
        EXPECT_EQ(Captions(), c.Want);
        EXPECT_TRUE(Form->EdSongSearch->isEnabled());
    }
    // A case that wants no rows would also pass if its statement had failed, so the log must not
    // hold a line about the search.
    EXPECT_EQ(CountLogLines(Dir, QStringLiteral("DBSongSearch")), 0) << Dir.ReadText(QStringLiteral("Kalvora.log")).toStdString();
}

TEST_F(SongSearchDbTest, HitsShowTheirServerFolderAndInvalidRowsAreMarkedAndCounted) {
    KV_REQUIRE_RIG("KV_MYSQL_HOST");
    ASSERT_TRUE(ConnectDb());
    FillTracks();
    // Eight tracks have the genre Pop. The one on drive F: is dropped, which leaves seven rows,
    // the invalid one among them.
    SetMode(QStringLiteral("DBGenre"), false);
    Search(QStringLiteral("pop"));
    const QStringList rows = Rows();
    EXPECT_TRUE(rows.contains(QStringLiteral("deep.mp3|/Music/Sub"))) << rows.join(' ').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("broken.mp3|/Music")));
    for (int i = 0; i < Form->ListSong->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = Form->ListSong->topLevelItem(i);
        EXPECT_EQ(RowImage(it), it->text(0) == QLatin1String("broken.mp3") ? ImgSongInvalid : ImgSong) << it->text(0).toStdString();
    }
    // The invalid entry is part of the total: seven hits, one of them invalid.
    SpokenAll({QStringLiteral("Suche in der Titeldatenbank beendet, %1 Treffer").arg(rows.size()),
               QStringLiteral("davon 1 ungültiger Eintrag")});
}

TEST_F(SongSearchDbTest, MoreThan200MatchesShowTheFirst200ByPath) {
    KV_REQUIRE_RIG("KV_MYSQL_HOST");
    ASSERT_TRUE(ConnectDb());
    QStringList tracks, tags;
    // Track 1 gets m204 and track 205 gets m000. If the limit were applied before sorting, the
    // list would begin with m005 instead of m000.
    for (int i = 0; i < 205; ++i) {
        // Inserted backwards, so the database's own order is not the path order.
        const int n = 204 - i;
        // Padding to three digits makes text order equal number order: 7 becomes "007" and comes
        // before "010".
        tracks << QStringLiteral("(%1, 'E:\\\\Many\\\\m%2.mp3', 1)").arg(i + 1).arg(n, 3, 10, QLatin1Char('0'));
        tags << QStringLiteral("(%1, 'Many', 'T')").arg(i + 1);
    }
    Exec(QStringLiteral("INSERT INTO tracks2 (track_id, fn, valid) VALUES ") + tracks.join(','));
    Exec(QStringLiteral("INSERT INTO taginfo (track_id, artist, title) VALUES ") + tags.join(','));
    SetMode(QStringLiteral("DBArtist"), false);
    Search(QStringLiteral("many"));
    const QStringList c = Captions();
    // Stops the test on a wrong count, since first and last must not be called on an empty list.
    ASSERT_EQ(c.size(), 200);
    EXPECT_EQ(c.first(), QStringLiteral("m000.mp3"));
    EXPECT_EQ(c.last(), QStringLiteral("m199.mp3"));
}

TEST_F(SongSearchDbTest, OpeningPicksTheStoredModeOnlyWhenTheDatabaseAnswers) {
    KV_REQUIRE_RIG("KV_MYSQL_HOST");
    ASSERT_TRUE(Form->IniDatei);
    auto stored = [this](const QString &Mode) {
        Form->IniDatei->WriteString(QStringLiteral("Init"), QStringLiteral("SongSearchMode"), Mode);
    };
    // One button stands for the whole group of database modes.
    auto dbButtonsShown = [this] {
        return !Form->findChild<QRadioButton *>(QStringLiteral("RBSongSearchDBArtTit"))->isHidden();
    };
    TSongSearch &s = Form->SongSearch();
    // Without a database only "File" is offered; the stored mode stays.
    stored(QStringLiteral("DBTitle"));
    s.InitSongSearchMode();
    EXPECT_EQ(s.SongSearchModeName(), QStringLiteral("File"));
    EXPECT_FALSE(dbButtonsShown());
    EXPECT_TRUE(Form->CBSongSearchRepeatRule->isHidden());
    EXPECT_EQ(Form->IniDatei->ReadString(QStringLiteral("Init"), QStringLiteral("SongSearchMode"), QString()),
              QStringLiteral("DBTitle"));

    ASSERT_TRUE(ConnectDb());
    struct Case {
        const char *Stored, *Want;
    };
    // Mode names are compared with their case, so "dbtitle" is as unknown as "Nonsense", and both
    // end in File although the database answers.
    const Case cases[] = {{"DBTitle", "DBTitle"}, {"", "DBArtTit"}, {"dbtitle", "File"}, {"Nonsense", "File"},
                          {"DBAllFn", "DBAllFn"}, {"File", "File"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Stored);
        stored(QLatin1String(c.Stored));
        s.InitSongSearchMode();
        EXPECT_EQ(s.SongSearchModeName(), QLatin1String(c.Want));
        // The buttons depend on the database alone: they are offered even when the mode picked is
        // File.
        EXPECT_TRUE(dbButtonsShown());
        EXPECT_EQ(Form->CBSongSearchRepeatRule->isHidden(), QLatin1String(c.Want) == QLatin1String("File"));
    }
}

TEST_F(SongSearchDbTest, ADatabaseThatIsGoneIsToldAndTheFieldStaysUsable) {
    SetMode(QStringLiteral("DBArtTit"), false);
    // The field is disabled first because the last check would otherwise pass without the search
    // having done anything. No ConnectDb is called, so the window has no connection.
    Form->EdSongSearch->setEnabled(false);
    Search(QStringLiteral("abba"));
    SpokenContains(QStringLiteral("Keine Verbindung zur Titeldatenbank"));
    EXPECT_TRUE(Form->EdSongSearch->isEnabled());
}

// The admin tools' rules without a database: local paths of database paths,
// the tag filler's statements, the orphan report's bytes and names, the
// question thresholds, server paths and folder limits, the check of the
// folders on a local file server (case, gone folders, a listing that fails
// for another reason), and the review's plain state.
#include "adminfixture.h"

#include "core/texts/texts.h"
#include "files/bgsession.h"
#include "library/admin/orphans.h"
#include "library/admin/orphanstate.h"
#include "library/admin/tagfill.h"
#include "support/fakeftp.h"

#include <QFile>
#include <QRegularExpression>
#include <unistd.h>

namespace {
// Plain std::string, so that a failed comparison prints readable text instead of the bytes of a
// QString.
std::string S(const QString &T) { return T.toStdString(); }

// Fixture for the tests that compare translated texts. Tests that need no language table use plain
// TEST.
class AdminLogic : public ::testing::Test {
protected:
    // The language files must be in the folder before the table is loaded from them. The expected
    // texts come from the same table through Tr and TransLang, so a new wording does not break
    // these tests.
    void SetUp() override {
        Dir.InstallLanguageFiles();
        LoadTransTable(QStringLiteral("de"));
    }
    TProgramDir Dir;
};

// Builds an entry as a search would leave it before the server check. The result of
// OrphanServerPath is not looked at: a path under no root simply keeps an empty DirFtp, which is
// how an outside track is recognised.
TOrphanEntry Entry(qint32 Id, const QString &Fn, const TRootMaps &Roots) {
    TOrphanEntry e;
    e.TrackId = Id;
    e.Fn = Fn;
    e.DirIdx = -1;
    OrphanServerPath(Roots, Fn, e.DirFtp, e.FileName);
    return e;
}

// The distinct folders in order of first appearance, without those of outside tracks. The
// comparison respects case, so /Music/Rock and /Music/ROCK count as two folders to list.
QStringList DirsOf(const TOrphanEntries &Entries) {
    QStringList d;
    for (const TOrphanEntry &e : Entries)
        if (!e.DirFtp.isEmpty() && !d.contains(e.DirFtp))
            d << e.DirFtp;
    return d;
}

// The ids marked missing, in the order of the entries, as strings so that a failure prints them
// readably.
QStringList Missing(const TOrphanEntries &Entries) {
    QStringList m;
    for (const TOrphanEntry &e : Entries)
        if (e.Missing)
            m << QString::number(e.TrackId);
    return m;
}
} // namespace

TEST(AdminPaths, LocalPathOfADatabasePath) {
    // The three characters of the drive are dropped, backslashes become slashes and the prefix
    // goes in front: E:\a.mp3 gives /srv/music/ + a.mp3. An empty result means refused. Two dots
    // are refused only as a whole path step, so a..b passes; a control character is refused too.
    const QString p = QStringLiteral("/srv/music/");
    const struct {
        const char *Fn, *Local;
    } cases[] = {
        {"E:\\Music\\Rock\\a.mp3", "/srv/music/Music/Rock/a.mp3"},
        {"e:\\a.mp3", "/srv/music/a.mp3"},
        {"E:", "/srv/music/"},      // shorter than 3: the folder itself
        {"E:\\", "/srv/music/"},    // nothing after the drive
        {"E:\\a..b\\c..mp3", "/srv/music/a..b/c..mp3"},
        {"E:\\Music\\..\\..\\etc\\passwd", ""}, // climbing out is refused
        {"E:\\..", ""},
        {"E:\\Music\\x\x01.mp3", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(S(MapToLocalPath(QString::fromLatin1(c.Fn), p)), c.Local) << c.Fn;
    // The stored folder is proposed only when it is one of this computer.
    EXPECT_EQ(S(TagFillProposal(QStringLiteral("E:\\"))), "");
    EXPECT_EQ(S(TagFillProposal(QString())), "");
    // Both functions trim the blanks, but only the prefix gets a closing slash, and exactly one:
    // with or without it in the input the result is /srv/music/.
    EXPECT_EQ(S(TagFillProposal(QStringLiteral(" /srv/music "))), "/srv/music");
    EXPECT_EQ(S(TagFillPrefix(QStringLiteral(" /srv/music "))), "/srv/music/");
    EXPECT_EQ(S(TagFillPrefix(QStringLiteral("/srv/music/"))), "/srv/music/");
    // Blank input must stay empty. A slash added here would turn "nothing entered" into the root
    // of the file system.
    EXPECT_EQ(S(TagFillPrefix(QStringLiteral("   "))), "");
}

TEST(AdminPaths, ServerFoldersAndLimits) {
    // Each root pairs a server folder with the drive it stands for in database paths. The third
    // field, the local folder, plays no part in these paths and is empty.
    const TRootMaps roots = {{"/", "E:\\", ""}, {"/jingles/", "J:\\", ""}};
    QString dir, file;
    ASSERT_TRUE(OrphanServerPath(roots, "E:\\Music\\Rock\\a.mp3", dir, file));
    EXPECT_EQ(S(dir + "|" + file), "/Music/Rock|a.mp3");
    ASSERT_TRUE(OrphanServerPath(roots, "E:\\a.mp3", dir, file));
    // The root is the one folder that keeps its slash; the others come without a closing one, as
    // /Music/Rock above.
    EXPECT_EQ(S(dir + "|" + file), "/|a.mp3");
    ASSERT_TRUE(OrphanServerPath(roots, "J:\\Drops\\d.mp3", dir, file));
    EXPECT_EQ(S(dir + "|" + file), "/jingles/Drops|d.mp3");
    EXPECT_FALSE(OrphanServerPath(roots, "Q:\\x.mp3", dir, file)); // under no root
    // Refused although the path would resolve to E:\x.mp3 inside the root: a step of two dots is
    // not resolved at all. The next path is refused because it has no file name.
    EXPECT_FALSE(OrphanServerPath(roots, "E:\\Music\\..\\x.mp3", dir, file));
    EXPECT_FALSE(OrphanServerPath(roots, "E:\\Music\\", dir, file));

    // The closing slash goes, except for the root itself, which would otherwise become empty.
    EXPECT_EQ(S(OrphanLimitDir("/Music/")), "/Music");
    EXPECT_EQ(S(OrphanLimitDir("/")), "/");
    for (const QString &limit : {QStringLiteral("/Music"), OrphanLimitDir("/Music/")}) {
        EXPECT_TRUE(OrphanInLimit("/Music", limit));
        // Case is ignored, but the match must end at a folder boundary: /Musical begins with
        // /Music and is still another folder. The parent folder / is not inside the limit either.
        EXPECT_TRUE(OrphanInLimit("/music/rock", limit));
        EXPECT_FALSE(OrphanInLimit("/Musical", limit));
        EXPECT_FALSE(OrphanInLimit("/", limit));
    }
    EXPECT_TRUE(OrphanInLimit("/anything", "/"));
    // An empty limit restricts nothing, the same as the root.
    EXPECT_TRUE(OrphanInLimit("/anything", ""));
}

TEST(AdminStatements, TagSelectionsAndUpdateBindEveryValue) {
    // One call of arg replaces both places of %1, so each column name is given once.
    const QString cond = "(`taginfo`.`%1` IS NULL OR `taginfo`.`%1` = '')";
    QStringList parts;
    for (const char *c : {"title", "artist", "album", "genre", "year"})
        parts << cond.arg(QLatin1String(c));
    // Complete asks for tracks where all five columns are empty, granular for those where at least
    // one is. The OR list needs its brackets, since AND binds tighter as soon as another condition
    // is joined to it.
    EXPECT_EQ(S(SQLRender(TagFillSelection(tfmComplete))), S(parts.join(" AND ")));
    EXPECT_EQ(S(SQLRender(TagFillSelection(tfmGranular))), S("(" + parts.join(" OR ") + ")"));
    const QString join = " FROM `tracks2` INNER JOIN `taginfo` ON `tracks2`.`track_id` = `taginfo`.`track_id` WHERE ";
    EXPECT_EQ(S(SQLRender(TagFillScanStatement(tfmGranular))),
              S("SELECT `tracks2`.`track_id`, `tracks2`.`fn`, `taginfo`.`title`, `taginfo`.`artist`, "
                "`taginfo`.`album`, `taginfo`.`genre`, `taginfo`.`year`" + join + "(" + parts.join(" OR ") + ")"));
    // The count uses the same join and condition as the scan, so the number announced fits the
    // rows that are read.
    EXPECT_EQ(S(SQLRender(TagFillCountStatement(tfmComplete))), S("SELECT COUNT(*)" + join + parts.join(" AND ")));

    // Only album and year have a new value, so only these two columns may appear in the statement.
    // The quote, the backslash and the backticks in the album must reach the server as a bound
    // value and never enter the SQL text.
    TTagFillEntry e;
    e.TrackId = 7;
    e.NewAlbum = "O'Brien \\ `x`";
    e.NewYear = "1999";
    // The stamp is a day count with the time as fraction: 46146.5 is noon on 4 May 2026.
    const TSQLText u = TagFillUpdateStatement(e, 46146.5);
    // A column is written only while it is still empty.
    const QString empty = "(`taginfo`.`%1` IS NULL OR `taginfo`.`%1` = ?)";
    // The IF protects each column separately: if someone filled the album meanwhile, the year is
    // still written. The OR in the WHERE keeps the row untouched when both were filled, so its
    // change stamp does not move for nothing.
    EXPECT_EQ(S(u.Text), S("UPDATE `taginfo` SET `album` = IF(" + empty.arg("album") + ", ?, `taginfo`.`album`), "
                           "`year` = IF(" + empty.arg("year") + ", ?, `taginfo`.`year`), `modified_tag` = ? "
                           "WHERE `taginfo`.`track_id` = ? AND (" + empty.arg("album") + " OR " + empty.arg("year") + ")"));
    // The values follow the question marks from left to right: two for each column (empty text,
    // new value), then stamp and id, then one empty text for each column of the WHERE. For two
    // columns that is 4 + 2 + 2 = 8.
    EXPECT_EQ(u.Values, (QVariantList{"", "O'Brien \\ `x`", "", "1999", 46146.5, 7, "", ""}));
    // With no new value there is no statement, instead of one that would only change the stamp.
    EXPECT_TRUE(TagFillUpdateStatement(TTagFillEntry(), 1).IsEmpty());

    TOrphanEntry seen;
    seen.TrackId = 42;
    seen.Fn = "E:\\Music\\a.mp3";
    // The mark takes effect only if path and valid are still as they were seen. A track that was
    // moved or already marked in the meantime matches no row and stays as it is.
    const TSQLText mark = OrphanMarkStatement(seen);
    EXPECT_EQ(S(mark.Text), "UPDATE `tracks2` SET `valid` = ? WHERE `tracks2`.`track_id` = ? AND `tracks2`.`fn` = ? "
                            "AND `tracks2`.`valid` = ?");
    EXPECT_EQ(mark.Values, (QVariantList{"0", 42, "E:\\Music\\a.mp3", "1"}));
    // The review looks for the same value '0' that the mark above writes.
    EXPECT_EQ(S(SQLRender(OrphanCandidatesStatement(0))),
              "SELECT `tracks2`.`track_id`, `tracks2`.`fn` FROM `tracks2` WHERE `tracks2`.`valid` = '0'");
}

TEST(AdminStatements, ChangeStampCountsDaysFrom1899) {
    EXPECT_DOUBLE_EQ(TagFillStamp(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    // The whole part is the number of days, the fraction the share of the day: 18:00 is 18/24 =
    // 0.75.
    EXPECT_DOUBLE_EQ(TagFillStamp(QDateTime(QDate(2026, 5, 4), QTime(18, 0))),
                     double(QDate(1899, 12, 30).daysTo(QDate(2026, 5, 4))) + 0.75);
}

TEST_F(AdminLogic, ReportBytesAndNames) {
    // Hour, minute and second have one digit each, so that missing leading zeros would show in the
    // heading and in the file names.
    const QDateTime now(QDate(2026, 5, 4), QTime(9, 8, 7));
    TOrphanEntries entries;
    // An empty Dir makes an outside entry, which has no server file name either.
    auto add = [&](qint32 Id, const QString &Fn, const QString &Dir, bool Missing) {
        TOrphanEntry e;
        e.TrackId = Id;
        e.Fn = Fn;
        e.DirFtp = Dir;
        e.FileName = Dir.isEmpty() ? QString() : QStringLiteral("f");
        e.Missing = Missing;
        entries << e;
    };
    // The ids have 1, 8 and 9 digits: shorter than the id column, filling it exactly, and one too
    // long for it.
    add(7, "E:\\Gone\\a.mp3", "/Gone", true);
    add(12345678, "E:\\Rock\\ä.mp3", "/Rock", true);
    add(123456789, "E:\\Rock\\long.mp3", "/Rock", true);
    // Checked and found, so this track must not get a line of its own in the report.
    add(8, "E:\\Rock\\here.mp3", "/Rock", false);
    add(9, "Q:\\Else\\x.mp3", "", false);
    // The numbers are set by hand, as the report prints what the check counted. Four checked and
    // one outside, the last argument below, make up the five entries.
    TOrphanCheck check;
    check.Checked = 4;
    check.Missing = 3;
    check.GoneDirs = {"/Gone"};
    const QByteArray b = OrphanReportBytes("Studio A/B", now, entries, check, 1);
    ASSERT_TRUE(b.startsWith("\xEF\xBB\xBF"));
    ASSERT_TRUE(b.endsWith("\r\n"));
    // Equal counts mean that no LF stands without a CR before it.
    EXPECT_EQ(b.count("\n"), b.count("\r\n")); // CR LF only
    // The first three bytes are the UTF-8 mark. As the text ends with CR LF, the split yields an
    // empty last element, which is the last line of the expected list.
    const QStringList lines = QString::fromUtf8(b.mid(3)).split("\r\n");
    const QStringList want = {
        "Kalvora - " + Tr("Adm-Orph-Rep-Head"),
        "2026-05-04 09:08:07   Studio A/B",
        "",
        TransLang("Adm-Orph-Rep-Sum", {5, 4, 3, 1}),
        "",
        TransLang("Adm-Orph-Rep-Gone", {1}),
        "         GONE     /Gone",
        "",
        "7        MISSING  E:\\Gone\\a.mp3",
        "12345678 MISSING  E:\\Rock\\ä.mp3",
        "123456789 MISSING  E:\\Rock\\long.mp3", // never cut
        "9        OUTSIDE  Q:\\Else\\x.mp3",
        "",
    };
    // The id is padded to 8 characters and the word to 8, each followed by a blank: 8 + 1 + 8 + 1
    // = 18. The id with 9 digits pushes its path one further, to 19.
    EXPECT_EQ(lines, want);
    // With ids of up to 8 digits every path starts after 18 characters.
    EXPECT_EQ(lines[6].indexOf("/Gone"), 18);
    EXPECT_EQ(lines[8].indexOf("E:"), 18);
    EXPECT_EQ(lines[11].indexOf("Q:"), 18);

    // Without gone folders the heading and its empty line are left out.
    check.GoneDirs.clear();
    // The search respects case, so the folder name Gone in the path of track 7 does not count as a
    // hit.
    EXPECT_FALSE(QString::fromUtf8(OrphanReportBytes("S", now, entries, check, 1)).contains("GONE"));

    EXPECT_EQ(S(OrphanReportBaseName("Studio A/B", now)), "OrphanReport_Studio_A_B_20260504_090807");
    // Letters outside ASCII and dots become underscores, one for each character; the hyphen and
    // the digits stay.
    EXPECT_EQ(S(OrphanReportBaseName(QString::fromUtf8("Müller-2_x.y"), now)),
              "OrphanReport_M_ller-2_x_y_20260504_090807");

    // Two reports in the same second do not overwrite each other.
    const QString folder = Dir.File("Backups");
    QString error;
    const QString first = WriteOrphanReport(folder, "Studio A/B", now, entries, check, 1, error);
    const QString second = WriteOrphanReport(folder, "Studio A/B", now, entries, check, 1, error);
    EXPECT_EQ(S(QFileInfo(first).fileName()), "OrphanReport_Studio_A_B_20260504_090807.txt");
    EXPECT_EQ(S(QFileInfo(second).fileName()), "OrphanReport_Studio_A_B_20260504_090807_2.txt");
    // Opened without the text flag, which would turn CR LF into LF and make the bytes differ.
    QFile f(first);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), OrphanReportBytes("Studio A/B", now, entries, check, 1));
}

TEST_F(AdminLogic, MarkQuestionWarnsFrom20Percent) {
    const struct {
        int Missing, Checked;
        // The limit belongs to the warning: 1 of 5 is exactly 20 percent and warns, 1 of 6 is
        // about 16.7 and does not. With nothing checked there is no share to work out, and no
        // warning.
        bool Warning;
    } cases[] = {{19, 100, false}, {20, 100, true}, {25, 100, true}, {1, 5, true}, {1, 6, false}, {3, 0, false}};
    for (const auto &c : cases) {
        const TOrphanQuestion q = OrphanMarkQuestion(c.Missing, c.Checked, "/p/r.txt");
        EXPECT_EQ(q.Warning, c.Warning) << c.Missing << "/" << c.Checked;
        EXPECT_EQ(S(q.Caption), S(Tr("Adm-Orph-Conf-Tit")));
        EXPECT_TRUE(q.Text.contains("/p/r.txt")) << S(q.Text);
        // The spoken sentence is the same with and without the warning; only the text on screen
        // changes.
        EXPECT_EQ(S(q.Spoken), S(TrCount(c.Missing, "Adm-Orph-Found", {c.Missing, c.Checked})));
    }
    // The third value is the percentage, 25 of 100. The question below the limit has no place for
    // it and takes the singular or plural form through TrCount instead.
    EXPECT_EQ(S(OrphanMarkQuestion(25, 100, "r").Text), S(TransLang("Adm-Orph-Many-Msg", {25, 100, 25, "r"})));
    EXPECT_EQ(S(OrphanMarkQuestion(19, 100, "r").Text), S(TrCount(19, "Adm-Orph-Conf-Msg", {19, 100, "r"})));
}

TEST_F(AdminLogic, CheckOnALocalServer) {
    // The test needs a file system that tells upper from lower case. Where Rock and ROCK are one
    // folder, rows 2 and 4 would be found.
    TLocalStation st;
    for (const char *f : {"Music/Rock/a.mp3", "Music/Rock/b.mp3", "Music/ROCK/c.mp3", "Music/Pop/d.mp3",
                          "Music/Flat/e.mp3"})
        st.File(f);
    const TFileServerSettings s = st.Settings();
    TOrphanEntries entries;
    const struct {
        qint32 Id;
        const char *Fn;
    } rows[] = {
        {1, "E:\\Music\\Rock\\a.mp3"},        // there
        {2, "E:\\Music\\Rock\\c.mp3"},        // c is in ROCK, not in Rock: the two stay apart
        {3, "E:\\Music\\ROCK\\c.mp3"},        // there
        {4, "E:\\Music\\ROCK\\a.mp3"},        // a is in Rock only
        {5, "E:\\music\\pop\\D.MP3"},         // another case on the server: still there
        {6, "E:\\Music\\Gone\\x.mp3"},        // the folder is gone
        {7, "E:\\Music\\Gone\\Deeper\\y.mp3"}, // and below it too
        {8, "E:\\Music\\Flat\\e.mp3"},        // there
        {9, "Q:\\Else\\z.mp3"},               // outside: never checked
    };
    for (const auto &r : rows)
        entries << Entry(r.Id, QString::fromLatin1(r.Fn), s.Roots);
    TBgSession bg;
    ASSERT_TRUE(BgOpen(bg, s));
    TOrphanCheck check;
    QList<QPair<int, int>> progress;
    // The check writes Missing into the entries themselves. The first callback is asked whether to
    // go on, the second gets the folders done and their total.
    ASSERT_TRUE(CheckEntriesOnServer(bg, s.Roots, entries, DirsOf(entries), check, [] { return true; },
                                     [&](int D, int T) { progress << qMakePair(D, T); }));
    EXPECT_EQ(Missing(entries), (QStringList{"2", "4", "6", "7"}));
    // Eight of nine rows: the outside one does not count, while the two tracks in gone folders
    // count as checked although their folders could not be listed.
    EXPECT_EQ(check.Checked, 8);
    EXPECT_EQ(check.Missing, 4);
    EXPECT_EQ(check.GoneDirs, (QStringList{"/Music/Gone", "/Music/Gone/Deeper"}));
    ASSERT_FALSE(progress.isEmpty());
    // Progress is reported once before the first folder. The total is 6 because Rock and ROCK are
    // listed separately and the outside row adds no folder.
    EXPECT_EQ(progress.first(), qMakePair(0, 6));
    EXPECT_EQ(progress.last(), qMakePair(6, 6));

    // Stopped between folders: what was not looked at is not missing.
    TOrphanEntries again;
    // Fresh entries, since the first run left its Missing marks in the old ones.
    for (const auto &r : rows)
        again << Entry(r.Id, QString::fromLatin1(r.Fn), s.Roots);
    int calls = 0;
    // The callback agrees once and then refuses, so only /Music/Rock with tracks 1 and 2 is looked
    // at. Stopping still returns true. The same check object is passed again and ends at 2, not
    // 10, so its counts start anew.
    ASSERT_TRUE(CheckEntriesOnServer(bg, s.Roots, again, DirsOf(again), check, [&] { return calls++ < 1; },
                                     [](int, int) {}));
    EXPECT_EQ(check.Checked, 2);
    BgClose(bg);
}

// A folder that the server shows but cannot list (here a link that leads out
// of the root, which the local server refuses) is no proof of anything: the
// check stops instead of calling its tracks orphans.
TEST_F(AdminLogic, AListingThatFailsForAnotherReasonStopsTheCheck) {
    TLocalStation st;
    QTemporaryDir elsewhere;
    st.File("Music/Rock/a.mp3");
    // Opening for writing creates the empty file; the temporary object closes it at the end of the
    // statement.
    QFile(elsewhere.path() + "/b.mp3").open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(elsewhere.path(), st.Root.path() + "/Music/Linked"));
    const TFileServerSettings s = st.Settings();
    TOrphanEntries entries = {Entry(1, "E:\\Music\\Linked\\b.mp3", s.Roots), Entry(2, "E:\\Music\\Rock\\x.mp3", s.Roots)};
    TBgSession bg;
    ASSERT_TRUE(BgOpen(bg, s));
    TOrphanCheck check;
    EXPECT_FALSE(CheckEntriesOnServer(bg, s.Roots, entries, DirsOf(entries), check, [] { return true; },
                                      [](int, int) {}));
    // After a failure the check names the folder and the root where it stopped, and the folder is
    // not counted among the gone ones.
    EXPECT_EQ(S(check.BreakDir), "/Music/Linked");
    EXPECT_EQ(S(check.BreakRoot), "/");
    EXPECT_TRUE(check.GoneDirs.isEmpty());

    // A root that cannot be listed stops the check before any folder.
    TFileServerSettings bad = s;
    // No entry lies under N:, yet this root alone is enough to stop the check.
    bad.Roots << TRootMap{"/nowhere/", "N:\\", st.Root.path() + "/nowhere/"};
    TBgSession bg2;
    ASSERT_TRUE(BgOpen(bg2, bad));
    EXPECT_FALSE(CheckEntriesOnServer(bg2, bad.Roots, entries, DirsOf(entries), check, [] { return true; },
                                      [](int, int) {}));
    EXPECT_EQ(S(check.BreakRoot), "/nowhere/");
    EXPECT_EQ(check.Checked, 0);
    BgClose(bg);
    BgClose(bg2);
}

// An FTP server lists a folder with a line the parser cannot read (a month
// in another language): no track of that folder is marked, the folder is
// reported; a link counts as the file; a folder read whole still counts.
TEST_F(AdminLogic, AFolderWhoseListingCannotBeReadMarksNothing) {
    // The last argument gives the raw listing of each folder. Only the line of b.mp3 has the month
    // that cannot be read.
    TFakeFtp ftp({}, {}, {},
                 {{"/", "drwxr-xr-x 2 ftp ftp 6 Mar  1 10:00 Music\r\n"},
                  {"/Music/Rock", "-rw-r--r-- 1 ftp ftp 3 Mar  1 10:00 a.mp3\r\n"
                                  "-rw-r--r-- 1 ftp ftp 3 Mär  1 10:00 b.mp3\r\n"},
                  {"/Music/Pop", "-rw-r--r-- 1 ftp ftp 3 Mar  1 10:00 c.mp3\r\n"
                                 "lrwxrwxrwx 1 ftp ftp 5 Mar  1 10:00 d.mp3 -> c.mp3\r\n"}});
    TFileServerSettings s = ftp.Settings();
    s.Roots = {{"/", "E:\\", QString()}};
    TOrphanEntries entries = {Entry(1, "E:\\Music\\Rock\\a.mp3", s.Roots), Entry(2, "E:\\Music\\Rock\\b.mp3", s.Roots),
                              Entry(3, "E:\\Music\\Rock\\x.mp3", s.Roots), Entry(4, "E:\\Music\\Pop\\d.mp3", s.Roots),
                              Entry(5, "E:\\Music\\Pop\\y.mp3", s.Roots)};
    TBgSession bg;
    ASSERT_TRUE(BgOpen(bg, s));
    TOrphanCheck check;
    // True, unlike the listing that failed in the test before: a folder read in part is noted and
    // the run goes on with the next one.
    ASSERT_TRUE(CheckEntriesOnServer(bg, s.Roots, entries, DirsOf(entries), check, [] { return true; },
                                     [](int, int) {}));
    EXPECT_EQ(Missing(entries), (QStringList{"5"}));
    EXPECT_EQ(check.Missing, 1);
    // Only the two tracks in Pop count. Track 4 is found through the link, track 5 is really
    // absent.
    EXPECT_EQ(check.Checked, 2);
    EXPECT_EQ(check.UnreadDirs, (QStringList{"/Music/Rock"}));
    // The tracks of that folder are not checked: the review takes none of them.
    QStringList unchecked;
    for (const TOrphanEntry &e : entries)
        if (e.Unchecked)
            unchecked << QString::number(e.TrackId);
    // Track 1 is among them although its own line could be read: the decision is made for the
    // folder as a whole.
    EXPECT_EQ(unchecked, (QStringList{"1", "2", "3"}));
    BgClose(bg);
    const QString report = QString::fromUtf8(OrphanReportBytes("P", QDateTime(QDate(2026, 5, 4), QTime(12, 0)),
                                                               entries, check, 0));
    EXPECT_TRUE(report.contains(QStringLiteral("UNREAD   /Music/Rock"))) << S(report);
    // Track 3 stands in no line of the listing, but the unread line might have been its file, so
    // it must not be reported.
    EXPECT_FALSE(report.contains(QStringLiteral("Rock\\x.mp3"))) << S(report);
}

// On a local-folder server a file whose name is not UTF-8 (written by a
// program on another code page) may be a track's file: its folder is not
// read whole, and none of its tracks is marked.
TEST_F(AdminLogic, ALocalFolderWithANameThatIsNotUtf8MarksNothing) {
    TLocalStation st;
    st.File("Music/Rock/a.mp3");
    st.File("Music/Pop/c.mp3");
    // The name is put together from bytes and created with fopen, because a QString path would be
    // encoded again on its way to the disk. The byte FC is ü in Latin-1 but not valid UTF-8.
    const QByteArray latin1 = QFile::encodeName(st.Root.path() + "/Music/Rock/") + "M\xfcller.mp3";
    FILE *f = fopen(latin1.constData(), "w");
    ASSERT_TRUE(f);
    fclose(f);
    const TFileServerSettings s = st.Settings();
    // Track 2 has the same name in proper Unicode. Comparing the names alone would find no match
    // and call it an orphan.
    TOrphanEntries entries = {Entry(1, "E:\\Music\\Rock\\a.mp3", s.Roots),
                              Entry(2, QString::fromUtf8("E:\\Music\\Rock\\Müller.mp3"), s.Roots),
                              Entry(3, "E:\\Music\\Pop\\y.mp3", s.Roots)};
    TBgSession bg;
    ASSERT_TRUE(BgOpen(bg, s));
    TOrphanCheck check;
    ASSERT_TRUE(CheckEntriesOnServer(bg, s.Roots, entries, DirsOf(entries), check, [] { return true; },
                                     [](int, int) {}));
    EXPECT_EQ(Missing(entries), (QStringList{"3"}));
    EXPECT_EQ(check.UnreadDirs, (QStringList{"/Music/Rock"}));
    EXPECT_TRUE(entries[0].Unchecked && entries[1].Unchecked);
    BgClose(bg);
    ::unlink(latin1.constData());
}

TEST_F(AdminLogic, ReviewStateTicksSkipsAndRemoves) {
    TOrphanState st;
    const TRootMaps roots = {{"/", "E:\\", ""}};
    auto e = [&](qint32 Id, const char *Fn, bool Missing) {
        TOrphanEntry x = Entry(Id, QString::fromLatin1(Fn), roots);
        x.Missing = Missing;
        return x;
    };
    // Three missing, one found, one outside. The purpose is left at its default, which ticks the
    // missing ones.
    st.Setup.Entries = {e(1, "E:\\A\\1.mp3", true), e(2, "E:\\A\\2.mp3", false), e(3, "E:\\A\\3.mp3", true),
                        e(4, "Q:\\4.mp3", false), e(5, "E:\\B\\5.mp3", true)};
    // Without known library tables Delete would be refused before the selection matters.
    st.Setup.LibKnown = true;
    st.Fill();
    QList<bool> ticks;
    for (const TOrphanItem &it : st.Items)
        ticks << it.Ticked;
    EXPECT_EQ(ticks, (QList<bool>{true, false, true, false, true})); // clean-up: the missing ones, never outside
    EXPECT_EQ(st.MissingRows(), 3);
    EXPECT_EQ(st.FoundRows(), 1);
    EXPECT_EQ(S(st.LoadedMessage()), S(TransLang("Orph-Loaded-Msg", {5, 3, 1})));
    // An outside track has no server file name, so the first column shows its database path and
    // the folder stays empty.
    EXPECT_EQ(S(st.RowTexts(3).join("|")), S("Q:\\4.mp3||" + Tr("Orph-St-Outside")));

    // Ticked found and outside entries are skipped by Delete.
    st.Items[1].Ticked = st.Items[3].Ticked = true;
    // True plans Delete, false plans Keep. The selection holds positions in the entries, not track
    // ids: 0, 2 and 4 are tracks 1, 3 and 5.
    TOrphanState::TPlan p = st.PlanAction(true);
    EXPECT_EQ(p.Selection, (QList<int>{0, 2, 4}));
    EXPECT_EQ(p.Ticked, 5);
    EXPECT_EQ(p.Skipped, 2);
    p = st.PlanAction(false);
    EXPECT_EQ(p.Selection, (QList<int>{1}));
    for (TOrphanItem &it : st.Items)
        it.Ticked = false;
    // Nothing ticked and nothing suitable ticked are refused with different texts, and the second
    // one also depends on the action.
    EXPECT_EQ(S(st.PlanAction(true).Refusal), S(Tr("Orph-NoTick-Msg")));
    st.Items[1].Ticked = true;
    EXPECT_EQ(S(st.PlanAction(true).Refusal), S(Tr("Orph-Del-NoneApt-Msg")));
    st.Items[1].Ticked = false;
    st.Items[0].Ticked = true;
    EXPECT_EQ(S(st.PlanAction(false).Refusal), S(Tr("Orph-Keep-NoneApt-Msg")));

    TOrphanWriteResult r;
    // Handled entries leave the list; Done is added to the number of changes.
    r.Handled = {0, 4};
    r.Done = 2;
    st.Apply(r);
    EXPECT_EQ(st.Items.size(), 3);
    EXPECT_EQ(st.Changed, 2);
    // The entries themselves stay in place when rows go: the rows 0, 1 and 2 now stand for the
    // entries 1, 2 and 3. A row beyond the end gives -1.
    EXPECT_EQ(st.ItemEntryIndex(0), 1);
    EXPECT_EQ(st.ItemEntryIndex(3), -1);

    st.Setup.NoTransTables = {"library_2"};
    EXPECT_TRUE(st.DeleteQuestion(2).contains("library_2"));
    EXPECT_TRUE(st.DeleteQuestionSpoken().contains("library_2"));
}

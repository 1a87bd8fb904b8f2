/*
 * Feeds literal server listings to the parsers and checks what a file panel makes of the names.
 * Unix, DOS and MLSD lines go through the single-line parsers first, then whole listings go
 * through ParseListing, which splits lines, drops dot entries and reports what it could not read,
 * either as a count or as a TListingGaps that answers whether a name may be hidden. The panel
 * tests need no listing: they build rows directly and check their order, texts, icons and
 * breadcrumb. The tests share nothing but the fixed Now, so they can run in any order.
 */
#include "core/entrykinds.h"
#include "files/listparser.h"
#include "files/listrows.h"

#include <gtest/gtest.h>

namespace {
// Lines that give a clock time carry no year, so the parser works it out from this moment: seen
// from 10 March 2024, "Mar 9 08:05" is 2024 but "Dec 14 13:50" must be 2023. With the real clock
// the expected years would go stale.
const QDateTime Now(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC);
}

TEST(ListingParser, UnixDosAndMlsdFixtures) {
    struct Case {
        const char *Line;
        bool Mlsd;
        bool Ok;
        const char *Name;
        TEntryType Type;
        // -1 stands for a size the line does not state, as with DOS "<DIR>" or an MLSD folder
        // without a size fact.
        qint64 Size;
        // Left empty where an accepted line has no time, as in the symlink row: the entry's time
        // must then be unset too.
        QDateTime Time;
    } cases[] = {
        {"-rw-r--r--    1 0        0         1234 Dec 14 13:50 a.txt", false, true, "a.txt", TEntryType::File, 1234,
         QDateTime(QDate(2023, 12, 14), QTime(13, 50), Qt::UTC)},  // time form of last year
        {"-rw-r--r--    1 ftp  ftp   99 Mar  9 08:05 today.mp3", false, true, "today.mp3", TEntryType::File, 99,
         QDateTime(QDate(2024, 3, 9), QTime(8, 5), Qt::UTC)},
        {"drwxr-xr-x    2 user group     4096 Jan  1  2021 Old Folder", false, true, "Old Folder", TEntryType::Folder, 4096,
         QDateTime(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC)},
        {"-rw-r--r-- 1 owner 5 Feb 29 2020  two  spaces .mp3", false, true, " two  spaces .mp3", TEntryType::File, 5,
         QDateTime(QDate(2020, 2, 29), QTime(0, 0), Qt::UTC)},  // no group column, name kept whole
        {"lrwxrwxrwx 1 u g 7 Mar  1 10:00 link name -> target/x", false, true, "link name", TEntryType::Link, 7,
         QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC)},
        {"total 12", false, false, "", TEntryType::Other, -1, {}},
        {"01-15-24  03:04PM       <DIR>          Folder Name", false, true, "Folder Name", TEntryType::Folder, -1,
         QDateTime(QDate(2024, 1, 15), QTime(15, 4), Qt::UTC)},
        {"12-01-1999  12:30AM            12345 old file.mp3", false, true, "old file.mp3", TEntryType::File, 12345,
         QDateTime(QDate(1999, 12, 1), QTime(0, 30), Qt::UTC)},
        {"type=file;size=42;modify=20240102030405;perm=r; Ä b.mp3", true, true, "Ä b.mp3", TEntryType::File, 42,
         QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC)},
        {"Type=dir;Modify=20240102030405.123; sub", true, true, "sub", TEntryType::Folder, -1,
         QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC)},
        {"type=OS.unix=symlink;size=3; ln", true, true, "ln", TEntryType::Link, 3, {}},
        {"garbage", true, false, "", TEntryType::Other, -1, {}},
        {"something odd here", false, false, "", TEntryType::Other, -1, {}},
    };
    for (const Case &c : cases) {
        TRemoteEntry e;
        const QString line = QString::fromUtf8(c.Line);
        // An MLSD time carries its full year, so only the other form needs Now.
        const bool ok = c.Mlsd ? ParseMlsdLine(line, e) : ParseListLine(line, Now, e);
        EXPECT_EQ(ok, c.Ok) << c.Line;
        // A refused line promises nothing about the entry's fields; a wrong verdict has already
        // been reported above.
        if (!ok || !c.Ok)
            continue;
        EXPECT_EQ(e.Name, QString::fromUtf8(c.Name)) << c.Line;
        EXPECT_EQ(int(e.Type), int(c.Type)) << c.Line;
        EXPECT_EQ(e.Size, c.Size) << c.Line;
        EXPECT_EQ(e.ModTimeUtc, c.Time) << c.Line;
    }
}

TEST(ListingParser, WholeListingDropsDotEntriesAndHandlesCrLf) {
    // Both dot entries are well-formed lines, so it is their kind or name that must drop them, not
    // a failure to parse.
    const QByteArray mlsd = "type=cdir;modify=20240101000000; .\r\ntype=pdir; ..\r\ntype=file;size=1; x\r\n";
    const TRemoteEntries a = ParseListing(mlsd, true, Now);
    // Ends the test here on an empty list, since a[0] would then be out of range.
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].Name, "x");
    const QByteArray list = "total 8\r\ndrwxr-xr-x 2 0 0 6 Mar  1 10:00 .\r\n-rw-r--r-- 1 0 0 3 Mar  1 10:00 f\r\n";
    const TRemoteEntries b = ParseListing(list, false, Now);
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].Name, "f");
}

// A line the parser cannot read (a month in another language, say) is
// counted: the caller then knows the listing may lack a name that is there.
TEST(ListingParser, LinesThatCannotBeReadAreCounted) {
    const struct {
        const char *Data;
        bool Mlsd;
        // The two need not add up to the number of lines: the "total" line, blank lines and dot
        // entries count in neither. The first case has three lines, but one entry and nothing
        // unread.
        int Entries, Unread;
    } cases[] = {
        {"total 8\r\n-rw-r--r-- 1 0 0 3 Mar  1 10:00 f\r\n\r\n", false, 1, 0},
        {"-rw-r--r-- 1 0 0 3 Mär  1 10:00 März.mp3\r\n-rw-r--r-- 1 0 0 3 Mar  1 10:00 f\r\n", false, 1, 1},
        {"-rw-r--r-- 1 0 0 3 Okt  1 10:00 a\n-rw-r--r-- 1 0 0 3 Dez  1 10:00 b\n", false, 0, 2},
        {"type=file;size=1; x\r\ngarbage\r\n", true, 1, 1},
        {"type=cdir; .\r\ntype=file; x\r\n", true, 1, 0},
        // A name that is not UTF-8 (a server sending Latin-1) is no name of
        // this program's: the line counts as unread, never as a look-alike.
        {"-rw-r--r-- 1 0 0 3 Mar  1 10:00 M\xfcller.mp3\r\n-rw-r--r-- 1 0 0 3 Mar  1 10:00 f\r\n", false, 1, 1},
        {"type=file;size=1; M\xfcller.mp3\r\ntype=file;size=1; M\xc3\xbcller.mp3\r\n", true, 1, 1},
    };
    for (const auto &c : cases) {
        // Starts at a value no case expects, so a parser that never sets the count fails even
        // where 0 is wanted.
        int unread = -1;
        const TRemoteEntries e = ParseListing(QByteArray(c.Data), c.Mlsd, Now, &unread);
        EXPECT_EQ(e.size(), c.Entries) << c.Data;
        EXPECT_EQ(unread, c.Unread) << c.Data;
    }
}

// A line that could not be read hides only the names it could be: a name
// that is not UTF-8 any name that is not plain ASCII, a line of a form not
// understood a name its text holds (letter case ignored).
TEST(ListingParser, AnUnreadLineHidesOnlyTheNamesItCouldBe) {
    const struct {
        const char *Data;
        bool Mlsd;
        const char *Name;
        bool Hidden;
    } cases[] = {
        {"-rw-r--r-- 1 0 0 3 Mar  1 10:00 M\xfcller.mp3\r\n", false, "song.mp3", false},
        {"-rw-r--r-- 1 0 0 3 Mar  1 10:00 M\xfcller.mp3\r\n", false, "M\xc3\xbcller.mp3", true},
        {"-rw-r--r-- 1 0 0 3 Mar  1 10:00 M\xfcller.mp3\r\n", false, "Caf\xc3\xa9.mp3", true},
        {"type=file;size=1; M\xfcller.mp3\r\n", true, "song.mp3", false},
        {"-rw-r--r-- 1 0 0 3 Okt  1 10:00 Abend.m3u8\n", false, "abend.M3U8", true},
        {"-rw-r--r-- 1 0 0 3 Okt  1 10:00 Abend.m3u8\n", false, "Morgen.m3u8", false},
        {"type=file;size=1; x\r\nbreak.mp3\r\n", true, "break.mp3", true},
        {"type=file;size=1; x\r\nbreak.mp3\r\n", true, "song.mp3", false},
        {"type=file;size=1; x\r\n", true, "song.mp3", false},
    };
    for (const auto &c : cases) {
        TListingGaps gaps;
        // The entries are ignored here; the gaps are what counts. In the "break.mp3" cases the
        // second line has no facts, so it is unread and may hide that name but not "song.mp3".
        ParseListing(QByteArray(c.Data), c.Mlsd, Now, &gaps);
        EXPECT_EQ(gaps.MayHide(QString::fromUtf8(c.Name)), c.Hidden) << c.Data << " / " << c.Name;
    }
}

TEST(PanelRows, OrderTableAndUpRow) {
    // Server order b.mp3, A.mp3, sub2, Sub1.
    TListRows rows;
    // The up row goes in first and must stay on top: the later inserts have to place themselves
    // below it.
    rows.append(UpRow());
    InsertRow(rows, FileRow("b.mp3", TPanelKind::FTP, 1, {}), false);
    InsertRow(rows, FileRow("A.mp3", TPanelKind::FTP, 1, {}), false);
    // Folders are inserted after the files here, yet must land ahead of them.
    InsertRow(rows, FolderRow("sub2"), true);
    InsertRow(rows, FolderRow("Sub1"), true);
    InsertRow(rows, FileRow("a.mp3", TPanelKind::FTP, 1, {}), false); // equal name keeps listing order
    InsertRow(rows, FileRow("[x].mp3", TPanelKind::FTP, 1, {}), false); // "[" (91) before folded "a" (97)
    QStringList got;
    for (const TListRow &r : rows)
        got << r.Caption;
    EXPECT_EQ(got, QStringList({"..", "Sub1", "sub2", "[x].mp3", "A.mp3", "a.mp3", "b.mp3"}));
    // Seven rows less the "..".
    EXPECT_EQ(ItemCountNoUp(rows), 6);
    EXPECT_GT(CompareRowNames("Z", "_"), 0); // only A..Z fold: "Z" counts as "z" (122), after "_" (95)
    // U+00C4 (196) sorts after "z" (122), with no locale rule that would put it next to "a".
    EXPECT_GT(CompareRowNames("\u00c4", "z"), 0);
}

TEST(PanelRows, UpRowRulesIconsAndBreadcrumb) {
    // The second argument is the panel's root. At the root there is nowhere to go up to, whether
    // or not the path ends in "/", and an empty path counts as the root.
    EXPECT_FALSE(NeedsUpRow("/", "/"));
    EXPECT_FALSE(NeedsUpRow("", "/"));
    EXPECT_FALSE(NeedsUpRow("/music", "/music/"));
    EXPECT_FALSE(NeedsUpRow("/music/", "/music/"));
    EXPECT_TRUE(NeedsUpRow("/music/rock", "/music/"));
    EXPECT_EQ(FileRow("x.mp3", TPanelKind::Jingle, 1, {}).ImageIndex, ImgJingle);
    EXPECT_EQ(FileRow("x.mp3", TPanelKind::VT, 1, {}).ImageIndex, ImgSong);
    const TListRow f = FileRow("x.mp3", TPanelKind::FTP, 5, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
    EXPECT_EQ(f.SizeText, "5");
    // Converted the same way as the row's text, so the check holds in any time zone.
    EXPECT_EQ(f.TimeText, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC).toLocalTime().toString("dd.MM.yyyy hh:mm:ss"));
    // The size is given but not shown: unlike the FTP row above, a Song row leaves the text empty.
    EXPECT_TRUE(FileRow("x.mp3", TPanelKind::Song, 5, {}).SizeText.isEmpty());

    // The top folder shows its "/" (an empty bar would say there is no folder).
    const QList<TCrumb> top = BreadcrumbParts("/");
    ASSERT_EQ(top.size(), 1);
    EXPECT_EQ(top[0].Caption, "/");
    EXPECT_EQ(top[0].Hint, "/");
    EXPECT_FALSE(top[0].Separator);
    EXPECT_TRUE(BreadcrumbParts("").isEmpty());
    const QList<TCrumb> c = BreadcrumbParts("/a/b");
    // Separators are parts of their own: "/", separator, "a", separator, "b". Each folder's hint
    // is the full path down to it, not just its caption.
    ASSERT_EQ(c.size(), 5);
    EXPECT_EQ(c[0].Caption, "/");
    EXPECT_TRUE(c[1].Separator);
    EXPECT_EQ(c[2].Hint, "/a");
    EXPECT_TRUE(c[3].Separator);
    EXPECT_EQ(c[4].Caption, "b");
    EXPECT_EQ(c[4].Hint, "/a/b");

    TCategoryDirs d;
    d.FTPRoot = "/";
    d.VTDir = "/music/Voice";
    // In is the icon before the call and Want the one after. "/newsroom/" shows that a folder must
    // match by its whole name, "/music/voice/2024/" that VTDir matches in any letter case and
    // covers its subfolders, and the playlist row that an icon other than the song's can stay as
    // it was.
    struct Case { const char *Path; int In, Want; } cases[] = {
        {"/Jingles/xmas/", ImgSong, ImgJingle},
        {"/music/Rock/", ImgSong, ImgSong},
        {"/Sendung/BEITR\u00c4GE/Mo/", ImgSong, ImgJingle}, // any letter case, also beyond ASCII
        {"/News", ImgSong, ImgJingle},                        // the folder itself, without its "/"
        {"/newsroom/", ImgSong, ImgSong},
        {"/music/voice/2024/", ImgSong, ImgJingle},
        {"/vt/x.mp3", ImgSong, ImgJingle},
        {"/wetter/a.mp3", ImgPlaylist, ImgPlaylist},
        {"HTTP://stream", ImgSong, ImgRelayCommand},
        {"", ImgSong, ImgSong},
    };
    for (const Case &k : cases) {
        // CategoryIcon changes the icon in place, so each case starts from its own copy.
        int img = k.In;
        CategoryIcon(QString::fromUtf8(k.Path), img, d);
        EXPECT_EQ(img, k.Want) << k.Path;
    }
}

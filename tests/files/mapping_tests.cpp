/*
 * Checks how paths are translated between the server's FTP view, drive letters and local folders,
 * and how entry names and server paths are vetted and normalised. Rows of roots are built by hand
 * or read from a profile section by ReadRoots, and MapPath then swaps one root of the matching row
 * for another. The functions without a row argument use the table last given to SetRootMaps, so
 * that call has to come first.
 */
#include "files/pathnames.h"
#include "files/rootmapping.h"
#include "platform/inifile.h"
#include "support/testsupport.h"

namespace {
// Each row holds the FTP, drive and local root in that order. "/" stands first and also matches
// everything under "/music/", so taking the first match instead of the longest would show up.
TRootMaps TwoRows() { return {{"/", "E:\\", ""}, {"/music/", "M:\\audio\\", "/srv/music/"}}; }
}

TEST(PathMapping, TableOfTranslations) {
    struct Case {
        TRootMaps Rows;
        QString Path;
        int From, To;
        QString Want;
    } cases[] = {
        {TwoRows(), "/music/a/b.mp3", rcFtp, rcDrive, "M:\\audio\\a\\b.mp3"},            // longest root
        {TwoRows(), "/news/x.mp3", rcFtp, rcDrive, "E:\\news\\x.mp3"},
        {TwoRows(), "/MUSIC/Rock/x.mp3", rcFtp, rcDrive, "M:\\audio\\Rock\\x.mp3"},       // any case
        {{{"/music/", "M:\\audio\\", ""}}, "/music", rcFtp, rcDrive, ""},                 // no trailing "/"
        {{{"/music/", "M:\\audio\\", ""}}, "m:\\AUDIO\\x.mp3", rcDrive, rcFtp, "/music/x.mp3"},
        {{{"/aa/", "A:\\", ""}, {"/AA/", "B:\\", ""}}, "/aa/x", rcFtp, rcDrive, "A:\\x"}, // equal length: first
        {TwoRows(), "/news/x.mp3", rcFtp, rcLocal, ""},                                    // empty local root
        {TwoRows(), "/music/a/b.mp3", rcFtp, rcLocal, "/srv/music/a/b.mp3"},
        {TwoRows(), "/srv/music/z.mp3", rcLocal, rcFtp, "/music/z.mp3"},
        {TwoRows(), "/elsewhere/z.mp3", rcLocal, rcFtp, ""},
    };
    // For "/music/a/b.mp3" both rows match and "/music/" wins; the rest, "a/b.mp3", gets
    // backslashes and follows "M:\audio\". An empty result means that no row matched or the target
    // root is empty.
    for (const Case &c : cases)
        EXPECT_EQ(MapPath(c.Rows, c.Path, c.From, c.To), c.Want) << c.Path.toStdString();
    // The first row's empty local root must not count as a prefix of every path, so no row is
    // found.
    EXPECT_EQ(FindRoot(TwoRows(), "/x", rcLocal), -1);
}

TEST(PathMapping, ProfileRowsAndGlobalTranslations) {
    TProgramDir dir;
    // Server:A has no Root-Count and gets one row from the arguments; Server:B announces three
    // rows but spells out only the first.
    dir.WriteText("Servers.ini", "[Server:A]\nFTP-Root=/\n[Server:B]\nRoot-Count=3\nRoot1-Ftp=/x/\nRoot1-Drive=X:\\\n");
    TIniFile ini(dir.File("Servers.ini"));
    const TRootMaps a = ReadRoots(ini, "Server:A", "/", "E:\\", "/srv/radio/");
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].DriveRoot, "E:\\");
    EXPECT_EQ(a[0].LocalRoot, "/srv/radio/");
    const TRootMaps b = ReadRoots(ini, "Server:B", "/", "E:\\", "");
    ASSERT_EQ(b.size(), 3);
    EXPECT_EQ(b[0].FtpRoot, "/x/");
    EXPECT_EQ(b[1].FtpRoot, "/");
    // The drive passed as an argument does not fill a counted row that lacks its key.
    EXPECT_EQ(b[2].DriveRoot, "");

    SetRootMaps(TwoRows());
    EXPECT_EQ(FtpRoots(), QStringList({"/", "/music/"}));
    EXPECT_EQ(FtpRootOf("/music/a"), "/music/");
    EXPECT_EQ(FtpToDrive("/a.mp3"), "E:\\a.mp3");
    EXPECT_EQ(DriveToFtp("M:\\audio\\b\\c.mp3"), "/music/b/c.mp3");
    EXPECT_EQ(FtpToLocal("/music/q"), "/srv/music/q");
    EXPECT_EQ(LocalToFtp("/srv/music/q"), "/music/q");
    // The table is global and would otherwise stay set for later tests in the same process.
    SetRootMaps({});
}

// A local root written by hand or by an older demo lacks its "/": it is read
// with one, so that a folder below it never glues onto the root's last name.
TEST(PathMapping, LocalRootsAreReadWithTheirSeparator) {
    struct Case {
        const char *Stored; // Root1-Local as the file holds it ("-": no Root-Count, the host is the root)
        const char *Host;
        const char *WantRoot;
        const char *WantPlaylists; // "/Playlists" on this computer
    } cases[] = {
        {"/srv/radio/files", "", "/srv/radio/files/", "/srv/radio/files/Playlists"},
        {"/srv/radio/files/", "", "/srv/radio/files/", "/srv/radio/files/Playlists"},
        {"/", "", "/", "/Playlists"},
        {"", "", "", ""}, // no local root: no local path
        {"-", "/srv/radio/files", "/srv/radio/files/", "/srv/radio/files/Playlists"},
        {"-", "/srv/radio/files/", "/srv/radio/files/", "/srv/radio/files/Playlists"},
    };
    for (const Case &c : cases) {
        TProgramDir dir;
        const QString stored = QString::fromUtf8(c.Stored);
        // Without Root-Count the local root can only come from Host; in the other cases Host is
        // empty, so it can only come from the file.
        dir.WriteText("Servers.ini", stored == "-" ? QString("[Server:S]\nFTP-Root=/\n")
                                                   : "[Server:S]\nRoot-Count=1\nRoot1-Ftp=/\nRoot1-Drive=E:\\\nRoot1-Local=" +
                                                         stored + "\n");
        TIniFile ini(dir.File("Servers.ini"));
        const TRootMaps rows = ReadRoots(ini, "Server:S", "/", "E:\\", QString::fromUtf8(c.Host));
        ASSERT_EQ(rows.size(), 1) << c.Stored;
        EXPECT_EQ(rows[0].LocalRoot, QString::fromUtf8(c.WantRoot)) << c.Stored << " " << c.Host;
        EXPECT_EQ(MapPath(rows, "/Playlists", rcFtp, rcLocal), QString::fromUtf8(c.WantPlaylists))
            << c.Stored << " " << c.Host;
        // With no local root there is no local path to map back.
        if (!rows[0].LocalRoot.isEmpty()) {
            EXPECT_EQ(MapPath(rows, QString::fromUtf8(c.WantPlaylists) + "/Demo.m3u8", rcLocal, rcFtp),
                      "/Playlists/Demo.m3u8")
                << c.Stored;
        }
    }
}

TEST(PathNames, NamesAndServerPaths) {
    for (const char *bad : {"", ".", "..", "a/b", "a\\b", "a\nb", "a\rb", "\x01x"})
        EXPECT_FALSE(IsSafeEntryName(QString::fromUtf8(bad))) << bad;
    for (const char *good : {"a b.mp3", "Ü.mp3", ".hidden", "x..y"})
        EXPECT_TRUE(IsSafeEntryName(QString::fromUtf8(good))) << good;
    // A line break would end the FTP command early and let the rest pass as a second one.
    EXPECT_FALSE(IsSafeServerPath("/a\r\nDELE /x"));
    EXPECT_TRUE(HasParentSegment("/a/../b"));
    EXPECT_TRUE(HasParentSegment("a\\..\\b"));
    // Only a whole segment equal to ".." counts, between separators of either kind.
    EXPECT_FALSE(HasParentSegment("/a/..b"));
    EXPECT_EQ(CleanServerPath("/a//b/./c/"), "/a/b/c");
    // Relative paths start from the second argument: the first ".." leads from "/a" to "/", the
    // second stays there, giving "/x".
    EXPECT_EQ(CleanServerPath("../../x", "/a"), "/x");
    EXPECT_EQ(CleanServerPath("..", "/"), "/");
    EXPECT_EQ(CleanServerPath("sub", "/a"), "/a/sub");
    EXPECT_EQ(ServerParent("/a/b.mp3"), "/a");
    EXPECT_EQ(ServerParent("/b.mp3"), "/");
    EXPECT_EQ(ServerName("/a/b.mp3"), "b.mp3");
}

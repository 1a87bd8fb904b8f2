// The "#EXTINF" line of a server file from the track database, as the
// background job of new editor rows reads it, against the test database
// server.
#include "core/entrykinds.h"
#include "db/dbtestutil.h"
#include "fixture.h"
#include "mainwindow/playlists/extinfjob.h"

#include <QDateTime>

namespace {
double DayNumber(const QDateTime &T) {
    return double(QDate(1899, 12, 30).daysTo(T.date())) + T.time().msecsSinceStartOfDay() / 86400000.0;
}
} // namespace

using ExtInfDbTest = PlaylistFormTest;

TEST_F(ExtInfDbTest, DatabaseAnswersWhenTheFileTimeMatchesWithinADaylightSavingHour) {
    KV_REQUIRE_RIG("KV_MYSQL_HOST");
    const QDateTime analysed(QDate(2026, 3, 28), QTime(10, 0, 0));
    // The job opens a connection of its own: its tables are made and filled
    // on that connection as it connects.
    TExtInfSetup setup;
    setup.DBParams = {{QStringLiteral("Server"), RigEnv("KV_MYSQL_HOST")},
                      {QStringLiteral("Port"), RigEnv("KV_MYSQL_PORT")},
                      {QStringLiteral("Database"), RigEnv("KV_MYSQL_DB")},
                      {QStringLiteral("User_Name"), RigEnv("KV_MYSQL_USER")},
                      {QStringLiteral("Password"), RigEnv("KV_MYSQL_PASS")}};
    setup.DBSessionStatements << QStringLiteral("SET SESSION sql_mode = DEFAULT");
    // LIKE cannot copy a table onto its own name: copy, then rename.
    for (const char *t : {"tracks2", "taginfo"})
        setup.DBSessionStatements << QStringLiteral("CREATE TEMPORARY TABLE kv_tmp_%1 LIKE kalvora.%1").arg(QLatin1String(t))
                                  << QStringLiteral("ALTER TABLE kv_tmp_%1 RENAME TO %1").arg(QLatin1String(t));
    setup.DBSessionStatements
        << QStringLiteral("INSERT INTO tracks2 (track_id, fn, cuein, cueout, mixpoint) VALUES "
                          "(1, 'E:\\\\music\\\\a.mp3', 1000, NULL, NULL), (2, 'E:\\\\music\\\\b.mp3', NULL, NULL, NULL)")
        << QStringLiteral("INSERT INTO taginfo (track_id, length, modified_len, artist, title, genre) VALUES "
                          "(1, 201000, %1, 'A', 'B', 'Pop'), (2, 180000, 0, 'C', 'D', 'Pop')")
               .arg(DayNumber(analysed), 0, 'f', 10);

    struct Case {
        const char *Name;
        QString Path;
        QDateTime FileTime;
        bool FromDb;
        QString ExtInf;
    };
    const Case cases[] = {
        {"same time", "/music/a.mp3", analysed, true, "#EXTINF:200,A - B"},
        {"one hour later (daylight saving)", "/music/a.mp3", analysed.addSecs(3600), true, "#EXTINF:200,A - B"},
        {"two hours later: the file changed", "/music/a.mp3", analysed.addSecs(7200), false, "#EXTINF:0,a.mp3"},
        {"file time unknown", "/music/a.mp3", QDateTime(), false, "#EXTINF:0,a.mp3"},
        {"never analysed", "/music/b.mp3", analysed, false, "#EXTINF:0,b.mp3"},
        {"not in the database", "/music/c.mp3", analysed, false, "#EXTINF:0,c.mp3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Files.Times.insert(c.Path, c.FileTime);
        setup.Files = Files.MakeInfoReader();
        TExtInfReader reader(setup);
        QString ext;
        int img = ImgSong;
        EXPECT_EQ(reader.Read(c.Path, Files.FtpToDrive(c.Path), ext, img), c.FromDb);
        EXPECT_EQ(ext, c.ExtInf);
    }
}

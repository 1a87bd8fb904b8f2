// The "#EXTINF" line of a server file from the track database, against the
// test database server.
#include "core/entrykinds.h"
#include "core/log.h"
#include "db/dbtestutil.h"
#include "fixture.h"
#include "mainwindow/shell/mainstate.h"

#include <QDateTime>

namespace {
double DayNumber(const QDateTime &T) {
    return double(QDate(1899, 12, 30).daysTo(T.date())) + T.time().msecsSinceStartOfDay() / 86400000.0;
}
} // namespace

using ExtInfDbTest = PlaylistFormTest;

TEST_F(ExtInfDbTest, DatabaseAnswersWhenTheFileTimeMatchesWithinADaylightSavingHour) {
    KV_REQUIRE_RIG("KV_MYSQL_HOST");
    TDBConnection conn;
    ASSERT_TRUE(RigConnect(conn));
    RigTempTables(conn);
    RigExec(conn, QStringLiteral("INSERT INTO tracks2 (track_id, fn, cuein, cueout, mixpoint) VALUES "
                                 "(1, 'E:\\\\music\\\\a.mp3', 1000, NULL, NULL), (2, 'E:\\\\music\\\\b.mp3', NULL, NULL, NULL)"));
    const QDateTime analysed(QDate(2026, 3, 28), QTime(10, 0, 0));
    RigExec(conn, QStringLiteral("INSERT INTO taginfo (track_id, length, modified_len, artist, title, genre) VALUES "
                                 "(1, 201000, %1, 'A', 'B', 'Pop'), (2, 180000, 0, 'C', 'D', 'Pop')")
                      .arg(DayNumber(analysed), 0, 'f', 10));
    TDBConnection *own = Form->FDConnection1;
    Form->FDConnection1 = &conn;
    LogVerbose = true;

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
        {"two hours later: the file changed", "/music/a.mp3", analysed.addSecs(7200), false, ""},
        {"file time unknown", "/music/a.mp3", QDateTime(), false, ""},
        {"never analysed", "/music/b.mp3", analysed, false, ""},
        {"not in the database", "/music/c.mp3", analysed, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Files.Times.insert(c.Path, c.FileTime);
        QString ext;
        int img = ImgSong;
        EXPECT_EQ(Form->TryExtInfFromDB(c.Path, ext, img), c.FromDb);
        EXPECT_EQ(ext, c.ExtInf);
    }
    const QString log = Dir.ReadText(QStringLiteral("Kalvora.log"));
    EXPECT_TRUE(log.contains(QStringLiteral("from database, 200000 ms net, date matched with 1 h shift"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("file date differs from analysis, downloading")));
    Form->FDConnection1 = own;
    LogVerbose = false;
}

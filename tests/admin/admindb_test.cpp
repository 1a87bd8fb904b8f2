// The admin tools against the rig's MariaDB (a database of their own per
// test) and a local folder as the file server: tags filled in complete and
// granular mode, the transaction above 100 writes as the server logged it,
// the orphan search's question thresholds, report and marking, a listing
// that fails for another reason, the review's deletes in blocks with a
// failing track tried alone, restore, and the program stopping mid-run.
#include "adminfixture.h"

#include "core/db/dbconnection.h"
#include "core/netpool.h"
#include "core/threadreaper.h"
#include "core/texts/texts.h"
#include "library/libraryservices.h"
#include "library/admin/ui/orphanform.h"
#include "library/admin/orphans.h"
#include "library/admin/tagfill.h"
#include "support/fakeftp.h"
#include "support/stallproxy.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTreeWidget>

namespace {
std::string S(const QString &T) { return T.toStdString(); }

int IndexOf(const QStringList &Lines, const QString &Part, int From = 0) {
    for (int i = qMax(0, From); i < Lines.size(); ++i)
        if (Lines[i].contains(Part, Qt::CaseInsensitive))
            return i;
    return -1;
}
int LastIndexOf(const QStringList &Lines, const QString &Part) {
    for (int i = int(Lines.size()) - 1; i >= 0; --i)
        if (Lines[i].contains(Part, Qt::CaseInsensitive))
            return i;
    return -1;
}
int CountOf(const QStringList &Lines, const QString &Part) {
    int n = 0;
    for (const QString &l : Lines)
        n += l.contains(Part, Qt::CaseInsensitive) ? 1 : 0;
    return n;
}

class AdminDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        KV_REQUIRE_RIG("KV_MYSQL_SOCK");
        Dir.InstallLanguageFiles();
        LoadTransTable(QStringLiteral("de"));
        Clock.SetNow(QDateTime(QDate(2026, 5, 4), QTime(12, 0, 0)));
        Host.Fs = Station.Settings();
        ASSERT_TRUE(Db.Create());
        Profile.Name = QStringLiteral("Studio A/B");
        Profile.LocalPath = QStringLiteral("E:\\"); // what older settings hold
        Profile.Db = Db.Params();
    }
    void TearDown() override { AdminStop(); }

    // A tagged MP3 made once per test (ffmpeg), copied where needed.
    QString Tagged(const QString &Rel, const QStringList &Meta) {
        const QString path = Station.Root.path() + "/" + Rel;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=0.3"};
        for (const QString &m : Meta)
            args << "-metadata" << m;
        args << path;
        QString out;
        EXPECT_TRUE(RunTool("ffmpeg", args, &out)) << S(out);
        return path;
    }
    QString Value(const QString &Sql) {
        const QVariantList v = Db.Column(Sql);
        return v.isEmpty() ? QStringLiteral("<none>") : v.first().isNull() ? QStringLiteral("<null>") : v.first().toString();
    }
    TOrphanForm *Review() const {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TOrphanForm *>(w); f && f->isVisible())
                return f;
        return nullptr;
    }
    QStringList Reports() const {
        return QDir(Dir.File("Backups")).entryList({"OrphanReport_*.txt"}, QDir::Files, QDir::Name);
    }

    TProgramDir Dir;
    TFakeClock Clock;
    TScriptedDialogs Dialogs;
    TSaidSink Said;
    TLocalStation Station;
    TFakeAdminHost Host;
    TAdminDb Db;
    TAdminProfile Profile;
};
} // namespace

TEST_F(AdminDbTest, TagsFromLocalFilesCompleteAndGranular) {
    if (!HaveTool("ffmpeg"))
        GTEST_FAIL() << "ffmpeg is missing (tools/install-deps installs it)";
    Tagged("Music/full.mp3", {"title=Titel", "artist=Anna", "album=Album", "genre=Pop", "date=1999"});
    Tagged("Music/blank.mp3", {"title=   "});
    Tagged("Music/untagged.mp3", {});
    const struct {
        TTagFillMode Mode;
        int Written;
        const char *Row2Album;
    } cases[] = {{tfmComplete, 1, ""}, {tfmGranular, 2, "Album"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Mode == tfmComplete ? "complete" : "granular");
        Db.Exec("DELETE FROM tracks2");
        Db.Exec("DELETE FROM taginfo");
        Db.Exec("INSERT INTO tracks2 (track_id, fn) VALUES (1, 'E:\\\\Music\\\\full.mp3'), "
                "(2, 'E:\\\\Music\\\\full.mp3'), (3, 'E:\\\\Music\\\\missing.mp3'), (4, 'E:\\\\Music\\\\untagged.mp3'), "
                "(5, 'E:\\\\..\\\\Music\\\\full.mp3'), (6, 'E:\\\\Music\\\\blank.mp3')");
        Db.Exec("INSERT INTO taginfo (track_id) VALUES (1), (3), (4), (5), (6)");
        Db.Exec("INSERT INTO taginfo (track_id, title, artist, album, genre, year) VALUES "
                "(2, 'Keep', 'Keep', '', 'Keep', '2001')");
        Dialogs.InputAnswers = {" " + Station.Root.path() + " "};
        Dialogs.Questions.clear();
        Dialogs.Inputs.clear();
        Said.Spoken.clear();
        Host.StoredPath.clear();
        FillTagsFromLocalFiles(c.Mode, Profile, Host);
        // The stored drive root proposes nothing: the folder is asked for.
        ASSERT_EQ(Dialogs.Inputs.size(), 1);
        EXPECT_TRUE(Said.Said(Tr("Adm-Path-Inp-New-Msg")));
        EXPECT_TRUE(AdminRunning);
        ASSERT_TRUE(WaitFor([&] { return !AdminWorkerActive(); }, 30000));
        // While its closing text is heard no other tool starts.
        MarkOrphanedTracks(Profile, Host);
        EXPECT_TRUE(Said.Said(Tr("Adm-Already-Run")));
        AdminStop();
        EXPECT_EQ(Host.StoredPath, QStringList{Station.Root.path() + "/"});
        ASSERT_EQ(Dialogs.Questions.size(), 1);
        EXPECT_EQ(S(Dialogs.Questions[0].Text), S(TransLang("Adm-Scan-Conf-Msg", {c.Written})));
        EXPECT_TRUE(Said.Said(TransLang("Adm-Write-End", {c.Written, 2, 0}))) << S(Said.Spoken.join(" / "));
        EXPECT_EQ(S(Value("SELECT CONCAT_WS('|', title, artist, album, genre, year) FROM taginfo WHERE track_id = 1")),
                  "Titel|Anna|Album|Pop|1999");
        EXPECT_EQ(S(Value("SELECT CONCAT_WS('|', title, artist, album, genre, year) FROM taginfo WHERE track_id = 2")),
                  S(QStringLiteral("Keep|Keep|%1|Keep|2001").arg(c.Row2Album)));
        EXPECT_DOUBLE_EQ(Value("SELECT modified_tag FROM taginfo WHERE track_id = 1").toDouble(),
                         TagFillStamp(Clock.Now()));
        for (int id : {3, 4, 5, 6})
            EXPECT_EQ(S(Value(QStringLiteral("SELECT CONCAT_WS('|', title, modified_tag) FROM taginfo "
                                             "WHERE track_id = %1").arg(id))), "") << id;
        EXPECT_EQ(Host.Bar.first(), "marquee");
        EXPECT_FALSE(AdminRunning);
    }
}

TEST_F(AdminDbTest, TagWritesAbove100RunInOneTransaction) {
    if (!HaveTool("ffmpeg"))
        GTEST_FAIL() << "ffmpeg is missing (tools/install-deps installs it)";
    Tagged("Music/full.mp3", {"title=Titel", "artist=Anna"});
    ASSERT_TRUE(Db.LogStatements());
    for (int n : {100, 101}) {
        SCOPED_TRACE(n);
        TAdminDb db;
        ASSERT_TRUE(db.Create());
        db.Exec(QStringLiteral("INSERT INTO tracks2 (track_id, fn) SELECT seq, 'E:\\\\Music\\\\full.mp3' FROM seq_1_to_%1").arg(n));
        db.Exec(QStringLiteral("INSERT INTO taginfo (track_id) SELECT seq FROM seq_1_to_%1").arg(n));
        Profile.Db = db.Params();
        Dialogs.InputAnswers = {Station.Root.path()};
        FillTagsFromLocalFiles(tfmGranular, Profile, Host);
        ASSERT_TRUE(WaitToolEnd());
        EXPECT_EQ(db.Count("SELECT COUNT(*) FROM taginfo WHERE title = 'Titel' AND artist = 'Anna'"), n);
        const QStringList log = db.Logged();
        const int first = IndexOf(log, "UPDATE `taginfo`"), last = LastIndexOf(log, "UPDATE `taginfo`");
        ASSERT_GE(first, 0) << S(log.join("\n"));
        EXPECT_EQ(CountOf(log, "Execute: UPDATE `taginfo`"), n);
        const int begin = IndexOf(log, "Query: BEGIN WORK"), commit = LastIndexOf(log, "Query: COMMIT");
        if (n == 100) {
            EXPECT_EQ(begin, -1) << "100 writes without a transaction";
        } else {
            EXPECT_GE(begin, 0);
            EXPECT_LT(begin, first);
            EXPECT_GT(commit, last);
        }
    }
}

TEST_F(AdminDbTest, OrphanSearchAsksFrom20PercentWithAWarning) {
    const struct {
        int Missing;
        bool Warning;
        TModalResult Answer;
    } cases[] = {{19, false, mrYes}, {20, true, mrNo}, {25, true, mrYes}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Missing);
        TAdminDb db;
        ASSERT_TRUE(db.Create());
        TLocalStation st;
        QStringList rows;
        for (int i = 1; i <= 100; ++i) {
            if (i > c.Missing)
                st.File(QStringLiteral("Music/T/%1.mp3").arg(i));
            rows << QStringLiteral("(%1, 'E:\\\\Music\\\\T\\\\%1.mp3', 1)").arg(i);
        }
        db.Exec("INSERT INTO tracks2 (track_id, fn, valid) VALUES " + rows.join(", "));
        Host.Fs = st.Settings();
        Profile.Db = db.Params();
        Dialogs.Questions.clear();
        Dialogs.Answers = {c.Answer};
        Said.Spoken.clear();
        MarkOrphanedTracks(Profile, Host);
        ASSERT_TRUE(WaitToolEnd());
        ASSERT_EQ(Dialogs.Questions.size(), 1);
        const auto &q = Dialogs.Questions[0];
        EXPECT_EQ(q.Type, c.Warning ? mtWarning : mtConfirmation);
        EXPECT_EQ(q.Default, c.Warning ? mbNo : mbYes);
        EXPECT_TRUE(Said.Said(TrCount(c.Missing, "Adm-Orph-Found", {c.Missing, 100})));
        const int marked = c.Answer == mrYes ? c.Missing : 0;
        EXPECT_EQ(db.Count("SELECT COUNT(*) FROM tracks2 WHERE valid = 0"), marked);
        EXPECT_EQ(db.Count(QStringLiteral("SELECT COUNT(*) FROM tracks2 WHERE valid = 0 AND track_id <= %1").arg(c.Missing)),
                  marked);
        if (c.Answer == mrYes)
            EXPECT_TRUE(Said.Said(TrCount(marked, "Adm-Orph-End", {marked, 0, 0}))) << S(Said.Spoken.join(" / "));
        else
            EXPECT_TRUE(Said.Said(Tr("Adm-Abort")));
    }
    EXPECT_EQ(Reports().size(), 3);
}

TEST_F(AdminDbTest, OrphanSearchReportsGoneFoldersAndOutsideTracksAndMarks) {
    for (const char *f : {"Music/Rock/a.mp3", "Music/Rock/b.mp3", "Music/ROCK/c.mp3", "Music/Pop/d.mp3"})
        Station.File(f);
    Db.Exec("INSERT INTO tracks2 (track_id, fn, valid) VALUES "
            "(1, 'E:\\\\Music\\\\Rock\\\\a.mp3', 1), (2, 'E:\\\\Music\\\\Rock\\\\b.mp3', 1), "
            "(3, 'E:\\\\Music\\\\ROCK\\\\c.mp3', 1), (4, 'E:\\\\music\\\\pop\\\\d.mp3', 1), "
            "(5, 'E:\\\\Music\\\\Rock\\\\c.mp3', 1), (6, 'E:\\\\Music\\\\Gone\\\\x.mp3', 1), "
            "(7, 'Q:\\\\Else\\\\y.mp3', 1), (8, 'E:\\\\Music\\\\Rock\\\\old.mp3', 0), "
            "(9, 'E:\\\\Music\\\\Pop\\\\d.mp3', 1), (10, 'E:\\\\Music\\\\Rock\\\\a.mp3', 1)");
    Dialogs.Answers = {mrYes};
    MarkOrphanedTracks(Profile, Host);
    EXPECT_TRUE(Said.Said(Tr("Adm-Orph-Scan-Beg")));
    ASSERT_TRUE(WaitToolEnd());
    // 5 (c.mp3 lies in ROCK, not in Rock) and 6 (folder gone) of 8 checked: 25 %.
    ASSERT_EQ(Dialogs.Questions.size(), 1);
    EXPECT_EQ(Dialogs.Questions[0].Type, mtWarning);
    EXPECT_EQ(Db.Column("SELECT track_id FROM tracks2 WHERE valid = 0 ORDER BY track_id"), (QVariantList{5, 6, 8}));
    EXPECT_TRUE(Said.Said(TrCount(2, "Adm-Orph-End", {2, 1, 0}))) << S(Said.Spoken.join(" / "));

    const QStringList reports = Reports();
    ASSERT_EQ(reports.size(), 1);
    const QDateTime now = Clock.Now();
    EXPECT_EQ(S(reports[0]), S("OrphanReport_Studio_A_B_" + now.toString("yyyyMMdd_HHmmss") + ".txt"));
    EXPECT_TRUE(Dialogs.Questions[0].Text.contains(Dir.File("Backups/" + reports[0]))) << S(Dialogs.Questions[0].Text);
    QFile rf(Dir.File("Backups/" + reports[0]));
    ASSERT_TRUE(rf.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(rf.readAll().mid(3)).split("\r\n");
    EXPECT_EQ(lines[1], now.toString("yyyy-MM-dd HH:mm:ss") + "   Studio A/B");
    EXPECT_EQ(lines[3], TransLang("Adm-Orph-Rep-Sum", {9, 8, 2, 1}));
    EXPECT_TRUE(lines.contains("         GONE     /Music/Gone"));
    EXPECT_TRUE(lines.contains("5        MISSING  E:\\Music\\Rock\\c.mp3"));
    EXPECT_TRUE(lines.contains("6        MISSING  E:\\Music\\Gone\\x.mp3"));
    EXPECT_TRUE(lines.contains("7        OUTSIDE  Q:\\Else\\y.mp3"));
    EXPECT_FALSE(Host.Bar.isEmpty());
    EXPECT_EQ(Host.Bar.first(), "marquee");
    EXPECT_EQ(Host.Bar.last(), "hide");
}

// The server shows a folder but cannot list it (a link out of the root,
// refused by the local server): no folder counts as gone, nothing is
// marked, and no report is written.
TEST_F(AdminDbTest, AListingErrorMarksNothing) {
    QTemporaryDir elsewhere;
    Station.File("Music/Rock/a.mp3");
    ASSERT_TRUE(QFile::link(elsewhere.path(), Station.Root.path() + "/Music/Linked"));
    Db.Exec("INSERT INTO tracks2 (track_id, fn, valid) VALUES (1, 'E:\\\\Music\\\\Rock\\\\a.mp3', 1), "
            "(2, 'E:\\\\Music\\\\Linked\\\\b.mp3', 1), (3, 'E:\\\\Music\\\\Rock\\\\gone.mp3', 1)");
    MarkOrphanedTracks(Profile, Host);
    ASSERT_TRUE(WaitToolEnd());
    EXPECT_TRUE(Dialogs.Questions.isEmpty());
    EXPECT_EQ(Db.Count("SELECT COUNT(*) FROM tracks2 WHERE valid = 0"), 0);
    EXPECT_TRUE(Reports().isEmpty());
    EXPECT_TRUE(Said.Said(Tr("Adm-Orph-Break-Err")));
    EXPECT_TRUE(Dir.ReadText("Kalvora.log").contains("Connection lost during the run - nothing written"));
}

TEST_F(AdminDbTest, LibraryTablesAndStorageEngines) {
    TDBConnection c;
    const TAdminDbParams p = Db.Params();
    ASSERT_TRUE(DBConnect(c, p.Server, p.Port, p.Database, p.User, p.Password));
    Db.Exec("CREATE TABLE library_3_old (track_id INT)");
    Db.Exec("CREATE TABLE library_x (track_id INT)");
    Db.Exec("CREATE VIEW library_5 AS SELECT track_id FROM library_1");
    QStringList tables;
    ASSERT_TRUE(ReadLibraryTables(c, tables));
    EXPECT_EQ(tables, (QStringList{"library_1", "library_10", "library_2"}));
    ASSERT_TRUE(ReadNonTransactionalTables(c, tables));
    EXPECT_TRUE(tables.isEmpty());
    Db.Exec("ALTER TABLE library_2 ENGINE=MyISAM");
    ASSERT_TRUE(ReadNonTransactionalTables(c, tables));
    EXPECT_EQ(tables, QStringList{"library_2"});
}

// 1,200 marked tracks deleted in blocks of 500: one track that cannot be
// deleted (a trigger refuses it) makes its block fail; the block is undone
// whole, its other tracks go one by one, and that one stays everywhere.
TEST_F(AdminDbTest, DeletesIn3BlocksWithAFailingTrackTriedAlone) {
    ASSERT_TRUE(Db.LogStatements());
    Db.Exec("INSERT INTO tracks2 (track_id, fn, valid) SELECT seq, CONCAT('E:\\\\M\\\\', seq, '.mp3'), 0 FROM seq_1_to_1200");
    Db.Exec("INSERT INTO taginfo (track_id) SELECT seq FROM seq_1_to_1200");
    for (const char *t : {"library_1", "library_2", "library_10"})
        Db.Exec(QStringLiteral("INSERT INTO %1 (track_id) SELECT seq FROM seq_1_to_1200").arg(QLatin1String(t)));
    Db.Exec("CREATE TRIGGER keep777 BEFORE DELETE ON library_10 FOR EACH ROW BEGIN "
            "IF OLD.track_id = 777 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kept'; END IF; END");
    TDBConnection c;
    const TAdminDbParams p = Db.Params();
    ASSERT_TRUE(DBConnect(c, p.Server, p.Port, p.Database, p.User, p.Password));
    QStringList libs;
    ASSERT_TRUE(ReadLibraryTables(c, libs));
    TOrphanEntries entries;
    TOrphanWriteJob job;
    job.Delete = true;
    for (int i = 1; i <= 1200; ++i) {
        TOrphanEntry e;
        e.TrackId = i;
        e.Fn = QStringLiteral("E:\\M\\%1.mp3").arg(i);
        e.DirFtp = "/M";
        e.FileName = QStringLiteral("%1.mp3").arg(i);
        e.Missing = true;
        entries << e;
        job.Entries << i - 1;
    }
    QList<QPair<int, int>> progress;
    const TOrphanWriteResult r = OrphanWrite(c, entries, job, libs, [] { return true; },
                                             [&](int D, int T) { progress << qMakePair(D, T); });
    EXPECT_EQ(r.Done, 1199);
    EXPECT_EQ(r.Failed, 1);
    EXPECT_EQ(r.Handled.size(), 1199);
    EXPECT_FALSE(r.Handled.contains(776));
    EXPECT_EQ(progress, (QList<QPair<int, int>>{{500, 1200}, {999, 1200}}));
    for (const char *t : {"tracks2", "taginfo", "library_1", "library_2", "library_10"})
        EXPECT_EQ(Db.Column(QStringLiteral("SELECT track_id FROM %1").arg(QLatin1String(t))), QVariantList{777}) << t;

    const QStringList log = Db.Logged();
    // 3 blocks, then the 500 tracks of the failing block one by one.
    EXPECT_EQ(CountOf(log, "Query: BEGIN WORK"), 3 + 500);
    EXPECT_EQ(CountOf(log, "Query: ROLLBACK"), 1 + 1); // the failing block, then the failing track
    EXPECT_EQ(CountOf(log, "FOR UPDATE"), 3 + 500);
    // The first block: rows locked first, then every library in name order, tags, tracks.
    const int lock = IndexOf(log, "FOR UPDATE");
    const int l1 = IndexOf(log, "DELETE FROM `library_1` ", lock), l10 = IndexOf(log, "DELETE FROM `library_10`", lock),
              l2 = IndexOf(log, "DELETE FROM `library_2` ", lock), tags = IndexOf(log, "DELETE FROM `taginfo`", lock),
              tracks = IndexOf(log, "DELETE FROM `tracks2`", lock), commit = IndexOf(log, "Query: COMMIT", lock);
    EXPECT_TRUE(lock < l1 && l1 < l10 && l10 < l2 && l2 < tags && tags < tracks && tracks < commit)
        << lock << " " << l1 << " " << l10 << " " << l2 << " " << tags << " " << tracks << " " << commit;
    EXPECT_TRUE(log[lock].contains("`valid` = '0'")) << S(log[lock]);
}

// Clean-up through the window: a track restored by someone else after the
// check is left alone by the delete, which re-checks under lock.
TEST_F(AdminDbTest, CleanUpDeletesOnlyTracksStillMarked) {
    Station.File("Music/Here/a.mp3");
    Db.Exec("INSERT INTO tracks2 (track_id, fn, valid) VALUES (1, 'E:\\\\Music\\\\Here\\\\gone1.mp3', 0), "
            "(2, 'E:\\\\Music\\\\Here\\\\gone2.mp3', 0), (3, 'E:\\\\Music\\\\Here\\\\a.mp3', 0)");
    Db.Exec("INSERT INTO taginfo (track_id) VALUES (1), (2), (3)");
    Db.Exec("INSERT INTO library_2 (track_id) VALUES (1), (2), (3)");
    ReviewOrphanedTracks(QString(), opCleanUp, Profile, Host);
    ASSERT_TRUE(WaitFor([&] { return Review() != nullptr; }, 30000));
    TOrphanForm *f = Review();
    ASSERT_EQ(f->List()->topLevelItemCount(), 3);
    EXPECT_TRUE(Said.Said(TransLang("Orph-Loaded-Msg", {3, 2, 1})));
    Db.Exec("UPDATE tracks2 SET valid = 1 WHERE track_id = 2");
    Dialogs.Answers = {mrYes};
    f->BtnDel()->setFocus();
    QTest::keyClick(f->BtnDel(), Qt::Key_Space);
    ASSERT_TRUE(WaitFor([&] { return !f->Busy(); }, 30000));
    EXPECT_TRUE(Said.Said(TrCount(1, "Orph-Del-Done-Msg", {1, 1, 0}))) << S(Said.Spoken.join(" / "));
    EXPECT_EQ(Db.Column("SELECT track_id FROM tracks2 ORDER BY track_id"), (QVariantList{2, 3}));
    EXPECT_EQ(Db.Column("SELECT track_id FROM library_2 ORDER BY track_id"), (QVariantList{2, 3}));
    EXPECT_EQ(f->List()->topLevelItemCount(), 1); // the found one
    QTest::keyClick(f->List(), Qt::Key_Escape);
    ASSERT_TRUE(WaitToolEnd());
    EXPECT_TRUE(Said.Said(TransLang("Adm-Orph-Rev-End", {1})));
}

TEST_F(AdminDbTest, RestoreInAFolderByKeys) {
    Station.File("Music/Back/a.mp3");
    Station.File("Music/Backup/b.mp3");
    Db.Exec("INSERT INTO tracks2 (track_id, fn, valid) VALUES (1, 'E:\\\\Music\\\\Back\\\\a.mp3', 0), "
            "(2, 'E:\\\\Music\\\\Back\\\\gone.mp3', 0), (3, 'E:\\\\Music\\\\Backup\\\\b.mp3', 0), "
            "(4, 'E:\\\\Music\\\\Back\\\\Sub\\\\c.mp3', 0), (5, 'Q:\\\\x.mp3', 0)");
    ReviewOrphanedTracks("/Music/Back/", opRestore, Profile, Host);
    ASSERT_TRUE(WaitFor([&] { return Review() != nullptr; }, 30000));
    TOrphanForm *f = Review();
    EXPECT_EQ(S(f->windowTitle()), S(TransLang("Orph-Caption-Dir", {"/Music/Back"})));
    // The folder and the one below it; not the folder whose name only starts alike.
    ASSERT_EQ(f->List()->topLevelItemCount(), 3);
    EXPECT_EQ(f->List()->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_TRUE(Said.Said(TransLang("Orph-Loaded-Back-Msg", {3, 1, 2})));
    f->activateWindow();
    f->List()->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), f->BtnKeep());
    QTest::keyClick(f->BtnKeep(), Qt::Key_Space);
    ASSERT_TRUE(WaitFor([&] { return !f->Busy(); }, 30000));
    EXPECT_EQ(Db.Column("SELECT track_id FROM tracks2 WHERE valid = 1"), QVariantList{1});
    EXPECT_TRUE(Said.Said(TrCount(1, "Orph-Keep-Done-Msg", {1, 0, 0})));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !AdminWorkerActive(); }, 30000));
    EXPECT_TRUE(Said.Said(TransLang("Adm-Orph-Rev-End", {1})));
    AdminStop();
}

// The question stands a while: what was written meanwhile (a title typed in
// the cue editor, a track moved to another file) is kept by the writes that
// follow the Yes.
TEST_F(AdminDbTest, WritesAfterTheQuestionKeepWhatChangedMeanwhile) {
    if (!HaveTool("ffmpeg"))
        GTEST_FAIL() << "ffmpeg is missing (tools/install-deps installs it)";
    Tagged("Music/full.mp3", {"title=Titel", "artist=Anna", "album=Album"});
    Station.File("Music/here.mp3");
    Db.Exec("INSERT INTO tracks2 (track_id, fn, valid) VALUES (1, 'E:\\\\Music\\\\full.mp3', 1), "
            "(2, 'E:\\\\Music\\\\gone.mp3', 1), (3, 'E:\\\\Music\\\\moved.mp3', 1), "
            "(4, 'E:\\\\Music\\\\here.mp3', 1)");
    Db.Exec("INSERT INTO taginfo (track_id) VALUES (1)");
    class TWriteMeanwhile : public TScriptedDialogs {
    public:
        explicit TWriteMeanwhile(TAdminDb &D) : Db(D) {}
        TModalResult MessageDlg(const QString &C, const QString &T, TMsgDlgType Ty, TMsgDlgButtons B,
                                TMsgDlgBtn D) override {
            for (const QString &s : Meanwhile)
                Db.Exec(s);
            return TScriptedDialogs::MessageDlg(C, T, Ty, B, D);
        }
        TAdminDb &Db;
        QStringList Meanwhile;
    } dialogs(Db);
    dialogs.Answers = {mrYes};
    dialogs.InputAnswers = {Station.Root.path()};
    dialogs.Meanwhile = {"UPDATE taginfo SET title = 'Getippt' WHERE track_id = 1"};
    FillTagsFromLocalFiles(tfmGranular, Profile, Host);
    ASSERT_TRUE(WaitToolEnd());
    ASSERT_EQ(dialogs.Questions.size(), 1);
    EXPECT_EQ(S(Value("SELECT CONCAT_WS('|', title, artist, album) FROM taginfo WHERE track_id = 1")),
              "Getippt|Anna|Album");

    // Marking: track 3 got another file after the check, track 2 was marked by someone else.
    dialogs.Questions.clear();
    dialogs.Answers = {mrYes};
    dialogs.Meanwhile = {"UPDATE tracks2 SET fn = 'E:\\\\Music\\\\here.mp3' WHERE track_id = 3",
                         "UPDATE tracks2 SET valid = 0 WHERE track_id = 2"};
    MarkOrphanedTracks(Profile, Host);
    ASSERT_TRUE(WaitToolEnd());
    ASSERT_EQ(dialogs.Questions.size(), 1);
    EXPECT_EQ(Db.Column("SELECT track_id FROM tracks2 WHERE valid = 0 ORDER BY track_id"), QVariantList{2});
    EXPECT_TRUE(Said.Said(TrCount(0, "Adm-Orph-End", {0, 0, 0}))) << S(Said.Spoken.join(" / "));
}

// The program ends while a tool waits for its question: the worker ends, is
// joined, writes nothing, and the flags are clear.
TEST_F(AdminDbTest, StoppingDuringARunJoinsTheWorker) {
    for (int i = 1; i <= 3; ++i)
        Station.File(QStringLiteral("Music/%1.mp3").arg(i));
    Db.Exec("INSERT INTO tracks2 (track_id, fn, valid) VALUES (1, 'E:\\\\Music\\\\1.mp3', 1), "
            "(2, 'E:\\\\Music\\\\gone.mp3', 1)");
    class TStopOnQuestion : public TScriptedDialogs {
    public:
        TModalResult MessageDlg(const QString &C, const QString &T, TMsgDlgType Ty, TMsgDlgButtons B,
                                TMsgDlgBtn D) override {
            Asked = true;
            AdminStop(); // the program closes now
            WasActive = AdminWorkerActive();
            return TScriptedDialogs::MessageDlg(C, T, Ty, B, D);
        }
        bool Asked = false, WasActive = true;
    } stopper;
    MarkOrphanedTracks(Profile, Host);
    ASSERT_TRUE(WaitFor([&] { return stopper.Asked; }, 30000));
    EXPECT_FALSE(stopper.WasActive);
    EXPECT_FALSE(AdminRunning);
    EXPECT_FALSE(AdminContinue);
    EXPECT_EQ(Db.Count("SELECT COUNT(*) FROM tracks2 WHERE valid = 0"), 0);
    // A late answer of the dead run changes nothing either.
    QCoreApplication::processEvents();
    EXPECT_EQ(Db.Count("SELECT COUNT(*) FROM tracks2 WHERE valid = 0"), 0);
}

// The file server stops answering in the middle of an orphan search's
// listing: Esc breaks the run off, and the program's close never waits for
// the server's reply limit (60 s).
TEST_F(AdminDbTest, AStalledListingGivesWayToEscAndToTheClose) {
    TFakeFtp ftp({}, {"EPSV", "PASV", "LIST", "NLST", "MLSD"});
    TFileServerSettings fs = ftp.Settings();
    fs.Roots = {{QStringLiteral("/"), QStringLiteral("E:\\"), QString()}};
    Host.Fs = fs;
    Db.Exec("INSERT INTO tracks2 (track_id, fn, valid) VALUES (1, 'E:\\\\Music\\\\a.mp3', 1)");
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "Esc");
        const int stalled = ftp.Stalled.load();
        Said.Spoken.clear();
        MarkOrphanedTracks(Profile, Host);
        ASSERT_TRUE(WaitFor([&] { return ftp.Stalled.load() > stalled; }, 30000)) << "no listing reached the server";
        QElapsedTimer t;
        t.start();
        if (close) {
            AdminStop(); // what the main window's close does
        } else {
            AdminContinue = false; // Esc on the main window
            ASSERT_TRUE(WaitFor([] { return !AdminWorkerActive(); }, 30000));
            EXPECT_TRUE(Said.Said(Tr("Adm-Abort"))) << S(Said.Spoken.join(" / "));
            AdminStop();
        }
        // A generous bound, far below the server's reply limit.
        EXPECT_LT(t.elapsed(), 15000);
        EXPECT_FALSE(AdminRunning);
    }
    EXPECT_EQ(Db.Count("SELECT COUNT(*) FROM tracks2 WHERE valid = 0"), 0);
}

// The SFTP server stops answering while the orphan search lists a folder
// (a relay in front of the rig's sshd stops passing anything on): Esc ends
// the run within 2 s, not after the session's time-out.
TEST_F(AdminDbTest, AStalledSftpListingEndsSoonAfterEsc) {
    KV_REQUIRE_RIG("KV_SFTP_PORT");
    TStallProxy relay(RigEnv("KV_SFTP_PORT").toInt(), true);
    const QString known = Dir.File("relay_known_hosts");
    {
        QFile f(known);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[127.0.0.1]:%1 %2\n").arg(relay.Port).arg(RigEnv("KV_SFTP_KNOWN_HOST").section(' ', 1)).toUtf8());
    }
    TFileServerSettings fs;
    fs.Mode = fmSFTP;
    fs.Host = QStringLiteral("127.0.0.1");
    fs.Port = relay.Port;
    fs.User = RigEnv("KV_FTP_USER");
    fs.Password = RigEnv("KV_FTP_PASS");
    fs.KnownHostsFile = known;
    fs.Roots = {{QStringLiteral("/"), QStringLiteral("E:\\"), QString()}};
    Host.Fs = fs;
    Db.Exec("INSERT INTO tracks2 (track_id, fn, valid) VALUES (1, 'E:\\\\Music\\\\a.mp3', 1)");
    // The run's SFTP session waits at the relay's gate (its database
    // connection is made); then it waits for its candidates behind a table
    // lock with the session open, and the relay holds everything from then on.
    MarkOrphanedTracks(Profile, Host);
    ASSERT_TRUE(WaitFor([&] { return relay.ClientAtGate(); }, 30000)) << "no SFTP session was opened";
    ASSERT_TRUE(Db.Exec("LOCK TABLES tracks2 WRITE"));
    relay.Open();
    ASSERT_TRUE(WaitFor([&] {
        return Db.Count(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '%1' AND "
                                       "ID <> CONNECTION_ID() AND STATE LIKE '%%lock%%' AND INFO LIKE '%%valid%%'").arg(Db.Name)) > 0;
    }, 30000)) << "the run did not come to its candidates";
    EXPECT_EQ(relay.Connections.load(), 1);
    relay.Hold();
    ASSERT_TRUE(Db.Exec("UNLOCK TABLES"));
    ASSERT_TRUE(WaitFor([&] { return relay.ClientWaiting(); }, 30000)) << "no listing reached the server";
    QElapsedTimer t;
    t.start();
    AdminContinue = false; // Esc on the main window
    ASSERT_TRUE(WaitFor([] { return !AdminWorkerActive(); }, 40000));
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_TRUE(Said.Said(Tr("Adm-Abort"))) << S(Said.Spoken.join(" / "));
    AdminStop();
    EXPECT_EQ(Db.Count("SELECT COUNT(*) FROM tracks2 WHERE valid = 0"), 0);
}

TEST_F(AdminDbTest, CancelOrAMissingFolderStartsNothing) {
    Dialogs.InputAnswers.clear(); // Cancel
    FillTagsFromLocalFiles(tfmComplete, Profile, Host);
    EXPECT_FALSE(AdminRunning);
    EXPECT_TRUE(Host.StoredPath.isEmpty());
    EXPECT_TRUE(Said.Said(Tr("Adm-Abort")));
    Dialogs.InputAnswers = {"/no/such/folder"};
    FillTagsFromLocalFiles(tfmComplete, Profile, Host);
    EXPECT_FALSE(AdminRunning);
    EXPECT_TRUE(Host.StoredPath.isEmpty());
    EXPECT_TRUE(Said.Said(TransLang("Adm-Path-Missing-Msg", {"/no/such/folder"})));
    Dialogs.InputAnswers = {"   "};
    FillTagsFromLocalFiles(tfmComplete, Profile, Host);
    EXPECT_FALSE(AdminRunning);
    EXPECT_TRUE(Said.Said(Tr("Adm-Path-Empty-Msg"))) << S(Said.Spoken.join(" / "));
    // The main connection is closed: its server is tried on a worker first.
    // One that does not answer refuses the tool before anything is asked...
    Profile.Db.Open = false;
    Profile.Db.Port = QStringLiteral("1");
    const int asked = int(Dialogs.Inputs.size());
    FillTagsFromLocalFiles(tfmComplete, Profile, Host);
    ASSERT_TRUE(WaitFor([&] { return Said.Said(TransLang("SQL-Conn-Err-Msg", {Profile.Db.Server})); }, 30000));
    EXPECT_EQ(Dialogs.Inputs.size(), asked);
    EXPECT_FALSE(AdminRunning);
    // ...one that answers lets it go on.
    Profile.Db = Db.Params();
    Profile.Db.Open = false;
    FillTagsFromLocalFiles(tfmComplete, Profile, Host);
    EXPECT_TRUE(WaitFor([&] { return int(Dialogs.Inputs.size()) > asked; }, 30000)) << "the folder was not asked for";
}

// The main connection is closed, so the tool first tries the database on a
// worker; the admin host goes (the window closes) before the answer comes:
// nothing of the tool runs on the host that is gone.
TEST_F(AdminDbTest, ADatabaseCheckThatOutlastsItsHostStartsNothing) {
    Db.Exec("INSERT INTO tracks2 (track_id, fn, valid) VALUES (1, 'E:\\\\Music\\\\a.mp3', 1)");
    Profile.Db.Open = false;
    for (int tool = 0; tool < 2; ++tool) {
        SCOPED_TRACE(tool == 0 ? "orphan search" : "tags");
        Said.Spoken.clear();
        const int asked = int(Dialogs.Inputs.size());
        {
            auto gone = std::make_unique<TFakeAdminHost>();
            gone->Fs = Station.Settings();
            if (tool == 0)
                MarkOrphanedTracks(Profile, *gone);
            else
                FillTagsFromLocalFiles(tfmComplete, Profile, *gone);
        }
        ASSERT_TRUE(TNetPool::Idle(30000));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_FALSE(AdminRunning);
        EXPECT_FALSE(AdminWorkerActive());
        EXPECT_EQ(Dialogs.Inputs.size(), asked);
        EXPECT_FALSE(Said.Said(Tr("Adm-Orph-Scan-Beg"))) << S(Said.Spoken.join(" / "));
    }
    EXPECT_EQ(Db.Count("SELECT COUNT(*) FROM tracks2 WHERE valid = 0"), 0);
}

// Why a tool cannot start, said as it is: no server in the settings, or a
// server that takes the connection and never answers (its check said at
// once, a second tool refused meanwhile, then that it does not answer).
// Escape during that check gives it up at once; its late answer says
// nothing more.
TEST_F(AdminDbTest, NoServerOrASilentServerEachSaysItsOwnReason) {
    Profile.Db.Server.clear();
    MarkOrphanedTracks(Profile, Host);
    EXPECT_TRUE(Said.Said(Tr("SQL-Conn-NoHost-Msg"))) << S(Said.Spoken.join(" / "));
    EXPECT_FALSE(AdminRunning);

    QTcpServer silent; // the connection is taken by the system and never answered
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    SetDBTimeoutsForTests(2, 4);
    Profile.Db = Db.Params();
    Profile.Db.Server = QStringLiteral("127.0.0.1");
    Profile.Db.Port = QString::number(silent.serverPort());
    Profile.Db.Open = false;
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "left to its time-out");
        Said.Spoken.clear();
        MarkOrphanedTracks(Profile, Host);
        EXPECT_TRUE(Said.Said(TransLang("Adm-DB-Wait-Msg", {"127.0.0.1"}))) << S(Said.Spoken.join(" / "));
        EXPECT_TRUE(AdminRunning);
        FillTagsFromLocalFiles(tfmComplete, Profile, Host);
        EXPECT_TRUE(Said.Said(Tr("Adm-Already-Run"))) << S(Said.Spoken.join(" / "));
        const QString noAnswer = TransLang("Adm-DB-NoAnswer-Msg", {"127.0.0.1"});
        if (escape) {
            AdminEscape();
            EXPECT_TRUE(Said.Said(Tr("Adm-Abort"))) << S(Said.Spoken.join(" / "));
            EXPECT_FALSE(AdminRunning);
            ASSERT_TRUE(TNetPool::Idle(30000));
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            EXPECT_FALSE(Said.Said(noAnswer)) << S(Said.Spoken.join(" / "));
        } else {
            ASSERT_TRUE(WaitFor([&] { return Said.Said(noAnswer); }, 30000)) << S(Said.Spoken.join(" / "));
            EXPECT_FALSE(Said.Said(TransLang("SQL-Conn-Err-Msg", {"127.0.0.1"})));
            EXPECT_FALSE(Said.Said(Tr("SQL-Conn-NoHost-Msg")));
        }
        EXPECT_FALSE(AdminRunning);
        EXPECT_FALSE(Said.Said(Tr("Adm-Orph-Scan-Beg")));
    }
    SetDBTimeoutsForTests(0, 0);
}

// A tool whose statement waits on the database (its table locked by another
// client, as a silent server holds it): Escape says at once what the stop
// waits for and how long at most, a second tool is refused with the time
// left, and the program's end (AdminStop) never waits for the tool's thread;
// the thread is joined once the statement returns, and nothing was marked.
TEST_F(AdminDbTest, AToolWaitingOnTheDatabaseIsStoppedWithoutAWait) {
    Station.File(QStringLiteral("Music/a.mp3"));
    Db.Exec("INSERT INTO tracks2 (track_id, fn, valid) VALUES (1, 'E:\\\\Music\\\\gone.mp3', 1)");
    ASSERT_TRUE(Db.Exec("LOCK TABLES tracks2 WRITE"));
    MarkOrphanedTracks(Profile, Host);
    ASSERT_TRUE(WaitFor([&] {
        return Db.Count(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '%1' AND "
                                       "ID <> CONNECTION_ID() AND STATE LIKE '%%lock%%'").arg(Db.Name)) > 0;
    }, 30000)) << "the tool never came to its statement";
    Said.Spoken.clear();
    AdminEscape();
    EXPECT_TRUE(Said.Said(TransLang("Adm-Stop-Msg", {DBReadTimeoutS() + 3}))) << S(Said.Spoken.join(" / "));
    FillTagsFromLocalFiles(tfmComplete, Profile, Host);
    ASSERT_FALSE(Said.Spoken.isEmpty());
    EXPECT_TRUE(Said.Spoken.last().contains("abgebrochen und endet spätestens in")) << S(Said.Spoken.last());
    QElapsedTimer t;
    t.start();
    AdminStop(); // what the main window's close and SIGTERM do
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_FALSE(AdminRunning);
    EXPECT_FALSE(AdminWorkerActive());
    ASSERT_TRUE(Db.Exec("UNLOCK TABLES"));
    EXPECT_TRUE(WaitFor([] { return ThreadsToReap() == 0; }, 30000)) << "the tool's thread did not end";
    EXPECT_EQ(Db.Count("SELECT COUNT(*) FROM tracks2 WHERE valid = 0"), 0);
}

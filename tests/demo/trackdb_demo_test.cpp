// The demo station's profile with a track database behind a relay that can
// keep it silent: the window never waits for it. The thread guard is on
// while the test drives the window, so a statement on the window's thread
// fails the test at once.
#include "../admin/adminfixture.h"
#include "mainwindow/shell/mainstate.h"
#include "support/demostation.h"
#include "support/stallproxy.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

namespace {
class TrackDbDemo : public DemoWindowTest {
protected:
    void SetUp() override {
        KV_REQUIRE_RIG("KV_MYSQL_HOST");
        ASSERT_TRUE(Db.Create());
        ASSERT_TRUE(Db.Exec(QStringLiteral("INSERT INTO tracks2 (track_id, fn, valid) VALUES "
                                           "(21, 'E:\\\\Music\\\\Evening.mp3', 1)")));
        ASSERT_TRUE(Db.Exec(QStringLiteral("INSERT INTO taginfo (track_id, artist, title) VALUES (21, 'Demo', 'Evening')")));
        // Closed at first: the start's connect waits at the relay.
        Relay = std::make_unique<TStallProxy>(Db.Params().Port.toInt(), true);
        DemoWindowTest::SetUp();
    }
    TDemoOptions Options() const override {
        TDemoOptions o;
        const TAdminDbParams p = Db.Params();
        auto &s = o.Servers[QStringLiteral("Server:Standard")];
        s[QStringLiteral("SQL-Host")] = QStringLiteral("127.0.0.1");
        s[QStringLiteral("SQL-Port")] = QString::number(Relay->Port);
        s[QStringLiteral("SQL-DB")] = p.Database;
        s[QStringLiteral("SQL-User")] = p.User;
        s[QStringLiteral("SQL-Pass")] = p.Password;
        return o;
    }
    QRadioButton *Mode(const char *Name) {
        return F().findChild<QRadioButton *>(QStringLiteral("RBSongSearch") + QLatin1String(Name));
    }
    // Ctrl+F on the song list; what it says.
    void ToggleSearch() {
        F().ListSong->setFocus();
        Demo.Key(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    }
    void Search(const QString &Text) {
        F().EdSongSearch->clear();
        QTest::keyClicks(F().EdSongSearch, Text);
        Demo.Key(F().EdSongSearch, Qt::Key_Return);
    }
    TAdminDb Db;
    std::unique_ptr<TStallProxy> Relay;
};
} // namespace

// The start's connect waits at the relay while the window is up and answers
// keys; once the database answers, its search modes are offered and a search
// finds the song; a search with the database stalled says that it searches
// while the window goes on; when the stalled connection breaks, that the
// database did not answer (not "0 hits"); a search after that, that there is
// no connection.
TEST_F(TrackDbDemo, TheTrackDatabaseNeverHoldsTheWindow) {
    ASSERT_TRUE(Demo.WaitFor([&] { return Relay->ClientAtGate(); })) << "the start did not connect";
    EXPECT_FALSE(F().DBConnected());
    Demo.ClickTab(F().PageCtrlSrc, F().TabSong);
    // Meanwhile the window answers: the search offers the file name only.
    ToggleSearch();
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Titelsuche geöffnet, Suche im Dateinamen")));
    EXPECT_TRUE(Mode("DBArtTit")->isHidden());
    ToggleSearch();

    Relay->Open();
    ASSERT_TRUE(Demo.WaitFor([&] { return F().DBConnected(); })) << "the connect did not end once the server answered";
    EXPECT_TRUE(Demo.TakeSpoken().filter(QStringLiteral("Titeldatenbank")).isEmpty());
    ToggleSearch();
    ASSERT_FALSE(Mode("DBArtTit")->isHidden());
    Mode("DBArtTit")->setFocus();
    Demo.Key(Mode("DBArtTit"), Qt::Key_Space);
    ASSERT_TRUE(Mode("DBArtTit")->isChecked());
    Search(QStringLiteral("Evening"));
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Suche in der Titeldatenbank beendet, 1 Treffer")));
    EXPECT_EQ(TDemoStation::Rows(F().ListSong), QStringList{QStringLiteral("Evening.mp3")});

    // Stalled: the search is said, the window goes on.
    Relay->Hold();
    Search(QStringLiteral("Demo"));
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Suche nach Demo läuft")));
    EXPECT_FALSE(F().EdSongSearch->isEnabled());
    Demo.Key(Qt::Key_Tab);
    EXPECT_TRUE(Demo.WaitFor([&] { return !Demo.TakeSpoken().isEmpty(); })) << "the window did not answer the key";

    // The connection breaks: no answer, said as such; the field is usable.
    Relay.reset();
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Die Titeldatenbank antwortet nicht")));
    EXPECT_TRUE(F().EdSongSearch->isEnabled());
    EXPECT_TRUE(F().ListSong->topLevelItemCount() == 0);
    Search(QStringLiteral("Evening"));
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Keine Verbindung zur Titeldatenbank auf 127.0.0.1")));
    EXPECT_TRUE(F().EdSongSearch->isEnabled());
}

// A presenter's way through the cue and tag editor by keys on the demo
// station: a song row pre-listened, Ctrl+T opens the editor for it, F3 and
// Space set the intro where it is heard and play it back around the cue with
// the beep, P plays on, F8 and Space set the outro, Ctrl+S writes both into
// the rig's track database; a cue moved again, Ctrl+T asks, Esc keeps the
// editor and its change, Ctrl+T again and Return save and close. That save
// runs on a worker: a database that refuses it or does not answer keeps the
// editor open with its change.
#include "../admin/adminfixture.h"
#include "audio/audiofixtures.h"
#include "core/db/dbconnection.h"
#include "core/texts/texts.h"
#include "library/cueeditor/cuecopy.h"
#include "library/playtrkloader.h"
#include "library/previewplayer.h"
#include "mainwindow/player/mainplayer.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/tags/cueeditor.h"
#include "mainwindow/tags/tagspanel.h"
#include "platform/audio/audiotypes.h"
#include "support/keptcuecopy.h"
#include "support/demostation.h"
#include "support/stallproxy.h"
#include "widgets/focusannounce.h"
#include "widgets/programend.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QSlider>
#include <QTest>
#include <QTableWidget>
#include <QTreeWidget>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <future>

namespace {
class CueEditorDemo : public DemoWindowTest {
protected:
    void SetUp() override {
        KV_REQUIRE_RIG("KV_PULSE");
        KV_REQUIRE_RIG("KV_MYSQL_HOST");
        DemoWindowTest::SetUp();
    }
    // The relay goes before the window, as a test's own relay did.
    void TearDown() override {
        Relay.reset();
        DemoWindowTest::TearDown();
    }
    TDemoOptions Options() const override {
        TDemoOptions o;
        o.MainIni[QStringLiteral("Init")][QStringLiteral("Audioausgabe")] = QStringLiteral("Preview");
        return o;
    }
    TPreviewPlayer &Player() { return F().MainPlayer().Player(); }
    TCueEditor &Editor() { return F().TagsPanel().Editor(); }
    qint64 StoredMs(int Cue) {
        const TpCuePoint &c = F().CuePoints.at(Cue);
        return CueMsFromPos(c.Pos, c.ToEnd, Player().LengthFrames(), Player().FileRate());
    }
    // Waits until the player plays on past Ms.
    bool PlaysPast(qint64 Ms) {
        return Demo.WaitFor([&] { return Player().Playing() && Player().View().PositionMs >= Ms; }, 10000);
    }
    bool AuditionHeard(int BeepsBefore) {
        return Demo.WaitFor([&] { return Editor().BeepsPlayed() > BeepsBefore && !Editor().Auditioning(); }, 10000);
    }
    // The intro moved by a step and set again: a change.
    void MoveIntro() {
        Demo.Key(Qt::Key_F3);
        ASSERT_TRUE(Demo.Spoken(QStringLiteral("Intro:")));
        Demo.Key(Qt::Key_K, Qt::ShiftModifier);
        ASSERT_TRUE(Demo.WaitFor([&] { return !Editor().Auditioning(); }));
        Demo.Key(Qt::Key_Return, Qt::ShiftModifier);
        ASSERT_TRUE(Demo.Spoken(QStringLiteral("Intro gesetzt")));
        ASSERT_TRUE(F().TagsPanel().Editor().CuesChanged());
    }
    // Ctrl+T with a change: the question, answered with Return (Yes).
    void CloseAndSave(QString &Asked) {
        Asked.clear();
        Demo.OnNextModal([&Asked](QWidget *Box) {
            Asked = TDemoStation::BoxText(Box);
            TDemoStation::WaitFor(
                [&] { return QApplication::focusWidget() && Box->isAncestorOf(QApplication::focusWidget()); }, 5000);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        Demo.Key(Qt::Key_T, Qt::ControlModifier);
        ASSERT_TRUE(Demo.WaitFor([&] { return !Asked.isEmpty(); }));
    }
    // Evening.mp3 in the track database (its intro as given, in ms or NULL),
    // the database reached through a relay that can stop answering, and the
    // song in the player with its length known.
    void EveningBehindARelay(const QString &Intro = QStringLiteral("NULL")) {
        ASSERT_TRUE(Db.Create());
        ASSERT_TRUE(Db.Exec(QStringLiteral("INSERT INTO tracks2 (track_id, fn, intro, outro, level) VALUES "
                                           "(21, 'E:\\\\Music\\\\Evening.mp3', %1, -1, 0)")
                                .arg(Intro)));
        const TAdminDbParams p = Db.Params();
        Relay = std::make_unique<TStallProxy>(p.Port.toInt());
        ASSERT_TRUE(Demo.ConnectTrackDb(QStringLiteral("127.0.0.1"), QString::number(Relay->Port), p.Database, p.User,
                                        p.Password));
        ASSERT_TRUE(F().PlayTrk(QStringLiteral("/Music/Evening.mp3"), false));
        ASSERT_TRUE(Demo.WaitFor([&] { return Player().LengthFrames() > 0; }));
    }
    // The intro moved, then Ctrl+S with the database silent: the save
    // waits. Level: the level slider, focused.
    void SaveStalled(QSlider *&Level) {
        ASSERT_NO_FATAL_FAILURE(EveningBehindARelay());
        ASSERT_NO_FATAL_FAILURE(OpenTagsPanelRead());
        ASSERT_NO_FATAL_FAILURE(MoveIntro());
        Relay->Hold();
        Demo.Key(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(Demo.Spoken(QStringLiteral("Cue-Punkte und Tags werden gespeichert")));
        Level = F().TagsPanel().Controls().TrackGain;
        ASSERT_NE(Level, nullptr);
        ASSERT_TRUE(Level->isEnabled());
        Level->setFocus();
    }
    // The stalled save's answer comes: the cue is saved.
    void SaveAnswered() {
        Relay->Release();
        ASSERT_TRUE(Demo.Spoken(QStringLiteral("Cue-Punkte gespeichert."), 30000));
        ASSERT_TRUE(Demo.WaitFor([&] { return !Editor().Busy(); }));
    }
    // The Evening row with its tags, the panel read, and Text typed over the
    // title cell by keys, still in the cell's editor (no Return).
    void TypeOverEveningsTitle(const QString &Text, int &Title, QLineEdit *&Editor);
    // Ctrl+T from the on-air list: the tags panel, its values read.
    void OpenTagsPanelRead() {
        F().OnAirList->setFocus();
        Demo.Key(Qt::Key_T, Qt::ControlModifier);
        ASSERT_TRUE(F().TagsPanel().Shown());
        ASSERT_TRUE(Demo.WaitFor([&] { return !Editor().Busy(); }));
    }
    // What the keys since the trace stood at From made the voice guide say,
    // once a text holding Part is among it (the "+ " or "! " of the trace cut off).
    QStringList SaidSince(int From, const QString &Part) {
        QStringList said;
        Demo.WaitFor([&] {
            said.clear();
            for (const QString &l : Demo.Queued().mid(From))
                said << l.mid(2);
            return std::any_of(said.cbegin(), said.cend(), [&](const QString &T) { return T.contains(Part); });
        });
        return said;
    }
    static int CountHolding(const QStringList &Said, const QString &Part) {
        return int(std::count_if(Said.cbegin(), Said.cend(), [&](const QString &T) { return T.contains(Part); }));
    }
    TAdminDb Db;
    std::unique_ptr<TStallProxy> Relay;
};
} // namespace

TEST_F(CueEditorDemo, SongCuesSetByKeysWhileItPlaysSavedAuditionedAndClosedWithTheQuestion) {
    ASSERT_TRUE(Db.Create());
    ASSERT_TRUE(Db.Exec(QStringLiteral("INSERT INTO tracks2 (track_id, fn, intro, outro, level) VALUES "
                                       "(21, 'E:\\\\Music\\\\Evening.mp3', NULL, -1, 0)")));
    ASSERT_TRUE(Db.Exec(QStringLiteral("INSERT INTO taginfo (track_id, artist, title) VALUES (21, 'Demo', 'Evening')")));
    const TAdminDbParams p = Db.Params();
    // Through a relay that can stop answering.
    auto relay = std::make_unique<TStallProxy>(p.Port.toInt());
    ASSERT_TRUE(Demo.ConnectTrackDb(QStringLiteral("127.0.0.1"), QString::number(relay->Port), p.Database, p.User, p.Password));

    // The song pre-listened from its row's menu.
    Demo.ClickTab(F().PageCtrlSrc, F().TabSong);
    QTreeWidget *songs = F().ListSong;
    songs->setFocus();
    Demo.Key(songs, Qt::Key_F5);
    ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(songs).contains(QStringLiteral("Evening.mp3")); }));
    songs->setFocus();
    songs->setCurrentItem(songs->topLevelItem(int(TDemoStation::Rows(songs).indexOf(QStringLiteral("Evening.mp3")))));
    Demo.Key(songs, Qt::Key_Return);
    ASSERT_TRUE(Demo.ChooseInMenu(QStringLiteral("TrkPlay1")));
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Demo - Evening")));
    ASSERT_TRUE(Demo.WaitFor([&] { return Player().LengthFrames() > 0; }));
    ASSERT_TRUE(PlaysPast(300));

    // Ctrl+T: the editor for the song in the player, loaded from its row.
    Demo.Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(F().TagsPanel().Shown());
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Tag-Editor für Demo - Evening geöffnet.")));
    // The values are read on a worker.
    ASSERT_TRUE(Demo.WaitFor([&] { return !Editor().Busy(); }));
    EXPECT_EQ(Editor().TrackId(), 21);
    EXPECT_EQ(F().CuePoints.at(2).Pos, -1);
    EXPECT_EQ(F().CuePoints.at(7).Pos, -1);
    EXPECT_TRUE(Player().Playing());

    // F3 chooses the intro, Space sets it where it is heard and plays it
    // back from a second before, the beep where it passes.
    Demo.Key(Qt::Key_F3);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Intro: nicht gesetzt")));
    EXPECT_EQ(CurCue, 2);
    int beeps = Editor().BeepsPlayed();
    Demo.Key(Qt::Key_Space);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Intro gesetzt")));
    const qint64 intro = F().CuePoints.at(2).Pos;
    ASSERT_GT(intro, 0);
    EXPECT_TRUE(F().TagsPanel().Editor().CuesChanged());
    ASSERT_TRUE(AuditionHeard(beeps));
    // The audition ends paused on the cue.
    EXPECT_EQ(Player().View().State, TPlayerState::Paused);
    EXPECT_EQ(Player().PositionFrames(), intro);

    // P plays on; F8 and Space set the outro later in the song.
    Demo.Key(Qt::Key_P);
    ASSERT_TRUE(PlaysPast(FramesToMs(intro, Player().FileRate()) + 800));
    Demo.Key(Qt::Key_F8);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Outro: nicht gesetzt")));
    beeps = Editor().BeepsPlayed();
    Demo.Key(Qt::Key_Space);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Outro gesetzt")));
    const qint64 outro = F().CuePoints.at(7).Pos;
    ASSERT_GT(outro, intro);
    ASSERT_TRUE(AuditionHeard(beeps));

    // Ctrl+S: the row holds both, the outro as time before the end.
    Demo.Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Cue-Punkte gespeichert.")));
    EXPECT_FALSE(F().TagsPanel().Editor().CuesChanged());
    EXPECT_EQ(Db.Column(QStringLiteral("SELECT intro FROM tracks2 WHERE track_id = 21")), QVariantList{StoredMs(2)});
    EXPECT_EQ(Db.Column(QStringLiteral("SELECT outro FROM tracks2 WHERE track_id = 21")), QVariantList{StoredMs(7)});
    EXPECT_GT(StoredMs(7), 0);

    MoveIntro();
    const qint64 moved = StoredMs(2);

    // Ctrl+T asks; Esc keeps the editor and the change.
    QString asked;
    Demo.EscapeNextBox(asked);
    Demo.Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(Demo.WaitFor([&] { return !asked.isEmpty(); }));
    EXPECT_TRUE(asked.contains(QStringLiteral("Cue-Punkte oder Tags wurden geändert"))) << asked.toStdString();
    EXPECT_TRUE(Demo.Spoken(QStringLiteral("Cue-Punkte oder Tags wurden geändert.")));
    EXPECT_TRUE(F().TagsPanel().Shown());
    EXPECT_TRUE(F().TagsPanel().Editor().CuesChanged());

    // Ctrl+T again, Return (Yes): saved and closed.
    CloseAndSave(asked);
    ASSERT_TRUE(Demo.WaitFor([&] { return !F().TagsPanel().Shown(); }));
    EXPECT_TRUE(Demo.Spoken(QStringLiteral("Tag-Editor geschlossen.")));
    EXPECT_EQ(Db.Column(QStringLiteral("SELECT intro FROM tracks2 WHERE track_id = 21")), QVariantList{moved});
    EXPECT_FALSE(F().TagsPanel().Editor().CuesChanged());
    // Opened again and changed; the database refuses the write (its table
    // is gone): said, and the editor stays open with the change.
    Demo.Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(F().TagsPanel().Shown());
    ASSERT_TRUE(Demo.WaitFor([&] { return !Editor().Busy(); }));
    MoveIntro();
    ASSERT_TRUE(Db.Exec(QStringLiteral("RENAME TABLE tracks2 TO tracks2_away")));
    CloseAndSave(asked);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Die Cue-Punkte konnten nicht gespeichert werden.")));
    ASSERT_TRUE(Demo.WaitFor([&] { return !Editor().Busy(); }));
    EXPECT_TRUE(F().TagsPanel().Shown());
    EXPECT_TRUE(F().TagsPanel().Editor().CuesChanged());
    ASSERT_TRUE(Db.Exec(QStringLiteral("RENAME TABLE tracks2_away TO tracks2")));

    // The database silent: the editor says it saves and takes no change
    // meanwhile; the connection closed without an answer is said as no
    // answer and keeps it open with the change.
    relay->Hold();
    const int before = relay->Connections.load();
    CloseAndSave(asked);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Cue-Punkte und Tags werden gespeichert")));
    Demo.Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Cue-Punkte und Tags werden gespeichert")));
    EXPECT_TRUE(F().TagsPanel().Shown());
    // The save's worker has reached the server: its probe of the host and its
    // own connection, which now waits for the server's greeting. Closed
    // before that, the server was never reached, which is said otherwise.
    ASSERT_TRUE(Demo.WaitFor([&] { return relay->Connections.load() >= before + 2; }));
    relay.reset();
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Nicht gespeichert: Die Titeldatenbank antwortet nicht."), 30000));
    ASSERT_TRUE(Demo.WaitFor([&] { return !Editor().Busy(); }));
    EXPECT_TRUE(F().TagsPanel().Shown());
    EXPECT_TRUE(F().TagsPanel().Editor().CuesChanged());
    EXPECT_EQ(Db.Column(QStringLiteral("SELECT intro FROM tracks2 WHERE track_id = 21")), QVariantList{moved});
}

TEST_F(CueEditorDemo, TheEditorSaysWhereCuesAndStepsLeadAndNamesItsControls) {
    ASSERT_TRUE(Db.Create());
    ASSERT_TRUE(Db.Exec(QStringLiteral("INSERT INTO tracks2 (track_id, fn, intro, outro, level) VALUES "
                                       "(21, 'E:\\\\Music\\\\Evening.mp3', NULL, -1, 0)")));
    const TAdminDbParams p = Db.Params();
    // Through a relay that can stop answering.
    auto relay = std::make_unique<TStallProxy>(p.Port.toInt());
    ASSERT_TRUE(Demo.ConnectTrackDb(QStringLiteral("127.0.0.1"), QString::number(relay->Port), p.Database, p.User, p.Password));
    ASSERT_TRUE(F().PlayTrk(QStringLiteral("/Music/Evening.mp3"), false));
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Demo - Evening")));
    ASSERT_TRUE(Demo.WaitFor([&] { return Player().LengthFrames() > 0; }));
    ASSERT_TRUE(PlaysPast(300));

    // Opened: the focus on the first cue row, which says its name.
    F().OnAirList->setFocus();
    Demo.Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(F().TagsPanel().Shown());
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Tag-Editor für Demo - Evening geöffnet.")));
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->objectName(), QStringLiteral("Cue01Radio"));
    EXPECT_TRUE(DescribeControl(focus, true).startsWith(F().CuePoints.at(0).Hint)) << DescribeControl(focus, true).toStdString();
    // The row buttons say what they do to which cue.
    for (const auto &[name, said] : {std::pair{"Cue03PlayButton", "Intro vorhören"}, std::pair{"Cue03DelButton", "Intro löschen"}}) {
        auto *b = F().findChild<QWidget *>(QLatin1String(name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->accessibleName(), QString::fromUtf8(said)) << name;
        EXPECT_EQ(DescribeControl(b, true), QString::fromUtf8(said)) << name;
    }

    // F3 and Space, once the values are in (read on a worker): the intro is
    // set where it is heard, and the seconds said.
    ASSERT_TRUE(Demo.WaitFor([&] { return !Editor().Busy(); }));
    Demo.Key(Qt::Key_F3);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Intro: nicht gesetzt")));
    int beeps = Editor().BeepsPlayed();
    Demo.Key(Qt::Key_Space);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Intro gesetzt bei ")));
    const QString at = QLocale(QLocale::German).toString(double(F().CuePoints.at(2).Secs), 'f', 2);
    EXPECT_TRUE(Demo.Queued().join('|').contains(QStringLiteral("Intro gesetzt bei ") + at + QStringLiteral(" Sekunden")))
        << at.toStdString();
    ASSERT_TRUE(AuditionHeard(beeps));

    // L and Shift+K step and say where they lead; I plays from there and
    // says where; O auditions up to there; P continues and says so.
    const struct {
        int Key;
        Qt::KeyboardModifiers Mods;
        const char *Said;
    } keys[] = {{Qt::Key_L, Qt::NoModifier, "Position "},
                {Qt::Key_K, Qt::ShiftModifier, "Position "},
                {Qt::Key_I, Qt::NoModifier, "Position "},
                {Qt::Key_O, Qt::NoModifier, "Vorhören bis "},
                {Qt::Key_P, Qt::NoModifier, "Wiedergabe"}};
    for (const auto &k : keys) {
        ASSERT_TRUE(Demo.WaitFor([&] { return !Editor().Auditioning(); }));
        Demo.Key(k.Key, k.Mods);
        EXPECT_TRUE(Demo.Spoken(QString::fromUtf8(k.Said))) << k.Key;
    }
    EXPECT_TRUE(Demo.Queued().join('|').contains(QStringLiteral(" Sekunden")));

}

// The level moved while a save waits for the database is not in what the
// save wrote, and said so: after the save it is still a change, and closing
// asks.
TEST_F(CueEditorDemo, TheLevelMovedDuringAStalledSaveStaysAChangeAndClosingAsks) {
    // Ctrl+S with the database silent; the level moved meanwhile.
    QSlider *level = nullptr;
    ASSERT_NO_FATAL_FAILURE(SaveStalled(level));
    const int before = level->value();
    Demo.Key(level, Qt::Key_Right);
    ASSERT_NE(level->value(), before);
    ASSERT_TRUE(F().TagsPanel().Editor().CuesChanged());
    // Said so: the level, and that it is not in this save.
    EXPECT_TRUE(Demo.Spoken(QStringLiteral("+0,1 dB, nicht im laufenden Speichern")));

    // The answer comes: the cue is saved, the level is not.
    ASSERT_NO_FATAL_FAILURE(SaveAnswered());
    EXPECT_TRUE(F().TagsPanel().Editor().CuesChanged());

    // Ctrl+T asks; Esc keeps the editor with the level.
    QString asked;
    Demo.EscapeNextBox(asked);
    Demo.Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(Demo.WaitFor([&] { return !asked.isEmpty(); }));
    EXPECT_TRUE(F().TagsPanel().Shown());
}

// A tag row typed into while a save waits for the database is said as not
// in that save, as the level is; after the save it is still a change.
TEST_F(CueEditorDemo, ATagRowChangedDuringAStalledSaveIsSaidAsNotInIt) {
    ASSERT_NO_FATAL_FAILURE(EveningBehindARelay());
    ASSERT_TRUE(Db.Exec(QStringLiteral("INSERT INTO taginfo (track_id, artist, title) VALUES (21, 'Demo', 'Evening')")));
    ASSERT_NO_FATAL_FAILURE(OpenTagsPanelRead());
    TTagsPanel &panel = F().TagsPanel();
    int title = -1;
    for (int r = 1; r <= panel.RowCount(); ++r)
        if (panel.RowName(r) == QLatin1String("title"))
            title = r;
    ASSERT_GT(title, 0);
    ASSERT_FALSE(panel.RowReadOnly(title));
    ASSERT_NO_FATAL_FAILURE(MoveIntro());
    Relay->Hold();
    Demo.Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Cue-Punkte und Tags werden gespeichert")));

    // The title row by keys: typed over, Enter.
    QTableWidget *grid = panel.Grid();
    grid->setFocus();
    ASSERT_TRUE(Demo.WaitFor([&] { return grid->hasFocus(); }));
    grid->setCurrentCell(title - 1, 1);
    Demo.Key(grid, Qt::Key_X);
    Demo.Key(Qt::Key_Return);
    ASSERT_TRUE(Demo.WaitFor([&] { return panel.RowValue(title) == QLatin1String("x"); }));
    EXPECT_TRUE(Demo.Spoken(QStringLiteral("title geändert, nicht im laufenden Speichern")));
    EXPECT_TRUE(Editor().TagsChanged());

    ASSERT_NO_FATAL_FAILURE(SaveAnswered());
    EXPECT_TRUE(Editor().TagsChanged());
}

// The level moved away and back while a save waits is an edit the save did
// not carry: whatever the values look like, the editor stays changed until
// a save that holds it is confirmed.
TEST_F(CueEditorDemo, TheLevelMovedAwayAndBackDuringAStalledSaveStaysAChange) {
    QSlider *level = nullptr;
    ASSERT_NO_FATAL_FAILURE(SaveStalled(level));
    const int before = level->value();
    Demo.Key(level, Qt::Key_Right);
    ASSERT_NE(level->value(), before);
    Demo.Key(level, Qt::Key_Left);
    ASSERT_EQ(level->value(), before);

    ASSERT_NO_FATAL_FAILURE(SaveAnswered());
    EXPECT_TRUE(F().TagsPanel().Editor().CuesChanged());

    // A second save carries the last edit: then nothing is left.
    Demo.Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(Demo.WaitFor([&] { return !Editor().Busy() && !F().TagsPanel().Editor().CuesChanged(); }, 30000));
}

// Each key of the editor is said once, in the editor's words: a cue row
// chosen by its F-key is one line (the row's own focus line does not come
// as well), the level slider says the level in dB, never its step number.
// Each key's texts are all in once the next key's line is (the last one's:
// the fence's).
TEST_F(CueEditorDemo, EachKeyIsSaidOnceInTheEditorsWords) {
    ASSERT_NO_FATAL_FAILURE(EveningBehindARelay());
    ASSERT_NO_FATAL_FAILURE(OpenTagsPanelRead());
    QSlider *level = F().TagsPanel().Controls().TrackGain;
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->value(), 0);
    auto toLevel = [&] {
        if (!level->hasFocus()) {
            level->setFocus();
            ASSERT_TRUE(Demo.WaitFor([&] { return level->hasFocus(); }));
            ASSERT_TRUE(Demo.Spoken(QStringLiteral("dB")));
        }
    };
    const struct {
        const char *What;
        QWidget *On; // nullptr: the focused control
        int Key;
        const char *Said;
    } keys[] = {
        {"F7 from the first row", nullptr, Qt::Key_F7, "Mix-Punkt: nicht gesetzt"},
        {"F3 from another row", nullptr, Qt::Key_F3, "Intro: nicht gesetzt"},
        {"F3 on its own row", nullptr, Qt::Key_F3, "Intro: nicht gesetzt"},
        {"the level up", level, Qt::Key_Right, "+0,1 dB"},
        {"the level up again", level, Qt::Key_Right, "+0,2 dB"},
        {"the level down", level, Qt::Key_Left, "+0,1 dB"},
        {"the fence", nullptr, Qt::Key_F1, "Fade-In: nicht gesetzt"},
    };
    QList<int> from;
    for (const auto &k : keys) {
        if (k.On) {
            ASSERT_NO_FATAL_FAILURE(toLevel());
        }
        from << int(Demo.Queued().size());
        if (k.On)
            Demo.Key(k.On, k.Key);
        else
            Demo.Key(k.Key);
        EXPECT_GT(CountHolding(SaidSince(from.last(), QString::fromUtf8(k.Said)), QString::fromUtf8(k.Said)), 0)
            << k.What;
    }
    const QStringList trace = Demo.Queued();
    static const QRegularExpression step(QStringLiteral("^[+-]?[0-9]+$"));
    for (int i = 0; i + 1 < int(std::size(keys)); ++i) {
        QStringList said;
        for (const QString &l : trace.mid(from.at(i), from.at(i + 1) - from.at(i)))
            said << l.mid(2);
        const QString all = said.join(QStringLiteral(" | "));
        EXPECT_EQ(CountHolding(said, QString::fromUtf8(keys[i].Said)), 1) << keys[i].What << ": " << all.toStdString();
        for (const QString &t : said)
            EXPECT_FALSE(step.match(t.trimmed()).hasMatch()) << keys[i].What << ": " << all.toStdString();
    }
}

// The end of the file reached by a position key is said once: End again
// and the steps forward at the end (where nothing is left to play) do not
// say it again. The last key's texts are in once the fence's line is.
TEST_F(CueEditorDemo, TheEndIsSaidOnceNotAgainOnEachKeyAtIt) {
    ASSERT_NO_FATAL_FAILURE(EveningBehindARelay());
    ASSERT_NO_FATAL_FAILURE(OpenTagsPanelRead());
    Demo.Key(Qt::Key_F3);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Intro: nicht gesetzt")));
    const int from = int(Demo.Queued().size());
    const struct {
        const char *What;
        int Key;
        Qt::KeyboardModifiers Mods;
    } keys[] = {
        {"End", Qt::Key_End, Qt::NoModifier},
        {"End again", Qt::Key_End, Qt::NoModifier},
        {"a step forward", Qt::Key_L, Qt::NoModifier},
        {"a long step forward", Qt::Key_L, Qt::ControlModifier},
        {"End once more", Qt::Key_End, Qt::NoModifier},
    };
    for (const auto &k : keys) {
        ASSERT_TRUE(Demo.WaitFor([&] { return !Editor().Auditioning(); })) << k.What;
        Demo.Key(k.Key, k.Mods);
        ASSERT_TRUE(Demo.WaitFor([&] { return !Editor().Auditioning(); })) << k.What;
        ASSERT_TRUE(Demo.WaitFor([&] { return CueAuditionPos == Player().LengthFrames(); })) << k.What;
    }
    ASSERT_TRUE(Demo.WaitFor([&] { return !Player().Playing(); }));
    Demo.Key(Qt::Key_F3);
    const QStringList said = SaidSince(from, QStringLiteral("Intro: nicht gesetzt"));
    EXPECT_EQ(CountHolding(said, QStringLiteral("Ende von")), 1) << said.join(QStringLiteral(" | ")).toStdString();
}

// Yes to the question on leaving the panel saves; a level moved while that
// save waits is not in it: the panel stays, changed, and says why it stayed
// rather than leaving the presenter with "saved" alone.
TEST_F(CueEditorDemo, AnEditWhileTheLeavingSaveWaitsKeepsThePanelAndSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(EveningBehindARelay());
    ASSERT_NO_FATAL_FAILURE(OpenTagsPanelRead());
    ASSERT_NO_FATAL_FAILURE(MoveIntro());
    Relay->Hold();
    QString asked;
    ASSERT_NO_FATAL_FAILURE(CloseAndSave(asked));
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Cue-Punkte und Tags werden gespeichert")));
    QSlider *level = F().TagsPanel().Controls().TrackGain;
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(level->isEnabled());
    const int before = level->value();
    Demo.Key(level, Qt::Key_Right);
    ASSERT_NE(level->value(), before);

    ASSERT_NO_FATAL_FAILURE(SaveAnswered());
    EXPECT_TRUE(Demo.Spoken(QStringLiteral("noch nicht gespeichert")));
    EXPECT_TRUE(F().TagsPanel().Shown());
    EXPECT_TRUE(F().TagsPanel().Editor().CuesChanged());
}

// A log-out while the tags save waits for a silent database: the save is one
// of the end's jobs (waited for within the bound, then given up), the edit
// is kept as a copy and the program ends within 10 s.
TEST_F(CueEditorDemo, AnUnattendedEndDuringAStalledSaveWaitsForItAsAJobAndKeepsTheEdit) {
    ASSERT_NO_FATAL_FAILURE(EveningBehindARelay());
    ASSERT_NO_FATAL_FAILURE(OpenTagsPanelRead());
    MoveIntro();
    QDir(KeptCopiesDir()).removeRecursively();

    Relay->Hold();
    const int jobs = EndJobsRunning();
    Demo.Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Cue-Punkte und Tags werden gespeichert")));
    EXPECT_EQ(EndJobsRunning(), jobs + 1) << "the save is not one of the end's jobs";
    QElapsedTimer t;
    t.start();
    RequestProgramEnd(TEndKind::Unattended);
    ASSERT_TRUE(Demo.WaitFor([&] { return !F().isVisible(); }, 10000)) << "the end did not come";
    EXPECT_LT(t.elapsed(), 10000);
    const std::optional<TCueCopy> copy = KeptCueCopy(QStringLiteral("Evening.mp3"));
    ASSERT_TRUE(copy) << QDir(KeptCopiesDir()).entryList(QDir::Files).join('|').toStdString();
    EXPECT_EQ(copy->File, QStringLiteral("/Music/Evening.mp3"));
    Relay->Release();
}

// "Ja" to saving the cue edit at the close with the database silent: the
// program stays, and the reason is said with it, once the bound has passed
// without an answer (not when the save's own answer comes at last).
TEST_F(CueEditorDemo, AYesAtTheCloseWithTheDatabaseSilentSaysWhyTogetherWithTheProgramStaying) {
    ASSERT_NO_FATAL_FAILURE(EveningBehindARelay());
    ASSERT_NO_FATAL_FAILURE(OpenTagsPanelRead());
    MoveIntro();
    Relay->Hold();
    bool asked = false;
    Demo.OnNextModal([&](QWidget *Box) {
        asked = true;
        QTest::keyClick(Box, Qt::Key_Return); // Yes
    });
    const qsizetype mark = Demo.Queued().size();
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(F().close());
    const qint64 took = t.elapsed();
    EXPECT_TRUE(asked);
    const QStringList said = Demo.Queued().mid(mark);
    const auto at = [&](const QString &Text) {
        for (qsizetype i = 0; i < said.size(); ++i)
            if (said[i].contains(Text))
                return i;
        return qsizetype(-1);
    };
    const qsizetype why = at(Tr(QStringLiteral("End-Wait-Still-Msg")));
    const qsizetype kept = at(Tr(QStringLiteral("Cue-Save-Close-Kept")));
    const qsizetype stays = at(Tr(QStringLiteral("App-Close-Stay-Msg")));
    EXPECT_GE(why, 0) << said.join('|').toStdString();
    EXPECT_GT(kept, why) << said.join('|').toStdString();
    EXPECT_GT(stays, kept) << said.join('|').toStdString();
    EXPECT_LT(took, 4000 + 3000) << said.join('|').toStdString();
    EXPECT_TRUE(F().isVisible());
    EXPECT_TRUE(F().TagsPanel().Changed());
    Relay->Release();
    EXPECT_TRUE(Demo.WaitFor([&] { return !F().TagsPanel().Editor().Saving(); }, 30000));
}

// A log-out while a cue and the level are changed and not saved: nothing is
// asked, and the copy in the program's folder names the track's file and
// loads back with every cue, the level and the tag rows as the editor held
// them.
TEST_F(CueEditorDemo, AnUnattendedEndKeepsTheWholeCueEditAsACopyThatLoadsBack) {
    ASSERT_NO_FATAL_FAILURE(EveningBehindARelay());
    ASSERT_NO_FATAL_FAILURE(OpenTagsPanelRead());
    ASSERT_NO_FATAL_FAILURE(MoveIntro());
    QSlider *level = F().TagsPanel().Controls().TrackGain;
    ASSERT_NE(level, nullptr);
    const int before = level->value();
    Demo.Key(level, Qt::Key_Right);
    ASSERT_NE(level->value(), before);
    // What the editor holds at the end.
    QList<TCueCopyCue> cues;
    for (int i = 0; i < F().CuePoints.size(); ++i)
        cues.append({F().CuePoints.at(i).Field, StoredMs(i)});
    ASSERT_GE(cues.value(2).Ms, 0) << "no intro set";
    QList<QPair<QString, QString>> rows;
    for (int r = 1; r <= F().TagsPanel().RowCount(); ++r)
        if (!F().TagsPanel().RowReadOnly(r))
            rows.append({F().TagsPanel().RowName(r), F().TagsPanel().RowValue(r)});
    const double gain = TagsGain;
    QDir(KeptCopiesDir()).removeRecursively();

    RequestProgramEnd(TEndKind::Unattended);
    ASSERT_TRUE(Demo.WaitFor([&] { return !F().isVisible(); }, 10000)) << "the end did not come";
    const std::optional<TCueCopy> copy = KeptCueCopy(QStringLiteral("Evening.mp3"));
    ASSERT_TRUE(copy) << QDir(KeptCopiesDir()).entryList(QDir::Files).join('|').toStdString();
    EXPECT_EQ(copy->File, QStringLiteral("/Music/Evening.mp3"));
    EXPECT_EQ(copy->Level, gain);
    ASSERT_EQ(copy->Cues.size(), cues.size());
    for (int i = 0; i < cues.size(); ++i) {
        EXPECT_EQ(copy->Cues.at(i).Field, cues.at(i).Field);
        EXPECT_EQ(copy->Cues.at(i).Ms, cues.at(i).Ms) << cues.at(i).Field.toStdString();
    }
    ASSERT_EQ(copy->Rows.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(copy->Rows.at(i).Name, rows.at(i).first);
        EXPECT_EQ(copy->Rows.at(i).Value, rows.at(i).second);
    }
}

// L says the position it steps to and plays a moment from there; Shift+Enter
// pressed while that moment still plays sets the cue where L said, not
// where the audition has played on to.
TEST_F(CueEditorDemo, LThenShiftEnterSetsTheCueAtThePositionLSaid) {
    ASSERT_TRUE(Db.Create());
    ASSERT_TRUE(Db.Exec(QStringLiteral("INSERT INTO tracks2 (track_id, fn, intro, outro, level) VALUES "
                                       "(21, 'E:\\\\Music\\\\Evening.mp3', NULL, -1, 0)")));
    const TAdminDbParams p = Db.Params();
    ASSERT_TRUE(Demo.ConnectTrackDb(p.Server, p.Port, p.Database, p.User, p.Password));
    ASSERT_TRUE(F().PlayTrk(QStringLiteral("/Music/Evening.mp3"), false));
    ASSERT_TRUE(Demo.WaitFor([&] { return Player().LengthFrames() > 0; }));
    F().OnAirList->setFocus();
    Demo.Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Tag-Editor für Demo - Evening geöffnet.")));
    // Once the values are in: a row chosen before is said as still being read.
    ASSERT_TRUE(Demo.WaitFor([&] { return !Editor().Busy(); }));
    Demo.Key(Qt::Key_F3);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Intro: nicht gesetzt")));

    for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers()}) {
        QString said;
        qint64 at = -1;
        // The step's audition plays on past the position said (on a busy
        // machine its moment may end before the player moved: the step is
        // taken again).
        bool playedOn = false;
        for (int attempt = 0; attempt < 5 && !playedOn; ++attempt) {
            ASSERT_TRUE(Demo.WaitFor([&] { return !Editor().Auditioning(); }));
            const int before = int(Demo.Queued().size());
            Demo.Key(Qt::Key_L, mods);
            ASSERT_TRUE(Demo.Spoken(QStringLiteral("Position ")));
            for (const QString &l : Demo.Queued().mid(before))
                if (l.contains(QStringLiteral("Position ")))
                    said = l.mid(l.indexOf(QStringLiteral("Position ")) + 9).section(QLatin1Char(' '), 0, 0);
            ASSERT_FALSE(said.isEmpty());
            at = CueAuditionPos;
            playedOn = Demo.WaitFor([&] { return !Editor().Auditioning() || Player().PositionFrames() > at; }) &&
                       Editor().Auditioning();
        }
        ASSERT_TRUE(playedOn);
        Demo.Key(Qt::Key_Return, Qt::ShiftModifier);
        ASSERT_TRUE(Demo.Spoken(QStringLiteral("Intro gesetzt bei ")));
        EXPECT_EQ(F().CuePoints.at(2).Pos, at) << mods;
        const QString set = QLocale(QLocale::German).toString(double(F().CuePoints.at(2).Secs), 'f', 2);
        EXPECT_EQ(set, said);
    }
}

// A cue row chosen while the values are still read says so, not "not set";
// once read, the same key says the value the database holds.
TEST_F(CueEditorDemo, ACueRowChosenWhileTheValuesAreReadSaysSoThenItsValue) {
    ASSERT_NO_FATAL_FAILURE(EveningBehindARelay(QStringLiteral("2500")));

    Relay->Hold();
    F().OnAirList->setFocus();
    Demo.Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Tag-Editor für Demo - Evening geöffnet.")));
    ASSERT_TRUE(Editor().Busy());
    Demo.Key(Qt::Key_F3);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Intro: wird noch gelesen")));
    EXPECT_FALSE(Demo.Queued().join(QLatin1Char('\n')).contains(QStringLiteral("nicht gesetzt")));

    Relay->Release();
    ASSERT_TRUE(Demo.WaitFor([&] { return !Editor().Busy(); }, 30000));
    Demo.Key(Qt::Key_F3);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Intro: 2,50 Sekunden")));
}

// Ctrl+S while the values are read from a silent database says that they
// are read (there is nothing to save yet), within a second.
TEST_F(CueEditorDemo, CtrlSWhileTheValuesAreReadSaysSo) {
    ASSERT_NO_FATAL_FAILURE(EveningBehindARelay(QStringLiteral("2500")));

    Relay->Hold();
    F().OnAirList->setFocus();
    Demo.Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Tag-Editor für Demo - Evening geöffnet.")));
    ASSERT_TRUE(Editor().Loading());
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Cue-Punkte und Tags werden gelesen")));
    Demo.TakeSpoken();
    QElapsedTimer took;
    took.start();
    Demo.Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Cue-Punkte und Tags werden gelesen"), 3000));
    EXPECT_LT(took.elapsed(), 1000);

    Relay->Release();
    ASSERT_TRUE(Demo.WaitFor([&] { return !Editor().Busy(); }, 30000));
}

// An arrow in the cue rows while the values are read says the row it
// reaches as still being read, never "not set"; once read, the row's value.
TEST_F(CueEditorDemo, AnArrowInTheCueRowsWhileTheValuesAreReadSaysSoThenTheValue) {
    ASSERT_NO_FATAL_FAILURE(EveningBehindARelay(QStringLiteral("2500")));

    Relay->Hold();
    F().OnAirList->setFocus();
    Demo.Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Tag-Editor für Demo - Evening geöffnet.")));
    ASSERT_TRUE(Editor().Busy());
    auto *first = F().TagsPanel().CueControl(1, "Radio");
    ASSERT_TRUE(Demo.WaitFor([&] { return first && first->hasFocus(); }));
    const int before = int(Demo.Queued().size());
    Demo.Key(Qt::Key_Down);
    ASSERT_TRUE(Demo.WaitFor([&] { return F().TagsPanel().CueControl(2, "Radio")->hasFocus(); }));
    EXPECT_TRUE(Demo.Spoken(QStringLiteral("wird noch gelesen")));
    for (const QString &l : Demo.Queued().mid(before))
        EXPECT_FALSE(l.contains(QStringLiteral("nicht gesetzt")) || l.contains(QStringLiteral("Sekunden"))) << l.toStdString();

    Relay->Release();
    ASSERT_TRUE(Demo.WaitFor([&] { return !Editor().Busy(); }, 30000));
    Demo.Key(Qt::Key_Down);
    ASSERT_TRUE(Demo.WaitFor([&] { return F().TagsPanel().CueControl(3, "Radio")->hasFocus(); }));
    EXPECT_TRUE(Demo.Spoken(QStringLiteral("Intro: 2,50 Sekunden")));
}

// Ctrl+Z takes a moved cue back; a second Ctrl+Z, with nothing left to take
// back, says so instead of passing in silence.
TEST_F(CueEditorDemo, ASecondCtrlZSaysThereIsNothingLeftToTakeBack) {
    ASSERT_TRUE(Db.Create());
    ASSERT_TRUE(Db.Exec(QStringLiteral("INSERT INTO tracks2 (track_id, fn, intro, outro, level) VALUES "
                                       "(21, 'E:\\\\Music\\\\Evening.mp3', NULL, -1, 0)")));
    const TAdminDbParams p = Db.Params();
    ASSERT_TRUE(Demo.ConnectTrackDb(p.Server, p.Port, p.Database, p.User, p.Password));
    ASSERT_TRUE(F().PlayTrk(QStringLiteral("/Music/Evening.mp3"), false));
    ASSERT_TRUE(Demo.WaitFor([&] { return Player().LengthFrames() > 0; }));
    F().OnAirList->setFocus();
    Demo.Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(F().TagsPanel().Shown());
    ASSERT_TRUE(Demo.WaitFor([&] { return !Editor().Busy(); }));
    MoveIntro();
    Demo.Key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("zurückgenommen")));
    ASSERT_TRUE(Demo.WaitFor([&] { return !Editor().Auditioning(); }));
    Demo.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(Demo.Spoken(QStringLiteral("Nichts zurückzunehmen")));
}

// A song whose length is still counted when the tags panel opens on it: its
// values wait for the length, and a tag row is set meanwhile (as fetching
// the tags sets one). Once the length is known the editor reads the file's
// values for it; the row set stays, still changed, beside what was read.
TEST_F(CueEditorDemo, ATagRowSetWhileTheLengthIsCountedStaysWhenTheLengthComes) {
    ASSERT_TRUE(Db.Create());
    ASSERT_TRUE(Db.Exec(QStringLiteral("INSERT INTO tracks2 (track_id, fn, intro, outro, level, rating) VALUES "
                                       "(21, 'E:\\\\Music\\\\Hour.mp3', NULL, -1, 0, 2)")));
    const TAdminDbParams p = Db.Params();
    ASSERT_TRUE(Demo.ConnectTrackDb(p.Server, p.Port, p.Database, p.User, p.Password));
    ASSERT_TRUE(MakeUncountedMp3(Demo.File(QStringLiteral("Music/Hour.mp3")), 60));
    // The count waits until the row is set.
    std::promise<void> go;
    std::shared_future<void> gate = go.get_future().share();
    struct TOpen {
        std::promise<void> &Go;
        ~TOpen() {
            try {
                Go.set_value();
            } catch (const std::future_error &) {
            }
        }
    } open{go};
    Player().SetLengthMeasure([gate](const QString &File) {
        gate.wait_for(std::chrono::seconds(60));
        return TPlayTrkLoader::Measure(File);
    });
    ASSERT_TRUE(F().PlayTrk(QStringLiteral("/Music/Hour.mp3"), false));
    ASSERT_TRUE(Demo.WaitFor([&] { return Player().HasStream(); }));
    ASSERT_LT(Player().LengthFrames(), 0);
    ASSERT_NO_FATAL_FAILURE(OpenTagsPanelRead());
    TTagsPanel &panel = F().TagsPanel();
    auto rowOf = [&panel](const QString &Name) {
        for (int r = 1; r <= panel.RowCount(); ++r)
            if (panel.RowName(r) == Name)
                return r;
        return -1;
    };
    panel.MakeARow(QStringLiteral("year"), QStringLiteral("1999"), 1, false);
    Editor().TagsEdited();
    ASSERT_TRUE(Editor().TagsChanged());

    go.set_value();
    ASSERT_TRUE(Demo.WaitFor([&] { return Player().LengthFrames() > 0; }, 60000));
    // The editor follows the length: it reads the file's values.
    ASSERT_TRUE(Demo.WaitFor([&] { return rowOf(QStringLiteral("rating")) > 0 && !Editor().Busy(); }, 30000))
        << "the values were not read with the length";
    EXPECT_EQ(panel.RowValue(rowOf(QStringLiteral("rating"))), QStringLiteral("2"));
    ASSERT_GT(rowOf(QStringLiteral("year")), 0);
    EXPECT_EQ(panel.RowValue(rowOf(QStringLiteral("year"))), QStringLiteral("1999"));
    EXPECT_TRUE(Editor().TagsChanged());
}

// The panel's title row typed over by keys: its first letter on the grid
// opens the cell's editor, the rest goes into it (no Return).
namespace {
void TypeIntoTitleCell(TDemoStation &Demo, TTagsPanel &Panel, const QString &Text, int &Title, QLineEdit *&Editor) {
    for (int r = 1; r <= Panel.RowCount(); ++r)
        if (Panel.RowName(r) == QLatin1String("title"))
            Title = r;
    ASSERT_GT(Title, 0);
    QTableWidget *grid = Panel.Grid();
    grid->setFocus();
    ASSERT_TRUE(Demo.WaitFor([&] { return grid->hasFocus(); }));
    grid->setCurrentCell(Title - 1, 1);
    QTest::keyClick(grid, Text.at(0).toLatin1());
    Editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(Editor, nullptr) << "the grid's editor did not open";
    QTest::keyClicks(Editor, Text.mid(1));
}

void CueEditorDemo::TypeOverEveningsTitle(const QString &Text, int &Title, QLineEdit *&Editor) {
    ASSERT_NO_FATAL_FAILURE(EveningBehindARelay());
    ASSERT_TRUE(Db.Exec(QStringLiteral("INSERT INTO taginfo (track_id, artist, title) VALUES (21, 'Demo', 'Evening')")));
    ASSERT_NO_FATAL_FAILURE(OpenTagsPanelRead());
    ASSERT_NO_FATAL_FAILURE(TypeIntoTitleCell(Demo, F().TagsPanel(), Text, Title, Editor));
}
} // namespace

// Esc in the grid's editor takes back what was typed there: the row shows
// the value it had when the editor opened (each key typed made it the
// row's value on the way).
TEST_F(CueEditorDemo, EscInTheTagGridsEditorPutsBackTheValueItOpenedWith) {
    int title = -1;
    QLineEdit *editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(TypeOverEveningsTitle(QStringLiteral("Nacht"), title, editor));
    TTagsPanel &panel = F().TagsPanel();
    QTableWidget *grid = panel.Grid();
    ASSERT_EQ(panel.RowValue(title), QStringLiteral("Nacht"));
    Demo.Key(editor, Qt::Key_Escape);
    ASSERT_TRUE(Demo.WaitFor([&] { return !grid->indexWidget(grid->model()->index(title - 1, 1)); }))
        << "the editor stayed open";
    EXPECT_EQ(panel.RowValue(title), QStringLiteral("Evening"));
}

// A tag typed into the grid and still in the grid's editor when the end
// comes is an edit as any other: a log-out keeps it in the copy, the close
// asks about it, and its Yes saves it, its No drops it, its Cancel keeps it
// in the panel.
enum class TTypedTagEnd { LogOut, Yes, No, Cancel };
class CueEditorTypedTagEnd : public CueEditorDemo, public ::testing::WithParamInterface<TTypedTagEnd> {};

TEST_P(CueEditorTypedTagEnd, ATagStillInTheGridsEditorIsAnEditTheEndKeepsOrAsksAbout) {
    const TTypedTagEnd way = GetParam();
    int title = -1;
    QLineEdit *editor = nullptr;
    // The title row by keys: typed over, no Return.
    ASSERT_NO_FATAL_FAILURE(TypeOverEveningsTitle(QStringLiteral("Nachtlied"), title, editor));
    TTagsPanel &panel = F().TagsPanel();
    QTableWidget *grid = panel.Grid();
    ASSERT_EQ(editor->text(), QStringLiteral("Nachtlied"));
    QDir(KeptCopiesDir()).removeRecursively();
    const auto stored = [&] {
        return Db.Column(QStringLiteral("SELECT title FROM taginfo WHERE track_id = 21")).value(0).toString();
    };

    if (way == TTypedTagEnd::LogOut) {
        RequestProgramEnd(TEndKind::Unattended);
    } else {
        const QMessageBox::StandardButton answer = way == TTypedTagEnd::Yes  ? QMessageBox::Yes
                                                   : way == TTypedTagEnd::No ? QMessageBox::No
                                                                             : QMessageBox::Cancel;
        Demo.OnNextModal([answer](QWidget *W) {
            auto *box = qobject_cast<QMessageBox *>(W);
            ASSERT_TRUE(box && box->button(answer)) << "no question with that answer";
            box->button(answer)->click();
        });
        F().close();
    }
    if (way == TTypedTagEnd::Cancel) {
        ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("App-Close-Stay-Msg"))));
        EXPECT_TRUE(F().isVisible());
        EXPECT_TRUE(panel.Changed());
        const QWidget *open = grid->indexWidget(grid->model()->index(title - 1, 1));
        const auto *still = qobject_cast<const QLineEdit *>(open);
        EXPECT_EQ(still ? still->text() : panel.RowValue(title), QStringLiteral("Nachtlied"));
        return;
    }
    ASSERT_TRUE(Demo.WaitFor([&] { return !F().isVisible(); }, 20000)) << "the end did not come";
    const std::optional<TCueCopy> copy = KeptCueCopy(QStringLiteral("Evening.mp3"));
    if (way != TTypedTagEnd::LogOut) {
        EXPECT_FALSE(copy);
        EXPECT_EQ(stored(), way == TTypedTagEnd::Yes ? QStringLiteral("Nachtlied") : QStringLiteral("Evening"));
        return;
    }
    ASSERT_TRUE(copy) << QDir(KeptCopiesDir()).entryList(QDir::Files).join('|').toStdString();
    QString kept;
    for (const TTagRow &r : copy->Rows)
        if (r.Name == QLatin1String("title"))
            kept = r.Value;
    EXPECT_EQ(kept, QStringLiteral("Nachtlied"));
}

static std::string TypedTagEndName(const ::testing::TestParamInfo<TTypedTagEnd> &I) {
    static const char *const names[] = {"LogOut", "Yes", "No", "Cancel"};
    return names[int(I.param)];
}

INSTANTIATE_TEST_SUITE_P(Ways, CueEditorTypedTagEnd,
                         ::testing::Values(TTypedTagEnd::LogOut, TTypedTagEnd::Yes, TTypedTagEnd::No,
                                           TTypedTagEnd::Cancel),
                         TypedTagEndName);

// A cue key while the song's length is still counted: a position has nothing
// to be measured against yet (it went to 0 s, and the cue set then was
// dropped when the length came, the editor still saying it had a change).
// The key waits for the length, and says so; once the length is known the
// same key sets the cue where the song is heard.
TEST_F(CueEditorDemo, ACueKeyWhileTheLengthIsCountedWaitsForTheLengthAndSaysSo) {
    ASSERT_TRUE(Db.Create());
    ASSERT_TRUE(Db.Exec(QStringLiteral("INSERT INTO tracks2 (track_id, fn, intro, outro, level, rating) VALUES "
                                       "(21, 'E:\\\\Music\\\\Hour.mp3', NULL, -1, 0, 2)")));
    const TAdminDbParams p = Db.Params();
    ASSERT_TRUE(Demo.ConnectTrackDb(p.Server, p.Port, p.Database, p.User, p.Password));
    ASSERT_TRUE(MakeUncountedMp3(Demo.File(QStringLiteral("Music/Hour.mp3")), 60));
    std::promise<void> go;
    std::shared_future<void> gate = go.get_future().share();
    struct TOpen {
        std::promise<void> &Go;
        ~TOpen() {
            try {
                Go.set_value();
            } catch (const std::future_error &) {
            }
        }
    } open{go};
    Player().SetLengthMeasure([gate](const QString &File) {
        gate.wait_for(std::chrono::seconds(60));
        return TPlayTrkLoader::Measure(File);
    });
    ASSERT_TRUE(F().PlayTrk(QStringLiteral("/Music/Hour.mp3"), false));
    ASSERT_TRUE(Demo.WaitFor([&] { return Player().HasStream(); }));
    ASSERT_LT(Player().LengthFrames(), 0);
    ASSERT_NO_FATAL_FAILURE(OpenTagsPanelRead());
    Demo.Key(Qt::Key_F3);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Intro:")));
    const qint64 before = F().CuePoints.at(2).Pos;
    for (const Qt::KeyboardModifiers m : {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers()}) {
        // Shift+Enter sets, Space sets and plays back: neither at 0 s. What
        // the program asks the voice to say (its speech trace): the voice
        // itself shares its worker with the count held here.
        const qsizetype queued = Demo.Queued().size();
        Demo.Key(m == Qt::ShiftModifier ? Qt::Key_Return : Qt::Key_Space, m);
        const QString wait = Tr(QStringLiteral("Cue-Len-Wait-Spk"));
        ASSERT_TRUE(Demo.WaitFor([&] { return Demo.Queued().mid(queued).join(QLatin1Char('|')).contains(wait); }))
            << Demo.Queued().mid(queued).join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(Demo.Queued().mid(queued).filter(QStringLiteral("Intro gesetzt")).isEmpty());
        EXPECT_EQ(Demo.Queued().mid(queued).filter(wait).size(), 1); // said once, also by the key of two steps
        EXPECT_EQ(F().CuePoints.at(2).Pos, before);
        EXPECT_FALSE(Editor().CuesChanged());
    }

    go.set_value();
    ASSERT_TRUE(Demo.WaitFor([&] { return Player().LengthFrames() > 0; }, 60000));
    ASSERT_TRUE(Demo.WaitFor([&] { return Editor().TrackId() == 21 && !Editor().Busy(); }, 30000));
    EXPECT_FALSE(Editor().CuesChanged()); // nothing was set meanwhile: no change
    Demo.Key(Qt::Key_F3);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Intro:")));
    Demo.Key(Qt::Key_L, Qt::ShiftModifier); // 100 ms on
    ASSERT_TRUE(Demo.WaitFor([&] { return !Editor().Auditioning(); }));
    Demo.Key(Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Intro gesetzt")));
    EXPECT_GT(F().CuePoints.at(2).Pos, 0);
    EXPECT_TRUE(Editor().CuesChanged());
}

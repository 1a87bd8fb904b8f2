// What the presenter hears on the demo station, in the program's language:
// Ctrl+N without a message folder and Ctrl+W without the on-air list say why
// nothing opens; a moved row, by keys or dragged by the mouse, is counted from
// 1 in the playlist editor and in the on-air list; numbers with
// a fraction (the cue editor's seconds, the measured loudness) carry the
// decimal comma; a file played to its natural end in the pre-listening
// player says so.
#include "core/settings/standortini.h"
#include "support/editorlist.h"
#include "core/texts/texts.h"
#include "library/previewplayer.h"
#include "mainwindow/player/mainplayer.h"
#include "mainwindow/playlists/playlistentries.h"
#include "mainwindow/shell/bilder.h"
#include "mainwindow/shell/mainstate.h"
#include "core/entrykinds.h"
#include "mainwindow/tags/tagspanel.h"
#include "support/demostation.h"
#include "widgets/focusannounce.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTreeView>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
std::string S(const QString &T) { return T.toStdString(); }

// A decimal point between digits: how a German text must never write a number.
const QRegularExpression kDecimalPoint(QStringLiteral("\\d\\.\\d"));
} // namespace

class DemoSpeech : public DemoWindowTest {
protected:
    // The current and only selected row of a list becomes Row, by keys.
    void KeyToRow(QTreeWidget *List, int Row) {
        List->setFocus();
        Demo.Key(List, Qt::Key_End);
        Demo.Key(List, Qt::Key_Home);
        for (int i = 0; i < Row; ++i)
            Demo.Key(List, Qt::Key_Down);
        ASSERT_EQ(List->selectedItems().size(), 1);
        ASSERT_EQ(List->indexOfTopLevelItem(List->selectedItems().first()), Row);
    }
    // Row From of List clicked and dragged onto row Onto. The offscreen
    // platform has no drag manager, so the drag's events are sent as it would
    // send them, with the list as their source.
    void DragRow(QTreeWidget *List, int From, int Onto) {
        QWidget *vp = List->viewport();
        const QPoint onto = List->visualItemRect(List->topLevelItem(Onto)).center();
        QTest::mouseClick(vp, Qt::LeftButton, {}, List->visualItemRect(List->topLevelItem(From)).center());
        F().Entries()->DragSourceOf = [List](const QDropEvent *) { return List; };
        std::unique_ptr<QMimeData> mime(List->model()->mimeData({List->model()->index(From, 0)}));
        QDragEnterEvent enter(onto, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &enter);
        QDragMoveEvent move(onto, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &move);
        QDropEvent drop(QPointF(onto), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &drop);
        F().Entries()->DragSourceOf = [](const QDropEvent *E) -> QObject * { return E ? E->source() : nullptr; };
        EXPECT_TRUE(move.isAccepted());
        EXPECT_TRUE(drop.isAccepted());
    }
};

TEST_F(DemoSpeech, CtrlNWithoutAMessageFolderSaysWhy) {
    // The demo's profile names no message folder.
    F().OnAirList->setFocus();
    Demo.TakeSpoken();
    Demo.Key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(Demo.Spoken(QStringLiteral("kein Nachrichtenordner eingestellt")));
}

// A profile without access to the playout shows no on-air list.
class DemoSpeechWithoutOnAir : public DemoSpeech {
protected:
    TDemoOptions Options() const override {
        TDemoOptions o;
        o.Servers[QStringLiteral("Server:Standard")][QStringLiteral("Boss-Pass")] = QString();
        return o;
    }
};

TEST_F(DemoSpeechWithoutOnAir, CtrlWSaysWhyNoRequestsOpen) {
    ASSERT_FALSE(F().TabOnAirPLVisible());
    EditorList(F())->setFocus();
    Demo.TakeSpoken();
    Demo.Key(Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(Demo.Spoken(QStringLiteral("keine Sendeliste von RadioBOSS eingerichtet")));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(DemoSpeech, AMovedRowIsCountedFromOne) {
    // The playlist editor: its first row one down, then back up, by the row's menu.
    ASSERT_TRUE(Reported([&](auto Done) { F().LoadPlaylistFile(QStringLiteral("/Playlists/Demo.m3u8"), -1, Done); }));
    Demo.ClickTab(F().PageCtrlLeft, F().TabPlay);
    QTreeWidget *pl = EditorList(F());
    ASSERT_TRUE(Demo.WaitFor([&] { return pl->topLevelItemCount() >= 3; })) << "the playlist did not load";
    KeyToRow(pl, 0);
    Demo.TakeSpoken();
    Demo.Key(pl, Qt::Key_Return);
    ASSERT_TRUE(Demo.ChooseInMenu(QStringLiteral("PLDown1")));
    EXPECT_TRUE(Demo.Spoken(QStringLiteral("Eintrag von 1 nach 2 verschoben")));
    Demo.Key(pl, Qt::Key_Return);
    ASSERT_TRUE(Demo.ChooseInMenu(QStringLiteral("PLUp1")));
    EXPECT_TRUE(Demo.Spoken(QStringLiteral("Eintrag von 2 nach 1 verschoben")));

    // Dragged by the mouse: the first row onto the last goes to the end, the
    // last onto the first before it; said as the keys' moves are.
    auto captions = [pl] { return TDemoStation::Rows(pl); };
    const QStringList before = captions();
    ASSERT_EQ(before.size(), 3) << S(before.join('|'));
    Demo.TakeSpoken();
    DragRow(pl, 0, 2);
    EXPECT_EQ(captions(), (QStringList{before[1], before[2], before[0]}));
    EXPECT_TRUE(Demo.Spoken(QStringLiteral("Eintrag von 1 nach 3 verschoben")));
    DragRow(pl, 2, 0);
    EXPECT_EQ(captions(), before);
    EXPECT_TRUE(Demo.Spoken(QStringLiteral("Eintrag von 3 nach 1 verschoben")));

    // The on-air list: the third row (the playout's third entry) one up.
    Demo.ClickTab(F().PageCtrlLeft, F().TabOnAirPL);
    QTreeWidget *onair = F().OnAirList;
    ASSERT_TRUE(Demo.WaitFor([&] { return onair->topLevelItemCount() >= 4; })) << "the on-air list did not fill";
    KeyToRow(onair, 2);
    Demo.TakeSpoken();
    Demo.Key(onair, Qt::Key_Return);
    const QString moved = onair->topLevelItem(2)->text(0);
    ASSERT_TRUE(Demo.ChooseInMenu(QStringLiteral("PLUp1")));
    // Said once the playout took it, with the entry's name.
    EXPECT_TRUE(Demo.Spoken(TransLang(QStringLiteral("OAL-Mov-Done-Msg"), {moved, 3, 2})));
}

// The on-air list's keys say their result: F5 the list it read, Shift+Down
// the row it reached with the selection's count, the cued row keeps its
// number; an insert after a played row is refused and said, for nothing
// put there would ever air.
TEST_F(DemoSpeech, OnAirKeysSayTheirResultAndPlayedRowsTakeNoInserts) {
    QTreeWidget *onair = F().OnAirList;
    Demo.ClickTab(F().PageCtrlLeft, F().TabOnAirPL);
    ASSERT_TRUE(Demo.WaitFor([&] { return onair->topLevelItemCount() == 7; })) << "the on-air list did not fill";
    // The first two titles end: the third plays.
    Demo.Sim().Control(QStringLiteral("advance=211500"));
    F().OnAir_RefreshPlaybackInfo(false);
    ASSERT_TRUE(Demo.WaitFor([&] { return RowImage(onair->topLevelItem(0)) == ImgPlayed; }));

    KeyToRow(onair, 0);
    Demo.TakeSpoken();
    Demo.Key(onair, Qt::Key_F5);
    EXPECT_TRUE(Demo.Spoken(TrCount(7, QStringLiteral("OAL-Reload-Msg"), {7})));

    // Shift+Down: the row reached, then the count.
    Demo.TakeSpoken();
    Demo.Key(onair, Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(onair->selectedItems().size(), 2);
    const QString second = onair->topLevelItem(1)->text(0);
    EXPECT_TRUE(Demo.Spoken(QStringLiteral(": 2, ") + second)) << S(Demo.TakeSpoken().join('|'));

    // The fourth row cued: said with its number and the mark.
    KeyToRow(onair, 3);
    Demo.Key(onair, Qt::Key_Return);
    ASSERT_TRUE(Demo.ChooseInMenu(QStringLiteral("CueMarkMenuItem")));
    const QString fourth = onair->topLevelItem(3)->text(0);
    ASSERT_TRUE(Demo.WaitFor([&] { return onair->topLevelItem(3)->text(5) == QStringLiteral("Vorgemerkt"); }));
    KeyToRow(onair, 2);
    Demo.TakeSpoken();
    Demo.Key(onair, Qt::Key_Down);
    EXPECT_TRUE(Demo.Spoken(QStringLiteral(": 4, ") + fourth + QStringLiteral(", Vorgemerkt")))
        << S(Demo.TakeSpoken().join('|'));

    // A song after the played first row: refused and said; the list stays.
    KeyToRow(onair, 0);
    const QString played = onair->topLevelItem(0)->text(0);
    QTreeWidget *songs = F().ListSong;
    ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(songs).contains(QStringLiteral("Noon.mp3")); }));
    KeyToRow(songs, int(TDemoStation::Rows(songs).indexOf(QStringLiteral("Noon.mp3"))));
    Demo.Sim().ClearRequests();
    Demo.TakeSpoken();
    Demo.Key(songs, Qt::Key_Return);
    ASSERT_TRUE(Demo.ChooseInMenu(QStringLiteral("TrkAddAft1")));
    EXPECT_TRUE(Demo.Spoken(TransLang(QStringLiteral("OAL-Ins-Played-Msg"), {played})));
    EXPECT_FALSE(Demo.Sim().Requests().join(' ').contains(QStringLiteral("inserttrack")));
}

// A row is read as the list shows it, also where a key names it at the
// list's edge: the editor's start and caption, a command with its kind, the
// on-air row with its kind and number; never the "#EXTINF" title a row
// stores (an old generator line's was "#EXTINF:0,00 -").
TEST_F(DemoSpeech, RowsAreReadAsShownNeverByTheirStoredTitle) {
    const QString gen = QStringLiteral("run DarizozuZoriduzodOdu.exe -preset=Morning -n=1 "
                                       "-out=E:\\Playlists\\x.m3u8 -starttime=06:00.command");
    {
        QFile f(Demo.File(QStringLiteral("Playlists/Gen.m3u8")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#EXTM3U\r\n#EXTINF:6,Demo - Morning\r\nE:\\Music\\Morning.mp3\r\n"
                               "#EXTINF:5,Demo - Noon\r\nE:\\Music\\Noon.mp3\r\n#EXTINF:0,00 -\r\n%1\r\n")
                    .arg(gen)
                    .toUtf8());
    }
    ASSERT_TRUE(Reported([&](auto Done) { F().LoadPlaylistFile(QStringLiteral("/Playlists/Gen.m3u8"), -1, Done); }));
    Demo.ClickTab(F().PageCtrlLeft, F().TabPlay);
    QTreeWidget *pl = EditorList(F());
    ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(pl) == QStringList({"Morning.mp3", "Noon.mp3", gen}); }))
        << S(TDemoStation::Rows(pl).join('|'));
    const qsizetype from = Demo.Queued().size();
    KeyToRow(pl, 0);
    Demo.Key(pl, Qt::Key_Up);
    EXPECT_TRUE(Demo.Spoken(TransLang(QStringLiteral("List-Start-Row-Spk"),
                                      {pl->topLevelItem(0)->text(3) + QStringLiteral(", Morning.mp3")})));
    Demo.Key(pl, Qt::Key_End);
    const QString genSaid = TransLang(QStringLiteral("FEnt-OAL-Comm"), {pl->topLevelItem(2)->text(3), gen});
    EXPECT_TRUE(Demo.Spoken(genSaid));
    Demo.Key(pl, Qt::Key_Down);
    EXPECT_TRUE(Demo.Spoken(TransLang(QStringLiteral("List-End-Row-Spk"), {genSaid})));

    // The on-air list's last row at its edge, as its focus line has it.
    Demo.ClickTab(F().PageCtrlLeft, F().TabOnAirPL);
    QTreeWidget *onair = F().OnAirList;
    ASSERT_TRUE(Demo.WaitFor([&] { return onair->topLevelItemCount() == 7; })) << "the on-air list did not fill";
    KeyToRow(onair, 6);
    const QTreeWidgetItem *last = onair->topLevelItem(6);
    const QString lastSaid = TransLang(QStringLiteral("FEnt-OAL-Song"), {last->text(4), last->text(0)});
    Demo.Key(onair, Qt::Key_Down);
    EXPECT_TRUE(Demo.Spoken(TransLang(QStringLiteral("List-End-Row-Spk"), {lastSaid})));

    for (const QString &line : Demo.Queued().mid(from))
        EXPECT_FALSE(line.contains(QStringLiteral("#EXTINF"))) << S(line);
}

// Qt's own file chooser (the upload's) shows a file's size, type and date
// in the station's language: German, with the decimal comma.
TEST_F(DemoSpeech, TheFileChooserShowsSizesAndDatesInTheStationsLanguage) {
    Demo.ClickTab(F().PageCtrlLeft, F().TabFTP);
    ASSERT_TRUE(Demo.WaitFor([&] { return F().ListFTP->topLevelItemCount() > 0; })) << "the file tab did not fill";
    const QString music = QFileInfo(Demo.File(QStringLiteral("Music/Morning.mp3"))).absolutePath();
    QStringList row;
    Demo.OnNextModal([&](QWidget *W) {
        auto *box = qobject_cast<QFileDialog *>(W);
        ASSERT_TRUE(box) << "no file chooser";
        box->setDirectory(music);
        auto *view = box->findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_TRUE(view);
        QAbstractItemModel *m = view->model();
        ASSERT_TRUE(Demo.WaitFor([&] {
            row.clear();
            const QModelIndex root = view->rootIndex();
            for (int r = 0; r < m->rowCount(root); ++r)
                if (m->index(r, 0, root).data().toString() == QLatin1String("Morning.mp3"))
                    for (int c = 0; c < m->columnCount(root); ++c)
                        row << m->index(r, c, root).data().toString();
            return row.size() >= 4 && !row[1].isEmpty() && !row[3].isEmpty();
        })) << S(row.join('|'));
        box->reject();
    });
    auto *upload = F().findChild<QAction *>(QStringLiteral("FTPUpload1"));
    ASSERT_NE(upload, nullptr);
    upload->trigger();
    ASSERT_EQ(row.size(), 4) << S(row.join('|'));
    const QFileInfo file(Demo.File(QStringLiteral("Music/Morning.mp3")));
    const QLocale de(QLocale::German, QLocale::Germany);
    EXPECT_EQ(S(row[1]), S(de.formattedDataSize(file.size())));
    EXPECT_FALSE(kDecimalPoint.match(row[1]).hasMatch()) << S(row[1]);
    EXPECT_EQ(S(row[3]), S(de.toString(file.lastModified(), QLocale::ShortFormat)));
    EXPECT_FALSE(row[2].contains(QStringLiteral("audio"))) << "the type in Qt's English: " << S(row[2]);
}

// Return in the song search's field starts the search and locks the field,
// which hands its focus on: that the search runs is said first.
TEST_F(DemoSpeech, ASearchStartedFromItsFieldIsSaidBeforeTheFocus) {
    Demo.ClickTab(F().PageCtrlSrc, F().TabSong);
    F().ListSong->setFocus();
    Demo.Key(F().ListSong, Qt::Key_F, Qt::ControlModifier);
    QLineEdit *field = F().EdSongSearch;
    ASSERT_TRUE(Demo.WaitFor([&] { return field->isVisible() && field->hasFocus(); }));
    auto *files = F().findChild<QRadioButton *>(QStringLiteral("RBSongSearchFile"));
    ASSERT_NE(files, nullptr);
    files->setChecked(true);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Noon"));
    const qsizetype mark = Demo.Queued().size();
    Demo.Key(field, Qt::Key_Return);
    const QString started = TransLang(QStringLiteral("PCS-Song-Srch-Beg"), {QStringLiteral("Noon")});
    ASSERT_TRUE(Demo.Spoken(started));
    const QStringList said = Demo.Queued().mid(mark);
    ASSERT_FALSE(said.isEmpty());
    EXPECT_TRUE(said.first().contains(started)) << S(said.join(QStringLiteral(" / ")));
    ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(F().ListSong).contains(QStringLiteral("Noon.mp3")); }));
}

// The pre-listening player and the cue editor sound on the rig's "Preview" sink.
class DemoSpeechPlayer : public DemoWindowTest {
protected:
    void SetUp() override {
        KV_REQUIRE_RIG("KV_PULSE");
        DemoWindowTest::SetUp();
    }
    TDemoOptions Options() const override {
        TDemoOptions o;
        o.MainIni[QStringLiteral("Init")][QStringLiteral("Audioausgabe")] = QStringLiteral("Preview");
        return o;
    }
    TPreviewPlayer &Player() { return F().MainPlayer().Player(); }

    // The song row's menu pre-listens Name (below the song folder).
    void PreListen(const QString &Name) {
        Demo.ClickTab(F().PageCtrlSrc, F().TabSong);
        QTreeWidget *songs = F().ListSong;
        songs->setFocus();
        Demo.Key(songs, Qt::Key_F5);
        ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(songs).contains(Name); }))
            << S(TDemoStation::Rows(songs).join('|'));
        songs->setCurrentItem(songs->topLevelItem(int(TDemoStation::Rows(songs).indexOf(Name))));
        Demo.Key(songs, Qt::Key_Return);
        ASSERT_TRUE(Demo.ChooseInMenu(QStringLiteral("TrkPlay1")));
        ASSERT_TRUE(Demo.WaitFor([&] { return Player().View().State == TPlayerState::Playing; }));
        ASSERT_TRUE(Demo.WaitFor([&] { return Player().View().LengthMs > 0; }));
    }
};

TEST_F(DemoSpeechPlayer, NumbersWithAFractionAreSaidWithTheDecimalComma) {
    PreListen(QStringLiteral("Evening.mp3"));
    Demo.Key(Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(F().TagsPanel().Shown());
    // Its loudness measured: the gain button's hint names it.
    ASSERT_TRUE(Demo.WaitFor([&] { return TagsLufs != 100.0; }));
    Demo.TakeSpoken();

    // L steps on and says where it leads, in seconds with two places.
    Demo.Key(Qt::Key_L);
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Position ")));
    const QString pos = Demo.Queued().filter(QStringLiteral("Position ")).last();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Position \\d+,\\d\\d Sekunden")).match(pos).hasMatch()) << S(pos);

    // The set-gain button, reached by the presenter, says the measured loudness.
    auto *gain = F().findChild<QAbstractButton *>(QStringLiteral("BtnSetGain"));
    ASSERT_NE(gain, nullptr);
    ASSERT_TRUE(Demo.WaitFor([&] { return gain->toolTip().contains(QStringLiteral("LUFS")); })) << S(gain->toolTip());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("-\\d+,\\d LUFS")).match(gain->toolTip()).hasMatch())
        << S(gain->toolTip());
    EXPECT_FALSE(kDecimalPoint.match(DescribeControl(gain, true)).hasMatch()) << S(DescribeControl(gain, true));

    // Nothing said since the start wrote seconds, loudness or a level with a decimal point.
    static const QRegularExpression measured(QStringLiteral("Sekunden|LUFS| dB"));
    for (const QString &line : Demo.Queued()) {
        if (measured.match(line).hasMatch()) {
            EXPECT_FALSE(kDecimalPoint.match(line).hasMatch()) << S(line);
        }
    }
}

TEST_F(DemoSpeechPlayer, AFilePlayedToItsNaturalEndIsSaid) {
    PreListen(QStringLiteral("Evening.mp3"));
    ASSERT_TRUE(Demo.Spoken(QStringLiteral("Demo - Evening")));
    // The short song plays to its end; the presenter hears that it ended.
    ASSERT_TRUE(Demo.WaitFor([&] { return Player().View().State == TPlayerState::Stopped; }, 30000))
        << "the song did not end";
    EXPECT_TRUE(Demo.Spoken(QStringLiteral("Ende von Demo - Evening erreicht")));
    // A stop by the presenter is no natural end: said as a stop, not as the end.
    ASSERT_TRUE(F().BitBtnPlay->isEnabled());
    F().BitBtnPlay->setFocus();
    Demo.Key(F().BitBtnPlay, Qt::Key_Space);
    ASSERT_TRUE(Demo.WaitFor([&] { return Player().View().State == TPlayerState::Playing; }));
    Demo.TakeSpoken();
    F().BitBtnStop->setFocus();
    Demo.Key(F().BitBtnStop, Qt::Key_Space);
    EXPECT_TRUE(Demo.Spoken(QStringLiteral("Wiedergabe gestoppt")));
    EXPECT_TRUE(Demo.TakeSpoken().filter(QStringLiteral("erreicht")).isEmpty());
}

// Space on the position bar has no move of its own: it says where the title
// stands, as the bar's steps do, and nothing else.
TEST_F(DemoSpeechPlayer, SpaceOnThePositionBarSaysThePosition) {
    PreListen(QStringLiteral("Evening.mp3"));
    F().OnAirList->setFocus();
    Demo.Key(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(Demo.WaitFor([&] { return Player().View().State == TPlayerState::Paused; }));
    QSlider *bar = F().TrackPlayPos;
    ASSERT_TRUE(Demo.WaitFor([&] { return bar->isEnabled(); }));
    bar->setFocus();
    const QString at = F().MainPlayer().PositionSaid();
    ASSERT_TRUE(at.startsWith(QStringLiteral("Position "))) << S(at);
    // The focus line names the bar and the position; then the key alone.
    ASSERT_TRUE(Demo.Spoken(at));
    Demo.TakeSpoken();
    Demo.Key(bar, Qt::Key_Space);
    QStringList said;
    EXPECT_TRUE(Demo.WaitFor([&] {
        said << Demo.TakeSpoken();
        return said.contains(at);
    }, 5000)) << S(said.join('|'));
    EXPECT_EQ(Player().View().State, TPlayerState::Paused);
}

// The pause button is a toggle: paused, it continues, and says so, also after
// the texts were set again (the settings' OK does that).
TEST_F(DemoSpeechPlayer, ThePauseButtonSaysWhatItDoesNow) {
    PreListen(QStringLiteral("Evening.mp3"));
    QAbstractButton *pause = F().BitBtnPause;
    const QString cont = Tr(QStringLiteral("Play-Btn-Con-Hnt"));
    F().OnAirList->setFocus();
    Demo.Key(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(Demo.WaitFor([&] { return Player().View().State == TPlayerState::Paused; }));
    ASSERT_TRUE(Demo.WaitFor([&] { return pause->toolTip() == cont; })) << S(pause->toolTip());
    F().ApplyTexts();
    EXPECT_EQ(pause->text(), Tr(QStringLiteral("Play-Btn-Con-Capt")));
    EXPECT_EQ(DescribeControl(pause, true), cont);
    Demo.Key(Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(Demo.WaitFor([&] { return Player().View().State == TPlayerState::Playing; }));
    EXPECT_EQ(DescribeControl(pause, true), Tr(QStringLiteral("Play-Btn-Pau-Hnt")));
}

// A station whose settings name no voice yet (a new workstation): the voice is
// chosen by the speech thread, never by the window while it starts, and kept
// in the settings for the next start.
class DemoSpeechWithoutAVoice : public DemoWindowTest {
protected:
    TDemoOptions Options() const override {
        TDemoOptions o;
        o.MainIni[QStringLiteral("Init")][QStringLiteral("VoiceName")] = QString();
        return o;
    }
};

TEST_F(DemoSpeechWithoutAVoice, TheVoiceIsChosenOnTheSpeechThreadAndKept) {
    // Whatever the window says first (its focus) is spoken with the chosen voice.
    ASSERT_TRUE(Demo.WaitFor([&] {
        QMutexLocker l(&Demo.Voice->Lock);
        return !Demo.Voice->Voices.isEmpty();
    }));
    {
        QMutexLocker l(&Demo.Voice->Lock);
        EXPECT_EQ(S(Demo.Voice->Voices.first()), S(TRecordingSpeechEngine::DefaultVoiceOf(QStringLiteral("de"))));
        EXPECT_FALSE(Demo.Voice->DefaultVoiceAskedOnWindowThread);
    }
    EXPECT_TRUE(Demo.WaitFor([&] {
        return F().IniDatei->ReadString(QStringLiteral("Init"), QStringLiteral("VoiceName"), QString()) ==
               TRecordingSpeechEngine::DefaultVoiceOf(QStringLiteral("de"));
    }));
}

// Adding, dragging, pre-listening and the command entries on the real main
// window (offscreen), the live list on the playout simulator.
#include "../playlists/fixture.h"
#include "mainwindow/playlists/playlisteditor.h"
#include "support/editorlist.h"
#include "commands/ui/cmdwizform.h"
#include "backend/backendintf.h"
#include "backend/curltransport.h"
#include "backend/radiobossbackend.h"
#include "files/fileserver.h"
#include "files/rootmapping.h"
#include "mainwindow/filetab/filedrop.h"
#include "commands/cmdcatalogue.h"
#include "core/entrykinds.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "core/endjobs.h"
#include "mainwindow/shell/bilder.h"
#include "mainwindow/shell/mainstate.h"
#include "widgets/panel.h"
#include "mainwindow/playlists/playlistentries.h"
#include "mainwindow/player/mainplayer.h"
#include "library/libraryservices.h"
#include "library/previewplayer.h"
#include "../commands/recordingsink.h"
#include "../padplayer/tonewav.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <optional>

namespace {
std::string S(const QString &T) { return T.toStdString(); }

class EntriesTest : public PlaylistFormTest {
protected:
    void SetUp() override {
        FTPHost = QStringLiteral("station"); // set up: no set-up question when the window shows
        PlaylistFormTest::SetUp();
        FTPHost = QStringLiteral("station");
        Sink = std::make_unique<TRecordingSink>();
        Form->resize(1024, 720);
        Form->show();
        QCoreApplication::processEvents();
        Form->SetPanelDir(QStringLiteral("PnlSong"), QStringLiteral("/Music"));
        Form->Entries()->DragSourceOf = [this](const QDropEvent *) { return DragFrom; };
    }
    void TearDown() override {
        WaitFor([this] { return Form->Entries()->PendingLive() == 0; });
        Sink.reset();
        PlaylistFormTest::TearDown();
    }
    // Source rows on the song page (added before the page shows, so it lists nothing).
    void Songs(const QStringList &Names, const QString &SearchFolder = QString()) {
        for (const QString &n : Names) {
            auto *it = SearchFolder.isEmpty() ? new QTreeWidgetItem({n}) : new QTreeWidgetItem({n, SearchFolder});
            SetRowImage(it, ImgSong);
            Form->ListSong->addTopLevelItem(it);
        }
        Form->PageCtrlSrc->setCurrentWidget(Form->TabSong);
    }
    void SelectOnly(QTreeWidget *L, std::initializer_list<int> Rows) {
        L->clearSelection();
        for (int r : Rows)
            L->topLevelItem(r)->setSelected(true);
    }
    void SelectAll(QTreeWidget *L) {
        for (int i = 0; i < L->topLevelItemCount(); ++i)
            L->topLevelItem(i)->setSelected(true);
    }
    bool WaitLive() {
        return WaitFor([this] { return Form->Entries()->PendingLive() == 0; }) && WaitIdle();
    }
    // The inserts sent: "file@pos".
    QStringList Inserts() const {
        QStringList r;
        for (const QString &c : Commands())
            if (c.startsWith(QLatin1String("action=inserttrack")))
                r << c.section(QStringLiteral("filename="), 1).section(QLatin1Char('&'), 0, 0) + QLatin1Char('@') +
                         c.section(QStringLiteral("&pos="), 1).section(QLatin1Char('&'), 0, 0);
        return r;
    }
    QStringList LiveCaptions() const {
        QStringList r;
        for (int i = 0; i < Form->OnAirList->topLevelItemCount(); ++i)
            r << Form->OnAirList->topLevelItem(i)->text(0);
        return r;
    }
    QPoint Below(QTreeWidget *L) {
        const QRect last = L->visualItemRect(L->topLevelItem(L->topLevelItemCount() - 1));
        return QPoint(last.center().x(), last.bottom() + 30);
    }

    QObject *DragFrom = nullptr;
    std::unique_ptr<TRecordingSink> Sink;
};
} // namespace

TEST_F(EntriesTest, SongsGoBeforeAfterOrAtTheEndOfTheEditor) {
    Songs({"x1.mp3", "x2.mp3", "x3.mp3"});
    Form->PageCtrlLeft->setCurrentWidget(Form->TabPlay);
    struct Case {
        const char *Action;
        QStringList Order;
    };
    const Case cases[] = {
        {"TrkAddBef1", {"a.mp3", "x1.mp3", "x2.mp3", "x3.mp3", "b.mp3", "c.mp3"}},
        // Several rows keep their order after the row too.
        {"TrkAddAft1", {"a.mp3", "b.mp3", "x1.mp3", "x2.mp3", "x3.mp3", "c.mp3"}},
        {"TrkAppend1", {"a.mp3", "b.mp3", "c.mp3", "x1.mp3", "x2.mp3", "x3.mp3"}},
        // After the playing title means nothing to the editor: the end.
        {"TrkAddNext1", {"a.mp3", "b.mp3", "c.mp3", "x1.mp3", "x2.mp3", "x3.mp3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Action);
        EditorList(*Form)->clear();
        for (const char *n : {"a.mp3", "b.mp3", "c.mp3"})
            AddEditorRow(QLatin1String(n), QStringLiteral("E:\\m\\"), QStringLiteral("#EXTINF:60,A - B"));
        SelectOnly(EditorList(*Form), {1});
        SelectAll(Form->ListSong);
        EditorSaved();
        Form->Action(QLatin1String(c.Action))->trigger();
        EXPECT_EQ(EditorCaptions(), c.Order);
        EXPECT_TRUE(Form->PlaylistEditor().Document().Changed());
        // Several source rows: the editor's selection stays where it was.
        ASSERT_EQ(EditorList(*Form)->selectedItems().size(), 1);
        EXPECT_EQ(S(EditorList(*Form)->selectedItems().first()->text(0)), "b.mp3");
    }
    // The new row: drive folder, "#EXTINF" line, start offset; one source row selects it.
    const int x1 = int(EditorCaptions().indexOf(QStringLiteral("x1.mp3")));
    QTreeWidgetItem *row = EditorList(*Form)->topLevelItem(x1);
    EXPECT_EQ(S(row->text(1)), "E:\\Music\\");
    EXPECT_EQ(S(row->text(2)), "#EXTINF:0,x1.mp3");
    EXPECT_EQ(S(row->text(3)), "+ 00:03:00");
    SelectOnly(Form->ListSong, {2});
    SelectOnly(EditorList(*Form), {0});
    Form->Action(QStringLiteral("TrkAddAft1"))->trigger();
    ASSERT_EQ(EditorList(*Form)->selectedItems().size(), 1);
    EXPECT_EQ(EditorList(*Form)->selectedItems().first(), EditorList(*Form)->topLevelItem(1));
    EXPECT_EQ(S(EditorList(*Form)->topLevelItem(1)->text(0)), "x3.mp3");

    // Before and after need exactly one editor row; nothing happens otherwise.
    EditorList(*Form)->clearSelection();
    const QStringList before = EditorCaptions();
    Form->Action(QStringLiteral("TrkAddBef1"))->trigger();
    EXPECT_EQ(EditorCaptions(), before);
}

// Fifty songs dropped on the editor from a slow server: the rows are there at
// once, the window's main timer keeps ticking while their lengths arrive one
// by one, and the start times end with the right total.
TEST_F(EntriesTest, FiftyDroppedFilesGetTheirLengthsInTheBackground) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QStringList names;
    for (int i = 1; i <= 50; ++i) {
        const QString n = QStringLiteral("t%1.wav").arg(i, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(WriteToneWav(tmp.filePath(n), i, 0.1, 8000)); // i seconds long
        QFile f(tmp.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        Files.Put(QStringLiteral("/Music/") + n, f.readAll());
        names << n;
    }
    Songs(names);
    Form->PageCtrlLeft->setCurrentWidget(Form->TabPlay);
    QTreeWidget *pl = EditorList(*Form);
    QSemaphore gate;
    Files.FetchGate = &gate;
    Form->Timer1->start(20); // a quicker beat than the window's own: the test need not wait long
    SelectAll(Form->ListSong);
    DragFrom = Form->ListSong;
    // On the header: below no row, so each is appended (the rows would soon
    // reach any point of the view, and a drop on a row reverses the order).
    EXPECT_TRUE(Drag(pl->header(), QEvent::Drop, QPoint(20, 3)));
    // At once, in order, with what is known; nothing was read on the window's thread.
    ASSERT_EQ(EditorCaptions(), names);
    EXPECT_EQ(S(pl->topLevelItem(0)->text(2)), "#EXTINF:0,t01.wav");
    EXPECT_EQ(Files.Fetches.loadRelaxed(), 0);
    for (int i = 0; i < 50; ++i) {
        // The window runs on while the server is slow.
        const quint64 ticks = Form->TickCount();
        ASSERT_TRUE(WaitFor([&] { return Form->TickCount() >= ticks + 2; })) << i;
        gate.release();
        ASSERT_TRUE(WaitFor([&] { return pl->topLevelItem(i)->text(2).startsWith(QStringLiteral("#EXTINF:%1,").arg(i + 1)); }))
            << i << " " << S(pl->topLevelItem(i)->text(2));
    }
    ASSERT_TRUE(WaitFor([this] { return Form->Entries()->PendingInfo() == 0; }));
    Files.FetchGate = nullptr;
    // 1 + ... + 49 s before the last row, 1275 s in all.
    EXPECT_EQ(S(pl->topLevelItem(49)->text(3)), "+ 00:20:25 - 00:21:15");
    EXPECT_EQ(S(pl->topLevelItem(1)->text(3)), "+ 00:00:01");

    // A row deleted before its length came: the answer is dropped, the rest arrive.
    pl->clear();
    Files.FetchGate = &gate;
    SelectOnly(Form->ListSong, {0, 1});
    EXPECT_TRUE(Drag(pl->header(), QEvent::Drop, QPoint(20, 3)));
    ASSERT_EQ(EditorCaptions(), (QStringList{"t01.wav", "t02.wav"}));
    delete pl->takeTopLevelItem(0);
    gate.release(2);
    ASSERT_TRUE(WaitFor([this] { return Form->Entries()->PendingInfo() == 0; }));
    Files.FetchGate = nullptr;
    ASSERT_EQ(EditorCaptions(), QStringList{"t02.wav"});
    EXPECT_TRUE(pl->topLevelItem(0)->text(2).startsWith(QStringLiteral("#EXTINF:2,")));
    EXPECT_EQ(S(pl->topLevelItem(0)->text(3)), "+ 00:00:00 - 00:00:02");
}

TEST_F(EntriesTest, RowsOutsideTheMappedRootsAreCountedOnceAndShown) {
    Songs({"in.mp3"});
    Songs({"out.mp3"}, QStringLiteral("relative/folder")); // a search result outside every root
    Form->PageCtrlLeft->setCurrentWidget(Form->TabPlay);
    SelectAll(Form->ListSong);
    Form->Action(QStringLiteral("TrkAppend1"))->trigger();
    EXPECT_EQ(EditorCaptions(), QStringList{"in.mp3"});
    const QString msg = TransLang(QStringLiteral("PL-Add-Outside-Msg"), {1});
    ASSERT_EQ(Dialogs.Questions.size(), 1);
    EXPECT_EQ(S(Dialogs.Questions.first().Text), S(msg));
    EXPECT_TRUE(Sink->Said(msg));
}

TEST_F(EntriesTest, SongsGoToTheLivePositions) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    ReadOnAir();
    Songs({"x1.mp3", "x2.mp3", "x3.mp3"});
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    QTreeWidget *l = Form->OnAirList;
    ASSERT_GE(l->topLevelItemCount(), 4);
    const QString p = l->topLevelItem(3)->text(4);
    const int pos = p.toInt();
    struct Case {
        const char *Action;
        int Pos;
    };
    // Several rows keep their order: each goes right after the one before;
    // after the playing title each lands right after it, so they go backwards.
    const Case cases[] = {{"TrkAddBef1", pos}, {"TrkAddAft1", pos + 1}, {"TrkAddNext1", -2}, {"TrkAppend1", -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Action);
        SelectOnly(l, {3});
        SelectAll(Form->ListSong);
        Sim->ClearRequests();
        Form->Action(QLatin1String(c.Action))->trigger();
        ASSERT_TRUE(WaitLive());
        auto at = [&](int I) { return QLatin1Char('@') + QString::number(c.Pos < 0 ? c.Pos : c.Pos + I); };
        if (c.Pos == -2)
            EXPECT_EQ(Inserts(), (QStringList{"E:\\Music\\x3.mp3" + at(0), "E:\\Music\\x2.mp3" + at(1), "E:\\Music\\x1.mp3" + at(2)}));
        else
            EXPECT_EQ(Inserts(), (QStringList{"E:\\Music\\x1.mp3" + at(0), "E:\\Music\\x2.mp3" + at(1), "E:\\Music\\x3.mp3" + at(2)}));
        // The list is read again after the inserts.
        EXPECT_TRUE(Sim->Requests().filter(QStringLiteral("getplaylist")).size() >= 1);
    }
    // Appended they arrive in order at the end.
    QStringList tail;
    for (int i = l->topLevelItemCount() - 3; i < l->topLevelItemCount(); ++i)
        tail << l->topLevelItem(i)->text(0);
    EXPECT_EQ(tail, (QStringList{"x1.mp3", "x2.mp3", "x3.mp3"}));
}

TEST_F(EntriesTest, FixedCommandsIntoTheEditorAndTheLiveList) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    ReadOnAir();
    Form->SetPanelDir(QStringLiteral("PnlFTP"), QStringLiteral("/Jingles"));
    Form->PageCtrlSrc->setCurrentWidget(Form->TabBoss);
    QTreeWidget *boss = Form->ListBoss;
    auto chooseCommand = [&](const char *Caption) {
        for (int i = 0; i < boss->topLevelItemCount(); ++i)
            if (boss->topLevelItem(i)->text(0) == QLatin1String(Caption))
                SelectOnly(boss, {i});
    };
    // Editor: a dummy track after the row, "Stop" before it.
    Form->PageCtrlLeft->setCurrentWidget(Form->TabPlay);
    AddEditorRow(QStringLiteral("a.mp3"), QStringLiteral("E:\\m\\"), QStringLiteral("#EXTINF:60,A - B"));
    SelectOnly(EditorList(*Form), {0});
    chooseCommand("dummytrack");
    Dialogs.InputAnswers = {QStringLiteral("Intro")};
    Form->Action(QStringLiteral("TrkAddAft1"))->trigger();
    ASSERT_EQ(EditorCaptions(), (QStringList{"a.mp3", "Intro.mp3"}));
    QTreeWidgetItem *dummy = EditorList(*Form)->topLevelItem(1);
    EXPECT_EQ(S(dummy->text(1)), "E:\\Jingles\\");
    EXPECT_EQ(S(dummy->text(2)), "#EXTINF:1200,Intro -");
    EXPECT_EQ(RowImage(dummy), ImgJingle);
    EXPECT_TRUE(dummy->isSelected());
    chooseCommand("Stop");
    Form->Action(QStringLiteral("TrkAddBef1"))->trigger();
    ASSERT_EQ(EditorCaptions(), (QStringList{"a.mp3", "stop.command", "Intro.mp3"}));
    EXPECT_EQ(S(EditorList(*Form)->topLevelItem(1)->text(2)), "#EXTINF:0,stop -");
    EXPECT_EQ(RowImage(EditorList(*Form)->topLevelItem(1)), ImgCommand);
    EXPECT_EQ(S(EditorList(*Form)->topLevelItem(2)->text(3)), "+ 00:01:00 - 00:21:00");

    // Live: a dummy track is refused and nothing is sent; "Stop" after the row.
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    QTreeWidget *l = Form->OnAirList;
    SelectOnly(l, {2});
    const int pos = l->topLevelItem(2)->text(4).toInt();
    Sim->ClearRequests();
    chooseCommand("dummytrack");
    Form->Action(QStringLiteral("TrkAddAft1"))->trigger();
    ASSERT_TRUE(WaitLive());
    EXPECT_TRUE(Inserts().isEmpty());
    EXPECT_TRUE(Sink->Said(Tr(QStringLiteral("Trk-Cmd-Dut-PLO"))));
    chooseCommand("Stop");
    Sim->ClearRequests();
    Form->Action(QStringLiteral("TrkAddAft1"))->trigger();
    ASSERT_TRUE(WaitLive());
    EXPECT_EQ(Commands().filter(QStringLiteral("inserttrack")),
              QStringList{QStringLiteral("action=inserttrack&filename=stop.command&pos=%1&streamingtitle=stop -")
                              .arg(pos + 1)});
    ASSERT_TRUE(WaitFor([l, pos] { return l->topLevelItem(pos)->text(0) == QLatin1String("stop.command"); }));
}

TEST_F(EntriesTest, DraggingRowsWithinAndIntoTheEditor) {
    Form->PageCtrlLeft->setCurrentWidget(Form->TabPlay);
    QTreeWidget *pl = EditorList(*Form);
    for (const char *n : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"})
        AddEditorRow(QLatin1String(n), QStringLiteral("E:\\m\\"), QStringLiteral("#EXTINF:100,A - B"));
    Form->CalcPlaylistTimes();
    QCoreApplication::processEvents();
    QWidget *vp = pl->viewport();
    DragFrom = pl;
    // Only with exactly one selected row may the editor's own row be dragged.
    SelectOnly(pl, {0, 1});
    EXPECT_FALSE(Drag(vp, QEvent::DragMove, RowPoint(pl, 2)));
    SelectOnly(pl, {1});
    EXPECT_TRUE(Drag(vp, QEvent::DragMove, RowPoint(pl, 2)));
    // Onto the last row: to the end.
    EXPECT_TRUE(Drag(vp, QEvent::Drop, RowPoint(pl, 3)));
    EXPECT_EQ(EditorCaptions(), (QStringList{"a.mp3", "c.mp3", "d.mp3", "b.mp3"}));
    EXPECT_EQ(S(pl->topLevelItem(2)->text(3)), "+ 00:03:20");
    // Into the top band (the header): to the top.
    SelectOnly(pl, {3});
    EXPECT_TRUE(Drag(pl->header(), QEvent::Drop, QPoint(20, 3)));
    EXPECT_EQ(EditorCaptions(), (QStringList{"b.mp3", "a.mp3", "c.mp3", "d.mp3"}));
    EXPECT_EQ(S(pl->topLevelItem(0)->text(3)), "+ 00:00:00");
    EXPECT_EQ(S(pl->topLevelItem(3)->text(3)), "+ 00:05:00 - 00:06:40");
    EXPECT_TRUE(Form->PlaylistEditor().Document().Changed());
    // Below the rows: to the end.
    SelectOnly(pl, {0});
    EXPECT_TRUE(Drag(vp, QEvent::Drop, Below(pl)));
    EXPECT_EQ(EditorCaptions(), (QStringList{"a.mp3", "c.mp3", "d.mp3", "b.mp3"}));
    // Onto a row above: just before it.
    SelectOnly(pl, {3});
    EXPECT_TRUE(Drag(vp, QEvent::Drop, RowPoint(pl, 1)));
    EXPECT_EQ(EditorCaptions(), (QStringList{"a.mp3", "b.mp3", "c.mp3", "d.mp3"}));

    // A drag from outside the program is left to the window's own handling:
    // these handlers change nothing.
    DragFrom = nullptr;
    EditorSaved();
    Drag(vp, QEvent::Drop, RowPoint(pl, 1));
    EXPECT_EQ(EditorCaptions(), (QStringList{"a.mp3", "b.mp3", "c.mp3", "d.mp3"}));
    EXPECT_FALSE(Form->PlaylistEditor().Document().Changed());

    // Source rows dropped on a row land above it, in their order.
    Songs({"x1.mp3", "x2.mp3"});
    SelectAll(Form->ListSong);
    DragFrom = Form->ListSong;
    EXPECT_TRUE(Drag(vp, QEvent::DragMove, RowPoint(pl, 1)));
    EXPECT_TRUE(Drag(vp, QEvent::Drop, RowPoint(pl, 1)));
    EXPECT_EQ(EditorCaptions(), (QStringList{"a.mp3", "x1.mp3", "x2.mp3", "b.mp3", "c.mp3", "d.mp3"}));
    EXPECT_EQ(Form->ListSong->topLevelItemCount(), 2); // the source keeps its rows
    EXPECT_EQ(S(pl->topLevelItem(1)->text(3)), "+ 00:01:40");

    // A fixed command dropped on the first row goes above it.
    Form->PageCtrlSrc->setCurrentWidget(Form->TabBoss);
    SelectOnly(Form->ListBoss, {0});
    DragFrom = Form->ListBoss;
    EXPECT_TRUE(Drag(vp, QEvent::Drop, RowPoint(pl, 0)));
    EXPECT_EQ(S(EditorCaptions().value(0)), "stop.command");
    EXPECT_EQ(RowImage(pl->topLevelItem(0)), ImgCommand);
}

TEST_F(EntriesTest, DroppingOnTheLiveListSendsEveryRowAndSaysItOnce) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    ReadOnAir();
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    QCoreApplication::processEvents();
    QTreeWidget *l = Form->OnAirList;
    Songs({"w1.mp3", "w2.mp3", "w3.mp3", "w4.mp3"});
    SelectAll(Form->ListSong);
    DragFrom = Form->ListSong;
    const int pos = l->topLevelItem(4)->text(4).toInt();
    const QString under = l->topLevelItem(4)->text(0);
    Sim->ClearRequests();
    Sink->Spoken.clear();
    EXPECT_TRUE(Drag(l->viewport(), QEvent::Drop, RowPoint(l, 4)));
    ASSERT_TRUE(WaitLive());
    // In their order: each goes right after the one before.
    auto at = [&](int I) { return QLatin1Char('@') + QString::number(pos + I); };
    EXPECT_EQ(Inserts(), (QStringList{"E:\\Music\\w1.mp3" + at(0), "E:\\Music\\w2.mp3" + at(1), "E:\\Music\\w3.mp3" + at(2),
                                      "E:\\Music\\w4.mp3" + at(3)}));
    EXPECT_EQ(LiveCaptions().mid(4, 4), (QStringList{"w1.mp3", "w2.mp3", "w3.mp3", "w4.mp3"}));
    // What went where, once.
    EXPECT_EQ(Sink->Spoken.count(TransLang(QStringLiteral("OAL-Ins-Bef-Msg-2"), {4, under})), 1)
        << Sink->Spoken.join('|').toStdString();

    // A live row dragged onto another, into the band and below the rows.
    DragFrom = l;
    struct Case {
        const char *Name;
        std::function<void()> Drop;
        int To;
    };
    const int onto = l->topLevelItem(5)->text(4).toInt();
    SelectOnly(l, {2});
    const int from = l->topLevelItem(2)->text(4).toInt();
    const QString moved = l->topLevelItem(2)->text(0);
    Sim->ClearRequests();
    Sink->Spoken.clear();
    EXPECT_TRUE(Drag(l->viewport(), QEvent::Drop, RowPoint(l, 5)));
    ASSERT_TRUE(WaitLive());
    EXPECT_EQ(Commands().filter(QStringLiteral("move")),
              QStringList{QStringLiteral("action=move&pos1=%1&pos2=%2").arg(from).arg(onto)});
    EXPECT_TRUE(Sink->Said(TransLang(QStringLiteral("OAL-Mov-Done-Msg"), {moved, from, onto}))) << Sink->Spoken.join('|').toStdString();
    // Into the top band: before the title that plays, where it would never
    // air; nothing is moved, and that is said.
    SelectOnly(l, {2});
    const QString moved2 = l->topLevelItem(2)->text(0);
    Sim->ClearRequests();
    Sink->Spoken.clear();
    EXPECT_TRUE(Drag(l->header(), QEvent::Drop, QPoint(20, 3)));
    ASSERT_TRUE(WaitLive());
    EXPECT_TRUE(Commands().filter(QStringLiteral("move")).isEmpty()) << S(Commands().join('|'));
    EXPECT_TRUE(Sink->Said(TransLang(QStringLiteral("OAL-Mov-Played-Msg"), {moved2}))) << S(Sink->Spoken.join('|'));
}

TEST_F(EntriesTest, PreListeningMarksARowThatCannotPlay) {
    QStringList played;
    bool works = true;
    Form->Entries()->PreListen = [&](const QString &P) {
        played << P;
        return works;
    };
    Form->PageCtrlLeft->setCurrentWidget(Form->TabPlay);
    QTreeWidget *pl = EditorList(*Form);
    QTreeWidgetItem *song = AddEditorRow(QStringLiteral("a.mp3"), QStringLiteral("E:\\Music\\"), QString());
    SetRowImage(song, ImgSong);
    QTreeWidgetItem *cmd = AddEditorRow(QStringLiteral("stop.command"), QString(), QString());
    SetRowImage(cmd, ImgCommand);
    QCoreApplication::processEvents();
    // A double click on the song, by mouse.
    QTest::mouseClick(pl->viewport(), Qt::LeftButton, {}, RowPoint(pl, 0));
    QTest::mouseDClick(pl->viewport(), Qt::LeftButton, {}, RowPoint(pl, 0));
    EXPECT_EQ(played, QStringList{"/Music/a.mp3"});
    EXPECT_EQ(RowImage(song), ImgSong);
    works = false;
    Form->Action(QStringLiteral("PLPlay1"))->trigger();
    EXPECT_EQ(RowImage(song), ImgSongInvalid);
    // A command is not pre-listened.
    SelectOnly(pl, {1});
    Form->Action(QStringLiteral("PLPlay1"))->trigger();
    EXPECT_EQ(played.size(), 2);
    EXPECT_EQ(RowImage(cmd), ImgCommand);
    // The live list also pre-listens the playing title.
    auto *playing = new QTreeWidgetItem(Form->OnAirList, {"b.mp3", "E:\\Music\\", "B", "", "1"});
    SetRowImage(playing, ImgPlaying);
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    SelectOnly(Form->OnAirList, {0});
    works = true;
    Form->Action(QStringLiteral("PLPlay1"))->trigger();
    EXPECT_EQ(played.last(), QStringLiteral("/Music/b.mp3"));
    EXPECT_EQ(RowImage(playing), ImgPlaying);
}

// The player takes the request and fetches the file on its own; when that
// fails afterwards, the row it was for is marked then.
TEST_F(EntriesTest, ADownloadThatFailsLaterMarksThePreListenedRow) {
    TPreviewPlayer &player = Form->MainPlayer().Player();
    if (!LibraryPlayer())
        SetLibraryPlayer(&player);
    ASSERT_EQ(LibraryPlayer(), &player);
    Form->Entries()->PreListen = [](const QString &) { return true; }; // the download started
    Form->PageCtrlLeft->setCurrentWidget(Form->TabPlay);
    QTreeWidgetItem *other = AddEditorRow(QStringLiteral("b.mp3"), QStringLiteral("E:\\Music\\"), QString());
    SetRowImage(other, ImgSong);
    QTreeWidgetItem *song = AddEditorRow(QStringLiteral("a.mp3"), QStringLiteral("E:\\Music\\"), QString());
    SetRowImage(song, ImgSong);
    SelectOnly(EditorList(*Form), {1});
    Form->Action(QStringLiteral("PLPlay1"))->trigger();
    EXPECT_EQ(RowImage(song), ImgSong);
    emit player.FileFailed(QStringLiteral("/Music/a.mp3"), QStringLiteral("not found"));
    EXPECT_EQ(RowImage(song), ImgSongInvalid);
    EXPECT_EQ(RowImage(other), ImgSong);
}

TEST_F(EntriesTest, MenusAndHintsFollowTheSelection) {
    Form->PageCtrlLeft->setCurrentWidget(Form->TabPlay);
    Form->PlaylistEditor().OpenKeptCopy(Form->EditorPlaylistFile(), QStringLiteral("/Playlists/show.m3u8"));
    EditorSaved();
    QTreeWidgetItem *song = AddEditorRow(QStringLiteral("a.mp3"), QStringLiteral("E:\\Music\\"), QString());
    SetRowImage(song, ImgSong);
    QTreeWidgetItem *cmd = AddEditorRow(QStringLiteral("stop.command"), QString(), QStringLiteral("#EXTINF:0,stop -"));
    SetRowImage(cmd, ImgCommand);
    auto enabled = [this](const char *N) { return Form->Action(QLatin1String(N))->isEnabled(); };
    SelectOnly(EditorList(*Form), {1});
    emit Form->PopPlay->aboutToShow();
    EXPECT_TRUE(enabled("PLEditComm1"));
    EXPECT_FALSE(enabled("PLPlay1"));
    EXPECT_FALSE(enabled("PLDown1"));
    EXPECT_TRUE(enabled("PLFTPNav1"));
    EXPECT_EQ(S(Form->Action(QStringLiteral("PLUp1"))->toolTip()),
              S(TransLang(QStringLiteral("Menu-File-PLUp-Hint-1"), {QStringLiteral("stop.command")})));
    SelectOnly(EditorList(*Form), {0});
    emit Form->PopPlay->aboutToShow();
    EXPECT_FALSE(enabled("PLEditComm1"));
    EXPECT_TRUE(enabled("PLPlay1"));
    EXPECT_TRUE(enabled("PLFTPJmp1"));
    // The list's hint follows the selection; with the focus it is said again.
    EditorList(*Form)->setFocus();
    QCoreApplication::processEvents();
    SelectOnly(EditorList(*Form), {1});
    EXPECT_EQ(S(EditorList(*Form)->toolTip()), S(TransLang(QStringLiteral("PCL-PL-List-Hnt-2-1"), {2, 1, "stop.command"})));

    // The live list: the playing row offers neither delete nor start.
    auto *playing = new QTreeWidgetItem(Form->OnAirList, {"b.mp3", "E:\\Music\\", "B", "", "1"});
    SetRowImage(playing, ImgPlaying);
    new QTreeWidgetItem(Form->OnAirList, {"c.mp3", "E:\\Music\\", "C", "", "2"});
    SetRowImage(Form->OnAirList->topLevelItem(1), ImgSong);
    Form->PnlOnAir->SetCaption(QStringLiteral("E:\\Playlists\\live.m3u8"));
    SelectOnly(Form->OnAirList, {0});
    emit Form->PopOnAir->aboutToShow();
    EXPECT_FALSE(enabled("PLDel1"));
    EXPECT_FALSE(enabled("PLStart1"));
    EXPECT_TRUE(enabled("PLPlay1"));
    EXPECT_TRUE(enabled("PLFTPNav1"));
    EXPECT_EQ(S(Form->OnAirList->toolTip()), S(TransLang(QStringLiteral("PCL-OAL-List-Hnt-2-1"), {2, 1, "b.mp3"})));
    SelectOnly(Form->OnAirList, {1});
    emit Form->PopOnAir->aboutToShow();
    EXPECT_TRUE(enabled("PLDel1"));
    EXPECT_TRUE(enabled("PLStart1"));
}

TEST_F(EntriesTest, FixedCommandRunNowWithItsRequest) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    Form->LblTopCurr->setText(QStringLiteral("Artist - Song"));
    // Sent in the background: the answer arrives later. False: nothing was sent.
    auto outcome = [this](const char *Command) {
        std::optional<TLiveOutcome> answered;
        if (!Form->SendCommandEntry(QLatin1String(Command), false, [&answered](TLiveOutcome O) { answered = O; }))
            return TLiveOutcome::NotSent;
        EXPECT_TRUE(WaitFor([&answered] { return answered.has_value(); }));
        return answered.value_or(TLiveOutcome::NotSent);
    };
    auto run = [&outcome](const char *Command) { return outcome(Command) == TLiveOutcome::Applied; };
    Sim->ClearRequests();
    EXPECT_TRUE(run("stop"));
    EXPECT_EQ(Commands(), QStringList{QStringLiteral("cmd=stop")});
    // The cast title typed in goes into the request encoded.
    Sim->ClearRequests();
    Dialogs.InputAnswers = {QStringLiteral("Rock & Roll=1")};
    EXPECT_TRUE(run("setcasttitle"));
    ASSERT_EQ(Sim->Requests().size(), 1);
    EXPECT_TRUE(Sim->Requests().first().contains(QLatin1String("title=Rock%20%26%20Roll%3D1")))
        << S(Sim->Requests().first());
    EXPECT_EQ(S(Sim->Control(QStringLiteral("casttitle"))), "Rock & Roll=1");
    // Cancel sends nothing, not even the default; nor do the commands that are no commands now.
    Sim->ClearRequests();
    EXPECT_FALSE(run("setcasttitle"));
    EXPECT_FALSE(run("setsendung"));
    EXPECT_FALSE(run("dummytrack"));
    EXPECT_TRUE(Sim->Requests().isEmpty());
    // A refused command is reported as refused; one without an answer as such.
    Sim->Control(QStringLiteral("fail=1"));
    EXPECT_EQ(outcome("stop"), TLiveOutcome::Refused);
    TCurlTransport quick(2000, 1500);
    SetHttpTransportForTests(&quick);
    struct TReset {
        ~TReset() { SetHttpTransportForTests(nullptr); }
    } reset;
    Sim->Control(QStringLiteral("stall=100000"));
    EXPECT_EQ(outcome("stop"), TLiveOutcome::NoAnswer);
    Sim->Control(QStringLiteral("unstall"));
}

namespace {
// Steps run while a modal dialog is open, each until it returns true. A modal
// window still open when the guard runs out is closed, so a step that cannot
// act fails the test instead of hanging it.
class TModalDriver {
public:
    TModalDriver() {
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (FBusy)
                return; // a step that waits runs the event loop itself
            FBusy = true;
            if (!Steps.isEmpty() && Steps.first()())
                Steps.removeFirst();
            FBusy = false;
            if (!Steps.isEmpty() && FGuard.hasExpired())
                if (QWidget *m = QApplication::activeModalWidget())
                    if (auto *d = qobject_cast<QDialog *>(m))
                        d->reject();
        });
        FTimer.start(20);
    }
    QList<std::function<bool()>> Steps;

private:
    QTimer FTimer;
    QDeadlineTimer FGuard{30000};
    bool FBusy = false;
};

// The command wizard once it is up and is the active window: keys reach it.
TCmdWizForm *ActiveWizard() {
    auto *w = qobject_cast<TCmdWizForm *>(QApplication::activeModalWidget());
    if (!w || !w->isVisible())
        return nullptr;
    if (!w->isActiveWindow()) {
        w->activateWindow();
        return nullptr;
    }
    return w;
}

// The wizard's command set to "SetVol" with Volume, by keys, then Enter.
bool WizardSetVolume(const QString &Volume) {
    TCmdWizForm *w = ActiveWizard();
    if (!w)
        return false;
    w->List()->setFocus();
    QTest::keyClick(w->List(), Qt::Key_Home);
    for (int i = 0; i < CmdIndexOf(QStringLiteral("SetVol")); ++i)
        QTest::keyClick(w->List(), Qt::Key_Down);
    QTest::keyClick(w->List(), Qt::Key_Tab);
    // The window's own focus widget: the application's is none while
    // another window is (briefly) active.
    QWidget *f = w->focusWidget();
    if (!f || f == w->List())
        return false;
    QTest::keyClicks(f, Volume);
    QTimer::singleShot(0, f, [f] { QTest::keyClick(f, Qt::Key_Return); });
    return true;
}
} // namespace

TEST_F(EntriesTest, EditingALiveEntrySendsDeleteThenAdd) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    IPlayoutControlPtr playout = GetBackend()->Playout();
    ReadOnAir(); // the simulator's list holds "stop.command" at position 5
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    QTreeWidget *l = Form->OnAirList;
    auto edit = [&](const QString &Volume) {
        const int row = int(LiveCaptions().indexOf(QStringLiteral("stop.command")));
        ASSERT_GE(row, 0);
        SelectOnly(l, {row});
        TModalDriver drive;
        drive.Steps << [&] { return WizardSetVolume(Volume); };
        Form->Action(QStringLiteral("PLEditComm1"))->trigger();
        EXPECT_TRUE(drive.Steps.isEmpty());
    };
    Sim->ClearRequests();
    edit(QStringLiteral("80"));
    ASSERT_TRUE(WaitLive());
    EXPECT_EQ(Commands().mid(0, 2),
              (QStringList{"action=delete&pos=5", "action=inserttrack&filename=setvol 80.command&pos=5&streamingtitle=80 -"}));
    EXPECT_TRUE(Sink->Said(Tr(QStringLiteral("Trk-Cmd-Edit-Msg"))));
    ASSERT_TRUE(WaitFor([this] { return LiveCaptions().value(4) == QLatin1String("setvol 80.command"); }));

    // The playout refuses: nothing is added, and it is said.
    ASSERT_TRUE(playout->DeleteEntry(QStringLiteral("5"), tgMain));
    ASSERT_TRUE(playout->AddEntry(5, QStringLiteral("stop.command"), QStringLiteral("stop -"), tgMain));
    ReadOnAir();
    Sim->ClearRequests();
    Sim->Control(QStringLiteral("fail=1"));
    // The list read before the delete is the one that fails: where the entry
    // stands is not known, so nothing is sent, and that is said.
    edit(QStringLiteral("70"));
    ASSERT_TRUE(WaitLive());
    EXPECT_TRUE(Commands().isEmpty());
    EXPECT_TRUE(Sink->Said(Tr(QStringLiteral("OAL-Chg-ListUnread-Msg"))));
}

// The list is read again while the wizard is open (the main timer runs on):
// the entry moved down, or went. The edit acts on the entry where it stands
// now, or on nothing.
TEST_F(EntriesTest, ALiveEditFindsItsEntryAgainAfterTheWizard) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    IPlayoutControlPtr playout = GetBackend()->Playout();
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    QTreeWidget *l = Form->OnAirList;
    struct Case {
        const char *Name;
        std::function<void()> Meanwhile; // another hand changes the playout's list
        QStringList Sent;
        int EditedAt;                    // 1-based position of the edited entry afterwards; 0: none
    };
    const Case cases[] = {
        {"shifted down by an insert above it",
         [&] { playout->AddEntry(2, QStringLiteral("E:\\Music\\x1.mp3"), QStringLiteral("X - 1"), tgMain); },
         {"action=delete&pos=6", "action=inserttrack&filename=setvol 60.command&pos=6&streamingtitle=60 -"}, 6},
        {"gone", [&] { playout->DeleteEntry(QStringLiteral("5"), tgMain); }, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Sim->Control(QStringLiteral("reset")); // "stop.command" at position 5
        ReadOnAir();
        const QStringList before = LiveCaptions();
        const int row = int(before.indexOf(QStringLiteral("stop.command")));
        ASSERT_EQ(row, 4);
        SelectOnly(l, {row});
        Sim->ClearRequests();
        Sink->Spoken.clear();
        TModalDriver drive;
        // While the wizard is open: the playout's list changes and is read again.
        drive.Steps << [&] {
            if (!ActiveWizard())
                return false;
            c.Meanwhile();
            Form->OnAir_RefreshList(l, false);
            return true;
        };
        drive.Steps << [&] { return LiveCaptions() != before && Form->PendingRefreshes() == 0; };
        drive.Steps << [&] { return WizardSetVolume(QStringLiteral("60")); };
        Form->Action(QStringLiteral("PLEditComm1"))->trigger();
        EXPECT_TRUE(drive.Steps.isEmpty());
        ASSERT_TRUE(WaitLive());
        QStringList sent;
        for (const QString &r : Commands())
            if (r.startsWith(QLatin1String("action=delete")) || r.startsWith(QLatin1String("action=inserttrack")))
                sent << r;
        // Only what the test itself sent meanwhile, and the edit's two requests.
        sent.removeIf([](const QString &r) { return r.contains(QLatin1String("x1.mp3")); });
        if (c.EditedAt == 0)
            sent.removeAll(QStringLiteral("action=delete&pos=5"));
        EXPECT_EQ(sent, c.Sent);
        ReadOnAir();
        const QStringList after = LiveCaptions();
        if (c.EditedAt > 0) {
            EXPECT_EQ(S(after.value(c.EditedAt - 1)), "setvol 60.command");
            EXPECT_FALSE(after.contains(QStringLiteral("stop.command")));
            EXPECT_EQ(after.size(), before.size() + 1);
        } else {
            EXPECT_TRUE(Sink->Said(TransLang(QStringLiteral("OAL-Entry-Gone-Msg"), {QStringLiteral("stop.command")})));
            EXPECT_FALSE(after.contains(QStringLiteral("setvol 60.command")));
            EXPECT_EQ(after.size(), before.size() - 1);
        }
    }
}

namespace {
// The playout's list as the simulator holds it now, each entry's file.
QStringList PlayoutFiles() {
    TPlaylistData d;
    QString err;
    QStringList out;
    IPlayoutControlPtr ctl = CreatePlayout(bkRadioBOSS);
    if (ctl && ctl->GetPlaylist(tgMain, d, err) == crOk)
        for (const TPlayEntry &e : d.Entries)
            out << e.FileName;
    return out;
}
} // namespace

// The row chosen for a delete went meanwhile (another hand, while the
// question was open and before the window read the list again); another
// entry of its file stands further down. That one is another entry: nothing
// is deleted, and that is said.
TEST_F(EntriesTest, ADeleteWhoseRowWentTouchesNoNamesake) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    IPlayoutControlPtr playout = GetBackend()->Playout();
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    QTreeWidget *l = Form->OnAirList;
    Sim->Control(QStringLiteral("reset")); // "stop.command" at position 5
    ASSERT_TRUE(playout->AddEntry(-1, QStringLiteral("stop.command"), QStringLiteral("stop -"), tgMain));
    ReadOnAir();
    ASSERT_EQ(S(l->topLevelItem(4)->text(0)), "stop.command");
    ASSERT_EQ(LiveCaptions().count(QStringLiteral("stop.command")), 2);
    // Another hand takes the chosen entry out.
    ASSERT_TRUE(playout->DeleteEntry(QStringLiteral("5"), tgMain));
    const QStringList before = PlayoutFiles();
    Sim->ClearRequests();
    Sink->Spoken.clear();
    SelectOnly(l, {4});
    Dialogs.Answers = {mrYes};
    Form->Action(QStringLiteral("PLDel1"))->trigger();
    ASSERT_TRUE(WaitLive());
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Commands().filter(QStringLiteral("action=delete")).isEmpty()) << S(Commands().join('|'));
    EXPECT_EQ(PlayoutFiles(), before);
    // Said with the true reason: the other entry of its file stands where
    // it stood, so the one chosen is the one that went.
    EXPECT_TRUE(Sink->Said(TransLang(QStringLiteral("OAL-Entry-Gone-Msg"), {QStringLiteral("stop.command")})))
        << S(Sink->Spoken.join('|'));
    EXPECT_FALSE(Sink->Spoken.join('|').contains(QStringLiteral("gelöscht"))) << S(Sink->Spoken.join('|'));
}

// A delete the playout makes without answering, then an insert before a row
// chosen on the list as it was shown: the insert lands right before that
// row, where it is said to, not at the position the row had.
TEST_F(EntriesTest, AnInsertAfterAnUnansweredChangeLandsWhereItIsSaid) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    TCurlTransport quick(2000, 1500); // a silent playout is given up after two seconds
    SetHttpTransportForTests(&quick);
    struct TReset {
        ~TReset() { SetHttpTransportForTests(nullptr); }
    } reset;
    Form->BOSS_Site = Sim->Site();
    Form->BOSS_User = Sim->User();
    Form->BOSS_Pass = Sim->Password();
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    Songs({"x1.mp3"});
    QTreeWidget *l = Form->OnAirList;
    Sim->Control(QStringLiteral("reset"));
    ReadOnAir();
    const QString chosen = l->topLevelItem(3)->text(0);
    QStringList want = PlayoutFiles();
    ASSERT_EQ(want.size(), 7);
    const QString chosenFile = want.at(3);
    want.removeAt(1);
    want.insert(2, QStringLiteral("E:\\Music\\x1.mp3"));
    Sim->Control(QStringLiteral("applysilent=delete"));
    Sink->Spoken.clear();
    SelectOnly(l, {1});
    Dialogs.Answers = {mrYes};
    Form->Action(QStringLiteral("PLDel1"))->trigger();
    // Chosen on the list as shown, while the delete waits for its answer.
    SelectOnly(l, {3});
    SelectAll(Form->ListSong);
    Form->Action(QStringLiteral("TrkAddBef1"))->trigger();
    ASSERT_TRUE(WaitFor([this] { return Form->Entries()->PendingLive() == 0; }, 20000));
    ASSERT_TRUE(WaitIdle());
    Sim->Control(QStringLiteral("applysilent="));
    EXPECT_EQ(PlayoutFiles(), want);
    EXPECT_EQ(PlayoutFiles().indexOf(chosenFile), 3);
    EXPECT_TRUE(Sink->Said(TransLang(QStringLiteral("OAL-Ins-Bef-Msg-1"), {QStringLiteral("x1.mp3"), chosen})))
        << S(Sink->Spoken.join('|'));
}

// An insert left unanswered while a list read in between already showed it:
// it is judged against the list as it was when the request went, so where it
// stands is said, never that it is not in the list.
TEST_F(EntriesTest, AnUnansweredInsertSeenByAReadMeanwhileIsSaidWhereItStands) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    TCurlTransport quick(2000, 6000); // a silent playout is given up after six seconds
    SetHttpTransportForTests(&quick);
    struct TReset {
        ~TReset() { SetHttpTransportForTests(nullptr); }
    } reset;
    Form->BOSS_Site = Sim->Site();
    Form->BOSS_User = Sim->User();
    Form->BOSS_Pass = Sim->Password();
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    Songs({"x1.mp3"});
    QTreeWidget *l = Form->OnAirList;
    struct Case {
        const char *Name;
        const char *Action; // where the song goes
        std::function<void()> Choose;
    };
    const QList<Case> cases = {
        {"at the end", "TrkAppend1", [] {}},
        {"after the playing title", "TrkAddNext1", [] {}},
        {"before a chosen row", "TrkAddBef1", [&] { SelectOnly(l, {3}); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Sim->Control(QStringLiteral("reset"));
        ReadOnAir();
        const int rowsBefore = l->topLevelItemCount();
        Sim->Control(QStringLiteral("applysilent=inserttrack"));
        Sink->Spoken.clear();
        c.Choose();
        SelectAll(Form->ListSong);
        Form->Action(QLatin1String(c.Action))->trigger();
        // The playout took the insert and keeps its answer; the list is read
        // meanwhile and shows it.
        ASSERT_TRUE(WaitFor([this] { return !Inserts().isEmpty(); }));
        ReadOnAir();
        ASSERT_EQ(l->topLevelItemCount(), rowsBefore + 1);
        const int at = PlayoutFiles().indexOf(QStringLiteral("E:\\Music\\x1.mp3"));
        ASSERT_GE(at, 0);
        ASSERT_TRUE(WaitFor([this] { return Form->Entries()->PendingLive() == 0; }, 20000));
        ASSERT_TRUE(WaitIdle());
        const QString stands =
            TransLang(QStringLiteral("OAL-Chg-NowAt-Msg"), {QStringLiteral("x1.mp3"), l->topLevelItem(at)->text(4)});
        EXPECT_TRUE(WaitFor([&] { return Sink->Said(stands); }, 10000)) << S(Sink->Spoken.join('|'));
        EXPECT_FALSE(Sink->Said(TransLang(QStringLiteral("OAL-Chg-NotThere-Msg"), {QStringLiteral("x1.mp3")})))
            << S(Sink->Spoken.join('|'));
        Sim->Control(QStringLiteral("applysilent="));
    }
}
// Position 8 plays when the list is read: the titles before it are played
// at once, not only once the playback is read again.
TEST_F(EntriesTest, TitlesBeforeThePlayingOneArePlayedAsSoonAsTheListIsRead) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    IPlayoutControlPtr playout = GetBackend()->Playout();
    Sim->Control(QStringLiteral("reset"));
    for (const char *f : {"E:\\Music\\p8.mp3", "E:\\Music\\p9.mp3"})
        ASSERT_TRUE(playout->AddEntry(-1, QLatin1String(f), QString(), tgMain));
    ASSERT_TRUE(playout->StartEntry(8, tgMain));
    ReadOnAir();
    QTreeWidget *l = Form->OnAirList;
    ASSERT_EQ(l->topLevelItemCount(), 9);
    ASSERT_EQ(S(l->topLevelItem(7)->text(4)), "8");
    EXPECT_EQ(RowImage(l->topLevelItem(7)), ImgPlaying);
    for (int i = 0; i < 7; ++i) {
        const int img = RowImage(l->topLevelItem(i));
        if (img == ImgCommand)
            continue; // a command keeps its image
        EXPECT_EQ(img, ImgPlayed) << "row " << i + 1 << " " << S(l->topLevelItem(i)->text(0));
    }
    EXPECT_NE(RowImage(l->topLevelItem(8)), ImgPlayed);
}

// A change that waits on a silent RadioBOSS says so before its answer comes.
TEST_F(EntriesTest, AChangeWaitingOnThePlayoutSaysSo) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    QTreeWidget *l = Form->OnAirList;
    Sim->Control(QStringLiteral("reset"));
    ReadOnAir();
    const QString chosen = l->topLevelItem(3)->text(0);
    Sim->Control(QStringLiteral("stall=100000"));
    Sink->Spoken.clear();
    SelectOnly(l, {3});
    Dialogs.Answers = {mrYes};
    Form->Action(QStringLiteral("PLStart1"))->trigger();
    const QString waits = TransLang(QStringLiteral("OAL-Chg-Wait-Msg"), {chosen});
    EXPECT_TRUE(WaitFor([&] { return Sink->Said(waits); }, 10000)) << S(Sink->Spoken.join('|'));
    EXPECT_EQ(Form->Entries()->PendingLive(), 1);
    // A second change made meanwhile waits behind the first: that is said
    // too, not only once its own turn comes.
    const QString second = l->topLevelItem(5)->text(0);
    SelectOnly(l, {5});
    Dialogs.Answers = {mrYes};
    Form->Action(QStringLiteral("PLDel1"))->trigger();
    const QString waitsToo = TransLang(QStringLiteral("OAL-Chg-Wait-Msg"), {second});
    EXPECT_TRUE(WaitFor([&] { return Sink->Said(waitsToo); }, 10000)) << S(Sink->Spoken.join('|'));
    EXPECT_EQ(Form->Entries()->PendingLive(), 2);
    // A command run now (stop the overlays) says its waiting, then its outcome.
    const QString overlays = Tr(QStringLiteral("Menu-File-PLStO-Capt"));
    Form->Action(QStringLiteral("PLStopOL1"))->trigger();
    const QString waitsStop = TransLang(QStringLiteral("OAL-Chg-Wait-Msg"), {overlays});
    EXPECT_TRUE(WaitFor([&] { return Sink->Said(waitsStop); }, 10000)) << S(Sink->Spoken.join('|'));
    Sim->Control(QStringLiteral("unstall"));
    ASSERT_TRUE(WaitFor([this] { return Form->Entries()->PendingLive() == 0; }, 30000));
    EXPECT_TRUE(Sink->Said(TransLang(QStringLiteral("Trk-Send-Conf-Msg"), {overlays}))) << S(Sink->Spoken.join('|'));
    EXPECT_TRUE(Sim->Requests().filter(QStringLiteral("stopoverlays")).size() == 1) << S(Sim->Requests().join('|'));
}

// Every change the presenter makes to the on-air list, each with the playout
// taking it, refusing it in its own words (sent with markup), and never
// answering (it makes the change all the same): what is said, and what the
// playout's list holds afterwards, in order.
TEST_F(EntriesTest, EveryOnAirChangeSaysItsOutcomeAndPlace) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    // A silent playout is given up after two seconds.
    TCurlTransport quick(2000, 1500);
    SetHttpTransportForTests(&quick);
    // Files from outside go up into the station's upload folder (a local folder).
    QTemporaryDir station;
    ASSERT_TRUE(station.isValid());
    ASSERT_TRUE(QDir().mkpath(station.filePath(QStringLiteral("files/upload"))));
    TFileServerSettings fs;
    fs.Mode = fmLocal;
    fs.Host = station.filePath(QStringLiteral("files"));
    fs.Roots = {{QStringLiteral("/"), QStringLiteral("E:\\"), fs.Host + QLatin1Char('/')}};
    SetRootMaps(fs.Roots);
    MainFileServer().Configure(fs);
    UsrUploadDir = QStringLiteral("/upload/");
    struct TReset {
        ~TReset() {
            SetHttpTransportForTests(nullptr);
            MainFileServer().Configure(TFileServerSettings{});
            SetRootMaps({});
            UsrUploadDir.clear();
        }
    } reset;
    QStringList outside;
    for (const char *n : {"drop-a.mp3", "drop-b.mp3"}) {
        QFile f(station.filePath(QLatin1String(n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("audio");
        outside << f.fileName();
    }
    Form->BOSS_Site = Sim->Site();
    Form->BOSS_User = Sim->User();
    Form->BOSS_Pass = Sim->Password();
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    Songs({"x1.mp3", "x2.mp3"});
    QTreeWidget *l = Form->OnAirList;
    auto liveFiles = [] {
        TPlaylistData d;
        QString err;
        QStringList out;
        IPlayoutControlPtr ctl = CreatePlayout(bkRadioBOSS);
        if (ctl && ctl->GetPlaylist(tgMain, d, err) == crOk)
            for (const TPlayEntry &e : d.Entries)
                out << e.FileName;
        return out;
    };
    // The simulator's list at the start: row 3 (position 4) is "Mila", row 4
    // (position 5) "stop.command".
    auto inserted = [](QStringList L, int At, const QStringList &New) {
        for (int i = 0; i < New.size(); ++i)
            L.insert(At + i, New.at(i));
        return L;
    };
    auto moved = [](int From, int To) {
        return [From, To](QStringList L) {
            L.move(From, To);
            return L;
        };
    };
    const QString x1 = QStringLiteral("E:\\Music\\x1.mp3"), x2 = QStringLiteral("E:\\Music\\x2.mp3");
    const QString da = QStringLiteral("E:\\upload\\drop-a.mp3"), db = QStringLiteral("E:\\upload\\drop-b.mp3");
    const QString busy = QStringLiteral("Error: busy");
    QString mila, rivets; // captions of rows 3 and 2, read after each reset
    auto noAnswer = [](const QString &Caption, int Rest = 0) {
        QStringList s{TransLang(QStringLiteral("OAL-Chg-NoAnswer-Msg"), {Caption})};
        if (Rest > 0)
            s << TrCount(Rest, QStringLiteral("OAL-Chg-NotSent-Msg"), {Rest});
        return s;
    };
    auto wizardEdit = [&] {
        SelectOnly(l, {4});
        TModalDriver drive;
        drive.Steps << [&] { return WizardSetVolume(QStringLiteral("80")); };
        Form->Action(QStringLiteral("PLEditComm1"))->trigger();
        EXPECT_TRUE(drive.Steps.isEmpty());
    };
    const QString setvol = QStringLiteral("setvol 80.command");

    enum TAnswer { Applied, Refused, Silent };
    auto moveSaid = [&](TAnswer A, const QString &Caption, int From, int To) {
        return A == Applied   ? QStringList{TransLang(QStringLiteral("OAL-Mov-Done-Msg"), {Caption, From, To})}
               : A == Refused ? QStringList{TransLang(QStringLiteral("OAL-Mov-Refused-Msg"), {Caption, busy})}
                              : noAnswer(Caption);
    };
    // Two files from outside, before row 3.
    const std::function<QStringList(const QStringList &)> filesIn = [&](const QStringList &L) {
        return inserted(L, 3, {da, db});
    };
    const std::function<QStringList(const QStringList &)> firstFileIn = [&](const QStringList &L) {
        return inserted(L, 3, {da});
    };
    const std::function<QStringList(TAnswer)> filesSaid = [&](TAnswer A) {
        return A == Applied   ? QStringList{TransLang(QStringLiteral("OAL-Ins-Bef-Msg-2"), {2, mila})}
               : A == Refused ? QStringList{LiveRefusalText(QStringLiteral("drop-a.mp3"), busy)}
                              : noAnswer(QStringLiteral("drop-a.mp3"), 1);
    };
    struct Row {
        const char *Name;
        QString Kind; // the request the playout refuses or leaves unanswered
        std::function<void()> Do;
        // The list once the change went in, and (no answer) once its first request went in.
        std::function<QStringList(const QStringList &)> Done, FirstOnly;
        std::function<QStringList(TAnswer)> Said;
        // Said once the list was read again after no answer (none: not checked here).
        std::function<QString()> Stands = {};
    };
    const QList<Row> rows = {
        {"two songs before a row", QStringLiteral("inserttrack"),
         [&] {
             SelectOnly(l, {3});
             SelectAll(Form->ListSong);
             Form->Action(QStringLiteral("TrkAddBef1"))->trigger();
         },
         [&](const QStringList &L) { return inserted(L, 3, {x1, x2}); },
         [&](const QStringList &L) { return inserted(L, 3, {x1}); },
         [&](TAnswer A) {
             return A == Applied   ? QStringList{TransLang(QStringLiteral("OAL-Ins-Bef-Msg-2"), {2, mila})}
                    : A == Refused ? QStringList{LiveRefusalText(QStringLiteral("x1.mp3"), busy)}
                                   : noAnswer(QStringLiteral("x1.mp3"), 1);
         }},
        {"two songs after the playing title", QStringLiteral("inserttrack"),
         [&] {
             SelectOnly(l, {3});
             SelectAll(Form->ListSong);
             Form->Action(QStringLiteral("TrkAddNext1"))->trigger();
         },
         [&](const QStringList &L) { return inserted(L, 1, {x1, x2}); },
         [&](const QStringList &L) { return inserted(L, 1, {x2}); },
         [&](TAnswer A) {
             return A == Applied   ? QStringList{TransLang(QStringLiteral("OAL-Ins-Next-Msg-2"), {2})}
                    : A == Refused ? QStringList{LiveRefusalText(QStringLiteral("x2.mp3"), busy)}
                                   : noAnswer(QStringLiteral("x2.mp3"), 1);
         }},
        {"two songs at the end", QStringLiteral("inserttrack"),
         [&] {
             SelectAll(Form->ListSong);
             Form->Action(QStringLiteral("TrkAppend1"))->trigger();
         },
         [&](const QStringList &L) { return L + QStringList{x1, x2}; },
         [&](const QStringList &L) { return L + QStringList{x1}; },
         [&](TAnswer A) {
             return A == Applied   ? QStringList{TransLang(QStringLiteral("OAL-Ins-Apnd-Msg-2"), {2})}
                    : A == Refused ? QStringList{LiveRefusalText(QStringLiteral("x1.mp3"), busy)}
                                   : noAnswer(QStringLiteral("x1.mp3"), 1);
         }},
        {"a row moved down by its menu", QStringLiteral("move"),
         [&] {
             SelectOnly(l, {3});
             Form->Action(QStringLiteral("PLDown1"))->trigger();
         },
         moved(3, 4),
         {},
         [&](TAnswer A) { return moveSaid(A, mila, 4, 5); },
         [&] { return TransLang(QStringLiteral("OAL-Chg-NowAt-Msg"), {mila, QStringLiteral("5")}); }},
        {"a row dragged onto another", QStringLiteral("move"),
         [&] {
             SelectOnly(l, {2});
             DragFrom = l;
             EXPECT_TRUE(Drag(l->viewport(), QEvent::Drop, RowPoint(l, 5)));
         },
         moved(2, 5),
         {},
         [&](TAnswer A) { return moveSaid(A, rivets, 3, 6); },
         [&] { return TransLang(QStringLiteral("OAL-Chg-NowAt-Msg"), {rivets, QStringLiteral("6")}); }},
        {"a row deleted", QStringLiteral("delete"),
         [&] {
             SelectOnly(l, {3});
             Dialogs.Answers = {mrYes};
             Form->Action(QStringLiteral("PLDel1"))->trigger();
         },
         [](QStringList L) {
             L.removeAt(3);
             return L;
         },
         {},
         [&](TAnswer A) {
             return A == Applied   ? QStringList{TransLang(QStringLiteral("OAL-Del-One-Msg"), {mila, 4})}
                    : A == Refused ? QStringList{TransLang(QStringLiteral("OAL-Del-Refused-Msg"), {mila, busy})}
                                   : noAnswer(mila);
         },
         [&] { return TransLang(QStringLiteral("OAL-Chg-NotThere-Msg"), {mila}); }},
        {"a row started", QStringLiteral("play"),
         [&] {
             SelectOnly(l, {3});
             Dialogs.Answers = {mrYes};
             Form->Action(QStringLiteral("PLStart1"))->trigger();
         },
         [&](const QStringList &L) { return L; }, {},
         [&](TAnswer A) {
             return A == Applied   ? QStringList{TransLang(QStringLiteral("OAL-Start-Done-Msg"), {mila, 4})}
                    : A == Refused ? QStringList{TransLang(QStringLiteral("OAL-Start-Refused-Msg"), {mila, busy})}
                                   : noAnswer(mila);
         },
         [&] { return TransLang(QStringLiteral("OAL-Chg-Playing-Msg"), {mila}); }},
        // Refused: the new line only; the old one is put back in its place.
        {"a command line edited", QStringLiteral("inserttrack"), wizardEdit,
         [&](QStringList L) {
             L[4] = setvol;
             return L;
         },
         {},
         [&](TAnswer A) {
             return A == Applied ? QStringList{TransLang(QStringLiteral("OAL-Edit-Done-Msg"),
                                                         {QStringLiteral("stop.command"), setvol})}
                    : A == Refused
                        ? QStringList{LiveRefusalText(setvol, busy),
                                      TransLang(QStringLiteral("OAL-Edit-Back-Msg"), {QStringLiteral("stop.command")})}
                        : noAnswer(setvol);
         }},
        {"two files dropped on a row", QStringLiteral("inserttrack"),
         [&] {
             const QPoint at = l->viewport()->mapTo(Form.get(), RowPoint(l, 3));
             EXPECT_TRUE(Form->FileDrops().WMDropFiles(outside, at));
         },
         filesIn, firstFileIn, filesSaid},
        {"two files pasted before the chosen row", QStringLiteral("inserttrack"),
         [&] {
             SelectOnly(l, {3});
             auto *m = new QMimeData;
             m->setUrls({QUrl::fromLocalFile(outside.at(0)), QUrl::fromLocalFile(outside.at(1))});
             QApplication::clipboard()->setMimeData(m);
             EXPECT_TRUE(Form->FileDrops().FileFromClipbrd());
         },
         filesIn, firstFileIn, filesSaid},
        {"a playlist of the file tab sent to the end", QStringLiteral("inserttrack"),
         [&] {
             Files.Put(QStringLiteral("/lists/show.m3u8"),
                       "#EXTM3U\r\n#EXTINF:180,x\r\nE:\\Music\\x1.mp3\r\n#EXTINF:180,y\r\nE:\\Music\\x2.mp3\r\n");
             Form->SetPanelDir(QStringLiteral("PnlFTP"), QStringLiteral("/lists"));
             Form->ListFTP->clear();
             auto *row = new QTreeWidgetItem({QStringLiteral("show.m3u8")});
             SetRowImage(row, ImgPlaylist);
             Form->ListFTP->addTopLevelItem(row);
             row->setSelected(true);
             Form->PLSendExecute(Form->Action(QStringLiteral("PLSendApd1")));
             // The file is fetched on a worker before the change is sent.
             EXPECT_TRUE(WaitFor([] { return !SendBusy; }));
         },
         [&](const QStringList &L) { return L + QStringList{x1, x2}; },
         [&](const QStringList &L) { return L + QStringList{x1}; },
         [&](TAnswer A) {
             return A == Applied ? QStringList{TrCount(2, OALKey(QStringLiteral("OAL-Send-OK-Msg")), {2})}
                    : A == Refused
                        ? QStringList{TransLang(OALKey(QStringLiteral("OAL-Send-Part-Msg")), {0, 2}),
                                      LiveRefusalText(QStringLiteral("x1.mp3"), busy)}
                        : noAnswer(QStringLiteral("x1.mp3"), 1);
         }},
    };
    for (const Row &r : rows) {
        for (TAnswer a : {Applied, Refused, Silent}) {
            SCOPED_TRACE(std::string(r.Name) + (a == Applied ? ", applied" : a == Refused ? ", refused" : ", no answer"));
            Sim->Control(QStringLiteral("reset"));
            // The station's upload folder as it was: a file dropped in an
            // earlier case would give this one the next free number.
            QDir upload(station.filePath(QStringLiteral("files/upload")));
            ASSERT_TRUE(upload.removeRecursively() && QDir().mkpath(upload.path()));
            ReadOnAir();
            ASSERT_EQ(S(l->topLevelItem(4)->text(0)), "stop.command");
            mila = l->topLevelItem(3)->text(0);
            rivets = l->topLevelItem(2)->text(0);
            const QStringList before = liveFiles();
            ASSERT_EQ(before.size(), 7);
            if (a == Refused)
                Sim->Control(QStringLiteral("refuse=") + r.Kind + QStringLiteral("&text=%3Cb%3EError%3A+busy%3C%2Fb%3E") +
                             (r.Name == QLatin1String("a command line edited") ? QStringLiteral("&times=1") : QString()));
            else if (a == Silent)
                Sim->Control(QStringLiteral("applysilent=") + r.Kind);
            Sink->Spoken.clear();
            SpeechInput(); // the presenter's key or click that makes the change
            r.Do();
            ASSERT_TRUE(WaitFor([this] { return Form->Entries()->PendingLive() == 0; }, 20000));
            ASSERT_TRUE(WaitIdle());
            const QString said = Sink->Spoken.join(QLatin1Char('|'));
            for (const QString &want : r.Said(a))
                EXPECT_TRUE(said.contains(want)) << "not said: " << S(want) << "\nsaid: " << S(said);
            const QStringList expected = a == Refused                        ? before
                                         : a == Silent && r.FirstOnly ? r.FirstOnly(before)
                                                                      : r.Done(before);
            EXPECT_EQ(liveFiles(), expected);
            // The window's list shows what the playout holds now.
            EXPECT_EQ(LiveCaptions().size(), expected.size());
            // A move, delete or start made without an answer: once the list
            // was read again, what it holds for the chosen entry.
            if (a == Silent && r.Stands) {
                const QString stands = r.Stands();
                EXPECT_TRUE(WaitFor([&] { return Sink->Spoken.join(QLatin1Char('|')).contains(stands); }, 10000))
                    << "not said: " << S(stands) << "\nsaid: " << S(Sink->Spoken.join(QLatin1Char('|')));
            }
            if (a == Silent && r.Kind == QLatin1String("inserttrack") && r.FirstOnly) {
                // Once the list was read again: where the unanswered one stands.
                int at = 0;
                while (at < before.size() && expected.value(at) == before.at(at))
                    ++at;
                const QString file = expected.value(at);
                const QString stands = TransLang(QStringLiteral("OAL-Chg-NowAt-Msg"),
                                                 {file.mid(file.lastIndexOf(QLatin1Char('\\')) + 1), QString::number(at + 1)});
                EXPECT_TRUE(Sink->Spoken.join(QLatin1Char('|')).contains(stands)) << "not said: " << S(stands);
            }
            Sim->Control(QStringLiteral("refuse=&applysilent="));
        }
    }
}

// The end a presenter asks for while an on-air change or a command run now
// waits on a silent RadioBOSS: the end says what it waits for, in that
// request's words, gives it up at its bound and ends.
namespace {
struct TEndDuringSend {
    const char *Name; // the case's name in the suite
    const char *Action;
    bool Asks;             // a question to answer first
    bool OwnRow;           // said by the chosen row's caption, else by the command's
};
void PrintTo(const TEndDuringSend &C, std::ostream *Os) { *Os << C.Name; }
class EntriesEndTest : public EntriesTest, public ::testing::WithParamInterface<TEndDuringSend> {};
} // namespace

TEST_P(EntriesEndTest, TheEndDuringAnUnansweredOnAirSendSaysItAndEndsWithinItsBound) {
    const TEndDuringSend c = GetParam();
    KV_REQUIRE_SIM_STARTED(StartSim());
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    QTreeWidget *l = Form->OnAirList;
    Sim->Control(QStringLiteral("reset"));
    ReadOnAir();
    const QString caption = c.OwnRow ? l->topLevelItem(3)->text(0) : Tr(QStringLiteral("Menu-File-PLStO-Capt"));
    Sim->Control(QStringLiteral("stall=100000"));
    struct TUnstall {
        std::unique_ptr<TPlayoutSim> &S;
        ~TUnstall() { S->Control(QStringLiteral("unstall")); }
    } unstall{Sim};
    SelectOnly(l, {3});
    if (c.Asks)
        Dialogs.Answers = {mrYes};
    const int before = EndJobsRunning();
    Form->Action(QLatin1String(c.Action))->trigger();
    ASSERT_EQ(Form->Entries()->PendingLive(), 1);
    Sink->Spoken.clear();
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(Form->close());
    EXPECT_LT(t.elapsed(), 10000) << "the end waited past its bound";
    EXPECT_TRUE(Sink->Said(TransLang(QStringLiteral("OAL-Chg-Close-Wait-Spk"), {caption}))) << S(Sink->Spoken.join('|'));
    EXPECT_EQ(EndJobsRunning(), before) << "the request was not given up at the bound";
    EXPECT_EQ(Form->Entries()->PendingLive(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sends, EntriesEndTest,
    ::testing::Values(TEndDuringSend{"RowStarted", "PLStart1", true, true},
                      TEndDuringSend{"OverlaysStopped", "PLStopOL1", false, false}),
    [](const ::testing::TestParamInfo<TEndDuringSend> &I) { return std::string(I.param.Name); });

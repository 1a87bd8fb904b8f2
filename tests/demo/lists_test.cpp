// The main window's lists as a blind presenter walks them on the demo
// station: a list reached by its key with no row chosen yet chooses and says
// its first row on the first Down (or Up) instead of skipping it or staying
// silent; a row chosen before is still the list's row when the presenter
// comes back to it; the on-air list keeps the presenter's row while the
// playout's list is read again around it.
#include "support/demostation.h"
#include "support/editorlist.h"

#include "backend/curltransport.h"
#include "core/texts/texts.h"
#include "mainwindow/shell/bilder.h"
#include "mainwindow/shell/mainstate.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>
#include <gtest/gtest.h>

namespace {
// The rows the arrow keys reach, in their order: every row of a list, the
// shown nodes of a tree.
QList<QTreeWidgetItem *> RowsOf(QTreeWidget *L) {
    QList<QTreeWidgetItem *> rows;
    for (QTreeWidgetItemIterator it(L); *it; ++it) {
        bool shown = true;
        for (QTreeWidgetItem *p = (*it)->parent(); p && shown; p = p->parent())
            shown = p->isExpanded();
        if (shown)
            rows << *it;
    }
    return rows;
}

// What the voice guide says of a row contains its caption; the file lists'
// ".." row is said as the way one folder up.
QString SaidOf(const QTreeWidgetItem *Row) {
    return Row->text(0) == QLatin1String("..") ? Tr(QStringLiteral("FTP-Func-Dir-Up")) : Row->text(0);
}
// What a change of folder said: the count of the folder it landed in, never
// the one it left (Old, when it differs).
void ExpectCountOnly(const QStringList &Said, const QString &Now, const QString &Old) {
    const QString all = Said.join('|');
    EXPECT_TRUE(all.contains(Now)) << all.toStdString() << " / " << Now.toStdString();
    if (!Old.isEmpty() && Old != Now) {
        EXPECT_FALSE(all.contains(Old)) << all.toStdString() << " / " << Old.toStdString();
    }
}
} // namespace

class DemoLists : public DemoWindowTest {
protected:
    struct TList {
        const char *Name;
        QTreeWidget *List;
        int ShiftF;                   // the key (with Shift) that reaches the list
        std::function<void()> Fill;   // how the presenter gets its rows, once it has the focus
        int FirstKey = Qt::Key_Down;  // the presenter's first step in it
    };

    // The main window's lists, each reached by its key.
    QList<TList> Lists() {
        auto f5 = [this] { Demo.Key(Qt::Key_F5); };
        return {
            {"on-air list", F().OnAirList, Qt::Key_F4, nullptr},
            {"playlist editor", EditorList(F()), Qt::Key_F1,
             [this] { ASSERT_TRUE(Reported([&](auto Done) { F().LoadPlaylistFile(QStringLiteral("/Playlists/Demo.m3u8"), -1, Done); })); }},
            {"file list", F().ListFTP, Qt::Key_F2, nullptr, Qt::Key_Up},
            {"song list", F().ListSong, Qt::Key_F5, f5}, // shown at start: F5 reads its folder
            {"voice-track list", F().ListVT, Qt::Key_F6, nullptr},
            {"jingle list", F().ListJingle, Qt::Key_F7, nullptr, Qt::Key_Up},
            {"playout commands", F().ListBoss, Qt::Key_F12, nullptr},
        };
    }

    // Reaches the list by its key, once it has its rows: the presenter has
    // been in it before (its rows were read then), left it with Tab and
    // comes back.
    void Reach(const TList &L) {
        Demo.Key(Qt::Key(L.ShiftF), Qt::ShiftModifier);
        ASSERT_TRUE(Demo.WaitFor([&] { return L.List->hasFocus(); })) << L.Name;
        if (L.Fill)
            L.Fill();
        ASSERT_TRUE(Demo.WaitFor([&] { return RowsOf(L.List).size() >= 2; })) << L.Name << " has no rows";
        Demo.Key(Qt::Key_Tab);
        ASSERT_FALSE(L.List->hasFocus());
        Demo.Key(Qt::Key(L.ShiftF), Qt::ShiftModifier);
        ASSERT_TRUE(Demo.WaitFor([&] { return L.List->hasFocus(); })) << L.Name;
    }

    // Where the presenter is in a list: the row number of its one selected
    // row, which is also the current one (-1 when none is chosen); and, for
    // a failure, what the list and the window show.
    static int Chosen(QTreeWidget *L) {
        const QList<QTreeWidgetItem *> sel = L->selectedItems();
        return sel.size() == 1 && L->currentItem() == sel.first() ? int(RowsOf(L).indexOf(sel.first())) : -1;
    }
    static std::string Where(QTreeWidget *L) {
        QStringList sel;
        for (const QTreeWidgetItem *it : L->selectedItems())
            sel << it->text(0);
        QWidget *f = QApplication::focusWidget();
        const QString cur = L->currentItem() ? L->currentItem()->text(0) : QStringLiteral("none");
        return "focus " + (f ? f->objectName() : QStringLiteral("none")).toStdString() + ", current " +
               cur.toStdString() + ", selected " + sel.join('|').toStdString();
    }

    // Tells the playout simulator to insert a title, as a colleague's or the
    // scheduler's insert would.
    void InsertOnAir(int Pos, const QString &EncodedFile) {
        TCurlTransport t;
        const QString url = Demo.Sim().Site() + QStringLiteral("/?user=demo&pass=demo&action=inserttrack&pos=") +
                            QString::number(Pos) + QStringLiteral("&filename=") + EncodedFile;
        ASSERT_TRUE(t.Get(url.toUtf8()).Ok);
    }
};

TEST_F(DemoLists, TheFirstStepInAListWithoutAChosenRowChoosesAndSaysItsFirstRow) {
    ASSERT_TRUE(Demo.WaitFor([&] { return F().OnAirList->topLevelItemCount() >= 4; })) << "the on-air list did not fill";
    for (const TList &l : Lists()) {
        SCOPED_TRACE(l.Name);
        Reach(l);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(l.List->selectedItems().isEmpty()) << "a row was chosen before the presenter chose one";
        const QList<QTreeWidgetItem *> rows = RowsOf(l.List);
        Demo.TakeSpoken();

        Demo.Key(Qt::Key(l.FirstKey));
        EXPECT_EQ(Chosen(l.List), 0) << Where(l.List);
        EXPECT_TRUE(Demo.Spoken(SaidOf(rows[0]), 5000));
        // The next step goes on from there.
        Demo.Key(Qt::Key_Down);
        EXPECT_EQ(Chosen(l.List), 1) << Where(l.List);
        EXPECT_TRUE(Demo.Spoken(SaidOf(rows[1]), 5000));
    }
}

TEST_F(DemoLists, ARowChosenBeforeIsStillTheListsRowWhenThePresenterComesBack) {
    ASSERT_TRUE(Demo.WaitFor([&] { return F().OnAirList->topLevelItemCount() >= 4; })) << "the on-air list did not fill";
    const QList<TList> lists = Lists();
    // Each list gets its last row chosen with End.
    for (const TList &l : lists) {
        SCOPED_TRACE(l.Name);
        Reach(l);
        if (HasFatalFailure())
            return;
        Demo.Key(Qt::Key_End);
        ASSERT_EQ(Chosen(l.List), RowsOf(l.List).size() - 1) << Where(l.List);
    }
    // Back in each: its row is where the presenter left it, and Up goes on from it.
    for (const TList &l : lists) {
        SCOPED_TRACE(l.Name);
        const int count = int(RowsOf(l.List).size());
        Demo.Key(Qt::Key(l.ShiftF), Qt::ShiftModifier);
        ASSERT_TRUE(Demo.WaitFor([&] { return l.List->hasFocus(); }));
        // A list that is read again as its page comes back (the file list)
        // has the presenter's row again once its rows are back.
        EXPECT_TRUE(Demo.WaitFor([&] { return Chosen(l.List) == count - 1; })) << Where(l.List);
        const QList<QTreeWidgetItem *> rows = RowsOf(l.List);
        ASSERT_EQ(rows.size(), count);
        Demo.TakeSpoken();
        Demo.Key(Qt::Key_Up);
        EXPECT_EQ(Chosen(l.List), rows.size() - 2) << Where(l.List);
        EXPECT_TRUE(Demo.Spoken(SaidOf(rows[rows.size() - 2]), 5000));
    }
}

TEST_F(DemoLists, TheOnAirListKeepsThePresentersRowWhileThePlayoutsListIsReadAgain) {
    QTreeWidget *onair = F().OnAirList;
    ASSERT_TRUE(Demo.WaitFor([&] { return onair->topLevelItemCount() >= 4; })) << "the on-air list did not fill";
    const int count = onair->topLevelItemCount();
    Demo.Key(Qt::Key_F4, Qt::ShiftModifier);
    ASSERT_TRUE(Demo.WaitFor([&] { return onair->hasFocus(); }));
    ASSERT_TRUE(onair->selectedItems().isEmpty());

    // The presenter walks to the third title.
    for (int i = 0; i < 3; ++i)
        Demo.Key(Qt::Key_Down);
    ASSERT_EQ(Chosen(onair), 2) << Where(onair);
    const QString mine = onair->topLevelItem(2)->text(0);

    // A title comes in before the playing one: the playback poll sees the
    // playing title move and reads the list again. The presenter's title is
    // still chosen, one row further down, and Down goes on from it.
    int rows = count;
    auto poll = [&] {
        InsertOnAir(1, QStringLiteral("E%3A%5CMusic%5CNoon.mp3"));
        RefreshTicks = 0;
        ++rows;
        return Demo.WaitFor([&] { return onair->topLevelItemCount() == rows; });
    };
    ASSERT_TRUE(poll());
    EXPECT_EQ(Chosen(onair), 3) << Where(onair);
    EXPECT_EQ(onair->currentItem() ? onair->currentItem()->text(0) : QString(), mine);
    const QString next = onair->topLevelItem(4)->text(0);
    Demo.TakeSpoken();
    Demo.Key(Qt::Key_Down);
    EXPECT_EQ(Chosen(onair), 4) << Where(onair);
    EXPECT_TRUE(Demo.Spoken(next, 5000));

    // Unchosen with Ctrl+Space, the title stays the list's current place:
    // a read chooses nothing, and the next Down chooses that title again
    // (not the first row).
    Demo.Key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(onair->selectedItems().isEmpty()) << Where(onair);
    ASSERT_TRUE(poll());
    EXPECT_TRUE(onair->selectedItems().isEmpty()) << Where(onair);
    Demo.TakeSpoken();
    Demo.Key(Qt::Key_Down);
    EXPECT_EQ(Chosen(onair), 5) << Where(onair);
    EXPECT_EQ(onair->currentItem() ? onair->currentItem()->text(0) : QString(), next);
    EXPECT_TRUE(Demo.Spoken(next, 5000));
}

// Home and then Down, as often as the row's place from the top, reach that
// row in a list the presenter has not chosen a row in yet: Home chooses the
// first row, so no Down is spent on choosing it.
TEST_F(DemoLists, HomeAndThenDownsReachTheRowCountedFromTheTop) {
    for (const TList &l : Lists()) {
        SCOPED_TRACE(l.Name);
        Reach(l);
        if (HasFatalFailure())
            return;
        const QList<QTreeWidgetItem *> rows = RowsOf(l.List);
        ASSERT_GE(rows.size(), 2);
        const int at = int(rows.size()) - 1;
        Demo.TakeSpoken();
        Demo.Key(Qt::Key_Home);
        EXPECT_EQ(Chosen(l.List), 0) << Where(l.List);
        for (int i = 0; i < at; ++i)
            Demo.Key(Qt::Key_Down);
        EXPECT_EQ(Chosen(l.List), at) << Where(l.List);
        EXPECT_TRUE(Demo.Spoken(SaidOf(rows[at]), 5000));
    }
}

// A page key brings a source list whose folder has not been read yet: its
// emptiness is said only of a folder that is empty, once its listing is
// there; between the page and the list nothing else is said (the focus
// passing the player's buttons on its way).
TEST_F(DemoLists, APageKeySaysEmptyOnlyOfAnEmptyFolderAndNothingBetween) {
    // The jingle folder is emptied before its page is first shown.
    for (const QString &f : QDir(Demo.File(QStringLiteral("Jingles"))).entryList(QDir::Files))
        ASSERT_TRUE(QFile::remove(Demo.File(QStringLiteral("Jingles/") + f)));
    // From the song list, shown at start (its folder read).
    Demo.Key(Qt::Key_F5, Qt::ShiftModifier);
    ASSERT_TRUE(Demo.WaitFor([&] { return F().ListSong->hasFocus(); }));
    Demo.Key(Qt::Key_F5);
    ASSERT_TRUE(Demo.WaitFor([&] { return F().ListSong->topLevelItemCount() >= 2; }));
    struct TPage {
        int Key;
        QTreeWidget *List;
        const char *Hint; // the list's hint key
        int Rows;         // in its folder
    };
    const QList<TPage> pages{
        {Qt::Key_F6, F().ListVT, "PCS-VT-List-Hnt", 1},
        {Qt::Key_F7, F().ListJingle, "PCS-Jing-List-Hnt", 0},
    };
    for (const TPage &p : pages) {
        const QString hint = TrCount(p.Rows, QLatin1String(p.Hint), {p.Rows, 0});
        SCOPED_TRACE(hint.toStdString());
        const int mark = int(Demo.Queued().size());
        Demo.Key(Qt::Key(p.Key), Qt::ShiftModifier);
        ASSERT_TRUE(Demo.WaitFor([&] { return p.List->hasFocus(); }));
        EXPECT_TRUE(Demo.WaitFor([&] { return Demo.Queued().mid(mark).join('|').contains(hint); }))
            << Demo.Queued().mid(mark).join('|').toStdString();
        // Said: the page, the list while it is read, the list.
        const QStringList allowed{F().PageCtrlSrc->currentWidget()->toolTip(),
                                  Tr(QLatin1String(p.Hint) + QStringLiteral("-Load")), hint};
        const QStringList said = Demo.Queued().mid(mark);
        for (const QString &l : said)
            EXPECT_TRUE(allowed.contains(l.mid(2))) << l.toStdString() << " in " << said.join('|').toStdString();
    }
}

// The file tab's page key says one line, the list with its count of rows;
// a change of folder (Backspace up, Enter into one) says the new folder's
// count, never the old one's.
TEST_F(DemoLists, TheFileTabsPageKeySaysOneLineAndAFolderChangeTheNewCount) {
    const auto countOf = [&] {
        // The row that goes up is no entry.
        const int n = F().ListFTP->topLevelItemCount() - int(F().ListFTP->findItems(QStringLiteral(".."), Qt::MatchExactly).size());
        return TrCount(n, QStringLiteral("PCL-FTP-List-Hnt"), {n, 0});
    };
    // What a key said up to the line with the list's count of rows (read
    // once the list holds the rows Done waits for).
    const auto saidFor = [&](int Key, Qt::KeyboardModifiers Mods, const std::function<bool()> &Done) {
        const int mark = int(Demo.Queued().size());
        if (Key)
            Demo.Key(Key, Mods);
        else // the folder row's double click
            F().RunHandler(QStringLiteral("ListFTPDblClick"), F().ListFTP);
        EXPECT_TRUE(Demo.WaitFor(Done)) << Where(F().ListFTP);
        EXPECT_TRUE(Demo.WaitFor([&] { return Demo.Queued().mid(mark).join('|').contains(countOf()); }))
            << Demo.Queued().mid(mark).join('|').toStdString() << " / " << countOf().toStdString();
        return Demo.Queued().mid(mark);
    };
    // The folder is read as the page comes: that it is read may be said
    // before its count; an empty list, the page or the controls passed never.
    // The same again from the on-air list.
    QStringList said;
    for (int round = 0; round < 2; ++round) {
        Demo.Key(Qt::Key_F4, Qt::ShiftModifier);
        ASSERT_TRUE(Demo.WaitFor([&] { return F().OnAirList->hasFocus(); }));
        said = saidFor(Qt::Key_F2, Qt::ShiftModifier,
                       [&] { return F().ListFTP->hasFocus() && F().ListFTP->topLevelItemCount() > 0; });
        said.removeAll(QStringLiteral("! ") + Tr(QStringLiteral("PCL-FTP-List-Hnt-Load")));
        ASSERT_EQ(said.size(), 1) << round << ": " << said.join('|').toStdString();
    }

    // Into a folder and back up: each change says the count of the folder
    // it lands in, not the one it left.
    QTreeWidgetItem *folder = nullptr;
    for (QTreeWidgetItem *r : RowsOf(F().ListFTP))
        if (r->text(0) == QLatin1String("Music"))
            folder = r;
    ASSERT_NE(folder, nullptr) << "no music folder in the file list";
    const QString name = folder->text(0);
    F().ListFTP->setCurrentItem(folder);
    QString was = countOf();
    said = saidFor(0, Qt::NoModifier,
                   [&] { return F().ListFTP->findItems(name, Qt::MatchExactly).isEmpty() && F().ListFTP->topLevelItemCount() > 0; });
    ExpectCountOnly(said, countOf(), was);
    was = countOf();
    said = saidFor(Qt::Key_Backspace, Qt::NoModifier,
                   [&] { return !F().ListFTP->findItems(name, Qt::MatchExactly).isEmpty(); });
    ExpectCountOnly(said, countOf(), was);
    // Nothing of the folder left (its row that goes up) before.
    EXPECT_EQ(said.size(), 1) << said.join('|').toStdString();
}

// Space in a source list on its chosen row is never silent: the row is said
// again (and stays chosen).
TEST_F(DemoLists, SpaceOnTheChosenRowOfASourceListSaysIt) {
    for (const TList &l : Lists()) {
        if (l.List != F().ListSong && l.List != F().ListVT && l.List != F().ListJingle)
            continue;
        SCOPED_TRACE(l.Name);
        Reach(l);
        if (HasFatalFailure())
            return;
        const QList<QTreeWidgetItem *> rows = RowsOf(l.List);
        Demo.Key(Qt::Key(l.FirstKey));
        const int at = Chosen(l.List);
        ASSERT_GE(at, 0) << Where(l.List);
        ASSERT_TRUE(Demo.Spoken(SaidOf(rows[at]), 5000));
        Demo.TakeSpoken();
        Demo.Key(Qt::Key_Space);
        EXPECT_TRUE(Demo.Spoken(SaidOf(rows[at]), 5000));
        EXPECT_EQ(Chosen(l.List), at) << Where(l.List);
    }
}

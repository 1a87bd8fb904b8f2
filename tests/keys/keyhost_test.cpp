// The key control over a window of its own (no main window): keys pressed in
// the window's lists reach the list, page or window routine they stand for,
// as the host sees them.
#include "mainwindow/keys/keycontrol.h"

#include "core/entrykinds.h"
#include "core/kvxshared.h"
#include "mainwindow/shell/bilder.h"

#include <QAction>
#include <QApplication>
#include <QMap>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {
// The position of a name is also the index of its page in SourceTabs and SourceLists: Source(2) is
// "ListJingle", Source(7) is "ListBoss". SetUp reads one name for each source tab, so a new tab
// needs a new entry here in the same place.
const char *const kSourceNames[] = {"Song", "VT", "Jingle", "Drop", "Opener", "Promo", "Cont", "Boss"};

// Notes what the keys run, one line each: "Run Name<-Sender[:Key]",
// "Reload Panel<-List", or the routine's name.
class TFakeKeyHost : public IKeyControlHost {
public:
    explicit TFakeKeyHost(QWidget &W) : Win(W) {}
    QWidget &Window() override { return Win; }
    TKeyWidgets Widgets() override { return Parts; }
    // No handler really runs here; the call is only noted, and ":Key" is added only for a key
    // other than 0. The record button works as a toggle: while Rec is true the click ends the
    // recording, otherwise Rec takes the value of RecordStarts. With RecordStarts false,
    // Recording() still answers false after the call, which is how a refused start looks to the
    // key control.
    void RunHandler(const QString &Name, QObject *Sender, int Key) override {
        Log << QStringLiteral("Run ") + Name + QStringLiteral("<-") + (Sender ? Sender->objectName() : QString()) +
                   (Key ? QStringLiteral(":%1").arg(Key) : QString());
        // The recorder starts, unless its question was cancelled.
        if (Name == QLatin1String("bRecordClick"))
            Rec = Rec ? false : RecordStarts;
    }
    bool AskHandler(const QString &, int) override { return false; }
    // Builds the handler's name from the control's, so "ListSong" with OnSelectItem gives
    // "ListSongSelectItem", the name the Ctrl+A test expects in the log. Other events answer with
    // an empty name.
    QString BoundHandler(const QString &Control, const QString &Event) const override {
        return Event == QLatin1String("OnSelectItem") ? Control + QStringLiteral("SelectItem") : QString();
    }
    // Looks the name up with find, so an unknown name gives a null pointer and adds no entry to
    // the map.
    QAction *Action(const QString &Name) const override {
        auto it = Actions.find(Name);
        return it == Actions.end() ? nullptr : it->second;
    }
    bool OnAirTabVisible() const override { return true; }
    // Both optional pages count as shown, since the key table passes Shift+F4 and Shift+F12 on
    // while their page is hidden, and the RadioBOSS case below needs its page to turn.
    bool BossTabVisible() const override { return true; }
    // A panel without an entry in Dirs gives an empty string. That is the state of the F5 case
    // whose folder is not known.
    QString PanelDir(TPanelKind Panel) const override { return Dirs.value(int(Panel)); }
    QString EditorCaption() const override { return QString(); }
    QString PresetCaption() const override { return QString(); }
    bool SearchRunning() const override { return Searching; }
    bool StationLive() const override { return false; }
    bool UploadDirSet() const override { return false; }
    bool PlayerLoaded() const override { return false; }
    bool Recording() const override { return Rec; }
    bool SpeechExists() const override { return false; }
    int SelectedCue() const override { return -1; }
    std::optional<TpCuePoint> CuePoint(int) const override { return std::nullopt; }
    bool CuesLoading() const override { return false; }
    bool CuesOrTagsModified() const override { return false; }
    bool PlaylistChanged() const override { return false; }
    bool PresetModified() const override { return false; }
    // Notes each key offered to the song search. The Escape case expects this line ahead of
    // StopSearch, so the order of the two calls is tested too.
    bool SongSearchShortCut(int Key, Qt::KeyboardModifiers) override {
        Log << QStringLiteral("SongSearch:%1").arg(Key);
        return true;
    }
    // Clearing the flag makes SearchRunning() answer false from here on. The loop over the cases
    // does not reset Searching, so without this the F1 case after Escape would start with a search
    // still running.
    void StopSearch() override {
        Log << QStringLiteral("StopSearch");
        Searching = false;
    }
    void PopupAdminMenu() override { Log << QStringLiteral("AdminMenu"); }
    bool OnAirScreenShortCut(int) override { return false; }
    bool CueMarkShortCut(int) override { return false; }
    bool TagsShortCut(int, Qt::KeyboardModifiers) override { return false; }
    bool PasteFiles() override { return false; }
    void ShowHelp(const QString &Chapter) override { Log << QStringLiteral("Help ") + Chapter; }
    // The fixed chapter is what turns F1 into the log line "Help main".
    QString HelpContextChapter() const override { return QStringLiteral("main"); }
    void OpenVersionHistory() override {}
    void ReloadPlaylist() override { Log << QStringLiteral("ReloadPlaylist"); }
    // The panel is noted as its number and the list by its object name, so List must not be null.
    // Noting both shows that the key found the right folder and also the right list.
    void ReloadPanel(TPanelKind Panel, QTreeWidget *List) override {
        Log << QStringLiteral("Reload %1<-%2").arg(int(Panel)).arg(List->objectName());
    }
    void RefreshOnAir() override { Log << QStringLiteral("RefreshOnAir"); }
    void ReloadPresets() override { Log << QStringLiteral("ReloadPresets"); }
    void SavePlaylist() override {}
    void SavePreset() override {}
    void FieldEnter(QWidget *) override {}

    // Only a reference: the fixture owns the window and must create it before this host.
    QWidget &Win;
    TKeyWidgets Parts;
    std::map<QString, QAction *> Actions;
    QMap<int, QString> Dirs;
    bool Searching = false;
    // These flags last from one case to the next, because the loop clears only Dirs and Log. A
    // case that changes them has to put them back in its Check.
    bool Rec = false, RecordStarts = true;
    QStringList Log;
};

class KeyHostTest : public ::testing::Test {
protected:
    // Builds the window by hand and fills Parts and Actions before the key control is made, so the
    // control starts with a complete set of widgets. The window is shown and activated last,
    // because keyboard focus needs an active window.
    void SetUp() override {
        Win = std::make_unique<QWidget>();
        Win->setObjectName(QStringLiteral("Win"));
        auto *l = new QVBoxLayout(Win.get());
        Host = std::make_unique<TFakeKeyHost>(*Win);
        TKeyWidgets &w = Host->Parts;
        w.PageCtrlLeft = new QTabWidget(Win.get());
        w.PageCtrlSrc = new QTabWidget(Win.get());
        l->addWidget(w.PageCtrlLeft);
        l->addWidget(w.PageCtrlSrc);
        // Adds one tab holding one list, stores the list through the List reference and returns
        // the tab. ExtendedSelection lets several rows be selected at once, which the Ctrl+A test
        // relies on.
        const auto page = [](QTabWidget *Ctrl, const QString &Name, QTreeWidget *&List) {
            auto *tab = new QWidget;
            tab->setObjectName(QStringLiteral("Tab") + Name);
            List = new QTreeWidget(tab);
            List->setObjectName(Name);
            List->setSelectionMode(QAbstractItemView::ExtendedSelection);
            (new QVBoxLayout(tab))->addWidget(List);
            Ctrl->addTab(tab, Name);
            return tab;
        };
        // page() writes its list to a plain QTreeWidget pointer, so the editor's list goes through
        // this local before it is assigned to PlayList.
        QTreeWidget *editor = nullptr;
        w.TabPlay = page(w.PageCtrlLeft, QStringLiteral("PlayList"), editor);
        w.PlayList = editor;
        w.TabFTP = page(w.PageCtrlLeft, QStringLiteral("ListFTP"), w.ListFTP);
        w.TabPreset = page(w.PageCtrlLeft, QStringLiteral("PreTree"), w.PreTree);
        w.TabOnAirPL = page(w.PageCtrlLeft, QStringLiteral("OnAirList"), w.OnAirList);
        for (size_t i = 0; i < w.SourceTabs.size(); ++i)
            w.SourceTabs[i] = page(w.PageCtrlSrc, QStringLiteral("List") + QLatin1String(kSourceNames[i]),
                                   w.SourceLists[i]);
        // The buttons start disabled on purpose. An enabled pause or play button takes Ctrl+P
        // before the list row does, and the Ctrl+P case here expects the row to be opened.
        const auto button = [this, l](const char *Name) {
            auto *b = new QPushButton(QLatin1String(Name), Win.get());
            b->setObjectName(QLatin1String(Name));
            b->setEnabled(false);
            l->addWidget(b);
            return b;
        };
        w.BitBtnPlay = button("BitBtnPlay");
        w.BitBtnPause = button("BitBtnPause");
        w.BitBtnStop = button("BitBtnStop");
        w.BitBtnLive = button("BitBtnLive");
        w.BitBtnTags = button("BitBtnTags");
        w.bRecord = button("bRecord");
        w.BtnSongSearch = button("BtnSongSearch");
        // The search panel is a child of the first source tab, so show() makes it visible only
        // while that tab is the current page. The loop turns to that tab before each case.
        w.PnlSearch = new QWidget(w.SourceTabs[0]);
        w.PnlSearch->hide();
        // The object name equals the key in the map, because the log names the sender by its
        // object name: Delete in the on-air list must show "<-PLDel1". The window owns the actions
        // and the map only points at them.
        for (const char *n : {"PLDel1", "FTPDel1", "PreDel1"}) {
            auto *a = new QAction(Win.get());
            a->setObjectName(QLatin1String(n));
            Host->Actions[QLatin1String(n)] = a;
        }
        Keys = new TKeyControl(*Host);
        Win->show();
        QApplication::setActiveWindow(Win.get());
        QCoreApplication::processEvents();
    }
    // The window goes first, so the host still exists while the widgets are being destroyed.
    void TearDown() override {
        Win.reset();
        Host.reset();
    }
    QTreeWidget *Source(int I) const { return Host->Parts.SourceLists.at(size_t(I)); }
    // The item is added to L by its constructor and belongs to it, so clear() on the list deletes
    // it. The image number marks the kind of row, such as a folder or a song.
    QTreeWidgetItem *Row(QTreeWidget *L, const QString &Caption, int Img) {
        auto *it = new QTreeWidgetItem(L, {Caption});
        SetRowImage(it, Img);
        return it;
    }
    void Press(QWidget *Focus, int Key, Qt::KeyboardModifiers Mods) {
        Focus->setFocus();
        QCoreApplication::processEvents();
        // Stops the press if the focus did not move, since the key would then test the wrong
        // place. ASSERT_EQ leaves only this helper; the caller goes on and compares the log.
        ASSERT_EQ(Win->focusWidget(), Focus);
        QTest::keyClick(Focus, Qt::Key(Key), Mods);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> Win;
    std::unique_ptr<TFakeKeyHost> Host;
    TKeyControl *Keys = nullptr;
};

// One row of the table: Set prepares the state, Focus names the widget, Key and Mods are pressed
// on it, and Check looks at what the log cannot show. Set and Check may be null. Focus is called
// after Set, so it sees the prepared window.
struct THostCase {
    const char *Name;
    std::function<void()> Set;
    std::function<QWidget *()> Focus;
    int Key;
    Qt::KeyboardModifiers Mods;
    // The whole log in order, not a part of it. An empty list demands that the press led to no
    // noted call at all.
    QStringList Expect;
    std::function<void()> Check;
};
} // namespace

TEST_F(KeyHostTest, KeysReachTheListPageOrRoutineTheyStandFor) {
    const TKeyWidgets &w = Host->Parts;
    const auto none = Qt::NoModifier;
    const auto reload = [](TPanelKind K, const char *List) {
        return QStringLiteral("Reload %1<-%2").arg(int(K)).arg(QLatin1String(List));
    };
    const THostCase cases[] = {
        {"F5 on a folder list reads that list's own folder again",
         [this] { Host->Dirs[int(TPanelKind::Jingle)] = QStringLiteral("/jingles"); }, [this] { return Source(2); },
         Qt::Key_F5, none, {reload(TPanelKind::Jingle, "ListJingle")}, nullptr},
        {"F5 on the last folder list", [this] { Host->Dirs[int(TPanelKind::Cont)] = QStringLiteral("/cont"); },
         [this] { return Source(6); }, Qt::Key_F5, none, {reload(TPanelKind::Cont, "ListCont")}, nullptr},
        {"F5 on a folder list whose folder is not known passes on", nullptr, [this] { return Source(4); },
         Qt::Key_F5, none, {}, nullptr},
        {"F5 on the file tab", nullptr, [&w] { return w.ListFTP; }, Qt::Key_F5, none,
         {reload(TPanelKind::FTP, "ListFTP")}, nullptr},
        {"F5 on the on-air list", nullptr, [&w] { return w.OnAirList; }, Qt::Key_F5, none, {"RefreshOnAir"}, nullptr},
        {"F5 on the preset tree", nullptr, [&w] { return w.PreTree; }, Qt::Key_F5, none, {"ReloadPresets"}, nullptr},
        {"F5 on the song list with the search shown runs the search again",
         [this, &w] {
             // The folder is known here as well, so a plain reload would be possible. The expected
             // line shows that the visible search panel takes F5 ahead of the folder.
             Host->Dirs[int(TPanelKind::Song)] = QStringLiteral("/songs");
             w.PnlSearch->show();
             QCoreApplication::processEvents();
         },
         [this] { return Source(0); }, Qt::Key_F5, none, {"Run BtnSongSearchClick<-BtnSongSearch"}, nullptr},
        {"Delete in the on-air list deletes through the playlist's item",
         [this, &w] { Row(w.OnAirList, QStringLiteral("a"), ImgSong)->setSelected(true); },
         [&w] { return w.OnAirList; }, Qt::Key_Delete, none, {"Run PLDel1Execute<-PLDel1"}, nullptr},
        {"Delete in the voice tracks deletes the track of that list",
         [this] { Row(Source(1), QStringLiteral("vt"), ImgSong)->setSelected(true); }, [this] { return Source(1); },
         Qt::Key_Delete, none, {"Run TrkDel1Execute<-ListVT"}, nullptr},
        {"Ctrl+P on one song of a source list opens that row",
         [this] { Row(Source(5), QStringLiteral("p"), ImgSong)->setSelected(true); }, [this] { return Source(5); },
         Qt::Key_P, Qt::ControlModifier, {"Run TrackDblClick<-ListPromo"}, nullptr},
        {"Ctrl+R turns to the voice tracks and records", nullptr, [&w] { return w.PlayList; }, Qt::Key_R,
         Qt::ControlModifier, {"Run bRecordClick<-bRecord"},
         [this, &w] {
             // The voice tracks are index 1. The fake left Rec true after the start, so it is set
             // back here; otherwise a later Ctrl+R would stop a recording instead of starting one.
             EXPECT_EQ(w.PageCtrlSrc->currentWidget(), w.SourceTabs[1]);
             Host->Rec = false;
         }},
        {"Ctrl+R whose start was refused (its question cancelled) turns no page",
         [this, &w] {
             // With both flags false the click is still noted but Recording() stays false. The
             // page is set to 0 so that a wrong turn to page 1 would show in Check.
             Host->Rec = false;
             Host->RecordStarts = false;
             w.PageCtrlSrc->setCurrentIndex(0);
         },
         [this] { return Source(0); }, Qt::Key_R, Qt::ControlModifier, {"Run bRecordClick<-bRecord"},
         [this, &w] {
             EXPECT_EQ(w.PageCtrlSrc->currentWidget(), w.SourceTabs[0]);
             EXPECT_EQ(Win->focusWidget(), Source(0));
             Host->RecordStarts = true;
         }},
        {"Shift+F8 turns to the drop page and its list", nullptr, [&w] { return w.PlayList; }, Qt::Key_F8,
         Qt::ShiftModifier, {},
         [this, &w] {
             // The source pages follow the function keys from F5 on: F8 is three keys after F5 and
             // leads to index 3, F12 is seven after it and leads to index 7.
             EXPECT_EQ(w.PageCtrlSrc->currentWidget(), w.SourceTabs[3]);
             EXPECT_EQ(Win->focusWidget(), Source(3));
         }},
        {"Shift+F12 turns to the RadioBOSS page", nullptr, [&w] { return w.PlayList; }, Qt::Key_F12,
         Qt::ShiftModifier, {},
         [this, &w] {
             EXPECT_EQ(w.PageCtrlSrc->currentWidget(), w.SourceTabs[7]);
             EXPECT_EQ(Win->focusWidget(), Source(7));
         }},
        {"Shift+F3 turns to the presets", nullptr, [this] { return Source(0); }, Qt::Key_F3, Qt::ShiftModifier, {},
         [this, &w] {
             EXPECT_EQ(w.PageCtrlLeft->currentWidget(), w.TabPreset);
             EXPECT_EQ(Win->focusWidget(), w.PreTree);
         }},
        {"Escape stops a running search", [this] { Host->Searching = true; }, [&w] { return w.PlayList; },
         Qt::Key_Escape, none, {QStringLiteral("SongSearch:%1").arg(int(Qt::Key_Escape)), "StopSearch"}, nullptr},
        {"F1 opens the help of the place", nullptr, [&w] { return w.ListFTP; }, Qt::Key_F1, none, {"Help main"},
         nullptr},
    };
    // All cases share one window, so each starts from the same point: empty lists, search hidden,
    // first page on both sides. The log is cleared after these steps, so nothing they may cause is
    // counted.
    for (const THostCase &c : cases) {
        for (QTreeWidget *l : Win->findChildren<QTreeWidget *>())
            l->clear();
        w.PnlSearch->hide();
        w.PageCtrlLeft->setCurrentWidget(w.TabPlay);
        w.PageCtrlSrc->setCurrentWidget(w.SourceTabs[0]);
        Host->Dirs.clear();
        Host->Log.clear();
        if (c.Set)
            c.Set();
        Press(c.Focus(), c.Key, c.Mods);
        // EXPECT_EQ lets the remaining cases run after a mismatch, and the name tells which row of
        // the table failed.
        EXPECT_EQ(Host->Log, c.Expect) << c.Name;
        if (c.Check)
            c.Check();
    }
}

// One folder row and two playable rows are enough to show both rules. The log must hold exactly
// one line, so a handler run once per selected row, here twice, would fail.
TEST_F(KeyHostTest, CtrlASelectsEveryRowButTheFoldersAndRunsTheListsSelectionHandlerOnce) {
    QTreeWidget *list = Source(0);
    Row(list, QStringLiteral(".."), ImgFolder);
    Row(list, QStringLiteral("a"), ImgSong);
    Row(list, QStringLiteral("b"), ImgJingle);
    Press(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Host->Log, QStringList{"Run ListSongSelectItem<-ListSong"});
    EXPECT_FALSE(list->topLevelItem(0)->isSelected());
    EXPECT_TRUE(list->topLevelItem(1)->isSelected());
    EXPECT_TRUE(list->topLevelItem(2)->isSelected());
}

// F1 in the host's own window gives "Help main", so an empty log here shows that the key was
// ignored because of its window and not because it has no meaning.
TEST_F(KeyHostTest, KeysOfAnotherWindowAreLeftAlone) {
    QWidget other;
    auto *l = new QTreeWidget(&other);
    other.show();
    QApplication::setActiveWindow(&other);
    l->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(l, Qt::Key_F1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Host->Log.isEmpty()) << Host->Log.join(QLatin1Char(' ')).toStdString();
}

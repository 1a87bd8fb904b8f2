// The playlist entries over a host of plain lists, without the main window:
// what the selected rows of each source list become in the editor and as
// requests to the live list (the playout simulator).
#include "../commands/recordingsink.h"
#include "../playlists/fixture.h"
#include "backend/bossinstances.h"
#include "core/entrykinds.h"
#include "core/texts/texts.h"
#include "mainwindow/playlists/playlisteditor.h"
#include "mainwindow/playlists/playlistentries.h"
#include "mainwindow/shell/bilder.h"
#include "mainwindow/shell/mainstate.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QTreeWidget>
#include <QUrl>
#include <QWidget>

namespace {
std::string S(const QString &T) { return T.toStdString(); }

// Two playlist lists, a song list, a jingle list and the command list; it
// records what the entries ask of the window.
class TFakeEntriesHost : public IPlaylistEntriesHost {
public:
    TFakeEntriesHost() {
        for (QTreeWidget *l : {&Editor, &Live, &Songs, &Jingles, &Commands})
            l->setParent(&Win);
        Editor.setColumnCount(4);
        Live.setColumnCount(5);
        Editor.setSelectionMode(QAbstractItemView::ExtendedSelection);
        Live.setSelectionMode(QAbstractItemView::ExtendedSelection);
        Songs.setSelectionMode(QAbstractItemView::ExtendedSelection);
        Jingles.setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    QWidget &Window() override { return Win; }
    void SetHandler(const QString &Name, THandlerTable::THandler Fn) override { Handlers.insert(Name, Fn); }
    void BindHandler(QObject *, const QString &, const QString &) override {}
    TPlaylistEditor &PlaylistEditor() const override { return *Doc; }
    QTreeWidget *OnAirList() const override { return &Live; }
    TEntriesPage LeftPage() const override { return Page; }
    bool IsFolderList(const QTreeWidget *List) const override { return List == &Songs || List == &Jingles; }
    QString ListFolder(const QTreeWidget *List) const override {
        return List == &Songs ? SongFolder : List == &Jingles ? JingleFolder : QString();
    }
    QTreeWidget *SongList() const override { return &Songs; }
    bool SongSearchShown() const override { return false; }
    QTreeWidget *CommandList() const override { return &Commands; }
    QTreeWidget *ShownSourceList() const override { return Shown; }
    QAction *Action(const QString &) const override { return nullptr; }
    QString OnAirCaption() const override { return QString(); }
    TCommandEnv CommandEnv() const override { return {}; }
    QString CurrentTitle() const override { return QString(); }
    QTreeWidgetItem *List_AddCommand(int Index, const QString &Command) override {
        AddedCommands << QStringLiteral("%1@%2").arg(Command).arg(Index);
        auto *it = new QTreeWidgetItem({Command + QStringLiteral(".command"), QString(), QString()});
        Editor.insertTopLevelItem(Index, it);
        return it;
    }
    void RefreshOnAir(bool Local) override { Refreshes << Local; }
    void PlayListHint() override { ++Hints; }
    void FieldEnter(QWidget *) override {}

    // Runs a handler the entries registered, as an action of that name would.
    void Run(const QString &Handler, const QString &ActionName) {
        QAction a;
        a.setObjectName(ActionName);
        ASSERT_TRUE(Handlers.contains(Handler)) << S(Handler);
        Handlers.value(Handler)(THandlerCall{&a, 0});
    }

    QWidget Win;
    mutable QTreeWidget Editor, Live, Songs, Jingles, Commands;
    TEntriesPage Page = TEntriesPage::Other;
    QTreeWidget *Shown = nullptr;
    QString SongFolder = QStringLiteral("/Music"), JingleFolder;
    // The editor's document over the plain list.
    struct TDocHost : IPlaylistEditorHost {
        void ShowTarget(const QString &, const QString &) override {}
        QString OnAirCaption() const override { return QString(); }
        QString FileTabDir() const override { return QString(); }
        bool PresetLoaded() const override { return false; }
        void SetPresetModified() override {}
        void RowsChanged() override {}
    } DocHost;
    std::unique_ptr<TPlaylistEditor> Doc = std::make_unique<TPlaylistEditor>(DocHost, &Editor, nullptr);
    QHash<QString, THandlerTable::THandler> Handlers;
    QStringList AddedCommands;
    QList<bool> Refreshes;
    int Hints = 0;
};

class EntriesHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        ResetMainState();
        LoadTransTable(QStringLiteral("de"));
        Entries = new TPlaylistEntries(Host);
        Entries->Install();
        Row(Host.Songs, "x1.mp3", ImgSong);
        Row(Host.Songs, "sub", ImgFolder); // a folder row is never an entry
        Row(Host.Songs, "x2.mp3", ImgSong);
        Row(Host.Songs, "x3.mp3", ImgJingle);
        Row(Host.Jingles, "j1.mp3", ImgJingle);
        for (const char *c : {"Stop", "dummytrack"})
            Host.Commands.addTopLevelItem(new QTreeWidgetItem({QLatin1String(c)}));
    }
    void TearDown() override {
        WaitFor([this] { return Entries->PendingLive() == 0 && Entries->PendingInfo() == 0; });
        SetBossInstance(false, {});
    }
    static void Row(QTreeWidget &L, const char *Caption, int Image) {
        auto *it = new QTreeWidgetItem({QLatin1String(Caption)});
        SetRowImage(it, Image);
        L.addTopLevelItem(it);
    }
    static void Select(QTreeWidget &L, std::initializer_list<int> Rows) {
        L.clearSelection();
        for (int r : Rows)
            L.topLevelItem(r)->setSelected(true);
    }
    static QStringList Captions(const QTreeWidget &L) {
        QStringList r;
        for (int i = 0; i < L.topLevelItemCount(); ++i)
            r << L.topLevelItem(i)->text(0);
        return r;
    }
    static bool WaitFor(const std::function<bool()> &Done) {
        QDeadlineTimer dl(15000);
        while (!Done() && !dl.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return Done();
    }
    // The inserts the simulator got: "file@pos".
    QStringList Inserts() const {
        QStringList r;
        for (const QString &req : Sim->Requests()) {
            const QString c = QUrl::fromPercentEncoding(req.toUtf8());
            if (c.contains(QLatin1String("action=inserttrack")))
                r << c.section(QStringLiteral("filename="), 1).section(QLatin1Char('&'), 0, 0) + QLatin1Char('@') +
                         c.section(QStringLiteral("&pos="), 1).section(QLatin1Char('&'), 0, 0);
        }
        return r;
    }

    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    TFakeFiles Files;
    TRecordingSink Sink;
    std::unique_ptr<TPlayoutSim> Sim;
    TFakeEntriesHost Host;
    TPlaylistEntries *Entries = nullptr; // the host's window owns it
};
} // namespace

TEST_F(EntriesHostTest, LiveRequestsForTheSelectedRowsOfEachSourceList) {
    Sim = std::make_unique<TPlayoutSim>();
    KV_REQUIRE_SIM_STARTED(Sim->Running());
    Sim->Install(false);
    Host.Page = TEntriesPage::Live;
    struct Case {
        const char *Name;
        QTreeWidget *Source;
        std::initializer_list<int> Rows;
        const char *Action;
        QStringList Inserts;
        int Refreshes;
    };
    const Case cases[] = {
        // Audio rows in their order; the folder row between them is no entry.
        {"songs appended", &Host.Songs, {0, 1, 3}, "TrkAppend1",
         {"E:\\Music\\x1.mp3@-1", "E:\\Music\\x3.mp3@-1"}, 1},
        // A folder list without its folder takes no part: nothing sent, nothing read.
        {"jingles without folder", &Host.Jingles, {0}, "TrkAppend1", {}, 0},
        // A command after the playing entry, with its title.
        {"command next", &Host.Commands, {0}, "TrkAddNext1", {"stop.command@-2"}, 1},
        // A dummy track means nothing live: refused and said; the list is read again.
        {"dummy track", &Host.Commands, {1}, "TrkAppend1", {}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Host.Refreshes.clear();
        Sim->ClearRequests();
        Host.Shown = c.Source;
        Select(*c.Source, c.Rows);
        Host.Run(QStringLiteral("TrkAddExecute"), QLatin1String(c.Action));
        ASSERT_TRUE(WaitFor([this, &c] {
            return Entries->PendingLive() == 0 && Host.Refreshes.size() >= c.Refreshes;
        }));
        EXPECT_EQ(Inserts(), c.Inserts);
        EXPECT_EQ(Host.Refreshes, QList<bool>(c.Refreshes, false));
    }
    EXPECT_TRUE(Sink.Said(Tr(QStringLiteral("Trk-Cmd-Dut-PLO"))));
    EXPECT_EQ(Captions(Host.Editor), QStringList{}); // the editor is not touched
}

TEST_F(EntriesHostTest, EditorRowsForTheSelectedRowsOfEachSourceList) {
    Host.Page = TEntriesPage::Editor;
    for (const char *n : {"a.mp3", "b.mp3"})
        Host.Editor.addTopLevelItem(new QTreeWidgetItem({QLatin1String(n), QStringLiteral("E:\\m\\"),
                                                         QStringLiteral("#EXTINF:60,A - B")}));
    // Songs: a row each, in the folder's drive form, read in the background.
    Host.Shown = &Host.Songs;
    Select(Host.Songs, {0, 1, 3});
    Host.Run(QStringLiteral("TrkAddExecute"), QStringLiteral("TrkAppend1"));
    ASSERT_EQ(Captions(Host.Editor), (QStringList{"a.mp3", "b.mp3", "x1.mp3", "x3.mp3"}));
    EXPECT_EQ(S(Host.Editor.topLevelItem(2)->text(1)), "E:\\Music\\");
    EXPECT_EQ(RowImage(Host.Editor.topLevelItem(3)), ImgJingle);
    EXPECT_TRUE(Host.Doc->Document().Changed());
    EXPECT_EQ(Host.Hints, 1);
    ASSERT_TRUE(WaitFor([this] { return Entries->PendingInfo() == 0; }));
    // The start times follow the lengths above each row.
    EXPECT_EQ(S(Host.Editor.topLevelItem(2)->text(3).section(QLatin1Char(' '), 0, 1)), "+ 00:02:00");

    // A command goes before the one selected row, made by the window, and is selected.
    Host.Shown = &Host.Commands;
    Select(Host.Commands, {0});
    Select(Host.Editor, {1});
    Host.Run(QStringLiteral("TrkAddExecute"), QStringLiteral("TrkAddBef1"));
    EXPECT_EQ(Host.AddedCommands, QStringList{"stop@1"});
    EXPECT_EQ(Captions(Host.Editor), (QStringList{"a.mp3", "stop.command", "b.mp3", "x1.mp3", "x3.mp3"}));
    ASSERT_EQ(Host.Editor.selectedItems().size(), 1);
    EXPECT_EQ(S(Host.Editor.selectedItems().first()->text(0)), "stop.command");
    EXPECT_TRUE(Host.Doc->Document().Changed());
    EXPECT_EQ(Host.Hints, 2);
    EXPECT_TRUE(Host.Refreshes.isEmpty()); // the live list is not read
}

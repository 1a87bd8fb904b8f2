// A presenter's path through the preset tab of the real main window,
// offscreen, by keys and the tree's pop-up menu; what was said is read from
// the status sink that feeds the voice guide.
#include "core/texts/status.h"
#include "mainwindow/playlists/playlisteditor.h"
#include "support/editorlist.h"
#include "core/texts/texts.h"
#include "core/entrykinds.h"
#include "mainwindow/shell/bilder.h"
#include "files/listrows.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "widgets/panel.h"
#include "mainwindow/playlists/rules/entryrules.h"
#include "mainwindow/presets/presettree.h"
#include "platform/inifile.h"
#include "support/qtprint.h"
#include "support/testsupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QThreadPool>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Drives the preset tree at two depths. PresetPath starts the real window on INI files and folders
// written for the test, works it by keys and the pop-up menu, and reads the result from the
// widgets, the files on disk and the texts collected by this status sink. PresetTreeHost runs
// TPresetTree alone against a host that records what it is asked. Answers to dialogs must be
// queued before the key or action that raises the question.
class TSaid : public IStatusSink {
public:
    QString PanelText() const override { return FText; }
    void SetPanelText(const QString &Text) override { FText = Text; }
    // This and the next method answer yes so that code which first asks whether speech is
    // available still hands its text to Speak.
    bool SpeechToggleOn() const override { return true; }
    bool SpeechExists() const override { return true; }
    void Speak(const QString &Text, bool) override { Spoken << Text; }
    bool OnAirLocal() const override { return false; }
    // Looks for a part of a text, with case, in everything spoken so far. A message from an
    // earlier step of the same test counts too, so it does not prove when something was said.
    bool Heard(const QString &Text) const {
        for (const QString &s : Spoken)
            if (s.contains(Text))
                return true;
        return false;
    }
    QStringList Spoken;

private:
    QString FText;
};

// SetUp only writes the files; the window comes with Start. A test can therefore replace
// Presets.ini or the main INI file in between, and can start a second time on what the first
// window left behind.
class PresetPath : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        // The presets' folders exist on the (local) server: a loaded preset lists them.
        for (const char *d : {"s/morgen", "s/abend", "s/neu", "vt/morgen", "vt/ungespeichert", "pl"})
            QDir(Dir.Dir()).mkpath(QStringLiteral("srv/") + QLatin1String(d));
        // ActiveServer names the section Server:Standard of the next file. The host given there is
        // a local folder, srv, so remote paths such as /s/morgen are looked up in it without a
        // network.
        Dir.WriteText(QStringLiteral("Kalvora.ini"), QStringLiteral("[Init]\nActiveServer=Standard\nLanguage=de\n"));
        Dir.WriteText(QStringLiteral("Servers.ini"), QStringLiteral("[Server:Standard]\nFTP-Passive=4\nFTP-Host=") +
                                                         Dir.File(QStringLiteral("srv")) +
                                                         QStringLiteral("\nRoot-Count=1\nRoot1-Ftp=/\nRoot1-Drive=E:\\\nRoot1-Local=") +
                                                         Dir.File(QStringLiteral("srv")) + QStringLiteral("\n"));
        // Morgen is linked from the tree and Abend is not, so Abend has to appear under the
        // unlinked presets. The section Notizen means nothing to the tree and is there to show
        // that saving leaves foreign sections alone.
        Dir.WriteText(QStringLiteral("Presets.ini"),
                      QStringLiteral("[Tree]\n1=Montag\n1-1=Frühschicht|Morgen\n2=Dienstag\n"
                                     "[Presets]\nMorgen=\nAbend=\n"
                                     "[Preset_Morgen]\nPlaylist=\nSongDir=/s/morgen\nVTDir=/vt/morgen\n"
                                     "[Preset_Abend]\nSongDir=/s/abend\n"
                                     "[Notizen]\nBleibt=ja\n"));
        // The main state and the status text are global and outlive a test, so each one begins by
        // clearing them.
        ResetMainState();
        StatusMsg(QString(), false, false);
        SetStatusAcc(0);
    }
    void TearDown() override {
        // The sink is a member of this fixture but is registered globally, so it is taken out
        // before the fixture goes. The window follows, and last the thread pool is drained so that
        // no background job runs on into the next test.
        SetStatusSink(nullptr);
        Form.reset();
        QThreadPool::globalInstance()->waitForDone();
    }
    void Start() {
        // Needed for the second start within one test: what the window then shows must come from
        // the files and not from state left in memory.
        ResetMainState();
        Form = std::make_unique<TMainForm>();
        Form->Timer1->stop();
        // Registered after the window is built, so Said holds only what is spoken from here on and
        // not the messages of the construction.
        SetStatusSink(&Said);
        Tree = Form->PreTree;
    }
    // Walks the tree with the arrow keys to the row of that caption.
    void KeysTo(const QString &Caption) {
        Tree->setFocus();
        // The arrow keys visit only visible rows, so the whole tree is opened before the walk from
        // the top.
        Tree->expandAll();
        QTest::keyClick(Tree, Qt::Key_Home);
        // Stops at the first row with that caption in tree order. The limit of 40 steps ends the
        // walk for a caption that is not there, and the checks below then fail. They leave only
        // this helper; the test itself goes on.
        for (int i = 0; i < 40 && Tree->currentItem() && Tree->currentItem()->text(0) != Caption; ++i)
            QTest::keyClick(Tree, Qt::Key_Down);
        ASSERT_TRUE(Tree->currentItem());
        ASSERT_EQ(Tree->currentItem()->text(0), Caption);
    }
    // Opens the pop-up with Enter and chooses the item of that action.
    void Menu(const char *ActionName) {
        // Acts on the current row, so KeysTo comes first. The menu must open without blocking,
        // otherwise the lines below would not run while it is on view.
        QTest::keyClick(Tree, Qt::Key_Return);
        QMenu *m = Form->PopPreTree;
        ASSERT_TRUE(m->isVisible());
        QAction *a = Form->Action(QLatin1String(ActionName));
        // Enter on a disabled item would choose nothing and the test would fail later with a less
        // clear message, so the state is checked here.
        ASSERT_TRUE(a->isEnabled()) << ActionName;
        m->setActiveAction(a);
        QTest::keyClick(m, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    QStringList Shape() {
        QStringList r;
        // Reads the tree's data and not the rows of the widget. The root is left out and each
        // level below the top adds one mark, so a node two levels down starts with >>.
        for (TPreNode *n : Form->Presets()->Tree().Nodes()) {
            int depth = 0;
            for (TPreNode *p = n->Up; p && !p->IsRoot; p = p->Up)
                ++depth;
            if (!n->IsRoot)
                r << QString(depth, QLatin1Char('>')) + n->Caption +
                         (n->IsEntry() ? QLatin1Char('|') + n->Data.Preset : QString());
        }
        return r;
    }

    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    TSaid Said;
    std::unique_ptr<TMainForm> Form;
    // Owned by the window: after Form.reset() it points to nothing valid until Start sets it
    // again.
    QTreeWidget *Tree = nullptr;
};
} // namespace

TEST_F(PresetPath, LoadSaveRenameCategoryMoveAndReopen) {
    Start();
    Form->PageCtrlLeft->setCurrentWidget(Form->findChild<QWidget *>(QStringLiteral("TabPreset")));
    EXPECT_EQ(Form->PageCtrlLeft->tabText(Form->PageCtrlLeft->currentIndex()), QStringLiteral("Vorlagen"));
    // Fetched after Start because the window sets up the language; the translated tab caption
    // above depends on the same step.
    const QString unused = Tr(QStringLiteral("PCL-Pre-Tree-UnU"));
    EXPECT_EQ(Shape(), (QStringList{"Montag", ">Frühschicht|Morgen", "Dienstag", unused, ">001 Abend|Abend"}));

    // Load: the source folders follow the preset.
    KeysTo(QStringLiteral("Frühschicht"));
    Menu("PreLoad1");
    EXPECT_EQ(Form->PanelDir(TPanelKind::Song), QStringLiteral("/s/morgen"));
    EXPECT_EQ(Form->PanelDir(TPanelKind::VT), QStringLiteral("/vt/morgen"));
    EXPECT_EQ(Form->PnlPreset->text(), QStringLiteral("Morgen"));
    EXPECT_TRUE(Said.Heard(QStringLiteral("Vorlage Morgen geladen")));
    EXPECT_TRUE(Form->windowTitle().contains(QStringLiteral("Preset Morgen")));

    // A changed folder, saved with Ctrl+S on the tree.
    Form->SetPanelDir(QStringLiteral("PnlSong"), QStringLiteral("/s/neu"));
    PresetModified = true;
    // Saving asks first, and the question is raised inside the key press below, so the answer has
    // to be waiting already.
    Dialogs.Answers << mrYes;
    QTest::keyClick(Tree, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(PresetModified);
    EXPECT_TRUE(Said.Heard(QStringLiteral("Vorlage Morgen gespeichert")));
    // A newly opened reader sees only what has reached the disk, which shows that the save was
    // written and not merely kept in memory.
    EXPECT_EQ(TIniFile(Dir.File("Presets.ini"), false).ReadString("Preset_Morgen", "SongDir", ""),
              QStringLiteral("/s/neu"));

    // Rename with unsaved changes: they stay, under the new name.
    Form->SetPanelDir(QStringLiteral("PnlVT"), QStringLiteral("/vt/ungespeichert"));
    PresetModified = true;
    KeysTo(QStringLiteral("Frühschicht"));
    Dialogs.InputAnswers << QStringLiteral("Frueh");
    Form->Action(QStringLiteral("PreRen1"))->trigger(); // the menu offers it only while nothing is modified
    EXPECT_EQ(Form->PnlPreset->text(), QStringLiteral("Frueh"));
    EXPECT_TRUE(PresetModified);
    EXPECT_EQ(Form->PanelDir(TPanelKind::VT), QStringLiteral("/vt/ungespeichert"));
    {
        // Renaming must take the old section and its key in [Presets] away and carry the saved
        // values over, here the folder /s/neu from the save before.
        TIniFile f(Dir.File("Presets.ini"), false);
        EXPECT_FALSE(f.SectionExists("Preset_Morgen"));
        EXPECT_FALSE(f.ValueExists("Presets", "Morgen"));
        EXPECT_EQ(f.ReadString("Preset_Frueh", "SongDir", ""), QStringLiteral("/s/neu"));
    }
    // This save has to put the folder changed before the rename into Preset_Frueh, which shows
    // that the loaded preset now writes under its new name.
    Dialogs.Answers << mrYes;
    QTest::keyClick(Tree, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(TIniFile(Dir.File("Presets.ini"), false).ReadString("Preset_Frueh", "VTDir", ""),
              QStringLiteral("/vt/ungespeichert"));

    // A new name that exists is refused.
    KeysTo(QStringLiteral("Frühschicht"));
    // Written in lower case on purpose: the existing preset is Abend, so the comparison of names
    // must ignore case.
    Dialogs.InputAnswers << QStringLiteral("abend");
    Form->Action(QStringLiteral("PreRen1"))->trigger();
    EXPECT_TRUE(Said.Heard(Tr(QStringLiteral("Pres-Name-Err-Msg"))));
    EXPECT_EQ(Form->PnlPreset->text(), QStringLiteral("Frueh"));

    // A category under "Dienstag", and the entry moved into it.
    KeysTo(QStringLiteral("Dienstag"));
    Dialogs.InputAnswers << QStringLiteral("Spät");
    Menu("PreCatNewU1");
    KeysTo(QStringLiteral("Frühschicht"));
    // Cutting only marks the node. It stays in its place until PreAddU1 puts it below the category
    // selected next.
    Menu("PreCut1");
    KeysTo(QStringLiteral("Spät"));
    Menu("PreAddU1");
    EXPECT_EQ(Shape(), (QStringList{"Montag", "Dienstag", ">Spät", ">>Frühschicht|Frueh", unused,
                                    ">001 Abend|Abend"}));
    // The edits are in the file without a separate save, and the keys follow the new nesting: the
    // entry that was 1-1 is now 2-1-1. The category of unlinked presets is not written.
    EXPECT_EQ(TIniFile(Dir.File("Presets.ini"), false).ReadSectionValues("Tree"),
              (QStringList{"1=Montag", "2=Dienstag", "2-1=Spät", "2-1-1=Frühschicht|Frueh"}));

    // Close and start again: the tree and the presets are as left, the last
    // saved preset is selected and loaded.
    EXPECT_TRUE(Form->close());
    // Start builds the new window before the pointer would release an old one, so without this
    // line two main windows would exist for a moment.
    Form.reset();
    Start();
    EXPECT_EQ(Shape(), (QStringList{"Montag", "Dienstag", ">Spät", ">>Frühschicht|Frueh", unused,
                                    ">001 Abend|Abend"}));
    ASSERT_TRUE(Tree->currentItem());
    EXPECT_EQ(Tree->currentItem()->text(0), QStringLiteral("Frühschicht"));
    EXPECT_EQ(Form->PnlPreset->text(), QStringLiteral("Frueh"));
    EXPECT_EQ(Form->PanelDir(TPanelKind::VT), QStringLiteral("/vt/ungespeichert"));
    // The foreign section has come through the saves, the rename and the restart unchanged.
    EXPECT_EQ(TIniFile(Dir.File("Presets.ini"), false).ReadString("Notizen", "Bleibt", ""), QStringLiteral("ja"));
}

TEST_F(PresetPath, NewFileHoldsTheWeekAndNothingOfTheMainIni) {
    // SetUp has already written a presets file. Only with it removed does the start have to create
    // one.
    QFile::remove(Dir.File(QStringLiteral("Presets.ini")));
    Dir.WriteText(QStringLiteral("Kalvora.ini"),
                  QStringLiteral("[Init]\nActiveServer=Standard\nLanguage=de\nGeheim=xyz\n[Start]\nPreset=A\n"));
    Start();
    TIniFile f(Dir.File("Presets.ini"), false);
    EXPECT_EQ(f.ReadSections(), QStringList{QStringLiteral("Tree")});
    EXPECT_FALSE(Dir.ReadText(QStringLiteral("Presets.ini")).contains(QStringLiteral("xyz")));
    EXPECT_EQ(f.ReadString("Tree", "1-1", ""), Tr("Mo") + QLatin1Char(' ') + Tr("AM"));
    // The first top-level row is the root, so its children are the seven days. There are no
    // presets yet, hence no eighth child for unlinked ones.
    EXPECT_EQ(Tree->topLevelItem(0)->childCount(), 7);
}

TEST_F(PresetPath, DeleteCloneAndRefusedLoads) {
    // Fehlt is linked from the tree but has neither a key nor a section, while Unter gives
    // Dienstag a child that must go with it when it is deleted.
    Dir.WriteText(QStringLiteral("Presets.ini"),
                  QStringLiteral("[Tree]\n1=Montag\n1-1=Früh|Morgen\n1-2=Weg|Fehlt\n2=Dienstag\n2-1=Unter\n"
                                 "[Presets]\nMorgen=\nAbend=\n"
                                 "[Preset_Morgen]\nSongDir=/s/morgen\n"
                                 "[Preset_Abend]\nPlaylist=/pl/abend.m3u8\nSongDir=/s/abend\n"));
    Start();
    const QString unused = Tr(QStringLiteral("PCL-Pre-Tree-UnU"));

    // A preset whose section is gone: said, and its node marked in the tree only.
    KeysTo(QStringLiteral("Weg"));
    Menu("PreLoad1");
    EXPECT_TRUE(Said.Heard(QStringLiteral("Vorlage Fehlt nicht gefunden")));
    EXPECT_EQ(RowImage(Tree->currentItem()), int(ImgSongInvalid));
    EXPECT_EQ(Form->PnlPreset->text(), QString());

    // Loading while the editor holds unsaved edits asks first; Cancel changes nothing.
    EditorTouched(*Form);
    // Gives the edited rows a playlist name, so the question before the load can be recognised by
    // offen.m3u8.
    Form->PlaylistEditor().OpenKeptCopy(Form->EditorPlaylistFile(), QStringLiteral("/pl/offen.m3u8"));
    KeysTo(QStringLiteral("001 Abend"));
    Dialogs.Answers << mrCancel;
    Menu("PreLoad1");
    ASSERT_FALSE(Dialogs.Questions.isEmpty());
    EXPECT_TRUE(Dialogs.Questions.last().Text.contains(QStringLiteral("offen.m3u8")));
    // Cancel has to stop the load before its first effect: the folder, the name of the loaded
    // preset and the row's image all stay as they were.
    EXPECT_NE(Form->PanelDir(TPanelKind::Song), QStringLiteral("/s/abend"));
    EXPECT_EQ(Form->PnlPreset->text(), QString());
    EXPECT_EQ(RowImage(Tree->currentItem()), int(ImgPlaylist));
    Form->PlaylistEditor().Empty();

    // Clone under an existing name is refused and writes nothing.
    KeysTo(QStringLiteral("Früh"));
    Menu("PreClone1");
    KeysTo(QStringLiteral("Unter"));
    // Placing a clone asks twice, first for the caption and then for the preset's name. The
    // caption is accepted; the second answer, Abend, exists already.
    Dialogs.InputAnswers << QStringLiteral("Früh 2") << QStringLiteral("Abend");
    Menu("PreAdd1");
    EXPECT_TRUE(Said.Heard(Tr(QStringLiteral("Pres-Name-Err-Msg"))));
    // Had the clone been written over Abend, its folder would now be /s/morgen, taken from the
    // source.
    EXPECT_EQ(TIniFile(Dir.File("Presets.ini"), false).ReadString("Preset_Abend", "SongDir", ""),
              QStringLiteral("/s/abend"));

    // Deleting a linked node deletes its preset and keeps the node; deleting
    // an unlinked category removes it with its children.
    KeysTo(QStringLiteral("Früh"));
    // One answer is queued for each delete. Früh has a preset and only loses it, so its row stays
    // as a plain category; Dienstag has none and goes together with Unter.
    Dialogs.Answers << mrYes;
    QTest::keyClick(Tree, Qt::Key_Delete);
    KeysTo(QStringLiteral("Dienstag"));
    Dialogs.Answers << mrYes;
    QTest::keyClick(Tree, Qt::Key_Delete);
    // The link that failed to load is dropped with this save, as the tree showed it.
    EXPECT_EQ(Shape(), (QStringList{"Montag", ">Früh", ">Weg", unused, ">001 Abend|Abend"}));
    TIniFile f(Dir.File("Presets.ini"), false);
    EXPECT_FALSE(f.SectionExists("Preset_Morgen"));
    EXPECT_FALSE(f.ValueExists("Presets", "Morgen"));
    EXPECT_EQ(f.ReadSectionValues("Tree"), (QStringList{"1=Montag", "1-1=Früh", "1-2=Weg"}));
    EXPECT_TRUE(Said.Heard(QStringLiteral("Dienstag gelöscht")));
}

TEST_F(PresetPath, ClosingThePresetWithoutSavingThePlaylistLeavesNothingToSave) {
    Start();
    KeysTo(QStringLiteral("Frühschicht"));
    Menu("PreLoad1");
    ASSERT_EQ(Form->PnlPreset->text(), QStringLiteral("Morgen"));
    EditorTouched(*Form);
    Form->PlaylistEditor().OpenKeptCopy(Form->EditorPlaylistFile(), QStringLiteral("/pl/offen.m3u8"));
    // No gives up the edited rows. The preset then closes, and the editor must end up without a
    // name and unchanged, or the window would ask about them again.
    Dialogs.Answers << mrNo;
    Menu("PreClose1");
    EXPECT_EQ(Form->PnlPreset->text(), QString());
    EXPECT_EQ(Form->PnlPlay->text(), QString());
    EXPECT_FALSE(Form->PlaylistEditor().Document().Changed());
    EXPECT_FALSE(Form->PlaylistEditor().Document().IsNew());
    // Closing the window then asks nothing about a playlist that is gone.
    const qsizetype asked = Dialogs.Questions.size();
    EXPECT_TRUE(Form->close());
    EXPECT_EQ(Dialogs.Questions.size(), asked);
}

// A preset whose playlist cannot open now (another playlist is still being
// read into the editor) leaves the editor's rows as they are, and still
// changed: the close asks about them.
TEST_F(PresetPath, APresetLoadThatCannotOpenItsPlaylistKeepsTheEditsChanged) {
    Dir.WriteText(QStringLiteral("Presets.ini"),
                  QStringLiteral("[Tree]\n1=Montag\n1-1=Abend|Abend\n[Presets]\nAbend=\n"
                                 "[Preset_Abend]\nPlaylist=/pl/abend.m3u8\nSongDir=/s/abend\n"));
    Dir.WriteText(QStringLiteral("srv/pl/abend.m3u8"), QStringLiteral("#EXTM3U\r\nE:\\s\\abend\\x.mp3\r\n"));
    Dir.WriteText(QStringLiteral("srv/pl/leer.m3u8"), QStringLiteral("#EXTM3U\r\n"));
    Start();
    // A row put straight into the editor's list, different from anything in the two playlist
    // files, so it can be recognised afterwards.
    EditorList(*Form)->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("mine.mp3"), QStringLiteral("E:\\s\\")}));
    EditorTouched(*Form);
    Form->PlaylistEditor().OpenKeptCopy(Form->EditorPlaylistFile(), QStringLiteral("/pl/offen.m3u8"));
    // An empty playlist is being inserted: the preset's playlist cannot open meanwhile.
    Form->LoadPlaylistFile(QStringLiteral("/pl/leer.m3u8"), 0);
    // The scenario depends on the read still being under way here. Had it finished already, the
    // preset could open its playlist and the test would check nothing of interest.
    ASSERT_TRUE(Form->PlaylistLoading());
    Dialogs.Answers << mrNo;
    // Called directly and not through Menu, which runs the event loop: the read could finish there
    // before the preset asks for its playlist.
    Form->Presets()->PreLoad(QStringLiteral("Abend"));
    ASSERT_TRUE(WaitUntil([this] { return !Form->PlaylistLoading(); }));
    QCoreApplication::processEvents();
    // The inserted playlist has no entries and adds nothing, and x.mp3 from abend.m3u8 must not be
    // there either, so exactly the one edited row is left.
    ASSERT_EQ(EditorList(*Form)->topLevelItemCount(), 1);
    EXPECT_EQ(EditorList(*Form)->topLevelItem(0)->text(0), QStringLiteral("mine.mp3"));
    const qsizetype asked = Dialogs.Questions.size();
    Dialogs.Answers << mrCancel;
    // Cancel makes the query answer false. The question has to name offen.m3u8: the editor still
    // belongs to that playlist and not to the one of the preset.
    EXPECT_FALSE(Form->FormCloseQuery());
    ASSERT_EQ(Dialogs.Questions.size(), asked + 1);
    EXPECT_EQ(Dialogs.Questions.last().Text,
              TransLang(QStringLiteral("PL-Chg-Close-Qry"), {PlaylistNameSaid(QStringLiteral("/pl/offen.m3u8"))}));
}

TEST_F(PresetPath, UpAndDownByTheMenu) {
    Dir.WriteText(QStringLiteral("Presets.ini"),
                  QStringLiteral("[Tree]\n1=Mon\n1-1=a|A\n1-2=b|B\n1-3=c|C\n"));
    Start();
    KeysTo(QStringLiteral("b"));
    Menu("PreUp1");
    EXPECT_EQ(TIniFile(Dir.File("Presets.ini"), false).ReadSectionValues("Tree"),
              (QStringList{"1=Mon", "1-1=b|B", "1-2=a|A", "1-3=c|C"}));
    // b is now the first of three, and Down takes it to the end of its siblings and not one place
    // further: b, a, c becomes a, c, b.
    KeysTo(QStringLiteral("b"));
    Menu("PreDn1");
    EXPECT_EQ(TIniFile(Dir.File("Presets.ini"), false).ReadSectionValues("Tree"),
              (QStringList{"1=Mon", "1-1=a|A", "1-2=c|C", "1-3=b|B"}));
    // The last one offers no move down; its hint says so.
    KeysTo(QStringLiteral("b"));
    // Brings the actions' states and hints up to date for the current row without showing the
    // menu.
    Form->Presets()->PopPreTreePopup();
    EXPECT_FALSE(Form->Action(QStringLiteral("PreDn1"))->isEnabled());
    EXPECT_EQ(Form->Action(QStringLiteral("PreDn1"))->toolTip(), Tr(QStringLiteral("Menu-Pres-Dn-Hint-0")));
}

// The preset tree's object alone, through a stand-in for the window: what it
// asks of its host when a preset is loaded and when the presets file opens.
namespace {
// Stands in for the main window in three ways: it keeps what it is given (file, caption, modified
// mark), it records requests in Dirs, Opened and SourceListings, and it answers the rest with
// fixed values. Connection and login always answer yes and the editor is never modified, so a load
// meets no obstacle and no question.
class TFakePresetHost : public IPresetTreeHost {
public:
    QWidget &Window() override { return Win; }
    // Keeps the handler under its name, so a test can run PresetLoad as the window would, without
    // a menu or an action.
    void SetHandler(const QString &Name, THandlerTable::THandler Fn) override { Handlers.Set(Name, std::move(Fn)); }
    void BindHandler(QObject *, const QString &, const QString &) override {}
    QAction *Action(const QString &) const override { return nullptr; }
    TIniFile *PresetsFile() const override { return File.get(); }
    // Takes ownership, so opening another file releases the one before; a pointer obtained from
    // PresetsFile earlier is then no longer valid.
    void SetPresetsFile(std::unique_ptr<TIniFile> F) override { File = std::move(F); }
    TIniFile *MainIni() const override { return nullptr; }
    QStringList &PresetsInUse() override { return InUse; }
    bool PresetModified() const override { return Modified; }
    void SetPresetModified(bool M) override { Modified = M; }
    // Gives the same file name for any server section, which lets a test choose the name through
    // FileKey.
    QString PresetFileName(const QString &) const override { return FileKey; }
    QString LastPreset() const override { return QString(); }
    void StoreLastPreset(const QString &) override {}
    bool FTPIsConnected() override { return true; }
    bool FTPLoginSet() const override { return true; }
    bool FTPDoConnect() override { return true; }
    void SetPanelDir(const QString &PanelName, const QString &Dir) override { Dirs << PanelName + '=' + Dir; }
    QString PanelDir(TPanelKind) const override { return QString(); }
    void ListShownSource() override { ++SourceListings; }
    QString EditorCaption() const override { return EdCaption; }
    bool EditorModified() const override { return false; }
    bool SaveBusy() const override { return false; }
    bool FTPSaveList() override { return false; }
    void OpenInEditor(const QString &RemotePath) override { Opened << RemotePath; }
    void CloseEditorPlaylist() override {}
    QWidget *LeftPage() const override { return Left; }
    QWidget *OnAirPage() const override { return nullptr; }
    QWidget *EditorPage() const override { return EdPage; }
    bool MainInstance() const override { return false; }
    void SetWindowCaption(const QString &Suffix) override { Caption = Suffix; }
    QWidget *FocusWidget() const override { return nullptr; }
    void FieldEnter(QWidget *) override {}
    void zzz(int) override {}

    QWidget Win;
    THandlerTable Handlers;
    std::unique_ptr<TIniFile> File;
    QStringList InUse, Dirs, Opened;
    bool Modified = false;
    QString FileKey = QStringLiteral("Presets.ini");
    int SourceListings = 0;
    QString Caption;
    // The playlist editor's page, the left page on view and the editor's caption.
    QWidget *EdPage = nullptr, *Left = nullptr;
    QString EdCaption;
};

class PresetTreeHost : public ::testing::Test {
protected:
    void SetUp() override {
        // The host's window is the parent of the three widgets and of the tree object, and deletes
        // them with itself; W only holds plain pointers.
        W.Tree = new QTreeWidget(&Host.Win);
        W.Pop = new QMenu(&Host.Win);
        W.Loaded = new TPanel(&Host.Win);
        Presets = new TPresetTree(Host, W);
        Presets->Install();
    }

    TProgramDir Dir;
    TScriptedDialogs Dialogs;
    TFakePresetHost Host;
    TPresetTreeWidgets W;
    TPresetTree *Presets = nullptr; // a child of the host's window
};
} // namespace

TEST_F(PresetTreeHost, LoadingHandsEachCategoryItsFolderAndOpensThePlaylist) {
    Dir.WriteText(QStringLiteral("Presets.ini"),
                  QStringLiteral("[Tree]\n1=Mon\n1-1=Früh|Morgen\n[Presets]\nMorgen=\n"
                                 "[Preset_Morgen]\nPlaylist=/pl/morgen.m3u8\nSongDir=/s\nVTDir=/vt\nJingleDir=/j\n"
                                 "DropDir=/d\nOpenerDir=/o\nPromoDir=/p\nContribDir=/c\n"));
    // The order matters: this call hands the opened file to the host, and the next one fills the
    // widget from it.
    Presets->OpenFile(QStringLiteral("Server:Standard"));
    Presets->PreTreeGetEntries();
    // The entry lies below a category, and without the recursive flag only top-level rows would be
    // searched.
    const QList<QTreeWidgetItem *> found = W.Tree->findItems(QStringLiteral("Früh"), Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    W.Tree->setCurrentItem(found.first());

    // The handler works on the current row, which is why it is selected first. The result tells
    // that a handler of that name was found.
    EXPECT_TRUE(Host.Handlers.Run(QStringLiteral("PresetLoad"), THandlerCall{}));
    EXPECT_EQ(Host.Dirs, (QStringList{"PnlSong=/s", "PnlVT=/vt", "PnlJingle=/j", "PnlDrop=/d", "PnlOpener=/o",
                                      "PnlPromo=/p", "PnlCont=/c"}));
    EXPECT_EQ(Host.Opened, QStringList{QStringLiteral("/pl/morgen.m3u8")});
    // One listing for all seven folders: the source on view is read once after the load and not
    // again for each folder.
    EXPECT_EQ(Host.SourceListings, 1);
    EXPECT_EQ(W.Loaded->text(), QStringLiteral("Morgen"));
    EXPECT_EQ(Host.Caption, QStringLiteral("- Preset Morgen"));
}

// The window's title names the preset and the editor's playlist; a playlist
// without a name leaves no dash behind the preset.
TEST_F(PresetTreeHost, TheWindowTitleEndsWithoutADashForAnUnnamedPlaylist) {
    Dir.WriteText(QStringLiteral("Presets.ini"), QStringLiteral("[Tree]\n1=Mon\n1-1=Früh|Morgen\n[Presets]\nMorgen=\n"
                                                                 "[Preset_Morgen]\nSongDir=/s\n"));
    Presets->OpenFile(QStringLiteral("Server:Standard"));
    Presets->PreTreeGetEntries();
    const QList<QTreeWidgetItem *> found = W.Tree->findItems(QStringLiteral("Früh"), Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    W.Tree->setCurrentItem(found.first());
    ASSERT_TRUE(Host.Handlers.Run(QStringLiteral("PresetLoad"), THandlerCall{}));
    QWidget editor(&Host.Win);
    // The playlist belongs in the title while the editor's page is the one on view, so both
    // pointers name the same widget.
    Host.EdPage = Host.Left = &editor;
    // A caption of blanks counts as no name. A real path is cut down to its last part, so
    // /pl/abend.m3u8 adds only abend.m3u8.
    for (const auto &[caption, title] : {std::pair{"", "- Preset Morgen"}, std::pair{"  ", "- Preset Morgen"},
                                         std::pair{"/pl/abend.m3u8", "- Preset Morgen - abend.m3u8"}}) {
        Host.EdCaption = QLatin1String(caption);
        Presets->UpdateWindowCaption();
        EXPECT_EQ(Host.Caption, QLatin1String(title)) << caption;
    }
    // The widget is local to this test while the host lives on in the fixture, so the pointers are
    // cleared before it is destroyed.
    Host.EdPage = Host.Left = nullptr;
}

TEST_F(PresetTreeHost, PresetFileOutsideTheProgramFolderOpensTheDefaultFile) {
    struct Case {
        const char *Key, *Opened;
    };
    // A plain file name is taken as it is. One with a slash or backslash, the name .. and the
    // empty one all lead to Presets.ini in the program folder.
    const Case cases[] = {{"Presets_Studio.ini", "Presets_Studio.ini"},
                          {"../Presets_Studio.ini", "Presets.ini"},
                          {"sub/Presets_Studio.ini", "Presets.ini"},
                          {"sub\\Presets_Studio.ini", "Presets.ini"},
                          {"..", "Presets.ini"},
                          {"", "Presets.ini"}};
    for (const Case &c : cases) {
        Host.FileKey = QLatin1String(c.Key);
        Presets->OpenFile(QStringLiteral("Server:Standard"));
        ASSERT_TRUE(Host.PresetsFile()) << c.Key;
        EXPECT_EQ(Host.PresetsFile()->FileName(), Dir.File(QLatin1String(c.Opened))) << c.Key;
        // A file that was not there is made with the week in its tree.
        EXPECT_EQ(Host.PresetsFile()->ReadString("Tree", "1", ""), Tr("Mo")) << c.Key;
    }
    // Falling back is not enough: the refused path must not have been created on the way either.
    EXPECT_FALSE(QFileInfo::exists(Dir.File(QStringLiteral("../Presets_Studio.ini"))));
}

// The close asks about the loaded preset only when a save would change it:
// marked changed but as the file holds it, nothing is asked; with another
// playlist in the editor, the question comes.
TEST_F(PresetPath, TheCloseAsksAboutThePresetOnlyWhenASaveWouldChangeIt) {
    Start();
    KeysTo(QStringLiteral("Frühschicht"));
    Menu("PreLoad1");
    ASSERT_EQ(Form->PnlPreset->text(), QStringLiteral("Morgen"));
    // Morgen is stored with an empty playlist, so only with an empty editor does the window match
    // what the file holds.
    Form->PlaylistEditor().Empty();
    PresetModified = true;
    const qsizetype asked = Dialogs.Questions.size();
    EXPECT_TRUE(Form->FormCloseQuery());
    EXPECT_EQ(Dialogs.Questions.size(), asked);
    // The query above agreed to close. The mark is taken back so that the next query starts as for
    // an open window.
    Form->FClosing = false;

    // The editor names another playlist (a kept copy under that name: the
    // close asks about it first, No lets it go).
    Form->PlaylistEditor().OpenKeptCopy(Form->EditorPlaylistFile(), QStringLiteral("/pl/anders.m3u8"));
    PresetModified = true;
    // Used in this order: No gives up the playlist, then Cancel answers the question about the
    // preset and stops the close. That makes two questions more than before.
    Dialogs.Answers << mrNo << mrCancel;
    EXPECT_FALSE(Form->FormCloseQuery());
    ASSERT_EQ(Dialogs.Questions.size(), asked + 2);
    EXPECT_EQ(Dialogs.Questions.last().Text, TransLang(QStringLiteral("Pres-Chg-Close-Qry"), {QStringLiteral("Morgen")}));
    // The mark is global, so it is cleared before the window is taken down.
    PresetModified = false;
}

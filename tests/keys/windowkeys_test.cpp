// The key tables on the real main window, driven by key presses: each row
// says what the window is like, where the focus is, the key, which handlers
// ran (with their sender) and what else must hold. The rows for keys that
// type check that an edit field keeps them.
#include "keysfixture.h"
#include "core/db/dbconnection.h"
#include "mainwindow/playlists/playlisteditor.h"
#include "support/editorlist.h"

#include "core/entrykinds.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainwindow/shell/bilder.h"
#include "mainwindow/help/helpform.h"
#include "library/libraryservices.h"
#include "mainwindow/shell/mainstate.h"
#include "widgets/panel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>

namespace {
// One row of a key table, run by RunCases: Set prepares the window, Focus picks the widget that
// gets the key, then Expect and Check are compared with what happened. Set, Focus and Check may be
// null.
struct TWinCase {
    const char *Name;
    // Runs right after Reset, so it states only what differs from the state Reset leaves. Null
    // means that state will do.
    std::function<void()> Set;
    // Called after Set, so it can return a widget on a page that Set has just turned to. Null
    // stands for the playlist editor's list.
    std::function<QWidget *()> Focus;
    int Key;
    Qt::KeyboardModifiers Mods;
    // The whole list must match, in order. "TagsStep<-:10" is the handler TagsStep with no sender
    // and the key 10; "PLDel1Execute<-PLDel1" has a sender and no key. An empty list means that no
    // noted handler ran. A handler that is not noted leaves no entry, so a row about one has to
    // prove its effect in Check.
    QStringList Expect; // handler<-sender[:key]
    std::function<void()> Check;
};

// Runs tables of key presses against the real form. Handlers given to Note leave their names in
// Calls instead of being judged by their effects, and Reset brings the window and the shared
// globals back to one state between rows. googletest builds a new fixture for each test, so only
// rows of the same test can influence each other.
class WindowKeysTest : public KeysFormTest {
protected:
    void SetUp() override {
        // The base goes first because Form is used right below.
        KeysFormTest::SetUp();
        // Names whose concern is not built yet are not noted: they report
        // that they are not available (NotAvailable below).
        Note({"Settings1Execute", "ProfileMgr1Execute", "PnlTopSpeakClick", "bRecordClick", "PLDel1Execute",
              "TagsNav", "ListFTPSelectItem", "TrkEdit1Execute", "FTPEdit1Execute", "bPlayClick", "bPauseClick",
              "PlayListDblClick", "TagsStep"});
        // Stand-ins for the cue editor's controls: a plain control, a spin
        // box and an editable combo box (their line edits take the focus),
        // the tenth cue's radio button.
        auto *l = qobject_cast<QBoxLayout *>(Form->PnlTags->layout());
        // A missing layout is a fatal failure here: googletest then skips the test body, so no row
        // runs without the added controls.
        ASSERT_NE(l, nullptr);
        Plain = new QPushButton(QStringLiteral("x"), Form->PnlTags);
        Spin = new QSpinBox(Form->PnlTags);
        Combo = new QComboBox(Form->PnlTags);
        Combo->setEditable(true);
        Cue10 = new QRadioButton(Form->PnlTags);
        // Apart from its place in the panel, the object name is all that the form is given to
        // recognize this button by.
        Cue10->setObjectName(QStringLiteral("Cue10Radio"));
        QObject::connect(Cue10, &QRadioButton::clicked, [this] { ++Cue10Clicks; });
        for (QWidget *w : {static_cast<QWidget *>(Plain), static_cast<QWidget *>(Spin), static_cast<QWidget *>(Combo),
                           static_cast<QWidget *>(Cue10)})
            l->addWidget(w);
    }
    // Run before each row and once after the last. Recording, SearchRunning, CurCue and
    // UsrUploadDir live outside the fixture and would otherwise carry over. What is not listed
    // here stays as a row left it, such as AdminRunning, a replaced handler or the visibility of
    // the playout page, so a row that changes one of these must put it back or later rows must
    // allow for it.
    void Reset() {
        Form->PnlTags->hide();
        Form->PnlSearch->hide();
        Form->EdSongSearch->clear();
        Recording = false;
        SearchRunning = false;
        CurCue = -1;
        Form->PlaylistEditor().Empty();
        UsrUploadDir.clear();
        Form->Action(QStringLiteral("TagsUndo1"))->setEnabled(false);
        EditorList(*Form)->clear();
        Form->ListFTP->clear();
        Form->PageCtrlLeft->setCurrentWidget(Form->TabPlay);
        // The registered pointer is cleared before the form is deleted, so nobody can reach a
        // deleted form through HelpForm(). The F11 row relies on this too: a help form found after
        // its key press was opened by that press.
        if (THelpForm *h = HelpForm()) {
            SetHelpForm(nullptr);
            delete h;
        }
        // Keyboard focus belongs to the active window, and a help form opened by the previous row
        // may have taken that role.
        QApplication::setActiveWindow(Form.get());
        // The records are emptied after the steps above, since turning the page or clearing lists
        // can itself run handlers. What is recorded from here on comes from the row.
        Ran.clear();
        Calls.clear();
        Dialogs.Questions.clear();
        // Emptied so that a check of the panel's text sees what this row's key wrote, not a
        // message left by an earlier row.
        StatusSink().SetPanelText(QString());
    }
    // The key reached a handler whose concern is not built yet: the window
    // said so.
    std::function<void()> NotAvailable() {
        return [] { EXPECT_EQ(StatusPanelText(), Tr(QStringLiteral("Main-NotAvail-Msg"))); };
    }
    // Runs the rows in order on the same form. A focus that cannot be set is fatal and ends the
    // whole table, because a key sent to the wrong widget would prove nothing; a wrong Calls list
    // is only reported and the next row still runs. An ASSERT inside a row's Set or Check leaves
    // just that lambda.
    void RunCases(std::initializer_list<TWinCase> Cases) {
        for (const TWinCase &c : Cases) {
            Reset();
            if (c.Set)
                c.Set();
            QWidget *focus = c.Focus ? c.Focus() : EditorList(*Form);
            FocusOn(focus);
            // For the spin box and the editable combo box the focus sits in their inner line edit,
            // so a child of the wanted widget counts as well.
            ASSERT_TRUE(Form->focusWidget() == focus || focus->isAncestorOf(Form->focusWidget())) << c.Name;
            Press(focus, c.Key, c.Mods);
            // Compared before Check runs, so handlers set off by Check itself do not count.
            EXPECT_EQ(Calls, c.Expect) << c.Name;
            if (c.Check)
                c.Check();
        }
        // Leaves the globals as the rows found them, for the test that follows in the same
        // process.
        Reset();
    }
    void ShowTags() {
        Form->PnlTags->show();
        // Lets the events posted by showing the panel be handled before the row puts the focus on
        // one of its controls.
        QCoreApplication::processEvents();
    }
    // The page and the panel are shown first so that the field can take the focus. The cursor is
    // set last because setText moves it to the end of the text.
    void SearchText(const QString &Text, int Cursor) {
        Form->PageCtrlSrc->setCurrentWidget(Form->TabSong);
        Form->PnlSearch->show();
        Form->EdSongSearch->setText(Text);
        Form->EdSongSearch->setCursorPosition(Cursor);
    }
    // The constructor appends the row to L, which then owns it, so the clear calls in Reset delete
    // it. The image tells the kind of entry: in the Ctrl+A row the ImgSong rows become selected
    // and the ImgFolder row does not.
    QTreeWidgetItem *Row(QTreeWidget *L, const QString &Caption, int Img) {
        auto *it = new QTreeWidgetItem(L, {Caption});
        SetRowImage(it, Img);
        return it;
    }

    // The recorder's handler noted, and the recording started by it (or its
    // start refused, as when its question is cancelled).
    void RecordingStarts(bool Starts) {
        // This replaces the handler noted in SetUp, and Reset does not bring that one back. In the
        // first table the row for Space therefore still runs with the refusing handler of the row
        // before it, which sets Recording to false.
        Form->SetHandler(QStringLiteral("bRecordClick"), [this, Starts](const THandlerCall &C) {
            Ran << QStringLiteral("bRecordClick");
            Calls << QStringLiteral("bRecordClick<-") + (C.Sender ? C.Sender->objectName() : QString());
            Recording = Starts;
        });
    }

    // The panel is the parent of these controls and deletes them; the fixture only points at them.
    QPushButton *Plain = nullptr;
    QSpinBox *Spin = nullptr;
    QComboBox *Combo = nullptr;
    QRadioButton *Cue10 = nullptr;
    // Reset does not zero this count, so the F10 row's expected 1 holds because no earlier row of
    // its test clicks the button.
    int Cue10Clicks = 0;
};
} // namespace

// The keys while the cue editor's panel is hidden, as Reset leaves it. Several of them are pressed
// again in the next test with the panel shown, where they must do something else.
TEST_F(WindowKeysTest, FunctionKeysAndShortCutsReachTheirActions) {
    const auto none = Qt::NoModifier;
    RunCases({
        {"F10 opens the settings", nullptr, nullptr, Qt::Key_F10, none, {"Settings1Execute<-Settings1"}, nullptr},
        {"F11 opens the profile manager", nullptr, nullptr, Qt::Key_F11, none, {"ProfileMgr1Execute<-"}, nullptr},
        {"F9 opens the scheduler", nullptr, nullptr, Qt::Key_F9, none, {},
         [this] { EXPECT_EQ(Dialogs.Modals.count(QStringLiteral("SchedForm")), 1); }},
        {"Ctrl+M switches the voice", nullptr, nullptr, Qt::Key_M, Qt::ControlModifier,
         {"PnlTopSpeakClick<-PnlTopSpeak"}, nullptr},
        {"Ctrl+R records on the voice-track page", [this] { RecordingStarts(true); }, nullptr, Qt::Key_R,
         Qt::ControlModifier, {"bRecordClick<-bRecord"},
         [this] { EXPECT_EQ(Form->PageCtrlSrc->currentWidget(), Form->TabVT); }},
        {"Ctrl+R whose start was refused turns no page",
         [this] {
             // The handler runs here as well, so Calls is the same as in the row before; only the
             // page tells a refused start from a real one. It begins on TabSong, so an unwanted
             // turn to TabVT would show.
             RecordingStarts(false);
             Form->PageCtrlSrc->setCurrentWidget(Form->TabSong);
         },
         nullptr, Qt::Key_R, Qt::ControlModifier, {"bRecordClick<-bRecord"},
         [this] { EXPECT_EQ(Form->PageCtrlSrc->currentWidget(), Form->TabSong); }},
        {"Space stops the recording", [] { Recording = true; }, nullptr, Qt::Key_Space, none,
         {"bRecordClick<-bRecord"}, nullptr},
        {"Delete in the editor deletes its rows",
         [this] { Row(EditorList(*Form), QStringLiteral("a.mp3"), ImgSong)->setSelected(true); }, nullptr,
         Qt::Key_Delete, none, {"PLDel1Execute<-PLDel1"}, nullptr},
        {"Delete with nothing selected passes on", [this] { Row(EditorList(*Form), QStringLiteral("a.mp3"), ImgSong); },
         nullptr, Qt::Key_Delete, none, {}, nullptr},
        {"Ctrl+P opens the selected song as a double click does",
         [this] { Row(EditorList(*Form), QStringLiteral("a.mp3"), ImgSong)->setSelected(true); }, nullptr, Qt::Key_P,
         Qt::ControlModifier, {"PlayListDblClick<-PlayList"}, nullptr},
        {"Esc stops the file search", [] { SearchRunning = true; }, nullptr, Qt::Key_Escape, none, {},
         [] { EXPECT_FALSE(SearchRunning); }},
        {"Esc stops the running admin tool and says so at once",
         [] {
             // Both flags are needed: AdminRunning says that a tool is at work, and AdminContinue
             // is the one the key must clear for the tool to stop.
             AdminRunning = true;
             AdminContinue = true;
         },
         nullptr, Qt::Key_Escape, none, {},
         [this] {
             // No tool really runs in this row, so the cleared flag and the spoken text are the
             // whole effect. The text names the database's read timeout plus 3 seconds: a timeout
             // of 30 would be announced as 33.
             EXPECT_FALSE(AdminContinue);
             // With how long the stop may take at most.
             SpokenContains(TransLang(QStringLiteral("Adm-Stop-Msg"), {DBReadTimeoutS() + 3}));
             // Reset leaves this flag alone, and while it is set Esc in a later row would again be
             // taken as meant for the tool.
             AdminRunning = false;
         }},
        {"Ctrl+A in the file list selects the files, not the folders",
         [this] {
             Form->PageCtrlLeft->setCurrentWidget(Form->TabFTP);
             ASSERT_TRUE(WaitListings()); // the tab lists its folder first
             // The listing has to be finished before this, or its rows would arrive among the
             // three added below and shift the positions that the check uses. Calls is emptied
             // too, since the listing may have run the select handler already.
             Form->ListFTP->clear();
             Calls.clear();
             Row(Form->ListFTP, QStringLiteral("Music"), ImgFolder);
             Row(Form->ListFTP, QStringLiteral("a.mp3"), ImgSong);
             Row(Form->ListFTP, QStringLiteral("b.mp3"), ImgSong);
         },
         [this] { return Form->ListFTP; }, Qt::Key_A, Qt::ControlModifier, {"ListFTPSelectItem<-ListFTP"},
         [this] {
             // Two files become selected, yet the handler is expected once: the selection is
             // reported as a whole, not row by row.
             EXPECT_FALSE(Form->ListFTP->topLevelItem(0)->isSelected());
             EXPECT_TRUE(Form->ListFTP->topLevelItem(1)->isSelected());
             EXPECT_TRUE(Form->ListFTP->topLevelItem(2)->isSelected());
         }},
        {"F5 lists the file tab's folder again",
         [this] {
             Form->PageCtrlLeft->setCurrentWidget(Form->TabFTP);
             ASSERT_TRUE(WaitListings());
             // The file is stored after the tab's own listing has ended, and the next line proves
             // that the list does not show it yet. Its appearance later is therefore the work of
             // F5.
             PutFile(QStringLiteral("/fresh.mp3"), "x");
             ASSERT_FALSE(Captions(Form->ListFTP).contains(QStringLiteral("fresh.mp3")));
         },
         [this] { return Form->ListFTP; }, Qt::Key_F5, none, {},
         [this] {
             // The key only starts the listing, so the rows can be judged once it has ended.
             ASSERT_TRUE(WaitListings());
             EXPECT_TRUE(Captions(Form->ListFTP).contains(QStringLiteral("fresh.mp3")));
         }},
        {"Shift+F12 with the playout page hidden passes on", [this] { Form->SetTabBossVisible(false); }, nullptr,
         Qt::Key_F12, Qt::ShiftModifier, {}, [this] { EXPECT_EQ(Form->focusWidget(), EditorList(*Form)); }},
        {"Shift+F12 with the playout page focuses its list", [this] { Form->SetTabBossVisible(true); }, nullptr,
         Qt::Key_F12, Qt::ShiftModifier, {},
         [this] {
             // The page must come to the front and its list must take the focus. Reset does not
             // touch the visibility of this page, which is why both Shift+F12 rows set it
             // themselves.
             EXPECT_EQ(Form->PageCtrlSrc->currentWidget(), Form->TabBoss);
             EXPECT_EQ(Form->focusWidget(), Form->ListBoss);
         }},
        {"Shift+F1 goes to the playlist editor", [this] { Form->PageCtrlLeft->setCurrentWidget(Form->TabPreset); },
         [this] { return Form->PreTree; }, Qt::Key_F1, Qt::ShiftModifier, {},
         [this] {
             // The row starts on the presets page with the focus in its tree, so the key has to
             // change both the page and the focus.
             EXPECT_EQ(Form->PageCtrlLeft->currentWidget(), Form->TabPlay);
             EXPECT_EQ(Form->focusWidget(), EditorList(*Form));
         }},
        {"Ctrl+S asks before saving the playlist",
         [this] {
             EditorTouched(*Form);
             Form->PlaylistEditor().OpenKeptCopy(Form->EditorPlaylistFile(), QStringLiteral("/Playlists/show.m3u8"));
             // The answer is laid ready before the key press, because the question is asked while
             // the key is being handled.
             Dialogs.Answers = {mrNo};
         },
         nullptr, Qt::Key_S, Qt::ControlModifier, {},
         [this] {
             // Fatal, because first() on an empty list is not allowed. Both texts carry the bare
             // file name: "/Playlists/show.m3u8" is asked about as "show.m3u8".
             ASSERT_EQ(Dialogs.Questions.size(), 1);
             EXPECT_EQ(Dialogs.Questions.first().Text,
                       TransLang(QStringLiteral("PL-Save-Qry-Qry"), {QStringLiteral("show.m3u8")}));
             SpokenContains(TransLang(QStringLiteral("PL-Save-Qry-Msg"), {QStringLiteral("show.m3u8")}));
         }},
    });
}

// With the panel shown, the same keys mean something else. The empty lists for F10 and F11 are
// part of the proof, as Settings1Execute and ProfileMgr1Execute are noted and would appear. The
// number after TagsStep is the step in milliseconds with its direction: L gives 10, Shift+K gives
// -100 and Ctrl+L gives 1000.
TEST_F(WindowKeysTest, TheCueEditorOwnsItsKeysWhileShown) {
    const auto none = Qt::NoModifier;
    auto tags = [this] { ShowTags(); };
    auto plain = [this] { return static_cast<QWidget *>(Plain); };
    RunCases({
        {"F10 selects cue 10 instead of opening the settings", tags, plain, Qt::Key_F10, none, {},
         [this] {
             EXPECT_EQ(Cue10Clicks, 1);
             // The list counts from 0, so index 9 is the tenth cue.
             SpokenContains(Form->CuePoints.at(9).Caption + QStringLiteral(": ") + Tr(QStringLiteral("Cue-Sel-NotSet")));
         }},
        {"F9 selects cue 9 instead of the scheduler", tags, plain, Qt::Key_F9, none, {},
         [] { EXPECT_NE(StatusPanelText(), Tr(QStringLiteral("Main-NotAvail-Msg"))); }},
        {"F11 is the cue editor's help, not the profile manager", tags, plain, Qt::Key_F11, none, {},
         [] { EXPECT_NE(HelpForm(), nullptr); }},
        {"F12 does nothing", tags, plain, Qt::Key_F12, none, {},
         [] { EXPECT_EQ(QApplication::activeModalWidget(), nullptr); }},
        {"Alt+Enter shows the waveform full screen", tags, plain, Qt::Key_Return, Qt::AltModifier, {},
         [this] {
             EXPECT_EQ(StatusPanelText(), Tr(QStringLiteral("FS-On")));
             ::WaveFullLeave();
             // Reset does not end the full-screen view, so the row leaves it itself and checks
             // that the waveform panel belongs to the main window again before the next row runs.
             EXPECT_EQ(Form->findChild<QWidget *>(QStringLiteral("PnlWave"))->window(), Form.get());
         }},
        {"L steps 10 ms on", tags, plain, Qt::Key_L, none, {"TagsStep<-:10"}, nullptr},
        {"Shift+K steps 100 ms back", tags, plain, Qt::Key_K, Qt::ShiftModifier, {"TagsStep<-:-100"}, nullptr},
        {"Ctrl+L steps a second on", tags, plain, Qt::Key_L, Qt::ControlModifier, {"TagsStep<-:1000"}, nullptr},
        {"Home goes to the start", tags, plain, Qt::Key_Home, none, {"TagsNav<-TagsBeg1:1"}, nullptr},
        {"Ctrl+Z undoes the cue",
         [this] {
             ShowTags();
             // Undo needs a chosen cue and an enabled action; Reset takes both away.
             CurCue = 0;
             Form->Action(QStringLiteral("TagsUndo1"))->setEnabled(true);
         },
         plain, Qt::Key_Z, Qt::ControlModifier, {"TagsNav<-TagsUndo1"}, nullptr},
    });
}

// Each row repeats a state in which the key would act on the window and changes the focus to a
// field that accepts typing. No noted handler may run, and where there is a check the field must
// show the edit.
TEST_F(WindowKeysTest, KeysThatTypeStayInTheEditField) {
    const auto none = Qt::NoModifier;
    const QString song = Dir.File(QStringLiteral("clip/a.mp3"));
    PutFile(QStringLiteral("/../clip/a.mp3"), "x"); // a local file outside the station
    RunCases({
        {"Space in the search field types, the recording goes on",
         [this] {
             Recording = true;
             SearchText(QStringLiteral("ab"), 2);
         },
         [this] { return Form->EdSongSearch; }, Qt::Key_Space, none, {},
         [this] {
             EXPECT_EQ(Form->EdSongSearch->text(), QStringLiteral("ab "));
             EXPECT_TRUE(Recording);
         }},
        {"Delete in the search field deletes a character, not the editor's rows",
         [this] {
             // A selected row is what makes Delete run PLDel1Execute in the first table, so here
             // only the focus in the search field keeps it from running.
             Row(EditorList(*Form), QStringLiteral("a.mp3"), ImgSong)->setSelected(true);
             SearchText(QStringLiteral("abc"), 0);
         },
         [this] { return Form->EdSongSearch; }, Qt::Key_Delete, none, {},
         [this] {
             EXPECT_EQ(Form->EdSongSearch->text(), QStringLiteral("bc"));
             EXPECT_EQ(EditorList(*Form)->topLevelItemCount(), 1);
         }},
        {"Ctrl+V in the search field pastes the text, no file",
         [this, song] {
             // With an upload folder set and a local file that exists on the clipboard, pasting
             // the file would be possible, so the checks for an unchanged list and folder mean
             // something.
             UsrUploadDir = QStringLiteral("/Music/");
             SearchText(QString(), 0);
             // The clipboard takes ownership of the data, so it is not deleted here. It offers
             // text and a file at once, and the field must take the text.
             auto *m = new QMimeData;
             m->setText(QStringLiteral("xyz"));
             m->setUrls({QUrl::fromLocalFile(song)});
             QApplication::clipboard()->setMimeData(m);
         },
         [this] { return Form->EdSongSearch; }, Qt::Key_V, Qt::ControlModifier, {},
         [this] {
             EXPECT_EQ(Form->EdSongSearch->text(), QStringLiteral("xyz"));
             EXPECT_EQ(EditorList(*Form)->topLevelItemCount(), 0);
             EXPECT_TRUE(FileData(QStringLiteral("/Music/a.mp3")).isEmpty());
         }},
        {"Ctrl+Z in a spin box of the cue editor undoes the typing",
         [this] {
             // The same state as in the row where Ctrl+Z undoes the cue; only the focus differs.
             ShowTags();
             CurCue = 0;
             Form->Action(QStringLiteral("TagsUndo1"))->setEnabled(true);
         },
         [this] { return static_cast<QWidget *>(Spin); }, Qt::Key_Z, Qt::ControlModifier, {}, nullptr},
        {"Home in a combo box's line moves the cursor, not the player",
         [this] {
             ShowTags();
             // Setting the text leaves the cursor behind the "c", at 3, so reaching 0 shows that
             // Home arrived in the line.
             Combo->setEditText(QStringLiteral("abc"));
         },
         [this] { return static_cast<QWidget *>(Combo); }, Qt::Key_Home, none, {},
         [this] { EXPECT_EQ(Combo->lineEdit()->cursorPosition(), 0); }},
        {"End in a combo box's line moves the cursor",
         [this] {
             ShowTags();
             Combo->setEditText(QStringLiteral("abc"));
             // Moved to the start, since the cursor would otherwise already be at 3 and End would
             // change nothing.
             Combo->lineEdit()->setCursorPosition(0);
         },
         [this] { return static_cast<QWidget *>(Combo); }, Qt::Key_End, none, {},
         [this] { EXPECT_EQ(Combo->lineEdit()->cursorPosition(), 3); }},
        {"L in a combo box's line types",
         [this] {
             ShowTags();
             Combo->setEditText(QString());
         }, [this] { return static_cast<QWidget *>(Combo); }, Qt::Key_L,
         none, {}, [this] { EXPECT_EQ(Combo->lineEdit()->text(), QStringLiteral("l")); }},
    });
}

TEST_F(WindowKeysTest, AHeldFunctionKeyOpensItsWindowOnce) {
    Reset();
    FocusOn(EditorList(*Form));
    Press(EditorList(*Form), Qt::Key_F10);
    // The last argument marks the event as an auto-repeat, as the keyboard sends it while a key is
    // held. Calls must still hold just the entry of the first press.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(EditorList(*Form), &repeat);
    EXPECT_EQ(Calls, QStringList{"Settings1Execute<-Settings1"});
    // A held step key of the cue editor keeps stepping.
    ShowTags();
    FocusOn(Plain);
    // Sent without a first press, so the entry can come only from the repeat. Calls still holds
    // the F10 entry from above, which is why the last one is compared.
    QKeyEvent step(QEvent::KeyPress, Qt::Key_L, Qt::NoModifier, QStringLiteral("l"), true);
    QApplication::sendEvent(Plain, &step);
    ASSERT_FALSE(Calls.isEmpty());
    EXPECT_EQ(Calls.last(), QStringLiteral("TagsStep<-:10"));
    Reset();
}

// The record key is a toggle, so a repeat that got through would undo what the press had just
// done. That is why the calls are counted after each repeat.
TEST_F(WindowKeysTest, AHeldRecordKeyTogglesTheRecordingOnce) {
    Reset();
    FocusOn(EditorList(*Form));
    Press(EditorList(*Form), Qt::Key_R, Qt::ControlModifier);
    ASSERT_EQ(Calls.size(), 1);
    EXPECT_TRUE(Calls.first().startsWith(QStringLiteral("bRecordClick"))) << Calls.first().toStdString();
    // The key's repeats while it is held start nothing and stop nothing.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier, QString(), true);
    // Sent to whatever has the focus now, as a real keyboard's repeat would be, since the press
    // may have moved it.
    QApplication::sendEvent(Form->focusWidget(), &repeat);
    EXPECT_EQ(Calls.size(), 1) << Calls.join('|').toStdString();
    // Space stops a recording once, held or not.
    Calls.clear();
    // Set by hand, so that Space finds a recording to stop whatever the first half of the test
    // left.
    Recording = true;
    FocusOn(EditorList(*Form));
    Press(EditorList(*Form), Qt::Key_Space);
    ASSERT_EQ(Calls.size(), 1) << Calls.join('|').toStdString();
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(Form->focusWidget(), &held);
    EXPECT_EQ(Calls.size(), 1) << Calls.join('|').toStdString();
    Reset();
}

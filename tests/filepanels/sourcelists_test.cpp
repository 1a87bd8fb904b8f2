// The source lists and the header switches through the real main window over
// the demo station: tabs and lists by keys, the track menu's actions and what
// they say, the "Intern" box against two playout simulators, the speech
// switch; and which items the track menu offers for a selection.
#include "panelfixture.h"
#include "onair/liverequests.h"

#include "core/entrykinds.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "mainwindow/shell/bilder.h"
#include "mainwindow/filetab/filepanels.h"
#include "mainwindow/shell/mainstate.h"
#include "widgets/panel.h"
#include "mainwindow/filetab/sourcelists.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace {
class SourceListsTest : public PanelFormTest {
protected:
    void SetUp() override {
        PanelFormTest::SetUp();
        UseDemoStation();
        // The demo's own audio makes way for the files these cases count.
        for (const char *d : {"/Music", "/VoiceTracks", "/Jingles"}) {
            QDir(LocalOf(QLatin1String(d))).removeRecursively();
            MakeDir(QLatin1String(d));
        }
        PutFile(QStringLiteral("/Music/Morning.mp3"), "x");
        PutFile(QStringLiteral("/Music/notes.txt"), "x");
        MakeDir(QStringLiteral("/Music/Sub"));
        for (const char *n : {"Bye.mp3", "Hello.mp3", "Third.mp3"})
            PutFile(QStringLiteral("/VoiceTracks/") + QLatin1String(n), "x");
        PutFile(QStringLiteral("/Jingles/Station.mp3"), "x");
        // What the lists hand to other concerns is recorded here.
        TTrackCalls &calls = Form->FilePanels().TrackCalls();
        calls.PlayTrk = [this](const QString &File, bool IsStream) {
            Played << File + (IsStream ? QStringLiteral(" (stream)") : QString());
            return true;
        };
        calls.EditRemoteFile = [this](const QString &Path, const QString &Name) { Edited << Path + '|' + Name; };
        calls.SendCommandEntry = [this](const QString &Command, bool Local, std::function<void(TLiveOutcome)> Done) {
            Sent << Command + (Local ? QStringLiteral(" (local)") : QString());
            Done(SendOutcome);
            return true;
        };
        Form->SetPanelDir(QStringLiteral("PnlSong"), QStringLiteral("/Music"));
        Form->SetPanelDir(QStringLiteral("PnlVT"), QStringLiteral("/VoiceTracks"));
        Form->SetPanelDir(QStringLiteral("PnlJingle"), QStringLiteral("/Jingles"));
        // As after loading a preset: the page on view lists its folder.
        Form->FilePanels().ListShownSourcePage();
        Form->show();
        Form->activateWindow();
        ASSERT_TRUE(WaitListings());
        Dialogs.Questions.clear(); // the start's own questions
    }
    // Shows a source page by its tab and puts the focus into its list.
    void ShowSource(QWidget *Page, QTreeWidget *List) {
        ClickTab(Form->PageCtrlSrc, Page);
        ASSERT_TRUE(WaitListings());
        List->setFocus();
        QCoreApplication::processEvents();
    }
    // Selects the row with that caption by typing its first letters.
    void TypeAhead(QTreeWidget *List, const QString &Caption) {
        List->keyboardSearch(QString()); // as after a pause: a new search
        QTest::keyClicks(List, Caption.left(4));
        QCoreApplication::processEvents();
        ASSERT_EQ(List->selectedItems().size(), 1) << Caption.toStdString();
        ASSERT_EQ(List->selectedItems().first()->text(0), Caption);
    }
    // Every text spoken up to and including the first that contains Part.
    QStringList SpokenUntil(const QString &Part) {
        QStringList seen;
        WaitFor([&] {
            QMutexLocker l(&Voice->Lock);
            while (!Voice->Texts.isEmpty()) {
                seen << Voice->Texts.takeFirst();
                if (seen.last().contains(Part))
                    return true;
            }
            return false;
        }, 5000);
        EXPECT_TRUE(!seen.isEmpty() && seen.last().contains(Part))
            << "not spoken: " << Part.toStdString() << "\nspoken: " << seen.join(" / ").toStdString();
        return seen;
    }
    QStringList Played, Edited, Sent;
    TLiveOutcome SendOutcome = TLiveOutcome::Applied;
};

QStringList Rows(const QTreeWidget *L) {
    QStringList r;
    for (int i = 0; i < L->topLevelItemCount(); ++i)
        r << L->topLevelItem(i)->text(0);
    return r;
}
} // namespace

TEST_F(SourceListsTest, TabsAndListsByKeys) {
    // The source tabs by the arrow keys on their tab bar: a page fills on first view.
    QTabBar *bar = Form->PageCtrlSrc->tabBar();
    bar->setFocus();
    ASSERT_EQ(Form->PageCtrlSrc->currentWidget(), Form->TabSong);
    Key(bar, Qt::Key_Right);
    ASSERT_EQ(Form->PageCtrlSrc->currentWidget(), Form->TabVT);
    ASSERT_TRUE(WaitListings());
    SpokenContains(QStringLiteral("Moderationsordner"));
    EXPECT_EQ(Rows(Form->ListVT), (QStringList{"..", "Bye.mp3", "Hello.mp3", "Third.mp3"}));
    EXPECT_EQ(Form->ListJingle->topLevelItemCount(), 0); // not shown yet

    // Backspace goes up; at the top it says so and changes nothing.
    QTreeWidget *vt = Form->ListVT;
    vt->setFocus();
    Key(vt, Qt::Key_Backspace);
    ASSERT_TRUE(WaitListings());
    SpokenContains(QStringLiteral("Moderationsordner /"));
    EXPECT_EQ(Form->PanelDir(TPanelKind::VT), QStringLiteral("/"));
    const QStringList top = Rows(vt);
    EXPECT_FALSE(top.contains(QStringLiteral("..")));
    Key(vt, Qt::Key_Backspace);
    SpokenContains(QStringLiteral("Schon im obersten Ordner"));
    ASSERT_TRUE(WaitListings());
    EXPECT_EQ(Rows(vt), top);
    EXPECT_EQ(Form->PanelDir(TPanelKind::VT), QStringLiteral("/"));

    // Typing selects by the first letters, and the list says its new row.
    ShowSource(Form->TabSong, Form->ListSong);
    QTreeWidget *songs = Form->ListSong;
    ASSERT_EQ(Rows(songs), (QStringList{"..", "Sub", "Morning.mp3", "notes.txt"}));
    TypeAhead(songs, QStringLiteral("notes.txt"));
    SpokenContains(QStringLiteral("notes.txt"));
    EXPECT_TRUE(songs->toolTip().contains(QStringLiteral("markiert: notes.txt"))) << songs->toolTip().toStdString();
    // A list without the focus keeps its hint when its selection changes.
    const QString vtHint = vt->toolTip();
    vt->topLevelItem(1)->setSelected(true);
    EXPECT_EQ(vt->toolTip(), vtHint);

    // Enter on a file opens the track menu at its row; on a folder it opens the folder.
    TypeAhead(songs, QStringLiteral("Morning.mp3"));
    Key(songs, Qt::Key_Return);
    SpokenContains(QStringLiteral("für Morning.mp3"));
    QMenu *m = OpenMenu();
    ASSERT_EQ(m, Form->PopTracks);
    m->close();
    TypeAhead(songs, QStringLiteral("Sub"));
    Key(songs, Qt::Key_Return);
    ASSERT_TRUE(WaitListings());
    SpokenContains(QStringLiteral("Musikordner /Music/Sub"));
    EXPECT_EQ(Rows(songs), (QStringList{".."}));
    EXPECT_EQ(OpenMenu(), nullptr);

    // Several rows selected: the menu for all of them at the list's top. The
    // page shown again is not listed again.
    ClickTab(Form->PageCtrlSrc, Form->TabVT);
    EXPECT_EQ(Form->FilePanels().PendingListings(), 0);
    vt->setFocus();
    Key(vt, Qt::Key_Home);
    vt->selectAll();
    Key(vt, Qt::Key_Return);
    SpokenContains(QStringLiteral("Menü"));
    ASSERT_EQ(OpenMenu(), Form->PopTracks);
    OpenMenu()->close();

    // The left tabs by the arrow keys; Backspace does nothing in the playlist editor.
    QTabBar *left = Form->PageCtrlLeft->tabBar();
    left->setFocus();
    Form->PageCtrlLeft->setCurrentWidget(Form->TabPlay);
    Key(left, Qt::Key_Right);
    ASSERT_EQ(Form->PageCtrlLeft->currentWidget(), Form->TabFTP);
    ASSERT_TRUE(WaitListings());
    SpokenContains(QStringLiteral("Dateien auf dem Server"));

    // In the file tab the ".." row opens by Enter even while folders open their menu.
    OpenFtpFolderOnEnter = false;
    Form->FilePanels().ShowFtpFolder(QStringLiteral("/Music"));
    ASSERT_TRUE(WaitListings());
    QTreeWidget *files = Form->ListFTP;
    files->setFocus();
    Key(files, Qt::Key_End);
    Key(files, Qt::Key_Home);
    ASSERT_EQ(files->selectedItems().first()->text(0), QStringLiteral(".."));
    Key(files, Qt::Key_Return);
    ASSERT_TRUE(WaitListings());
    EXPECT_EQ(Form->PanelDir(TPanelKind::FTP), QStringLiteral("/"));
    EXPECT_EQ(OpenMenu(), nullptr);
}

TEST_F(SourceListsTest, TrackMenuActionsOnTheDemoStation) {
    Dialogs.Answers = {mrYes, mrYes, mrYes};
    RefreshTicks = 200;
    Form->BOSS_L_Site = QStringLiteral("http://127.0.0.1:1");
    Form->BOSS_L_Pass = QStringLiteral("pw");
    const struct {
        const char *Name;
        QWidget *TMainForm::*Page;
        QTreeWidget *TMainForm::*List;
        const char *Row, *Action, *Said;
        std::function<void()> Check;
    } cases[] = {
        {"pre-listen a song", &TMainForm::TabSong, &TMainForm::ListSong, "Morning.mp3", "TrkPlay1", nullptr,
         [this] { EXPECT_EQ(Played, QStringList{"/Music/Morning.mp3"}); }},
        {"edit a text file", &TMainForm::TabSong, &TMainForm::ListSong, "notes.txt", "TrkEdit1", nullptr,
         [this] { EXPECT_EQ(Edited, QStringList{"/Music/notes.txt|notes.txt"}); }},
        {"show the folder in the file tab", &TMainForm::TabJingle, &TMainForm::ListJingle, "Station.mp3",
         "TrkFTPNav1", "Jingle-Ordner /Jingles im Dateireiter",
         [this] {
             EXPECT_EQ(Form->PageCtrlLeft->currentWidget(), Form->TabFTP);
             EXPECT_EQ(Form->PanelDir(TPanelKind::FTP), QStringLiteral("/Jingles"));
         }},
        {"delete a voice track", &TMainForm::TabVT, &TMainForm::ListVT, "Hello.mp3", "TrkDel1",
         "Datei gelöscht",
         [this] {
             EXPECT_FALSE(QFile::exists(LocalOf(QStringLiteral("/VoiceTracks/Hello.mp3"))));
             ASSERT_TRUE(WaitListings());
             EXPECT_EQ(Rows(Form->ListVT), (QStringList{"..", "Bye.mp3", "Third.mp3"}));
         }},
        {"run a command now", &TMainForm::TabBoss, &TMainForm::ListBoss, "Stop", "TrkSend1",
         "Kommando Stop ausgeführt",
         [this] {
             EXPECT_EQ(Sent, QStringList{"stop"});
             EXPECT_EQ(RefreshTicks, 50); // the on-air display follows within 5 s
         }},
        {"run a command on the local instance", &TMainForm::TabBoss, &TMainForm::ListBoss, "Stop", "TrkSendLocal1",
         "Kommando Stop intern ausgeführt",
         [this] {
             EXPECT_EQ(Sent, (QStringList{"stop", "stop (local)"}));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QTreeWidget *list = (*Form).*c.List;
        ShowSource((*Form).*c.Page, list);
        TypeAhead(list, QString::fromUtf8(c.Row));
        Key(list, Qt::Key_Return);
        ASSERT_TRUE(ChooseInMenu(QLatin1String(c.Action)));
        if (c.Said)
            SpokenContains(QString::fromUtf8(c.Said));
        c.Check();
    }
    // The questions asked. Their text is spoken first, but a scripted answer
    // comes at once, and the list's reload may cut that speech off.
    ASSERT_EQ(Dialogs.Questions.size(), 3);
    EXPECT_EQ(Dialogs.Questions[0].Text, QStringLiteral("Die Datei Hello.mp3 auf dem Server löschen?"));
    EXPECT_EQ(Dialogs.Questions[1].Text, QStringLiteral("Das Kommando Stop jetzt in RadioBOSS ausführen?"));
    EXPECT_EQ(Dialogs.Questions[2].Text, QStringLiteral("Das Kommando Stop jetzt in der internen Instanz ausführen?"));
    EXPECT_TRUE(Played.size() == 1 && Edited.size() == 1);

    // A refused command says so and leaves the refresh alone; one that got
    // no answer is said as such (it may have been carried out).
    const struct {
        TLiveOutcome Outcome;
        const char *Said;
    } failed[] = {{TLiveOutcome::Refused, "Kommando Stop ließ sich nicht ausführen"},
                  {TLiveOutcome::NoAnswer, "Kommando Stop: RadioBOSS antwortet nicht"}};
    for (const auto &f : failed) {
        SendOutcome = f.Outcome;
        RefreshTicks = 200;
        Dialogs.Answers = {mrYes};
        Key(Form->ListBoss, Qt::Key_Return);
        ASSERT_TRUE(ChooseInMenu(QStringLiteral("TrkSend1")));
        SpokenContains(QString::fromUtf8(f.Said));
        EXPECT_EQ(RefreshTicks, 200);
    }
}

TEST_F(SourceListsTest, TheDeleteKeyPathDeletesWithYesToAllAndOtherActionsCannot) {
    ShowSource(Form->TabVT, Form->ListVT);
    QTreeWidget *vt = Form->ListVT;
    vt->selectAll(); // the ".." row is no file and is passed over
    // Another action bound to the handler by mistake deletes nothing.
    Form->RunHandler(QStringLiteral("TrkDel1Execute"), Form->Action(QStringLiteral("TrkPlay1")));
    EXPECT_TRUE(Dialogs.Questions.isEmpty());
    // The key table hands the list itself to the handler.
    Dialogs.Answers = {mrNo, mrYesToAll};
    Form->RunHandler(QStringLiteral("TrkDel1Execute"), vt);
    ASSERT_EQ(Dialogs.Questions.size(), 2); // no question after Yes to all
    EXPECT_EQ(Dialogs.Questions[1].Text, QStringLiteral("Die Datei Hello.mp3 auf dem Server löschen?"));
    SpokenContains(QStringLiteral("2 Dateien gelöscht"));
    EXPECT_TRUE(QFile::exists(LocalOf(QStringLiteral("/VoiceTracks/Bye.mp3"))));
    EXPECT_FALSE(QFile::exists(LocalOf(QStringLiteral("/VoiceTracks/Hello.mp3"))));
    EXPECT_FALSE(QFile::exists(LocalOf(QStringLiteral("/VoiceTracks/Third.mp3"))));
    ASSERT_TRUE(WaitListings());
    EXPECT_EQ(Rows(vt), (QStringList{"..", "Bye.mp3"}));
    // Cancel ends at once.
    PutFile(QStringLiteral("/VoiceTracks/Four.mp3"), "x");
    Form->FilePanels().FTPLoadDir(QStringLiteral("/VoiceTracks"), vt);
    ASSERT_TRUE(WaitListings());
    vt->selectAll();
    Dialogs.Answers = {mrCancel};
    Form->RunHandler(QStringLiteral("TrkDel1Execute"), vt);
    SpokenContains(QStringLiteral("Löschen abgebrochen"));
    EXPECT_EQ(Dialogs.Questions.size(), 3);
    EXPECT_TRUE(QFile::exists(LocalOf(QStringLiteral("/VoiceTracks/Bye.mp3"))));
}

TEST_F(SourceListsTest, ASongSearchResultIsPlayedEditedAndDeletedInItsOwnFolder) {
    PutFile(QStringLiteral("/Archive/Deep.mp3"), "x");
    PutFile(QStringLiteral("/Music/Deep.mp3"), "x");
    QTreeWidget *songs = Form->ListSong;
    songs->clear();
    // Rows as the song search leaves them: the file's folder as the one sub-item.
    for (const char *n : {"Deep.mp3", "readme.txt"}) {
        auto *it = new QTreeWidgetItem(songs, {QLatin1String(n), QStringLiteral("/Archive")});
        SetRowImage(it, FileImageIndex(it->text(0)));
    }
    songs->setFocus();
    // Opening the row (its double click, Ctrl+P) pre-listens it.
    songs->setCurrentItem(songs->topLevelItem(0));
    Form->RunHandler(QStringLiteral("TrackDblClick"), songs);
    EXPECT_EQ(Played, QStringList{"/Archive/Deep.mp3"});
    // Ctrl+E and Delete hand the list to the actions.
    songs->setCurrentItem(songs->topLevelItem(1));
    Form->RunHandler(QStringLiteral("TrkEdit1Execute"), songs);
    EXPECT_EQ(Edited, QStringList{"/Archive/readme.txt|readme.txt"});
    songs->setCurrentItem(songs->topLevelItem(0));
    Dialogs.Answers = {mrYes};
    Form->RunHandler(QStringLiteral("TrkDel1Execute"), songs);
    SpokenContains(QStringLiteral("Datei gelöscht"));
    EXPECT_FALSE(QFile::exists(LocalOf(QStringLiteral("/Archive/Deep.mp3"))));
    EXPECT_TRUE(QFile::exists(LocalOf(QStringLiteral("/Music/Deep.mp3"))));
}

TEST_F(SourceListsTest, SpeechSwitchSpeaksItsStateInTheRightOrder) {
    Form->SetPnlTopVisible(true);
    Form->SetSpeechToggleVisible(true);
    QCoreApplication::processEvents();
    auto colour = [this] { return Form->PnlTopSpeak->palette().color(QPalette::Window); };
    ASSERT_EQ(colour(), QColor(Qt::green));
    // Off: said while still on, then red; texts after that stay silent.
    QTest::mouseClick(Form->PnlTopSpeak, Qt::LeftButton);
    SpokenUntil(QStringLiteral("Sprachausgabe aus"));
    EXPECT_EQ(colour(), QColor(Qt::red));
    StatusAdd(QStringLiteral("unheard"), true);
    // On: lime first, then said.
    QTest::mouseClick(Form->PnlTopSpeak, Qt::LeftButton);
    EXPECT_EQ(colour(), QColor(Qt::green));
    const QStringList said = SpokenUntil(QStringLiteral("Sprachausgabe an"));
    EXPECT_FALSE(said.contains(QStringLiteral("unheard"))) << said.join(" / ").toStdString();
}

TEST_F(SourceListsTest, TheHeaderKeepsRoomForTheSpeechSwitchWhileItIsHidden) {
    Form->SetPnlTopVisible(true);
    Form->SetSpeechToggleVisible(false);
    Form->resize(1024, 720);
    QCoreApplication::processEvents();
    ASSERT_EQ(Form->PnlTop->width(), 1024);
    EXPECT_EQ(Form->PnlTopPrev->width(), 270); // (1024 - 90 - 32) div 10 * 3
    EXPECT_EQ(Form->PnlTopNext->width(), 270);
}

TEST_F(SourceListsTest, InternSwitchesTheOnAirListBetweenTheInstances) {
    TPlayoutSim main, local;
    KV_REQUIRE_SIM(main);
    KV_REQUIRE_SIM(local);
    main.Install(false);
    local.Install(true);
    Form->BOSS_Site = main.Site();
    Form->BOSS_Pass = main.Password();
    Form->SetTabOnAirPLVisible(true);
    Form->ChkBossLocal->setVisible(true);
    auto idle = [this] { return WaitFor([this] { return Form->PendingRefreshes() == 0; }); };
    ClickTab(Form->PageCtrlLeft, Form->TabOnAirPL);
    ASSERT_TRUE(idle());
    ASSERT_GT(Form->OnAirList->topLevelItemCount(), 0);
    main.ClearRequests();
    local.ClearRequests();
    const int tab = Form->PageCtrlLeft->indexOf(Form->TabOnAirPL);

    struct TStep {
        bool Local;
        const char *Said, *TabText;
    };
    for (const TStep &s : {TStep{true, "Die Sendeliste zeigt jetzt die interne Instanz", "Sendeliste intern"},
                           TStep{false, "Die Sendeliste zeigt jetzt RadioBOSS", "Sendeliste"}}) {
        SCOPED_TRACE(s.Said);
        QTest::mouseClick(Form->ChkBossLocal, Qt::LeftButton);
        EXPECT_EQ(OnAirLocal, s.Local);
        EXPECT_EQ(Form->OnAirList->topLevelItemCount(), 0); // the other instance's rows are gone at once
        SpokenContains(QString::fromUtf8(s.Said));
        EXPECT_EQ(Form->PageCtrlLeft->tabText(tab), QString::fromUtf8(s.TabText));
        EXPECT_EQ(Form->ChkBossLocal->toolTip(), TrBool(s.Local, QStringLiteral("PCL-OAL-ChkL-Hnt")));
        EXPECT_EQ(Form->PnlOnAir->toolTip(), TrBool(s.Local, QStringLiteral("PCL-OAL-Pnl-Hnt")));
        ASSERT_TRUE(idle());
        EXPECT_GT(Form->OnAirList->topLevelItemCount(), 0);
        // Only the chosen instance is asked, also by the panel's double click.
        QTest::mouseDClick(Form->PnlOnAir, Qt::LeftButton);
        ASSERT_TRUE(idle());
        // And when the on-air page is shown again.
        ClickTab(Form->PageCtrlLeft, Form->TabPlay);
        ClickTab(Form->PageCtrlLeft, Form->TabOnAirPL);
        ASSERT_TRUE(idle());
        const TPlayoutSim &asked = s.Local ? local : main;
        const TPlayoutSim &quiet = s.Local ? main : local;
        EXPECT_EQ(asked.Requests().filter(QStringLiteral("getplaylist2")).size(), 3)
            << asked.Requests().join("\n").toStdString();
        EXPECT_TRUE(quiet.Requests().filter(QStringLiteral("getplaylist2")).isEmpty())
            << quiet.Requests().join("\n").toStdString();
        main.ClearRequests();
        local.ClearRequests();
    }
}

// Which items the track menu offers, by selection.
TEST(PopTracksRulesTest, ItemsBySelection) {
    TProgramDir dir;
    dir.InstallLanguageFiles();
    LoadTransTable(QStringLiteral("de"));
    using I = TPopTracksInput;
    auto song = [](I In) {
        In.Folder = QStringLiteral("/Music");
        return In;
    };
    I one = song({});
    one.Images = {ImgSong};
    one.Caption = QStringLiteral("a.mp3");
    I onePlay = one;
    onePlay.LeftPage = I::Play;
    onePlay.TargetSelected = 1;
    onePlay.TargetCaption = QStringLiteral("b.mp3");
    I oneOnAirTwoTargets = one;
    oneOnAirTwoTargets.LeftPage = I::OnAir;
    oneOnAirTwoTargets.TargetSelected = 2;
    I folderRow = song({});
    folderRow.Images = {ImgFolderOpen};
    folderRow.Caption = QStringLiteral("Sub");
    I text = song({});
    text.Images = {ImgTextFile};
    text.Caption = QStringLiteral("notes.txt");
    I three = song({});
    three.Images = {ImgSong, ImgJingle, ImgFolderOpen};
    three.SourceVT = true;
    three.LeftPage = I::OnAir;
    three.TargetSelected = 1;
    I none = song({});
    I stop;
    stop.Boss = true;
    stop.Images = {44};
    stop.Caption = QStringLiteral("Stop");
    I stopLocal = stop;
    stopLocal.LocalInstance = true;
    I dummy = stopLocal;
    dummy.Caption = QStringLiteral("dummytrack");
    I noFolder = one;
    noFolder.Folder.clear();

    // Enabled ("+"), disabled ("-"), hidden ("h") in the order of the names.
    const QStringList names = {"TrkAppend1", "TrkAddBef1", "TrkAddAft1", "TrkAddNext1", "TrkSend1", "TrkSendLocal1",
                               "TrkPlay1",   "TrkDel1",    "TrkRen1",    "TrkEdit1",    "TrkFTPNav1"};
    const struct {
        const char *Name;
        I In;
        const char *Items;
    } cases[] = {
        {"one song, other page", one, "+--hhh+hh-+"},
        {"one song, editor with one row", onePlay, "+++hhh+hh-+"},
        {"one song, live list with two rows", oneOnAirTwoTargets, "+--+hh+hh-+"},
        {"a folder row", folderRow, "---hhh-hh-+"},
        {"a text file", text, "---hhh-hh++"},
        {"three rows on the voice-track page", three, "++++hh-+--+"},
        {"nothing selected", none, "---hhh-hh-+"},
        {"command Stop", stop, "+--h+h-hh--"},
        {"command Stop with a local instance", stopLocal, "+--h++-hh--"},
        {"dummytrack never runs directly", dummy, "+--h---hh--"},
        {"a list without a folder", noFolder, "+--hhh+hh--"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TPopTracksState st = PopTracksRules(c.In);
        QString got;
        for (const QString &n : names) {
            const TTrackItem it = st.value(n);
            got += !it.Visible ? QLatin1Char('h') : it.Enabled ? QLatin1Char('+') : QLatin1Char('-');
        }
        EXPECT_EQ(got, QLatin1String(c.Items));
    }
    // Hints name the rows; a disabled item says why.
    const TPopTracksState st = PopTracksRules(onePlay);
    EXPECT_EQ(st.value("TrkAddBef1").Hint, QStringLiteral("a.mp3 vor b.mp3 einfügen"));
    EXPECT_EQ(st.value("TrkPlay1").Hint, QStringLiteral("a.mp3 vorhören"));
    EXPECT_EQ(st.value("TrkFTPNav1").Hint, QStringLiteral("Ordner /Music im Dateireiter zeigen"));
    EXPECT_EQ(st.value("TrkEdit1").Hint, QStringLiteral("Bearbeiten: nur für Textdateien"));
    EXPECT_EQ(PopTracksRules(three).value("TrkDel1").Hint, QStringLiteral("3 Dateien auf dem Server löschen"));
}

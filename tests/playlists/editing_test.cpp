// Editing actions on the playlist editor and on the live on-air list.
#include "core/texts/status.h"
#include "mainwindow/playlists/playlisteditor.h"
#include "support/editorlist.h"
#include "fixture.h"
#include "mainwindow/shell/bilder.h"
#include "mainwindow/shell/mainstate.h"
#include "widgets/panel.h"
#include "core/entrykinds.h"
#include "mainwindow/playlists/playlistentries.h"
#include "mainwindow/playlists/playlistfiles.h"
#include "mainwindow/playlists/editorrowref.h"
#include "core/dialogs.h"
#include "core/texts/texts.h"

#include <QAction>
#include <QTabWidget>
#include <type_traits>

using EditorTest = PlaylistFormTest;

TEST_F(EditorTest, DeleteAsksPerRowWithTheRowNumberAtTheMomentOfAsking) {
    struct Case {
        const char *Name;
        QList<TModalResult> Answers;
        QStringList Left;
        QStringList Asked; // "-Qry" texts in order
    };
    const Case cases[] = {
        {"yes-no-yes", {mrYes, mrNo, mrYes}, {"b.mp3", "d.mp3"},
         {"Eintrag 1: a.mp3", "Eintrag 1: b.mp3", "Eintrag 2: c.mp3"}},
        {"yes-to-all", {mrYesToAll}, {"d.mp3"}, {"Eintrag 1: a.mp3"}},
        {"yes-cancel", {mrYes, mrCancel}, {"b.mp3", "c.mp3", "d.mp3"}, {"Eintrag 1: a.mp3", "Eintrag 1: b.mp3"}},
    };
    Form->PageCtrlLeft->setCurrentWidget(Form->TabPlay);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        EditorList(*Form)->clear();
        for (const char *n : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"})
            AddEditorRow(QLatin1String(n));
        for (int i = 0; i < 3; ++i)
            EditorList(*Form)->topLevelItem(i)->setSelected(true);
        EditorSaved();
        Dialogs.Questions.clear();
        Dialogs.Answers = c.Answers;
        Form->PLDel1Execute();
        EXPECT_EQ(EditorCaptions(), c.Left);
        QStringList asked;
        for (const auto &q : Dialogs.Questions)
            asked << q.Text.section(QLatin1Char('\n'), 0, 0).trimmed();
        EXPECT_EQ(asked, c.Asked);
        ASSERT_FALSE(Dialogs.Questions.isEmpty());
        EXPECT_EQ(Dialogs.Questions.first().Buttons, mbYes | mbNo | mbCancel | mbYesToAll);
        EXPECT_TRUE(Form->PlaylistEditor().Document().Changed());
    }
}

// A row held through a question is never a number taken before it.
static_assert(!std::is_convertible_v<int, TEditorRowRef> && !std::is_constructible_v<TEditorRowRef, int>,
              "an editor row is held by what it is, not by its index");

namespace {
// Boxes answered as scripted; while the next one is open, another hand acts
// on the editor first (a drop's upload that finished meanwhile).
class TDialogsMeanwhile : public TScriptedDialogs {
public:
    TModalResult MessageDlg(const QString &Caption, const QString &Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                            TMsgDlgBtn Default) override {
        if (auto act = std::exchange(Meanwhile, {}))
            act();
        return TScriptedDialogs::MessageDlg(Caption, Text, Type, Buttons, Default);
    }
    std::function<void()> Meanwhile;
};
} // namespace

// The row agreed to is the one deleted, wherever it stands once the
// question is answered; a row gone meanwhile is said, and nothing else goes.
TEST_F(EditorTest, DeleteTakesTheRowAgreedToWhateverHappenedWhileAsked) {
    struct Case {
        const char *Name;
        std::function<void(QTreeWidget *)> Meanwhile;
        QStringList Left;
        bool SaidGone;
    };
    const auto insertAbove = [](QTreeWidget *L) {
        L->insertTopLevelItem(0, new QTreeWidgetItem({QStringLiteral("x.mp3"), QStringLiteral("E:\\up\\")}));
        L->insertTopLevelItem(1, new QTreeWidgetItem({QStringLiteral("y.mp3"), QStringLiteral("E:\\up\\")}));
    };
    const auto takeIt = [](QTreeWidget *L) { delete L->takeTopLevelItem(2); };
    const Case cases[] = {
        {"a drop's rows put in above", insertAbove, {"x.mp3", "y.mp3", "a.mp3", "b.mp3", "d.mp3"}, false},
        {"the row taken out by another hand", takeIt, {"a.mp3", "b.mp3", "d.mp3"}, true},
    };
    Form->PageCtrlLeft->setCurrentWidget(Form->TabPlay);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TDialogsMeanwhile dialogs;
        EditorList(*Form)->clear();
        for (const char *n : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"})
            AddEditorRow(QLatin1String(n));
        EditorList(*Form)->topLevelItem(2)->setSelected(true);
        StatusMsg(QString(), false, false);
        dialogs.Meanwhile = [this, &c] { c.Meanwhile(EditorList(*Form)); };
        dialogs.Answers = {mrYes};
        Form->PLDel1Execute();
        EXPECT_EQ(EditorCaptions(), c.Left);
        ASSERT_EQ(dialogs.Questions.size(), 1);
        EXPECT_TRUE(dialogs.Questions.first().Text.startsWith(QStringLiteral("Eintrag 3: c.mp3")));
        EXPECT_EQ(StatusPanelText().contains(TransLang(QStringLiteral("PL-Row-Gone-Msg"), {QStringLiteral("c.mp3")})),
                  c.SaidGone)
            << StatusPanelText().toStdString();
    }
    SetDialogService(&Dialogs);
}

TEST_F(EditorTest, MoveAtBothEndsAndTheIndexesSaid) {
    Form->PageCtrlLeft->setCurrentWidget(Form->TabPlay);
    for (const char *n : {"a.mp3", "b.mp3", "c.mp3"})
        AddEditorRow(QLatin1String(n));
    EditorSaved();
    StatusNew(QString()); // the texts said below are the last ones of the line
    EditorList(*Form)->clearSelection();
    EditorList(*Form)->topLevelItem(0)->setSelected(true);
    Form->PLUp1Execute(); // the first row cannot go up
    EXPECT_EQ(EditorCaptions(), (QStringList{"a.mp3", "b.mp3", "c.mp3"}));
    EXPECT_FALSE(Form->PlaylistEditor().Document().Changed());
    Form->PLDown1Execute();
    EXPECT_EQ(EditorCaptions(), (QStringList{"b.mp3", "a.mp3", "c.mp3"}));
    EXPECT_EQ(StatusPanelText().section(QStringLiteral(" | "), -1), QStringLiteral("Eintrag von 1 nach 2 verschoben"));
    EXPECT_TRUE(Form->PlaylistEditor().Document().Changed());
    Form->PLDown1Execute();
    EXPECT_EQ(EditorCaptions(), (QStringList{"b.mp3", "c.mp3", "a.mp3"}));
    Form->PLDown1Execute(); // the last row cannot go down
    EXPECT_EQ(EditorCaptions(), (QStringList{"b.mp3", "c.mp3", "a.mp3"}));
    Form->PLUp1Execute();
    EXPECT_EQ(EditorCaptions(), (QStringList{"b.mp3", "a.mp3", "c.mp3"}));
    EXPECT_EQ(StatusPanelText().section(QStringLiteral(" | "), -1), QStringLiteral("Eintrag von 3 nach 2 verschoben"));
    ASSERT_EQ(EditorList(*Form)->selectedItems().size(), 1);
    EXPECT_EQ(EditorList(*Form)->selectedItems().first()->text(0), QStringLiteral("a.mp3"));
}

TEST_F(EditorTest, NewPlaylistKeepsUnsavedEditsWhenTheSaveCannotStart) {
    Form->SetPanelDir(QStringLiteral("PnlFTP"), QStringLiteral("/lists"));
    EditorNew(); // never saved: no path yet
    AddEditorRow(QStringLiteral("a.mp3"));
    EditorTouched(*Form);
    Form->PlaylistEditor().OpenKeptCopy(Form->EditorPlaylistFile(), QString());
    Dialogs.Answers = {mrYes};
    Form->Action(QStringLiteral("PLNeu1"))->trigger();
    EXPECT_EQ(EditorCaptions(), QStringList{"a.mp3"});
    EXPECT_TRUE(Dialogs.InputAnswers.isEmpty());

    // Saved playlist: Yes uploads it, then the new one gets its name.
    Form->PlaylistEditor().OpenKeptCopy(Form->EditorPlaylistFile(), QStringLiteral("/lists/old.m3u8"));
    EditorSaved();
    EditorTouched(*Form);
    Dialogs.Answers = {mrYes};
    Dialogs.InputAnswers = {QStringLiteral(" Show 1 ")};
    Form->Action(QStringLiteral("PLNeu1"))->trigger();
    ASSERT_TRUE(WaitFor([] { return !SaveBusy; }));
    EXPECT_TRUE(Files.File(QStringLiteral("/lists/old.m3u8")).contains("E:\\m\\a.mp3\r\n"));
    EXPECT_TRUE(EditorCaptions().isEmpty());
    EXPECT_EQ(Form->PnlPlay->Caption(), QStringLiteral("/lists/Show 1.m3u8"));
    EXPECT_TRUE(Form->PlaylistEditor().Document().IsNew());
    EXPECT_FALSE(Form->PlaylistEditor().Document().Changed()); // the report of the old playlist's save leaves the new one alone

    // A name with the extension in capitals gets no second one; another caller than PLNeu1 does nothing.
    EditorSaved();
    Dialogs.InputAnswers = {QStringLiteral("Morning.M3U8")};
    Form->Action(QStringLiteral("PLNeu1"))->trigger();
    EXPECT_EQ(Form->PnlPlay->Caption(), QStringLiteral("/lists/Morning.M3U8"));
    Form->PLNeu1Execute(nullptr);
    EXPECT_EQ(Form->PnlPlay->Caption(), QStringLiteral("/lists/Morning.M3U8"));
}

using LiveEditTest = PlaylistFormTest;

TEST_F(LiveEditTest, DeleteSkipsThePlayingEntryAndSendsThePositions) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    Sim->Control(QStringLiteral("advance=204000")); // position 2 plays
    ReadOnAir();
    ASSERT_EQ(OnAirPos, 2);
    QTreeWidget *l = Form->OnAirList;
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    for (int row : {0, 1, 3, 5}) // played, playing, and two later ones
        l->topLevelItem(row)->setSelected(true);
    Sim->ClearRequests();
    Dialogs.Answers = {mrYes, mrNo, mrYes};
    Form->PLDel1Execute();
    ASSERT_TRUE(WaitFor([this] { return Form->Entries()->PendingLive() == 0; }));
    // Asked for the played row 1 and rows 4 and 6; the playing row is never asked for.
    ASSERT_EQ(Dialogs.Questions.size(), 3);
    EXPECT_TRUE(Dialogs.Questions[0].Text.startsWith(QStringLiteral("OnAir-Eintrag 1:")));
    EXPECT_TRUE(Dialogs.Questions[2].Text.startsWith(QStringLiteral("OnAir-Eintrag 6:")));
    EXPECT_EQ(Commands(), QStringList{QStringLiteral("action=delete&pos=1,6")});
    // The list is read again once the playout system has answered; what
    // was done is said from it.
    ASSERT_TRUE(WaitFor([l] { return l->topLevelItemCount() == 5; }, 5000));
    EXPECT_TRUE(WaitFor([] { return StatusPanelText().endsWith(QStringLiteral("OnAir-Einträge 1,6 gelöscht")); }))
        << StatusPanelText().toStdString();

    // Cancel on the second question deletes nothing, also not the entry confirmed first.
    l->clearSelection();
    l->topLevelItem(2)->setSelected(true);
    l->topLevelItem(3)->setSelected(true);
    Sim->ClearRequests();
    Dialogs.Answers = {mrYes, mrCancel};
    Form->PLDel1Execute();
    ASSERT_TRUE(WaitFor([this] { return Form->Entries()->PendingLive() == 0; }));
    EXPECT_TRUE(Commands().isEmpty());
}

TEST_F(LiveEditTest, MoveAndStartUseTheEntryPosition) {
    KV_REQUIRE_SIM_STARTED(StartSim());
    ReadOnAir();
    QTreeWidget *l = Form->OnAirList;
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    Sim->ClearRequests();
    // The playing first row, and the last row downwards, cannot move.
    l->topLevelItem(0)->setSelected(true);
    Form->PLDown1Execute();
    l->clearSelection();
    l->topLevelItem(6)->setSelected(true);
    Form->PLDown1Execute();
    EXPECT_TRUE(Commands().isEmpty());
    Form->PLUp1Execute();
    l->clearSelection();
    l->topLevelItem(2)->setSelected(true);
    Form->PLDown1Execute();
    // Sent in the background, one after the other; each outcome is said
    // once the playout answered, with the entry and its places.
    ASSERT_TRUE(WaitFor([this] { return Form->Entries()->PendingLive() == 0; }));
    EXPECT_EQ(Commands(), (QStringList{"action=move&pos1=7&pos2=6", "action=move&pos1=3&pos2=4"}));
    // The delayed re-reads show both moves; each is said from the list
    // read after its answer.
    ASSERT_TRUE(WaitFor([l] {
        return l->topLevelItem(6)->text(0) == QStringLiteral("Quartet Nord - Blue Hour.flac") &&
               l->topLevelItem(3)->text(0) == QStringLiteral("The Rivets - Über den Dächern.mp3");
    }, 5000));
    EXPECT_TRUE(WaitFor([] {
        return StatusPanelText().endsWith(QStringLiteral("The Rivets - Über den Dächern.mp3 von Position 3 nach 4 verschoben"));
    })) << StatusPanelText().toStdString();
    ASSERT_TRUE(WaitIdle());

    // Start now: asked with No as default; Yes sends "play" with the position.
    l->clearSelection();
    l->topLevelItem(5)->setSelected(true);
    Sim->ClearRequests();
    Dialogs.Answers = {mrNo};
    Form->PLStart1Execute();
    EXPECT_TRUE(Commands().isEmpty());
    Dialogs.Answers = {mrYes};
    Form->PLStart1Execute();
    ASSERT_TRUE(WaitFor([this] { return Form->Entries()->PendingLive() == 0; }));
    EXPECT_EQ(Commands(), QStringList{QStringLiteral("cmd=play 6")});
    Sim->ClearRequests();
    Form->PLStopOL1Execute();
    ASSERT_TRUE(WaitFor([this] { return Form->Entries()->PendingLive() == 0; }));
    EXPECT_EQ(Commands(), QStringList{QStringLiteral("cmd=stopoverlays")});

    // A position that is not a number is said, not sent.
    l->topLevelItem(5)->setText(4, QStringLiteral("6a"));
    Sim->ClearRequests();
    Form->PLDown1Execute();
    Dialogs.Answers = {mrYes};
    Form->PLDel1Execute();
    ASSERT_TRUE(WaitFor([this] { return Form->Entries()->PendingLive() == 0; }));
    EXPECT_TRUE(Commands().isEmpty());
    EXPECT_TRUE(StatusPanelText().contains(QStringLiteral("keine Zahl")));
}

TEST_F(EditorTest, ReplaceKeepsTheOldRowsWhenTheNewFileCannotBeRead) {
    Form->SetPanelDir(QStringLiteral("PnlFTP"), QStringLiteral("/lists"));
    auto *row = new QTreeWidgetItem({QStringLiteral("other.m3u8")});
    SetRowImage(row, ImgPlaylist);
    Form->ListFTP->addTopLevelItem(row);
    row->setSelected(true);
    Form->PlaylistEditor().OpenKeptCopy(Form->EditorPlaylistFile(), QStringLiteral("/lists/open.m3u8"));
    AddEditorRow(QStringLiteral("mine.mp3"));
    EditorSaved();

    Dialogs.Answers = {mrYes}; // other.m3u8 is not on the server
    Form->PLRepl1Execute();
    // The file is fetched aside; the old rows wait for its answer.
    ASSERT_TRUE(WaitFor([this] { return !Form->PlaylistLoading(); }));
    EXPECT_EQ(EditorCaptions(), QStringList{"mine.mp3"});
    EXPECT_FALSE(Form->PlaylistEditor().Document().Changed());
    EXPECT_TRUE(StatusPanelText().endsWith(QStringLiteral("Playlist other.m3u8 konnte nicht geladen werden")));

    Files.Put(QStringLiteral("/lists/other.m3u8"), "\xEF\xBB\xBF#EXTM3U\r\nE:\\x\\1.mp3\r\nE:\\x\\2.mp3\r\n");
    Dialogs.Answers = {mrYes};
    Form->PLRepl1Execute();
    ASSERT_TRUE(WaitFor([this] { return !Form->PlaylistLoading(); }));
    EXPECT_EQ(EditorCaptions(), (QStringList{"1.mp3", "2.mp3"}));
    EXPECT_TRUE(Form->PlaylistEditor().Document().Changed());
    EXPECT_EQ(Form->PnlPlay->Caption(), QStringLiteral("/lists/open.m3u8")); // the next save writes under the old name
    EXPECT_EQ(Dialogs.Questions.last().Buttons, mbYes | mbNo);
}

TEST_F(EditorTest, SaveAsAsksForTheFolderShownInTheFileTab) {
    Form->PlaylistEditor().OpenKeptCopy(Form->EditorPlaylistFile(), QStringLiteral("/lists/old.m3u8"));
    AddEditorRow(QStringLiteral("a.mp3"));
    Form->SetPanelDir(QStringLiteral("PnlFTP"), QStringLiteral("/other"));

    // The same name and folder: nothing is saved.
    Dialogs.InputAnswers = {QStringLiteral("old.m3u8")};
    Dialogs.Answers = {mrNo};
    Form->PLSpUnt1Execute();
    EXPECT_FALSE(SaveBusy);
    EXPECT_TRUE(Files.File(QStringLiteral("/lists/old.m3u8")).isEmpty());

    // A new name, and Yes to the folder of the file tab.
    Dialogs.InputAnswers = {QStringLiteral("new")};
    Dialogs.Answers = {mrYes};
    Form->PLSpUnt1Execute();
    // The editor takes the name once the server holds the playlist under it.
    ASSERT_TRUE(WaitFor([] { return !SaveBusy; }));
    EXPECT_EQ(Form->PnlPlay->Caption(), QStringLiteral("/other/new.m3u8"));
    EXPECT_TRUE(Files.File(QStringLiteral("/other/new.m3u8")).endsWith("E:\\m\\a.mp3\r\n"));

    // An empty name stops.
    Dialogs.InputAnswers = {QStringLiteral("  ")};
    Form->PLSpUnt1Execute();
    EXPECT_EQ(Form->PnlPlay->Caption(), QStringLiteral("/other/new.m3u8"));
}

// The playlist editor holds one document: what it asks, saves and keeps
// follows that document alone, through New, Open, a preset's close and a
// save whose answer comes after the editor moved on.
#include "core/texts/status.h"
#include "mainwindow/playlists/playlisteditor.h"
#include "support/editorlist.h"
#include "core/texts/texts.h"
#include "fixture.h"
#include "mainwindow/presets/presettree.h"
#include "mainwindow/shell/mainstate.h"
#include "widgets/panel.h"
#include "widgets/programend.h"
#include "platform/appdirs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <type_traits>

// No flag stands beside the document: were the program's own change flags
// still declared, the names below would be ambiguous and this would not build.
namespace editorflags {
struct TNoFlag {};
[[maybe_unused]] inline constexpr TNoFlag PLModified{}, PLIsNew{};
} // namespace editorflags
using namespace editorflags;
static_assert(std::is_same_v<std::remove_cvref_t<decltype(PLModified)>, editorflags::TNoFlag> &&
                  std::is_same_v<std::remove_cvref_t<decltype(PLIsNew)>, editorflags::TNoFlag>,
              "the editor's change state is its document's");

namespace {
const QByteArray ThreeLines = "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:200,A - B\r\nE:\\music\\b.mp3\r\n";
} // namespace

using EditorDocumentTest = PlaylistFormTest;

class PresetCloseSaveTest : public EditorDocumentTest {
protected:
    // a.m3u8 open with a row added, a preset loaded; the preset's close
    // answered Yes for the playlist.
    void CloseThePresetSaving() {
        Files.Put(QStringLiteral("/lists/a.m3u8"), ThreeLines);
        ASSERT_TRUE(Reported([&](auto Done) { Form->LoadPlaylistFile(QStringLiteral("/lists/a.m3u8"), -1, Done); }));
        AddEditorRow(QStringLiteral("new.mp3"));
        EditorTouched(*Form);
        Form->PnlPreset->setText(QStringLiteral("Morgen"));
        Dialogs.Answers = {mrYes};
        Form->Presets()->PreClose1Execute();
        EXPECT_EQ(EditorList(*Form)->topLevelItemCount(), 0);
        EXPECT_TRUE(Form->PnlPreset->text().isEmpty());
        ASSERT_TRUE(WaitFor([] { return !SaveBusy; }));
    }
};

// Refused: the copy named holds the playlist as it was saved, edit and all,
// and the emptied editor is left as it is.
TEST_F(PresetCloseSaveTest, ARefusedSaveNamesACopyThatHoldsTheEdit) {
    Files.FailUploads = true;
    CloseThePresetSaving();
    EXPECT_EQ(Files.File(QStringLiteral("/lists/a.m3u8")), ThreeLines);
    const QString kept = KeptCopyNamed();
    ASSERT_FALSE(kept.isEmpty()) << StatusPanelText().toStdString();
    EXPECT_TRUE(FileText(kept).contains("E:\\m\\new.mp3")) << kept.toStdString();
    EXPECT_TRUE(FileText(kept).contains("E:\\music\\b.mp3")) << kept.toStdString();
    EXPECT_TRUE(Form->PnlPlay->Caption().isEmpty());
    EXPECT_FALSE(Form->PlaylistEditor().Document().Unsaved());
}

// Done: the emptied editor keeps no name; Ctrl+S then asks for one and
// never writes the empty editor over the saved playlist.
TEST_F(PresetCloseSaveTest, ADoneSaveLeavesTheEmptiedEditorUnnamed) {
    CloseThePresetSaving();
    EXPECT_TRUE(Files.File(QStringLiteral("/lists/a.m3u8")).contains("E:\\m\\new.mp3"));
    EXPECT_TRUE(Form->PnlPlay->Caption().isEmpty());
    EXPECT_FALSE(Form->PlaylistEditor().Document().Unsaved());
    // The name is asked for (a picker that opens is closed unanswered).
    QTimer *t = new QTimer(Form.get());
    QObject::connect(t, &QTimer::timeout, t, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    t->start(10);
    StatusMsg(QString(), false, false);
    EXPECT_FALSE(Form->FTPSaveList(true));
    EXPECT_TRUE(StatusPanelText().contains(Tr(QStringLiteral("PL-Save-Pick-Msg"))));
    ASSERT_TRUE(WaitFor([] { return !SaveBusy; }));
    EXPECT_TRUE(Files.File(QStringLiteral("/lists/a.m3u8")).contains("E:\\m\\new.mp3"));
}

// A save that is not done keeps its copy in the program folder's "Kopien"
// (never a temporary folder), and says so briefly: that the playlist was
// not saved, and the copy's name there.
TEST_F(EditorDocumentTest, ACopyOfASaveNotDoneLiesInKopienAndIsSaidBriefly) {
    struct Case {
        const char *Name;
        bool Fail;           // the server refuses the upload
        bool OtherHand;      // another workstation changed the file since it was opened
    };
    const Case cases[] = {{"refused by the server", true, false}, {"No to replacing another hand's file", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Files.FailUploads = false;
        Files.Put(QStringLiteral("/lists/a.m3u8"), ThreeLines);
        ASSERT_TRUE(Reported([&](auto Done) { Form->LoadPlaylistFile(QStringLiteral("/lists/a.m3u8"), -1, Done); }));
        AddEditorRow(QStringLiteral("new.mp3"));
        EditorTouched(*Form);
        const QByteArray theirs = ThreeLines + "\r\nE:\\other\\theirs.mp3\r\n";
        if (c.OtherHand)
            Files.Put(QStringLiteral("/lists/a.m3u8"), theirs);
        Files.FailUploads = c.Fail;
        StatusMsg(QString(), false, false);
        Dialogs.Answers = {mrNo};
        ASSERT_TRUE(Form->FTPSaveList());
        ASSERT_TRUE(WaitFor([] { return !SaveBusy; }));
        EXPECT_EQ(Files.File(QStringLiteral("/lists/a.m3u8")), c.OtherHand ? theirs : ThreeLines);
        const QString said = StatusPanelText();
        EXPECT_TRUE(said.contains(TransLang(QStringLiteral("PL-Save-Close-Err"), {QStringLiteral("a.m3u8")})))
            << said.toStdString();
        EXPECT_FALSE(said.contains(AppDirs::KalvoraTempDir())) << said.toStdString();
        EXPECT_FALSE(said.contains(AppDirs::ProgramDir())) << said.toStdString();
        const QString kept = KeptCopyNamed();
        ASSERT_FALSE(kept.isEmpty()) << said.toStdString();
        EXPECT_EQ(QFileInfo(kept).absolutePath(), QFileInfo(KeptCopiesDir()).absoluteFilePath());
        EXPECT_TRUE(FileText(kept).contains("E:\\m\\new.mp3")) << kept.toStdString();
        EXPECT_TRUE(Form->PlaylistEditor().Document().Changed());
        EditorList(*Form)->clear();
    }
}

// A new playlist without a name or an edit holds nothing: opening another
// one asks nothing about it.
TEST_F(EditorDocumentTest, OpeningAfterAnEmptyUnnamedNewAsksNothing) {
    Form->SetPanelDir(QStringLiteral("PnlFTP"), QStringLiteral("/lists"));
    Form->Action(QStringLiteral("PLNeu1"))->trigger(); // the name box cancelled: unnamed
    EXPECT_TRUE(Form->PnlPlay->Caption().isEmpty());
    Files.Put(QStringLiteral("/lists/a.m3u8"), ThreeLines);
    Dialogs.Questions.clear();
    Dialogs.Answers = {mrNo};
    ASSERT_TRUE(Reported([&](auto Done) { Form->LoadPlaylistFile(QStringLiteral("/lists/a.m3u8"), -1, Done); }));
    EXPECT_TRUE(Dialogs.Questions.isEmpty());
    EXPECT_EQ(Form->PnlPlay->Caption(), QStringLiteral("/lists/a.m3u8"));
    Dialogs.Answers.clear();
}

// Escape on the name of "save as", or the name left as it was: said that
// nothing was saved, and nothing is written.
TEST_F(EditorDocumentTest, SaveAsLeftWithoutANewNameSaysNothingWasSaved) {
    Files.Put(QStringLiteral("/lists/a.m3u8"), ThreeLines);
    ASSERT_TRUE(Reported([&](auto Done) { Form->LoadPlaylistFile(QStringLiteral("/lists/a.m3u8"), -1, Done); }));
    AddEditorRow(QStringLiteral("new.mp3"));
    EditorTouched(*Form);
    Form->SetPanelDir(QStringLiteral("PnlFTP"), QStringLiteral("/lists"));
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "the same name");
        StatusMsg(QString(), false, false);
        Dialogs.InputAnswers.clear();
        if (!escape)
            Dialogs.InputAnswers = {QStringLiteral("a.m3u8")};
        Form->PLSpUnt1Execute();
        EXPECT_FALSE(SaveBusy);
        EXPECT_TRUE(StatusPanelText().contains(QStringLiteral("Speichern unter abgebrochen, nichts gespeichert")))
            << StatusPanelText().toStdString();
        EXPECT_EQ(Files.File(QStringLiteral("/lists/a.m3u8")), ThreeLines);
        EXPECT_TRUE(Form->PlaylistEditor().Document().Unsaved());
    }
}

// "Save as" beside the file tab's folder: the question names both folders
// as they are written (no doubled slash); a playlist without a name has no
// folder of its own and is saved in the file tab's without a question.
TEST_F(EditorDocumentTest, SaveAsAsksAboutTheFolderOnlyWhereThereAreTwo) {
    struct Case {
        const char *Name;
        QString Open;   // the playlist open in the editor (empty: a new one without a name)
        QString Saved;  // where "y.m3u8" is saved (the question answered No)
        bool Asked;
    };
    const Case cases[] = {
        {"a named playlist in another folder", QStringLiteral("/other/x.m3u8"), QStringLiteral("/other/y.m3u8"), true},
        {"a playlist without a name", QString(), QStringLiteral("/lists/y.m3u8"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Open.isEmpty()) {
            EditorNew();
        } else {
            Files.Put(c.Open, ThreeLines);
            ASSERT_TRUE(Reported([&](auto Done) { Form->LoadPlaylistFile(c.Open, -1, Done); }));
        }
        AddEditorRow(QStringLiteral("new.mp3"));
        EditorTouched(*Form);
        Form->SetPanelDir(QStringLiteral("PnlFTP"), QStringLiteral("/lists"));
        Dialogs.Questions.clear();
        Dialogs.Answers = {mrNo};
        Dialogs.InputAnswers = {QStringLiteral("y")};
        Form->PLSpUnt1Execute();
        ASSERT_TRUE(WaitFor([] { return !SaveBusy; }));
        if (c.Asked) {
            ASSERT_EQ(Dialogs.Questions.size(), 1);
            EXPECT_EQ(Dialogs.Questions.first().Text,
                      TransLang(QStringLiteral("PL-Save-As-Path"), {QStringLiteral("/lists"), QStringLiteral("y.m3u8"),
                                                                    QStringLiteral("/other"), QStringLiteral("x.m3u8")}));
        } else {
            EXPECT_TRUE(Dialogs.Questions.isEmpty()) << Dialogs.Questions.value(0).Text.toStdString();
        }
        EXPECT_TRUE(Files.File(c.Saved).contains("E:\\m\\new.mp3")) << c.Saved.toStdString();
        EXPECT_EQ(Form->PnlPlay->Caption(), c.Saved);
        Dialogs.Answers.clear();
    }
}

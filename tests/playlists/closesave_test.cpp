// Closing with an unsaved playlist: Yes saves it, and the program only ends
// once the upload is complete; a failed upload is told before it ends.
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "fixture.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/playlists/playlistentries.h"
#include "widgets/panel.h"

#include <QSemaphore>
#include <QTimer>

namespace {
const QByteArray ThreeLines = "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:200,A - B\r\nE:\\music\\b.mp3\r\n";
} // namespace

class CloseSaveTest : public PlaylistFormTest {
protected:
    // The playlist a.m3u8 open in the editor with a row added: changed.
    void OpenChanged() {
        Files.Put(QStringLiteral("/lists/a.m3u8"), ThreeLines);
        ASSERT_TRUE(Reported([&](auto Done) { Form->LoadPlaylistFile(QStringLiteral("/lists/a.m3u8"), -1, Done); }));
        AddEditorRow(QStringLiteral("new.mp3"));
        PLModified = true;
    }
};

TEST_F(CloseSaveTest, CloseWaitsForTheUploadAndTellsAFailedOne) {
    OpenChanged();

    // The upload is held until the window has handled an event during the
    // close: the close waits with the window answering.
    QSemaphore gate;
    Files.UploadGate = &gate;
    QTimer::singleShot(0, Form.get(), [&gate] { gate.release(); });
    Dialogs.Answers = {mrYes};
    EXPECT_TRUE(Form->FormCloseQuery());
    EXPECT_FALSE(SaveBusy);
    EXPECT_EQ(Files.File(QStringLiteral("/lists/a.m3u8")), ThreeLines + "\r\nE:\\m\\new.mp3\r\n");
    EXPECT_FALSE(PLModified);
    ASSERT_EQ(Dialogs.Questions.size(), 1);
    EXPECT_TRUE(StatusPanelText().contains(TransLang(QStringLiteral("PL-Save-Conf-Msg"), {QStringLiteral("/lists/a.m3u8")})));

    // A failed upload: the close still waits, then says so and keeps the
    // program open with the edits (no box that only lets it end).
    Form->FClosing = false;
    Files.UploadGate = nullptr;
    Files.FailUploads = true;
    Files.Put(QStringLiteral("/lists/a.m3u8"), ThreeLines);
    PLModified = true;
    Dialogs.Questions.clear();
    Dialogs.Answers = {mrYes};
    EXPECT_FALSE(Form->FormCloseQuery());
    EXPECT_FALSE(SaveBusy);
    EXPECT_TRUE(PLModified);
    EXPECT_EQ(Files.File(QStringLiteral("/lists/a.m3u8")), ThreeLines);
    ASSERT_EQ(Dialogs.Questions.size(), 1);
    EXPECT_TRUE(StatusPanelText().contains(TransLang(QStringLiteral("PL-Save-Close-Kept"), {Form->PnlPlay->text()})));
    EXPECT_TRUE(StatusPanelText().contains(Tr(QStringLiteral("FTP-Err-Con-Fail"))));
    EXPECT_TRUE(StatusPanelText().contains(TransLang(QStringLiteral("PL-Save-Kept-Msg"), {QString()})
                                               .trimmed()));
}

// A row moved while the save's upload is held: the file gets the copy taken
// at the start, the playlist stays changed, and the close asks. Ctrl+S while
// a save runs is not lost: it is said and saves again once the first ended.
TEST_F(CloseSaveTest, AnEditDuringASlowUploadKeepsThePlaylistChangedAndTheCloseAsks) {
    OpenChanged();
    QSemaphore gate;
    Files.UploadGate = &gate;
    struct TOpen {
        QSemaphore &G;
        ~TOpen() { G.release(100); }
    } open{gate};
    ASSERT_TRUE(Form->FTPSaveList());
    ASSERT_TRUE(SaveBusy);
    Form->Entries()->PlaceEditorRow(1, 0); // new.mp3 to the top, during the upload
    gate.release();
    ASSERT_TRUE(WaitFor([] { return !SaveBusy; }));
    EXPECT_EQ(Files.File(QStringLiteral("/lists/a.m3u8")), ThreeLines + "\r\nE:\\m\\new.mp3\r\n");
    EXPECT_TRUE(PLModified);

    // Ctrl+S twice: the second waits for the first and then saves what is there.
    ASSERT_EQ(EditorCaptions(), (QStringList{"new.mp3", "b.mp3"}));
    ASSERT_TRUE(Form->FTPSaveList(true));
    delete Form->PlayList->takeTopLevelItem(1); // b.mp3 goes meanwhile
    MarkPlaylistEdited();
    EXPECT_FALSE(Form->FTPSaveList(true));
    EXPECT_TRUE(StatusPanelText().contains(Tr(QStringLiteral("PL-Save-Queued-Msg"))));
    gate.release(2);
    ASSERT_TRUE(WaitFor([] { return !SaveBusy && !PLModified; }));
    const QByteArray last = Files.File(QStringLiteral("/lists/a.m3u8"));
    EXPECT_TRUE(last.contains("new.mp3")) << last.toStdString();
    EXPECT_FALSE(last.contains("b.mp3")) << last.toStdString();

    // An edit during a save that the close waits for: the close asks all the same.
    Form->Entries()->PlaceEditorRow(0, 0);
    ASSERT_TRUE(PLModified);
    ASSERT_TRUE(Form->FTPSaveList());
    Form->PlayList->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("late.mp3"), QStringLiteral("E:\\m\\")}));
    MarkPlaylistEdited();
    Dialogs.Questions.clear();
    Dialogs.Answers = {mrNo};
    QTimer::singleShot(0, Form.get(), [&gate] { gate.release(); });
    EXPECT_TRUE(Form->FormCloseQuery());
    ASSERT_EQ(Dialogs.Questions.size(), 1);
    EXPECT_TRUE(Dialogs.Questions.first().Text.contains(QStringLiteral("a.m3u8"))) << Dialogs.Questions.first().Text.toStdString();
}

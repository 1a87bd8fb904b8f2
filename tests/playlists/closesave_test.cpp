// Closing with an unsaved playlist: Yes saves it, and the program only ends
// once the upload is complete; a failed upload is told before it ends.
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "fixture.h"
#include "mainwindow/shell/mainstate.h"
#include "widgets/panel.h"

#include <QSemaphore>
#include <QTimer>

namespace {
const QByteArray ThreeLines = "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:200,A - B\r\nE:\\music\\b.mp3\r\n";
} // namespace

using CloseSaveTest = PlaylistFormTest;

TEST_F(CloseSaveTest, CloseWaitsForTheUploadAndTellsAFailedOne) {
    Files.Put(QStringLiteral("/lists/a.m3u8"), ThreeLines);
    ASSERT_TRUE(Form->LoadPlaylistFile(QStringLiteral("/lists/a.m3u8"), -1));
    AddEditorRow(QStringLiteral("new.mp3"));
    PLModified = true;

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

// Playlist files in the editor: reading every encoding stations have, the
// row rules, opening with unsaved changes, saving in the background, and
// round trips through the real file servers.
#include "core/entrykinds.h"
#include "mainwindow/playlists/playlisteditor.h"
#include "support/editorlist.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/fileserver.h"
#include "files/rootmapping.h"
#include "fixture.h"
#include "mainwindow/playlists/extinfjob.h"
#include "mainwindow/playlists/playlistentries.h"
#include "mainwindow/shell/bilder.h"
#include "mainwindow/shell/mainstate.h"
#include "widgets/panel.h"
#include "widgets/programend.h"
#include "platform/appdirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QStringEncoder>

namespace {
// Puts the byte order mark in front by hand, since QStringEncoder writes none unless told to.
// Neither mark holds a zero byte, so building it from a plain C string does not cut it short.
QByteArray Utf16(const QString &Text, bool LittleEndian) {
    QStringEncoder enc(LittleEndian ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE);
    return QByteArray(LittleEndian ? "\xFF\xFE" : "\xFE\xFF") + QByteArray(enc.encode(Text));
}
// One entry in exactly the form the editor writes: UTF-8 mark, CRLF after each line, the EXTINF
// line before its path. Several tests compare a saved or untouched file with it byte for byte, so
// a changed mark or line end here makes them fail.
const QByteArray ThreeLines = "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:200,A - B\r\nE:\\music\\b.mp3\r\n";
} // namespace

using PlaylistFileTest = PlaylistFormTest;

TEST_F(PlaylistFileTest, EncodingsAndLineRulesOpenAsRows) {
    // Ü and ä lie outside ASCII, and one stands in the title and one in the file name, so a wrong
    // guess of the encoding shows in two columns. The blank line between EXTINF and path must not
    // part the two.
    const QString text = QStringLiteral("#EXTM3U\n#EXTINF:241,The Rivets - Über den Dächern\n\nE:\\m\\Über.mp3\n");
    struct Case {
        const char *Name;
        QByteArray Data;
    };
    // The four inputs differ in encoding and in line ends (the little-endian one is turned to
    // CRLF, the big-endian one keeps LF) but must give the same single row. In the windows-1252
    // text the literals are split after \xDC and \xE4: the b or c that follows is a hex digit too
    // and would otherwise become part of the escape.
    const Case cases[] = {
        {"utf-8 with BOM, LF only, blank line before the path", "\xEF\xBB\xBF" + text.toUtf8()},
        {"utf-16 LE", Utf16(QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")), true)},
        {"utf-16 BE", Utf16(text, false)},
        {"windows-1252 without BOM",
         "#EXTM3U\r\n#EXTINF:241,The Rivets - \xDC" "ber den D\xE4" "chern\r\n\r\nE:\\m\\\xDC" "ber.mp3\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Files.Put(QStringLiteral("/lists/a.m3u8"), c.Data);
        EditorSaved();
        // The second argument chooses the way in: -1 opens the file in place of the editor's rows,
        // an index from 0 puts its rows in front of that row. The result comes through Done, which
        // is why the call is wrapped in Reported.
        ASSERT_TRUE(Reported([&](auto Done) { Form->LoadPlaylistFile(QStringLiteral("/lists/a.m3u8"), -1, Done); }));
        // Ends the test here on any other count, because the next line takes row 0 and an empty
        // list would give a null item.
        ASSERT_EQ(EditorList(*Form)->topLevelItemCount(), 1);
        const QTreeWidgetItem *it = EditorList(*Form)->topLevelItem(0);
        EXPECT_EQ(it->text(0), QStringLiteral("Über.mp3"));
        EXPECT_EQ(it->text(1), QStringLiteral("E:\\m\\"));
        EXPECT_EQ(it->text(2), QStringLiteral("#EXTINF:241,The Rivets - Über den Dächern"));
        EXPECT_EQ(Form->PnlPlay->Caption(), QStringLiteral("/lists/a.m3u8"));
    }
    // The temporary copy is gone afterwards.
    EXPECT_FALSE(QFile::exists(QDir(AppDirs::KalvoraTempDir()).filePath(QStringLiteral("liste.m3u8"))));
}

// The picture depends on two values of the profile: a relay address under RelayRoot is told apart
// from a foreign one, and a title with StationID in it makes the row a jingle.
TEST_F(PlaylistFileTest, RowImagesForRelayCommandsAndStationJingles) {
    RelayRoot = QStringLiteral("http://relay.example/own");
    StationID = QStringLiteral("Kalvora");
    // The second entry writes its command and the address part OWN in another case than RelayRoot,
    // and the third writes KALVORA for the StationID Kalvora. Both must still be matched, so the
    // comparison has to ignore case.
    Files.Put(QStringLiteral("/lists/r.m3u8"),
              "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:0,\r\nrelaystart http://other.example/live.command\r\n"
              "#EXTINF:0,\r\nRELAYSTART http://relay.example/OWN/x.command\r\n#EXTINF:8,KALVORA Station ID\r\nE:\\j\\id.mp3\r\n"
              "#EXTINF:180,A - B\r\nE:\\m\\b.mp3\r\n");
    ASSERT_TRUE(Reported([&](auto Done) { Form->LoadPlaylistFile(QStringLiteral("/lists/r.m3u8"), -1, Done); }));
    QTreeWidget *l = EditorList(*Form);
    ASSERT_EQ(l->topLevelItemCount(), 4);
    EXPECT_EQ(RowImage(l->topLevelItem(0)), ImgRelayCommand);
    EXPECT_EQ(l->topLevelItem(0)->text(0), QStringLiteral("relaystart http://other.example/live.command"));
    // A command is no path: the slashes in its address do not split it, the whole line is the
    // caption and the folder column stays empty.
    EXPECT_TRUE(l->topLevelItem(0)->text(1).isEmpty());
    EXPECT_NE(RowImage(l->topLevelItem(1)), ImgRelayCommand); // the profile's own relay
    EXPECT_EQ(RowImage(l->topLevelItem(2)), ImgJingle);
    EXPECT_EQ(RowImage(l->topLevelItem(3)), ImgSong);
}

TEST_F(PlaylistFileTest, InsertingMarksThePlaylistChangedAndANewOneStaysNew) {
    Files.Put(QStringLiteral("/lists/a.m3u8"), ThreeLines);
    Files.Put(QStringLiteral("/lists/two.m3u8"), "\xEF\xBB\xBF#EXTM3U\r\nE:\\x\\1.mp3\r\nE:\\x\\2.mp3\r\n");
    EditorNew();
    for (int i = 0; i < 3; ++i)
        AddEditorRow(QStringLiteral("r%1.mp3").arg(i));
    // Index 1 puts the two rows in front of the old row 1, in file order: r0, then 1 and 2, then
    // r1 and r2.
    ASSERT_TRUE(Reported([&](auto Done) { Form->LoadPlaylistFile(QStringLiteral("/lists/two.m3u8"), 1, Done); }));
    // An insert gives the editor no name: the playlist is still a new one, yet it holds work that
    // would be lost.
    EXPECT_TRUE(Form->PlaylistEditor().Document().IsNew());
    EXPECT_TRUE(Form->PlaylistEditor().Document().HoldsWork());
    EXPECT_EQ(EditorCaptions(), (QStringList{"r0.mp3", "1.mp3", "2.mp3", "r1.mp3", "r2.mp3"}));
    // The header is not an entry's EXTINF.
    EXPECT_TRUE(EditorList(*Form)->topLevelItem(1)->text(2).isEmpty());
    EditorSaved();
    // Five rows stand in the list now, so index 3 is the place between 2.mp3 and r1.mp3, and b.mp3
    // becomes row 3. This insert alone has to turn a saved playlist into a changed one.
    ASSERT_TRUE(Reported([&](auto Done) { Form->LoadPlaylistFile(QStringLiteral("/lists/a.m3u8"), 3, Done); }));
    EXPECT_TRUE(Form->PlaylistEditor().Document().Changed());
    EXPECT_EQ(EditorList(*Form)->topLevelItem(3)->text(0), QStringLiteral("b.mp3"));
    // A missing file when inserting keeps the open playlist's name.
    Form->PlaylistEditor().OpenKeptCopy(Form->EditorPlaylistFile(), QStringLiteral("/lists/open.m3u8"));
    // The same missing file is asked for twice, with opposite results. Here, as an insert, the
    // failure reaches Done as false and the caption stays.
    EXPECT_FALSE(Reported([&](auto Done) { Form->LoadPlaylistFile(QStringLiteral("/lists/none.m3u8"), 0, Done); }));
    EXPECT_EQ(Form->PnlPlay->Caption(), QStringLiteral("/lists/open.m3u8"));
    // ... and when opening, the editor is left empty with the "not found" hint.
    EditorSaved();
    // As an opening, the failure takes the old name away too. A caption left standing would let a
    // later save write the empty list over the playlist of that name.
    EXPECT_FALSE(Reported([&](auto Done) { Form->LoadPlaylistFile(QStringLiteral("/lists/none.m3u8"), -1, Done); }));
    EXPECT_TRUE(Form->PnlPlay->Caption().isEmpty());
    EXPECT_TRUE(Form->PnlPlay->toolTip().contains(Tr(QStringLiteral("App-File-NF-Err"))));
    EXPECT_EQ(EditorList(*Form)->topLevelItemCount(), 0);
}

TEST_F(PlaylistFileTest, OpeningWithUnsavedChangesNeverLosesThem) {
    Files.Put(QStringLiteral("/lists/next.m3u8"), ThreeLines);
    // Gives the editor a name whose file was not put on the server. Whatever is found under
    // old.m3u8 at the end can therefore come only from the save that the Yes starts.
    Form->PlaylistEditor().OpenKeptCopy(Form->EditorPlaylistFile(), QStringLiteral("/lists/old.m3u8"));
    AddEditorRow(QStringLiteral("mine.mp3"));
    EditorTouched(*Form);

    // Cancel is a refusal of the opening, not an error of the file: Done gets false although
    // next.m3u8 is there, and rows and changed state stay.
    Dialogs.Answers = {mrCancel};
    EXPECT_FALSE(Reported([&](auto Done) { Form->LoadPlaylistFile(QStringLiteral("/lists/next.m3u8"), -1, Done); }));
    EXPECT_EQ(EditorCaptions(), QStringList{"mine.mp3"});
    EXPECT_TRUE(Form->PlaylistEditor().Document().Changed());

    // A save already runs: Yes ends the opening and the editor keeps its rows.
    SaveBusy = true;
    Dialogs.Answers = {mrYes};
    EXPECT_FALSE(Reported([&](auto Done) { Form->LoadPlaylistFile(QStringLiteral("/lists/next.m3u8"), -1, Done); }));
    EXPECT_EQ(EditorCaptions(), QStringList{"mine.mp3"});
    // No save ran that could clear the flag, so it is cleared here; left set, the next Yes would
    // be turned down as well.
    SaveBusy = false;

    // Yes: the old playlist is written from the rows as they were, then the new one opens.
    Dialogs.Answers = {mrYes};
    // Done may come while the old playlist is still being written. The save has to work from rows
    // taken before the new ones replaced them, otherwise b.mp3 would land in old.m3u8.
    EXPECT_TRUE(Reported([&](auto Done) { Form->LoadPlaylistFile(QStringLiteral("/lists/next.m3u8"), -1, Done); }));
    EXPECT_EQ(EditorCaptions(), QStringList{"b.mp3"});
    ASSERT_TRUE(WaitFor([] { return !SaveBusy; }));
    // Waiting for SaveBusy comes first, as the file is complete only then. The row has no EXTINF
    // text, and the save writes an empty line in its place, so each entry still takes two lines.
    EXPECT_EQ(Files.File(QStringLiteral("/lists/old.m3u8")),
              QByteArray("\xEF\xBB\xBF#EXTM3U\r\n\r\nE:\\m\\mine.mp3\r\n"));
    // Looked at after the old save has ended: its end must not mark the newly opened playlist or
    // put the old name back.
    EXPECT_FALSE(Form->PlaylistEditor().Document().Changed());
    EXPECT_EQ(Form->PnlPlay->Caption(), QStringLiteral("/lists/next.m3u8"));
}

// A playlist that cannot be fetched is said, whether it was to be opened or
// inserted; an insert leaves the editor's rows as they were.
TEST_F(PlaylistFileTest, APlaylistThatCannotBeFetchedIsSaid) {
    for (const int index : {-1, 0}) {
        SCOPED_TRACE(index);
        // Empties the status line on each pass, so that the message of the first pass cannot
        // satisfy the check of the second.
        StatusMsg(QString(), false, false);
        EditorSaved();
        // The failed opening of the first pass can leave the list different, so each pass begins
        // with exactly one known row.
        EditorList(*Form)->clear();
        AddEditorRow(QStringLiteral("mine.mp3"));
        EXPECT_FALSE(Reported([&](auto Done) { Form->LoadPlaylistFile(QStringLiteral("/lists/gone.m3u8"), index, Done); }));
        EXPECT_TRUE(StatusPanelText().contains(QStringLiteral("Playlist gone.m3u8 konnte nicht geladen werden")))
            << StatusPanelText().toStdString();
        // Checked for the insert alone: an opening that fails does not promise to keep the rows.
        if (index >= 0) {
            EXPECT_EQ(EditorCaptions(), QStringList{"mine.mp3"});
        }
    }
}

TEST_F(PlaylistFileTest, BackgroundSaveOneAtATimeAndAFailedUploadKeepsTheEdits) {
    Files.Put(QStringLiteral("/lists/a.m3u8"), ThreeLines);
    ASSERT_TRUE(Reported([&](auto Done) { Form->LoadPlaylistFile(QStringLiteral("/lists/a.m3u8"), -1, Done); }));
    // Another workstation emptied the file since: replaced only on a yes.
    Files.Put(QStringLiteral("/lists/a.m3u8"), QByteArray());
    EditorTouched(*Form);
    // Answers the one question this save asks, whether the emptied file on the server may be
    // replaced. The editor still holds the row read before the file was emptied.
    Dialogs.Answers = {mrYes};
    // True means that the save has begun, not that it is done: SaveBusy is set before the call
    // returns, and how it went shows only once the flag has dropped again.
    EXPECT_TRUE(Form->FTPSaveList());
    EXPECT_TRUE(SaveBusy);
    EXPECT_FALSE(Form->FTPSaveList()); // a second save while the first runs
    ASSERT_TRUE(WaitFor([] { return !SaveBusy; }));
    // One question for two calls: the second save was turned away before it asked anything.
    ASSERT_EQ(Dialogs.Questions.size(), 1);
    EXPECT_TRUE(Dialogs.Questions.first().Text.contains(QStringLiteral("a.m3u8")));
    // The rows were marked as changed but not altered, so reading and writing again must give the
    // same bytes, with mark, header, EXTINF line and line ends.
    EXPECT_EQ(Files.File(QStringLiteral("/lists/a.m3u8")), ThreeLines); // byte for byte
    EXPECT_FALSE(Form->PlaylistEditor().Document().Changed());
    // Said by the file's name.
    EXPECT_TRUE(StatusPanelText().endsWith(QStringLiteral("Playlist a.m3u8 gespeichert")));

    Files.FailUploads = true;
    AddEditorRow(QStringLiteral("new.mp3"));
    EditorTouched(*Form);
    ASSERT_TRUE(Form->FTPSaveList());
    ASSERT_TRUE(WaitFor([] { return !SaveBusy; }));
    // The changed state goes only with an upload that worked. Cleared after a failure, it would
    // let the next opening drop the new row without asking.
    EXPECT_TRUE(Form->PlaylistEditor().Document().Changed());
    EXPECT_EQ(EditorList(*Form)->topLevelItemCount(), 2);
    const QString said = StatusPanelText();
    // A refusal the server said nothing about: that it does not answer, never a failed connection.
    EXPECT_TRUE(said.contains(Tr(QStringLiteral("FTP-NoAnswer-Msg")))) << said.toStdString();
    EXPECT_FALSE(said.contains(Tr(QStringLiteral("FTP-Err-Con-Fail")))) << said.toStdString();
    // The copy of the rows lies in the program folder's copies, said by the
    // folder's name and its own.
    const QString kept = said.section(QStringLiteral(" liegt in "), 1).trimmed();
    ASSERT_TRUE(kept.startsWith(QStringLiteral("Kopien/"))) << said.toStdString();
    QFile f(QDir(KeptCopiesDir()).filePath(kept.section(QLatin1Char('/'), 1)));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Only the end is compared, which is enough to show that the row added last is in the copy, in
    // the form a save would have written.
    EXPECT_TRUE(f.readAll().endsWith("\r\nE:\\m\\new.mp3\r\n"));
}

// "Save as" onto a playlist the server has asks before it is replaced; No
// leaves it byte for byte and the editor under its own name, nothing said
// saved. Yes replaces it, and only then the editor takes its name.
TEST_F(PlaylistFileTest, SaveAsOntoAnExistingPlaylistAsksAndNoLeavesItAsItWas) {
    const QByteArray other = "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:100,X - Y\r\nE:\\x\\other.mp3\r\n";
    Files.Put(QStringLiteral("/lists/a.m3u8"), ThreeLines);
    Files.Put(QStringLiteral("/lists/Other.m3u8"), other);
    // The folder of this panel is where a typed name goes. With /lists set, the answer Other
    // becomes /lists/Other.m3u8, folder and ending added.
    Form->SetPanelDir(QStringLiteral("PnlFTP"), QStringLiteral("/lists"));
    ASSERT_TRUE(Reported([&](auto Done) { Form->LoadPlaylistFile(QStringLiteral("/lists/a.m3u8"), -1, Done); }));
    AddEditorRow(QStringLiteral("new.mp3"), QStringLiteral("E:\\m\\"));
    EditorTouched(*Form);

    Dialogs.InputAnswers = {QStringLiteral("Other")};
    Dialogs.Answers = {mrNo};
    Form->PLSpUnt1Execute();
    // The save runs in the background even when it ends in a No, so files, caption and status line
    // are looked at only after the flag has dropped.
    ASSERT_TRUE(WaitFor([] { return !SaveBusy; }));
    ASSERT_FALSE(Dialogs.Questions.isEmpty());
    EXPECT_TRUE(Dialogs.Questions.last().Text.contains(QStringLiteral("Other.m3u8")));
    EXPECT_EQ(Files.File(QStringLiteral("/lists/Other.m3u8")), other);
    EXPECT_EQ(Files.File(QStringLiteral("/lists/a.m3u8")), ThreeLines);
    EXPECT_EQ(Form->PnlPlay->Caption(), QStringLiteral("/lists/a.m3u8"));
    EXPECT_TRUE(Form->PlaylistEditor().Document().Changed());
    // The words for not saved contain the word for saved. They are cut out first, so that any
    // gespeichert still left would be a false report of success.
    EXPECT_FALSE(StatusPanelText().remove(QStringLiteral("nicht gespeichert")).contains(QStringLiteral("gespeichert")));
    EXPECT_TRUE(StatusPanelText().contains(TransLang(QStringLiteral("PL-Save-Close-Err"), {QStringLiteral("Other.m3u8")})));

    Dialogs.InputAnswers = {QStringLiteral("Other")};
    Dialogs.Answers = {mrYes};
    Form->PLSpUnt1Execute();
    ASSERT_TRUE(WaitFor([] { return !SaveBusy; }));
    EXPECT_TRUE(Files.File(QStringLiteral("/lists/Other.m3u8")).endsWith("E:\\m\\new.mp3\r\n"));
    // Saving under another name leaves the playlist opened before as it is on the server; only the
    // editor moves on to the new name.
    EXPECT_EQ(Files.File(QStringLiteral("/lists/a.m3u8")), ThreeLines);
    EXPECT_EQ(Form->PnlPlay->Caption(), QStringLiteral("/lists/Other.m3u8"));
    EXPECT_FALSE(Form->PlaylistEditor().Document().Changed());
    EXPECT_TRUE(StatusPanelText().contains(QStringLiteral("gespeichert")));
}

// New, Escape on the name, Ctrl+S: the new playlist has no name, so the save
// asks for one; the playlist opened before stays as it was.
TEST_F(PlaylistFileTest, ANewPlaylistWithoutANameNeverTakesTheOneOpenedBefore) {
    Files.Put(QStringLiteral("/lists/a.m3u8"), ThreeLines);
    Form->SetPanelDir(QStringLiteral("PnlFTP"), QStringLiteral("/lists"));
    ASSERT_TRUE(Reported([&](auto Done) { Form->LoadPlaylistFile(QStringLiteral("/lists/a.m3u8"), -1, Done); }));
    Form->Action(QStringLiteral("PLNeu1"))->trigger(); // Escape: no name
    EXPECT_TRUE(Form->PnlPlay->Caption().isEmpty());
    EXPECT_TRUE(Form->PlaylistEditor().Document().IsNew());
    // An empty caption has two meanings, a playlist without a name yet and one that was not found.
    // The hint text tells them apart, and it must not stand here.
    EXPECT_FALSE(Form->PnlPlay->toolTip().contains(Tr(QStringLiteral("App-File-NF-Err"))));
    Form->FTPSaveList(true); // Ctrl+S: the picker, left without a name
    // Returns at once if no save was begun; if one was, its outcome is in the files before they
    // are compared.
    ASSERT_TRUE(WaitFor([] { return !SaveBusy; }));
    EXPECT_EQ(Files.File(QStringLiteral("/lists/a.m3u8")), ThreeLines);
    EXPECT_TRUE(StatusPanelText().contains(Tr(QStringLiteral("PL-Save-NoName-Msg"))));
    EXPECT_TRUE(Form->PlaylistEditor().Document().IsNew());
}

// A save refused under a new name leaves the editor under its own: the next
// Ctrl+S never replaces a file of the refused name that came meanwhile.
TEST_F(PlaylistFileTest, ARefusedSaveKeepsTheNameTheEditorHad) {
    Files.Put(QStringLiteral("/lists/a.m3u8"), ThreeLines);
    Form->SetPanelDir(QStringLiteral("PnlFTP"), QStringLiteral("/lists"));
    ASSERT_TRUE(Reported([&](auto Done) { Form->LoadPlaylistFile(QStringLiteral("/lists/a.m3u8"), -1, Done); }));
    Files.FailUploads = true;
    // Nothing named b.m3u8 is on the server yet, so there is no file to ask about and the save
    // gets as far as the refused upload.
    Dialogs.InputAnswers = {QStringLiteral("b")};
    Form->PLSpUnt1Execute();
    ASSERT_TRUE(WaitFor([] { return !SaveBusy; }));
    EXPECT_EQ(Form->PnlPlay->Caption(), QStringLiteral("/lists/a.m3u8"));
    // Said as not saved, never as saved.
    EXPECT_TRUE(StatusPanelText().contains(TransLang(QStringLiteral("PL-Save-Close-Err"), {QStringLiteral("b.m3u8")})));
    EXPECT_FALSE(StatusPanelText().remove(QStringLiteral("nicht gespeichert")).contains(QStringLiteral("gespeichert")));

    Files.FailUploads = false;
    // The content is no playlist at all, so even a save with the very same rows would show as a
    // difference.
    Files.Put(QStringLiteral("/lists/b.m3u8"), "elsewhere");
    AddEditorRow(QStringLiteral("new.mp3"), QStringLiteral("E:\\m\\"));
    EditorTouched(*Form);
    // Goes to a.m3u8, the name the editor kept. Had the refused save left b.m3u8 behind as its
    // name, this call would replace the other file.
    Form->FTPSaveList(true);
    ASSERT_TRUE(WaitFor([] { return !SaveBusy; }));
    EXPECT_EQ(Files.File(QStringLiteral("/lists/b.m3u8")), QByteArray("elsewhere"));
    EXPECT_TRUE(Files.File(QStringLiteral("/lists/a.m3u8")).endsWith("E:\\m\\new.mp3\r\n"));
    EXPECT_FALSE(Form->PlaylistEditor().Document().Changed());
}

// New editor rows of server files get their line from the background job:
// from the file's own tags, else its name (neither database nor tags here).
TEST_F(PlaylistFileTest, RowInfoFromTheFilesTagsOrItsName) {
    QTemporaryDir tmp;
    const QString mp3 = tmp.filePath(QStringLiteral("t.mp3"));
    QProcess ff;
    // Makes a real tagged MP3 of 2.6 seconds. The expected line says 3, so the length is rounded
    // and not cut off, and the genre Jingle decides the picture.
    ff.start(QStringLiteral("ffmpeg"),
             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
              QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=2.6"),
              QStringLiteral("-metadata"), QStringLiteral("artist=Anna"), QStringLiteral("-metadata"),
              QStringLiteral("title=Morgen"), QStringLiteral("-metadata"), QStringLiteral("genre=Jingle"), mp3});
    ASSERT_TRUE(ff.waitForFinished(60000) && ff.exitCode() == 0) << ff.readAllStandardError().toStdString();
    QFile f(mp3);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The server name says nothing of artist or title, so Anna - Morgen can come only from the
    // tags. The second file is the reverse: a telling name and content no length can be read from.
    Files.Put(QStringLiteral("/music/Anything.mp3"), f.readAll());
    Files.Put(QStringLiteral("/music/Artist - Song.mp3"), "not really audio");
    const struct {
        const char *Path, *Line;
        int Image;
    } cases[] = {{"/music/Anything.mp3", "#EXTINF:3,Anna - Morgen", ImgJingle},
                 {"/music/Artist - Song.mp3", "#EXTINF:0,Artist - Song.mp3", ImgSong},
                 {"/music/missing.mp3", "#EXTINF:0,missing.mp3", ImgSong}};
    EditorList(*Form)->clear();
    for (const auto &c : cases) {
        const QString path = QLatin1String(c.Path);
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        // Index -1 appends, which keeps the rows in the order of the cases for the check by index
        // below. Each row starts with length 0 and its bare name, the line that stands if the job
        // finds nothing better.
        Form->Entries()->InsertInfoRow(-1, name, QStringLiteral("E:\\music\\"), QStringLiteral("#EXTINF:0,") + name,
                                       path, ImgSong);
    }
    Form->Entries()->StartRowInfo();
    // The job fills the rows in behind the window's back, so the texts are read only when no row
    // is waiting any more. A missing file must count as done too, or this would wait in vain.
    ASSERT_TRUE(WaitFor([&] { return Form->Entries()->PendingInfo() == 0; }));
    ASSERT_EQ(EditorList(*Form)->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].Path);
        const QTreeWidgetItem *it = EditorList(*Form)->topLevelItem(i);
        EXPECT_EQ(it->text(2).toStdString(), cases[i].Line);
        EXPECT_EQ(RowImage(it), cases[i].Image);
    }
    EXPECT_FALSE(QFile::exists(QDir(AppDirs::KalvoraTempDir()).filePath(QStringLiteral("analize.mp3"))));
}

namespace {
// The program's own file access over a real server; the profile's values are put back afterwards.
class RealServerTest : public PlaylistFormTest {
protected:
    void SetUp() override {
        PlaylistFormTest::SetUp();
        // Called after the base's SetUp, so that nothing set up there can take the place of the
        // program's own access again.
        SetPlaylistFilesForTests(nullptr);
    }
    void TearDown() override {
        PlaylistFormTest::TearDown();
        // The file server and the root maps belong to the whole program, not to the fixture.
        // Without this a later test in the same run would meet the server of this one.
        MainFileServer().Configure(TFileServerSettings());
        SetRootMaps({});
    }
    // Opens the file, moves its last row to the top, saves, and compares what arrived.
    void RoundTrip(const QString &ServerPath, const QString &DiskPath) {
        // ServerPath and DiskPath name the same file, once as the server sees it and once on this
        // machine's disk. The test writes and checks on the disk, so the server has to run here.
        QDir().mkpath(QFileInfo(DiskPath).absolutePath());
        const QByteArray file = "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:200,A - B\r\nE:\\music\\b.mp3\r\n"
                                "#EXTINF:0,\r\nstop.command\r\n";
        {
            // The inner block closes the file before the server is asked for it; until then the
            // text could still sit in the buffer.
            QFile f(DiskPath);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(file);
        }
        // The server logs in as a user of its own: it must be able to replace the file.
        const QFileDevice::Permissions all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                             QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                             QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // The folder is opened up as well as the file: where a save creates, renames or removes a
        // file, the right to write in the folder is what counts.
        QFile::setPermissions(QFileInfo(DiskPath).absolutePath(), all);
        QFile::setPermissions(DiskPath, all);
        ASSERT_TRUE(Reported([&](auto Done) { Form->LoadPlaylistFile(ServerPath, -1, Done); }));
        ASSERT_EQ(EditorCaptions(), (QStringList{"b.mp3", "stop.command"}));
        // The move acts on the list of the page in front, so the editor's page has to be the
        // current one.
        Form->PageCtrlLeft->setCurrentWidget(Form->TabPlay);
        // Row 1 of two is the last one; one step up makes it row 0, and the two entries swap
        // places.
        EditorList(*Form)->topLevelItem(1)->setSelected(true);
        Form->PLUp1Execute();
        ASSERT_TRUE(Form->PlaylistEditor().Document().Changed());
        ASSERT_TRUE(Form->FTPSaveList());
        ASSERT_TRUE(WaitFor([] { return !SaveBusy; }, 30000));
        // On a failure the status line and the end of the log are printed, since the reason lies
        // with the server and not in this test.
        EXPECT_FALSE(Form->PlaylistEditor().Document().Changed()) << StatusPanelText().toStdString() << "\n" << Dir.ReadText(QStringLiteral("Kalvora.log")).right(1500).toStdString();
        QFile f(DiskPath);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Each EXTINF line travels with its path, the one with the empty title too, and the rest
        // comes back byte for byte.
        EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:0,\r\nstop.command\r\n"
                                          "#EXTINF:200,A - B\r\nE:\\music\\b.mp3\r\n"));
    }
};
} // namespace

TEST_F(RealServerTest, RoundTripInLocalMode) {
    const QString root = Dir.File(QStringLiteral("station"));
    QDir().mkpath(root);
    TFileServerSettings s;
    s.Mode = fmLocal;
    s.Host = root;
    s.Roots = {{QStringLiteral("/"), QStringLiteral("E:\\"), root + QLatin1Char('/')}};
    SetRootMaps(s.Roots);
    MainFileServer().Configure(s);
    RoundTrip(QStringLiteral("/lists/show.m3u8"), root + QStringLiteral("/lists/show.m3u8"));
}

TEST_F(RealServerTest, RoundTripOverFtp) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    TFileServerSettings s;
    s.Mode = fmPassive;
    s.Host = RigEnv("KV_FTP_HOST");
    s.Port = RigEnv("KV_FTP_PORT").toInt();
    s.User = RigEnv("KV_FTP_USER");
    s.Password = RigEnv("KV_FTP_PASS");
    const QString home = RigEnv("KV_FTP_HOME");
    s.Roots = {{home + QLatin1Char('/'), QStringLiteral("E:\\"), QString()}};
    SetRootMaps(s.Roots);
    MainFileServer().Configure(s);
    // The process number keeps runs at the same time out of each other's folder. The path is
    // handed over twice because the server shows the home folder under its real path.
    const QString path = home + QStringLiteral("/t-playlists-%1/show.m3u8").arg(QCoreApplication::applicationPid());
    RoundTrip(path, path);
    // Reached even when RoundTrip stops early: an ASSERT inside it leaves that method only, not
    // this test.
    QDir(QFileInfo(path).absolutePath()).removeRecursively();
}

TEST_F(RealServerTest, RoundTripOverSftp) {
    KV_REQUIRE_RIG("KV_SFTP_PORT");
    // Written before the server is configured, so that the host's key is already known at the
    // first connection.
    Dir.WriteText(QStringLiteral("sftp_known_hosts"), RigEnv("KV_SFTP_KNOWN_HOST") + QLatin1Char('\n'));
    TFileServerSettings s;
    s.Mode = fmSFTP;
    s.Host = RigEnv("KV_FTP_HOST");
    // Port and host key are SFTP's own; host, user, password and home are shared with the FTP rig.
    s.Port = RigEnv("KV_SFTP_PORT").toInt();
    s.User = RigEnv("KV_FTP_USER");
    s.Password = RigEnv("KV_FTP_PASS");
    const QString home = RigEnv("KV_FTP_HOME");
    s.Roots = {{home + QLatin1Char('/'), QStringLiteral("E:\\"), QString()}};
    SetRootMaps(s.Roots);
    MainFileServer().Configure(s);
    const QString path = home + QStringLiteral("/t-playlists-sftp-%1/show.m3u8").arg(QCoreApplication::applicationPid());
    RoundTrip(path, path);
    QDir(QFileInfo(path).absolutePath()).removeRecursively();
}

// ---- row info of server files the track database does not know ------------

namespace {
// Name goes into the test's name and its folder, so it must be unique and made of letters and
// digits. PortVar is the name of an environment variable, not the port itself.
struct TInfoServer {
    const char *Name;
    int Mode;
    const char *PortVar;
};
// Adds the parameter through WithParamInterface, because RealServerTest already brings the test
// base class and TestWithParam would bring a second one.
class RowInfoOverServers : public RealServerTest, public ::testing::WithParamInterface<TInfoServer> {};
} // namespace

// The background job reads a tagged MP3 with a Xing header and a cover
// picture by its head and tail only; an MP3 without such a header is fetched
// whole, and its line comes out as right.
TEST_P(RowInfoOverServers, HeadAndTailGiveLengthAndTitle) {
    const TInfoServer &m = GetParam();
    KV_REQUIRE_RIG(m.PortVar);
    if (m.Mode == fmSFTP)
        Dir.WriteText(QStringLiteral("sftp_known_hosts"), RigEnv("KV_SFTP_KNOWN_HOST") + QLatin1Char('\n'));
    TFileServerSettings s;
    s.Mode = m.Mode;
    s.Host = RigEnv("KV_FTP_HOST");
    s.Port = RigEnv(m.PortVar).toInt();
    s.User = RigEnv("KV_FTP_USER");
    s.Password = RigEnv("KV_FTP_PASS");
    const QString home = RigEnv("KV_FTP_HOME");
    s.Roots = {{home + QLatin1Char('/'), QStringLiteral("E:\\"), QString()}};
    SetRootMaps(s.Roots);
    MainFileServer().Configure(s);
    const QString folder = home + QStringLiteral("/t-rowinfo-%1-%2").arg(QLatin1String(m.Name)).arg(QCoreApplication::applicationPid());
    QDir().mkpath(folder);
    // Others may enter and read but not write: unlike the round trips, the server only has to hand
    // files out here.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                      QFileDevice::ExeOther);
    const QString cover = Dir.File(QStringLiteral("cover.png"));
    const auto run = [](const QStringList &Args) {
        QProcess ff;
        ff.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + Args);
        return ff.waitForFinished(120000) && ff.exitCode() == 0;
    };
    // Random pixels hardly compress, so the cover stays large. It stands in the tag ahead of the
    // sound, and the reader has to get past it to find the first frame.
    ASSERT_TRUE(run({"-f", "lavfi", "-i", "nullsrc=s=300x300,geq=lum='random(1)*255':cb=128:cr=128", "-frames:v", "1",
                     cover}));
    // 93.2 seconds at 128 kbit/s are about 1.49 million bytes of sound, enough to tell reading
    // head and tail from reading everything. Extra stands before the output name, as ffmpeg
    // applies options to the file that follows them.
    const auto make = [&](const QString &Name, const QStringList &Extra) {
        return run(QStringList{"-f", "lavfi", "-i", "anoisesrc=duration=93.2:sample_rate=44100:amplitude=0.2:color=pink",
                               "-i", cover, "-map", "0:a", "-map", "1:v", "-c:v", "copy", "-b:a", "128k", "-metadata",
                               "artist=Anna", "-metadata", "title=Morgen"} +
                   Extra + QStringList{folder + QLatin1Char('/') + Name});
    };
    ASSERT_TRUE(make(QStringLiteral("xing.mp3"), {}));
    ASSERT_TRUE(make(QStringLiteral("noxing.mp3"), {"-write_xing", "0"}));

    struct Case {
        const char *File;
        bool Whole; // fetched whole
    } cases[] = {{"xing.mp3", false}, {"noxing.mp3", true}};
    for (const Case &c : cases) {
        const QString server = folder + QLatin1Char('/') + QLatin1String(c.File);
        // Taken from the disk, where the file lies under the same path as on the server.
        const qint64 size = QFileInfo(server).size();
        TExtInfSetup setup = MakeExtInfSetup();
        // Reading in parts needs both functions; without them a whole fetch would be the only way
        // and the counts below would mean nothing.
        ASSERT_TRUE(setup.Files.ReadPart && setup.Files.FileSize);
        // Counting what the job asks of the server.
        auto partBytes = std::make_shared<qint64>(0);
        // Shared pointers, so that every copy of the wrapping functions counts into the same
        // number that the test reads at the end.
        auto wholeFetches = std::make_shared<int>(0);
        // The function is kept under its own name before it is replaced; a wrapper that called
        // setup.Files.ReadPart would call itself.
        const auto readPart = setup.Files.ReadPart;
        setup.Files.ReadPart = [readPart, partBytes](const QString &P, qint64 O, qint64 B, QByteArray &D) {
            const bool ok = readPart(P, O, B, D);
            *partBytes += D.size();
            return ok;
        };
        const auto localCopy = setup.Files.LocalCopy;
        setup.Files.LocalCopy = [localCopy, wholeFetches](const QString &P, const QString &T) {
            // Counted before the call, so a fetch that fails counts as well.
            ++*wholeFetches;
            return localCopy(P, T);
        };
        QString line;
        int img = ImgSong;
        TExtInfReader reader(setup);
        EXPECT_TRUE(reader.Read(server, FtpToDrive(server), line, img)) << c.File;
        EXPECT_EQ(line, QStringLiteral("#EXTINF:93,Anna - Morgen")) << c.File;
        // With a Xing header the length can be worked out from the head, so no whole fetch is
        // allowed. Without one exactly one is, not a second try.
        EXPECT_EQ(*wholeFetches, c.Whole ? 1 : 0) << c.File;
        // Half of roughly 1.5 million bytes is the limit for both files: the one fetched whole
        // must not have been read through in parts beforehand.
        EXPECT_LT(*partBytes, size / 2) << c.File;
        if (!c.Whole) {
            // Zero would pass the limit above too, so this makes sure that the line really came
            // from parts.
            EXPECT_GT(*partBytes, 0) << c.File;
        }
    }
    QDir(folder).removeRecursively();
}

// Runs the test once per server, and the last argument puts Ftp or Sftp at the end of the test's
// name in place of a bare index.
INSTANTIATE_TEST_SUITE_P(Servers, RowInfoOverServers,
                         ::testing::Values(TInfoServer{"Ftp", fmPassive, "KV_FTP_PORT"},
                                           TInfoServer{"Sftp", fmSFTP, "KV_SFTP_PORT"}),
                         [](const ::testing::TestParamInfo<TInfoServer> &I) { return std::string(I.param.Name); });

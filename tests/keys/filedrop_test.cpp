// Files from outside the program dropped onto the real main window or pasted
// with Ctrl+V: uploaded over the station's file server (a local folder) and,
// on the on-air page (the playout simulator) and in the playlist editor,
// inserted where they were dropped, in their order; what the voice says.
#include "keysfixture.h"
#include "mainwindow/playlists/playlisteditor.h"
#include "support/editorlist.h"

#include "audio/audiofixtures.h"

#include "core/entrykinds.h"
#include "core/texts/texts.h"
#include "mainwindow/shell/bilder.h"
#include "mainwindow/filetab/filedrop.h"
#include "mainwindow/filetab/filepanels.h"
#include "mainwindow/playlists/playlistentries.h"
#include "mainwindow/shell/mainstate.h"
#include "files/fileserver.h"
#include "support/stallproxy.h"
#include "widgets/panel.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QAction>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QMutexLocker>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

namespace {
class FileDropTest : public KeysFormTest {
protected:
    void SetUp() override {
        KeysFormTest::SetUp();
        MakeDir(QStringLiteral("/upload"));
        MakeDir(QStringLiteral("/Music"));
        UsrUploadDir = QStringLiteral("/upload/");
        for (const char *n : {"drop-one.mp3", "drop-two.mp3", "drop-three.mp3", "notes.txt"}) {
            const QString path = Dir.File(QStringLiteral("outside/") + QLatin1String(n));
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("audio of ") + n);
            Local << path;
        }
        Three = Local.mid(0, 3);
    }
    QMimeData *Mime(const QStringList &Files) {
        auto *m = new QMimeData;
        QList<QUrl> urls;
        for (const QString &f : Files)
            urls << QUrl::fromLocalFile(f);
        m->setUrls(urls);
        return m;
    }
    // A drag from a file manager: enter, move, drop at Pt of Target.
    bool Drop(QWidget *Target, const QPoint &Pt, const QStringList &Files) {
        std::unique_ptr<QMimeData> m(Mime(Files));
        QDragEnterEvent enter(Pt, Qt::CopyAction, m.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Target, &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(Pt, Qt::CopyAction, m.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Target, &move);
        QDropEvent drop(QPointF(Pt), Qt::CopyAction, m.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Target, &drop);
        // The uploads run right after the drop.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return drop.isAccepted();
    }
    QPoint RowPoint(QTreeWidget *L, int Row) { return L->visualItemRect(L->topLevelItem(Row)).center(); }
    // Waits until each of Parts was said, in any order (what was seen is
    // used up): the answer of a fast worker may come with its wait message.
    bool SaidAll(const QStringList &Parts) {
        QStringList seen;
        const bool ok = WaitFor([&] {
            {
                QMutexLocker l(&Voice->Lock);
                seen += Voice->Texts;
                Voice->Texts.clear();
            }
            return std::all_of(Parts.begin(), Parts.end(), [&](const QString &P) {
                return std::any_of(seen.begin(), seen.end(), [&](const QString &T) { return T.contains(P); });
            });
        }, 60000);
        if (!ok)
            ADD_FAILURE() << "not all spoken: " << Parts.join(" / ").toStdString()
                          << "\nspoken: " << seen.join(" / ").toStdString();
        return ok;
    }
    void EditorRows(const QStringList &Captions) {
        for (const QString &c : Captions) {
            auto *it = new QTreeWidgetItem(EditorList(*Form), {c, QStringLiteral("E:\\Music\\"), QString()});
            SetRowImage(it, ImgSong);
        }
    }

    void DropOnTheFileTab();

    QStringList Local, Three;
};
} // namespace

TEST_F(FileDropTest, ThreeFilesDroppedOnAnEditorRowLandThereInTheirOrder) {
    Form->PageCtrlLeft->setCurrentWidget(Form->TabPlay);
    Form->PlaylistEditor().OpenKeptCopy(Form->EditorPlaylistFile(), QStringLiteral("/Playlists/show.m3u8"));
    EditorRows({"x.mp3", "y.mp3"});
    QCoreApplication::processEvents();
    ASSERT_TRUE(Drop(EditorList(*Form)->viewport(), RowPoint(EditorList(*Form), 1), Three));
    // Uploaded in the background (said); the rows come with the answer.
    SaidAll({TrCount(3, QStringLiteral("FTP-Drop-Wait-Msg"), {3}),
             TrCount(3, QStringLiteral("Kvx-Drop-Entry-Msg"),
                     {3, QStringLiteral("drop-three.mp3"), QStringLiteral("show.m3u8")})});
    ASSERT_EQ(EditorList(*Form)->topLevelItemCount(), 5);
    EXPECT_EQ(Captions(EditorList(*Form)),
              (QStringList{"x.mp3", "drop-one.mp3", "drop-two.mp3", "drop-three.mp3", "y.mp3"}));
    EXPECT_EQ(EditorList(*Form)->topLevelItem(1)->text(1), QStringLiteral("E:\\upload\\"));
    EXPECT_EQ(RowImage(EditorList(*Form)->topLevelItem(1)), ImgSong);
    EXPECT_EQ(FileData(QStringLiteral("/upload/drop-two.mp3")), QByteArray("audio of drop-two.mp3"));
    EXPECT_TRUE(Form->PlaylistEditor().Document().Changed());
    // A text file is no playlist entry: nothing is uploaded or inserted (no
    // edit counted); said.
    const quint64 edits = Form->PlaylistEditor().Document().Edits().Now().Edit;
    ASSERT_TRUE(Drop(EditorList(*Form)->viewport(), RowPoint(EditorList(*Form), 0), {Local.at(3)}));
    SpokenContains(TransLang(QStringLiteral("OAL-Drop-Skip-Msg"), {QStringLiteral("notes.txt")}));
    EXPECT_EQ(EditorList(*Form)->topLevelItemCount(), 5);
    EXPECT_TRUE(FileData(QStringLiteral("/upload/notes.txt")).isEmpty());
    EXPECT_EQ(Form->PlaylistEditor().Document().Edits().Now().Edit, edits);
}

TEST_F(FileDropTest, PastedFilesGoBeforeTheSelectedRowOrAtTheEnd) {
    Form->PageCtrlLeft->setCurrentWidget(Form->TabPlay);
    Form->PlaylistEditor().OpenKeptCopy(Form->EditorPlaylistFile(), QStringLiteral("/Playlists/show.m3u8"));
    EditorRows({"x.mp3", "y.mp3"});
    EditorList(*Form)->topLevelItem(0)->setSelected(true);
    QApplication::clipboard()->setMimeData(Mime(Three));
    FocusOn(EditorList(*Form));
    Press(EditorList(*Form), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([this] { return EditorList(*Form)->topLevelItemCount() == 5; }));
    EXPECT_EQ(Captions(EditorList(*Form)),
              (QStringList{"drop-one.mp3", "drop-two.mp3", "drop-three.mp3", "x.mp3", "y.mp3"}));
    SpokenContains(TrCount(3, QStringLiteral("Kvx-Drop-Entry-Msg"),
                           {3, QStringLiteral("drop-three.mp3"), QStringLiteral("show.m3u8")}));
    // No row selected: appended. The file uploaded before keeps its name:
    // the new upload takes the next number and that is what is inserted.
    EditorList(*Form)->clearSelection();
    QApplication::clipboard()->setMimeData(Mime({Local.at(0)}));
    Press(EditorList(*Form), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([this] { return EditorList(*Form)->topLevelItemCount() == 6; }));
    EXPECT_EQ(Captions(EditorList(*Form)).last(), QStringLiteral("drop-one-2.mp3"));
    EXPECT_EQ(EditorList(*Form)->topLevelItemCount(), 6);
    // A clipboard without files does nothing.
    QApplication::clipboard()->setText(QStringLiteral("just text"));
    Press(EditorList(*Form), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(EditorList(*Form)->topLevelItemCount(), 6);
    EXPECT_FALSE(Form->FileFromClipbrd(Form.get()));
}

void FileDropTest::DropOnTheFileTab() {
    Form->PageCtrlLeft->setCurrentWidget(Form->TabFTP);
    ASSERT_TRUE(WaitListings());
    const QString music = ServerPath(QStringLiteral("/Music"));
    Form->ShowFtpFolder(music);
    ASSERT_TRUE(WaitListings());
    ASSERT_TRUE(Drop(Form->ListFTP->viewport(), QPoint(5, 5), Local));
    // Uploaded one after another on a worker (said); the last one said.
    SaidAll({TrCount(4, QStringLiteral("FTP-Drop-Wait-Msg"), {4}),
             TrCount(4, QStringLiteral("FTP-Drop-Entry-Msg"), {4, QStringLiteral("notes.txt"), music})});
    ASSERT_TRUE(WaitListings());
    for (const char *n : {"drop-one.mp3", "drop-two.mp3", "drop-three.mp3", "notes.txt"})
        EXPECT_EQ(FileData(QStringLiteral("/Music/") + QLatin1String(n)), QByteArray("audio of ") + n) << n;
    EXPECT_TRUE(Captions(Form->ListFTP).contains(QStringLiteral("notes.txt")));
}

TEST_F(FileDropTest, TheFileTabUploadsEveryFileIntoItsFolder) { DropOnTheFileTab(); }

TEST_F(FileDropTest, TheFileTabUploadsOverFtp) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    ASSERT_TRUE(UseFtpStation());
    // The rig's FTP server writes as its own user.
    const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                     QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                     QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const char *d : {"", "/Music", "/upload"}) {
        MakeDir(QLatin1String(d));
        QFile::setPermissions(LocalOf(ServerPath(QLatin1String(d))), all);
    }
    UsrUploadDir = ServerPath(QStringLiteral("/upload/"));
    // The uploads run on a worker: no file-server call on the window's thread.
    TGuardProbe guard;
    DropOnTheFileTab();
    EXPECT_TRUE(guard.Tripped.isEmpty()) << guard.Found();
}

namespace {
// The rig's FTP station behind a relay that can stall, with the upload
// folder open to the server's own user.
class FtpDropTest : public FileDropTest {
protected:
    bool Start(bool Gated) {
        if (!UseFtpStation())
            return false;
        for (const char *d : {"", "/Music", "/upload"}) {
            MakeDir(QLatin1String(d));
            OpenToRigServers(LocalOf(ServerPath(QLatin1String(d))));
        }
        UsrUploadDir = ServerPath(QStringLiteral("/upload/"));
        // The file tab's folder is read straight from the server; the drops
        // go through the relay.
        Form->PageCtrlLeft->setCurrentWidget(Form->TabFTP);
        Form->ShowFtpFolder(ServerPath(QStringLiteral("/Music")));
        if (!WaitListings())
            return false;
        Relay = std::make_unique<TStallProxy>(RigEnv("KV_FTP_PORT").toInt(), Gated);
        TFileServerSettings s = MainFileServer().Settings();
        s.Port = Relay->Port;
        MainFileServer().Configure(s);
        Form->PageCtrlLeft->setCurrentWidget(Form->TabPlay);
        Form->PlaylistEditor().OpenKeptCopy(Form->EditorPlaylistFile(), ServerPath(QStringLiteral("/Playlists/show.m3u8")));
        EditorRows({"x.mp3", "y.mp3"});
        QCoreApplication::processEvents();
        return true;
    }
    // Drops on the editor's second row; the window's thread is back at once.
    void DropOnTheEditor(const QStringList &Files) {
        QElapsedTimer t;
        t.start();
        ASSERT_TRUE(Drop(EditorList(*Form)->viewport(), RowPoint(EditorList(*Form), 1), Files));
        EXPECT_LT(t.elapsed(), 1500);
    }
    static QString Waiting(int N) { return TrCount(N, QStringLiteral("FTP-Drop-Wait-Msg"), {N}); }
    std::unique_ptr<TStallProxy> Relay;
};
} // namespace

// The server answers, refuses (a folder it may not write) and is silent (a
// relay that passes nothing on, then closes): rows only for what was stored,
// the refusal in the server's words, the silence as no answer; the window's
// thread makes no file-server call.
TEST_F(FtpDropTest, TheEditorUploadsOnAWorkerAnsweredRefusedOrSilent) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    ASSERT_TRUE(Start(false));
    TGuardProbe guard;

    DropOnTheEditor(Three);
    SaidAll({Waiting(3), TrCount(3, QStringLiteral("Kvx-Drop-Entry-Msg"),
                                 {3, QStringLiteral("drop-three.mp3"), QStringLiteral("show.m3u8")})});
    EXPECT_EQ(Captions(EditorList(*Form)),
              (QStringList{"x.mp3", "drop-one.mp3", "drop-two.mp3", "drop-three.mp3", "y.mp3"}));
    EXPECT_EQ(FileData(QStringLiteral("/upload/drop-two.mp3")), QByteArray("audio of drop-two.mp3"));
    EXPECT_TRUE(Form->PlaylistEditor().Document().Changed());

    // From here on nothing is put in: no edit is counted.
    const quint64 edits = Form->PlaylistEditor().Document().Edits().Now().Edit;
    QFile::setPermissions(LocalOf(ServerPath(QStringLiteral("/upload"))),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                              QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    DropOnTheEditor({Local.at(0)});
    // The server's words follow.
    SaidAll({Waiting(1), TransLang(QStringLiteral("FTP-Drop-Err-Msg"),
                                   {QStringLiteral("drop-one.mp3"), TransLang(QStringLiteral("FS-Write-Why-Msg"), {QString()})})});
    EXPECT_EQ(EditorList(*Form)->topLevelItemCount(), 5);
    EXPECT_EQ(Form->PlaylistEditor().Document().Edits().Now().Edit, edits);
    OpenToRigServers(LocalOf(ServerPath(QStringLiteral("/upload"))));

    Relay->Hold();
    DropOnTheEditor({Local.at(1)});
    SaidAll({Waiting(1)});
    ASSERT_TRUE(WaitFor([this] { return Relay->Connections.load() > 0; }));
    Relay.reset(); // the connection closes without an answer
    SaidAll({TransLang(QStringLiteral("FTP-Drop-Err-Msg"),
                       {QStringLiteral("drop-two.mp3"), Tr(QStringLiteral("FTP-NoAnswer-Msg"))})});
    EXPECT_EQ(EditorList(*Form)->topLevelItemCount(), 5);
    EXPECT_EQ(Form->PlaylistEditor().Document().Edits().Now().Edit, edits);
    EXPECT_TRUE(guard.Tripped.isEmpty()) << guard.Found();
}

// Another playlist opened while the files went up: they stay on the server
// and are not put into that playlist; said.
TEST_F(FtpDropTest, APlaylistSwitchedMeanwhileGetsNoRows) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    ASSERT_TRUE(Start(true));
    DropOnTheEditor({Local.at(0)});
    SaidAll({Waiting(1)});
    ASSERT_TRUE(WaitFor([this] { return Relay->ClientAtGate(); }));
    Form->Action(QStringLiteral("PLNeu1"))->trigger(); // a new playlist, its name not given
    ASSERT_EQ(EditorList(*Form)->topLevelItemCount(), 0);
    Relay->Open();
    SaidAll({TransLang(QStringLiteral("Kvx-Drop-Gone-Msg"), {QStringLiteral("drop-one.mp3")})});
    EXPECT_EQ(FileData(QStringLiteral("/upload/drop-one.mp3")), QByteArray("audio of drop-one.mp3"));
    EXPECT_EQ(EditorList(*Form)->topLevelItemCount(), 0);
}

// The editor's rows change while the files go up: they go in before the row
// they were dropped on, wherever it stands then; when that row was deleted
// they stay on the server and out of the playlist; said.
TEST_F(FtpDropTest, TheEditorRowDroppedOnIsFoundAgainOrTheFilesStayOut) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    ASSERT_TRUE(Start(false));
    // Held while the row above is deleted.
    int before = Relay->Connections.load();
    Relay->Hold();
    DropOnTheEditor({Local.at(0)});
    ASSERT_TRUE(WaitFor([&] { return Relay->Connections.load() > before; }));
    delete EditorList(*Form)->takeTopLevelItem(0);
    Relay->Release();
    SaidAll({TrCount(1, QStringLiteral("Kvx-Drop-Entry-Msg"),
                     {1, QStringLiteral("drop-one.mp3"), QStringLiteral("show.m3u8")})});
    EXPECT_EQ(Captions(EditorList(*Form)), (QStringList{"drop-one.mp3", "y.mp3"}));

    // Held while the row dropped on is deleted.
    before = Relay->Connections.load();
    Relay->Hold();
    ASSERT_TRUE(Drop(EditorList(*Form)->viewport(), RowPoint(EditorList(*Form), 1), {Local.at(1)}));
    ASSERT_TRUE(WaitFor([&] { return Relay->Connections.load() > before; }));
    delete EditorList(*Form)->takeTopLevelItem(1);
    Relay->Release();
    SaidAll({TransLang(QStringLiteral("Kvx-Drop-RowGone-Msg"), {QStringLiteral("drop-two.mp3")})});
    EXPECT_EQ(Captions(EditorList(*Form)), QStringList{"drop-one.mp3"});
    EXPECT_EQ(FileData(QStringLiteral("/upload/drop-two.mp3")), QByteArray("audio of drop-two.mp3"));
}

TEST_F(FileDropTest, OnlyTheThreePagesWithAnUploadFolderTakeFiles) {
    Form->PageCtrlLeft->setCurrentWidget(Form->TabPreset);
    EXPECT_FALSE(Drop(Form.get(), QPoint(20, 20), Three));
    Form->PageCtrlLeft->setCurrentWidget(Form->TabPlay);
    UsrUploadDir.clear();
    EXPECT_FALSE(Drop(EditorList(*Form)->viewport(), QPoint(5, 5), Three));
    EXPECT_EQ(EditorList(*Form)->topLevelItemCount(), 0);
    EXPECT_TRUE(QDir(LocalOf(QStringLiteral("/upload"))).entryList(QDir::Files).isEmpty());
}

TEST_F(FileDropTest, DroppedOnAnOnAirRowTheFilesGoThereInOrderTextFilesNot) {
    TPlayoutSim sim;
    KV_REQUIRE_SIM(sim);
    sim.Install(false);
    Form->BOSS_Site = sim.Site();
    Form->BOSS_User = sim.User();
    Form->BOSS_Pass = sim.Password();
    Form->SetTabOnAirPLVisible(true);
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    ASSERT_TRUE(WaitFor([this] { return Form->OnAirList->topLevelItemCount() >= 3 && Form->PendingRefreshes() == 0; }));
    const int before = Form->OnAirList->topLevelItemCount();
    const int pos = Form->OnAirList->topLevelItem(1)->text(4).toInt();
    ASSERT_GT(pos, 0);
    sim.ClearRequests();

    // A text file is refused on the on-air page: no upload, no insert; said.
    ASSERT_TRUE(Drop(Form->OnAirList->viewport(), RowPoint(Form->OnAirList, 1), {Local.at(3)}));
    EXPECT_TRUE(FileData(QStringLiteral("/upload/notes.txt")).isEmpty());
    SpokenContains(TransLang(QStringLiteral("OAL-Drop-Skip-Msg"), {QStringLiteral("notes.txt")}));

    const QString under = Form->OnAirList->topLevelItem(1)->text(0);
    ASSERT_TRUE(Drop(Form->OnAirList->viewport(), RowPoint(Form->OnAirList, 1), Three));
    // Uploaded and inserted in the background.
    QStringList inserts;
    ASSERT_TRUE(WaitFor([&] {
        inserts.clear();
        for (const QString &r : sim.Requests()) {
            if (!r.contains(QLatin1String("inserttrack")))
                continue;
            const QUrlQuery q(r.mid(r.indexOf(QLatin1Char('?')) + 1).section(QLatin1Char(' '), 0, 0));
            inserts << q.queryItemValue(QStringLiteral("pos"), QUrl::FullyDecoded) + QLatin1Char(' ') +
                           q.queryItemValue(QStringLiteral("filename"), QUrl::FullyDecoded);
        }
        return inserts.size() >= 3;
    }));
    EXPECT_EQ(inserts, (QStringList{QStringLiteral("%1 E:\\upload\\drop-one.mp3").arg(pos),
                                    QStringLiteral("%1 E:\\upload\\drop-two.mp3").arg(pos + 1),
                                    QStringLiteral("%1 E:\\upload\\drop-three.mp3").arg(pos + 2)}));
    EXPECT_FALSE(FileData(QStringLiteral("/upload/drop-one.mp3")).isEmpty());
    SpokenContains(TransLang(QStringLiteral("OAL-Ins-Bef-Msg-2"), {3, under}));
    // The list read again shows them in their order where they were dropped.
    ASSERT_TRUE(WaitFor([&] { return Form->OnAirList->topLevelItemCount() == before + 3; }));
    ASSERT_TRUE(WaitFor([this] { return Form->PendingRefreshes() == 0; }));
    QStringList rows;
    for (int i = 1; i <= 3; ++i) {
        QString all;
        for (int c = 0; c < Form->OnAirList->columnCount(); ++c)
            all += Form->OnAirList->topLevelItem(i)->text(c) + QLatin1Char('|');
        rows << all;
    }
    EXPECT_TRUE(rows.at(0).contains(QLatin1String("drop-one"))) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows.at(1).contains(QLatin1String("drop-two"))) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows.at(2).contains(QLatin1String("drop-three"))) << rows.join('\n').toStdString();
}

// The playout refuses the inserts: the refusal is said in its own words, once.
TEST_F(FileDropTest, AFileThePlayoutRefusesIsSaidWithItsWords) {
    TPlayoutSim sim;
    KV_REQUIRE_SIM(sim);
    sim.Install(false);
    Form->BOSS_Site = sim.Site();
    Form->BOSS_User = sim.User();
    Form->BOSS_Pass = sim.Password();
    Form->SetTabOnAirPLVisible(true);
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    ASSERT_TRUE(WaitFor([this] { return Form->OnAirList->topLevelItemCount() >= 3 && Form->PendingRefreshes() == 0; }));
    sim.Control(QStringLiteral("refuse=inserttrack&text=Error%3A+playlist+locked"));
    ASSERT_TRUE(Drop(Form->OnAirList->viewport(), RowPoint(Form->OnAirList, 1), Three));
    EXPECT_TRUE(SpokenContains(QStringLiteral("drop-one.mp3 nicht eingefügt: Error: playlist locked")));
}

TEST_F(FileDropTest, WithTheInternalListShownTheFilesGoIntoTheLocalInstance) {
    TPlayoutSim sim;
    KV_REQUIRE_SIM(sim);
    sim.Install(true);
    OnAirLocal = true;
    Form->BOSS_Site = QStringLiteral("http://main.invalid");
    Form->BOSS_Pass = QStringLiteral("pw");
    Form->SetTabOnAirPLVisible(true);
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    ASSERT_TRUE(WaitFor([this] { return Form->OnAirList->topLevelItemCount() >= 1 && Form->PendingRefreshes() == 0; }));
    sim.ClearRequests();
    // On an empty part of the list: appended.
    ASSERT_TRUE(Drop(Form->OnAirList->viewport(), QPoint(5, Form->OnAirList->viewport()->height() - 2), {Local.at(0)}));
    QStringList inserts;
    ASSERT_TRUE(WaitFor([&] {
        inserts.clear();
        for (const QString &r : sim.Requests())
            if (r.contains(QLatin1String("inserttrack")))
                inserts << QUrlQuery(r.mid(r.indexOf(QLatin1Char('?')) + 1).section(QLatin1Char(' '), 0, 0))
                               .queryItemValue(QStringLiteral("pos"));
        return !inserts.isEmpty();
    }));
    EXPECT_EQ(inserts, QStringList{"-1"});
    SpokenContains(TransLang(QStringLiteral("OAL-Ins-Apnd-Msg-1"), {QStringLiteral("drop-one.mp3")}));
}

namespace {
// The longest time the window's thread stayed away from its event loop
// since it was made, up to now.
class THeartbeat {
public:
    THeartbeat() {
        FSince.start();
        QObject::connect(&FTick, &QTimer::timeout, [this] { FLongest = std::max(FLongest, FSince.restart()); });
        FTick.start(5);
    }
    qint64 Longest() const { return std::max(FLongest, FSince.elapsed()); }

private:
    qint64 FLongest = 0;
    QTimer FTick;
    QElapsedTimer FSince;
};

int ExtInfSeconds(const QString &Line) {
    return Line.startsWith(QLatin1String("#EXTINF:")) ? Line.mid(8).section(QLatin1Char(','), 0, 0).toInt() : -1;
}
} // namespace

// An hour of MP3 whose length only a count of its frames tells, dropped on
// the editor: the window's thread never reads it; the row gets its length.
TEST_F(FileDropTest, AnHourLongFileIsReadOffTheWindowsThread) {
    const QString hour = Dir.File(QStringLiteral("outside/Hour.mp3"));
    ASSERT_TRUE(MakeUncountedMp3(hour));
    Form->PageCtrlLeft->setCurrentWidget(Form->TabPlay);
    Form->PlaylistEditor().OpenKeptCopy(Form->EditorPlaylistFile(), QStringLiteral("/Playlists/show.m3u8"));
    EditorRows({"x.mp3"});
    QCoreApplication::processEvents();
    TGuardProbe guard;
    THeartbeat beat;
    QElapsedTimer dropping;
    dropping.start();
    ASSERT_TRUE(Drop(EditorList(*Form)->viewport(), RowPoint(EditorList(*Form), 0), {hour}));
    const qint64 dropMs = dropping.elapsed();
    ASSERT_TRUE(WaitFor([this] { return EditorList(*Form)->topLevelItemCount() == 2; }, 60000));
    const qint64 stalled = beat.Longest();
    EXPECT_LT(std::max(dropMs, stalled), 100);
    EXPECT_TRUE(guard.Tripped.isEmpty()) << guard.Found();
    const QString line = EditorList(*Form)->topLevelItem(0)->text(2);
    EXPECT_NEAR(ExtInfSeconds(line), 3600, 30) << line.toStdString();
    SpokenContains(TrCount(1, QStringLiteral("Kvx-Drop-Entry-Msg"),
                           {1, QStringLiteral("Hour.mp3"), QStringLiteral("show.m3u8")}));
}

// The same file dropped on an on-air row: read off the window's thread as
// well; the insert carries its title. A file of its name stays on the server:
// it is stored under the next free name and the entry plays that file.
TEST_F(FileDropTest, AnHourLongFileDroppedOnAirIsReadOffTheWindowsThread) {
    TPlayoutSim sim;
    KV_REQUIRE_SIM(sim);
    const QString hour = Dir.File(QStringLiteral("outside/Hour.mp3"));
    ASSERT_TRUE(MakeUncountedMp3(hour));
    sim.Install(false);
    Form->BOSS_Site = sim.Site();
    Form->BOSS_User = sim.User();
    Form->BOSS_Pass = sim.Password();
    Form->SetTabOnAirPLVisible(true);
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    ASSERT_TRUE(WaitFor([this] { return Form->OnAirList->topLevelItemCount() >= 3 && Form->PendingRefreshes() == 0; }));
    sim.ClearRequests();
    PutFile(QStringLiteral("/upload/Hour.mp3"), "an older hour");
    TGuardProbe guard;
    THeartbeat beat;
    QElapsedTimer dropping;
    dropping.start();
    ASSERT_TRUE(Drop(Form->OnAirList->viewport(), RowPoint(Form->OnAirList, 1), {hour}));
    const qint64 dropMs = dropping.elapsed();
    QString insert;
    ASSERT_TRUE(WaitFor([&] {
        for (const QString &r : sim.Requests())
            if (r.contains(QLatin1String("inserttrack")))
                insert = r;
        return !insert.isEmpty();
    }, 60000));
    const qint64 stalled = beat.Longest();
    EXPECT_LT(std::max(dropMs, stalled), 100);
    EXPECT_TRUE(guard.Tripped.isEmpty()) << guard.Found();
    const QUrlQuery q(insert.mid(insert.indexOf(QLatin1Char('?')) + 1).section(QLatin1Char(' '), 0, 0));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("filename"), QUrl::FullyDecoded), QStringLiteral("E:\\upload\\Hour-2.mp3"));
    EXPECT_EQ(FileData(QStringLiteral("/upload/Hour.mp3")), QByteArray("an older hour"));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("streamingtitle"), QUrl::FullyDecoded), QStringLiteral("Hour"));
}

// A file dropped on an on-air row while the file server keeps it waiting: a
// row deleted meanwhile goes out at once; once the file is up it goes in
// before the row it was dropped on, where that row stands then; said once.
TEST_F(FtpDropTest, AnOnAirChangeMadeWhileADroppedFileWaitsGoesOutAtOnce) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    TPlayoutSim sim;
    KV_REQUIRE_SIM(sim);
    ASSERT_TRUE(Start(true));
    sim.Install(false);
    Form->BOSS_Site = sim.Site();
    Form->BOSS_User = sim.User();
    Form->BOSS_Pass = sim.Password();
    Form->SetTabOnAirPLVisible(true);
    Form->PageCtrlLeft->setCurrentWidget(Form->TabOnAirPL);
    QTreeWidget *l = Form->OnAirList;
    ASSERT_TRUE(WaitFor([&] { return l->topLevelItemCount() >= 4 && Form->PendingRefreshes() == 0; }));
    const QString under = l->topLevelItem(2)->text(0);
    const int pos = l->topLevelItem(2)->text(4).toInt();
    ASSERT_GT(pos, 1);
    sim.ClearRequests();
    const auto sent = [&sim](const QString &Action) {
        QStringList r;
        for (const QString &q : sim.Requests())
            if (q.contains(QStringLiteral("action=") + Action))
                r << q;
        return r;
    };

    ASSERT_TRUE(Drop(l->viewport(), RowPoint(l, 2), {Local.at(0)}));
    ASSERT_TRUE(WaitFor([this] { return Relay->ClientAtGate(); }));
    // The row before it deleted while the file waits.
    l->clearSelection();
    l->setCurrentItem(l->topLevelItem(1));
    l->topLevelItem(1)->setSelected(true);
    Dialogs.Answers = {mrYes};
    Form->Action(QStringLiteral("PLDel1"))->trigger();
    EXPECT_TRUE(WaitFor([&] { return sent(QStringLiteral("delete")).size() == 1; }, 5000));
    EXPECT_TRUE(sent(QStringLiteral("inserttrack")).isEmpty());
    SaidAll({Waiting(1)});

    Relay->Open();
    ASSERT_TRUE(WaitFor([&] { return sent(QStringLiteral("inserttrack")).size() == 1; }, 30000));
    const QString insert = sent(QStringLiteral("inserttrack")).first();
    const QUrlQuery q(insert.mid(insert.indexOf(QLatin1Char('?')) + 1).section(QLatin1Char(' '), 0, 0));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("pos")), QString::number(pos - 1));
    EXPECT_TRUE(q.queryItemValue(QStringLiteral("filename"), QUrl::FullyDecoded).endsWith(QLatin1String("drop-one.mp3")));
    SaidAll({TransLang(QStringLiteral("OAL-Ins-Bef-Msg-1"), {QStringLiteral("drop-one.mp3"), under})});
    ASSERT_TRUE(WaitFor([this] { return Form->Entries()->PendingLive() == 0; }));
    EXPECT_EQ(sent(QStringLiteral("inserttrack")).size(), 1);
}

// Closing with an unsaved playlist: Yes saves it, and the program only ends
// once the upload is complete; a failed upload is told before it ends. A
// save that does not answer leaves its edits in a named copy, and every job
// the end waits for is said.
#include "core/texts/status.h"
#include "mainwindow/playlists/playlisteditor.h"
#include "support/editorlist.h"
#include "core/texts/texts.h"
#include "fixture.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/playlists/playlistentries.h"
#include "mainwindow/tags/cueeditor.h"
#include "mainwindow/tags/tagspanel.h"
#include "widgets/panel.h"
#include "core/endjoblist.h"
#include "core/endjobs.h"
#include "core/netpool.h"
#include "widgets/programend.h"
#include "files/serverfixture.h"
#include "files/serverwrite.h"
#include "support/stallproxy.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSemaphore>
#include <QThread>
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
        EditorTouched(*Form);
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
    EXPECT_FALSE(Form->PlaylistEditor().Document().Changed());
    ASSERT_EQ(Dialogs.Questions.size(), 1);
    EXPECT_TRUE(StatusPanelText().contains(TransLang(QStringLiteral("PL-Save-Conf-Msg"), {QStringLiteral("a.m3u8")})));

    // A failed upload: the close still waits, then says so and keeps the
    // program open with the edits (no box that only lets it end).
    Form->FClosing = false;
    Files.UploadGate = nullptr;
    Files.FailUploads = true;
    Files.Put(QStringLiteral("/lists/a.m3u8"), ThreeLines);
    EditorTouched(*Form);
    Dialogs.Questions.clear();
    Dialogs.Answers = {mrYes};
    EXPECT_FALSE(Form->FormCloseQuery());
    EXPECT_FALSE(SaveBusy);
    EXPECT_TRUE(Form->PlaylistEditor().Document().Changed());
    EXPECT_EQ(Files.File(QStringLiteral("/lists/a.m3u8")), ThreeLines);
    ASSERT_EQ(Dialogs.Questions.size(), 1);
    EXPECT_TRUE(StatusPanelText().contains(TransLang(QStringLiteral("PL-Save-Close-Kept"), {QStringLiteral("a.m3u8")})));
    EXPECT_TRUE(StatusPanelText().contains(Tr(QStringLiteral("FTP-NoAnswer-Msg"))));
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
    EXPECT_TRUE(Form->PlaylistEditor().Document().Changed());

    // Ctrl+S twice: the second waits for the first and then saves what is there.
    ASSERT_EQ(EditorCaptions(), (QStringList{"new.mp3", "b.mp3"}));
    ASSERT_TRUE(Form->FTPSaveList(true));
    delete EditorList(*Form)->takeTopLevelItem(1); // b.mp3 goes meanwhile
    EditorTouched(*Form);
    EXPECT_FALSE(Form->FTPSaveList(true));
    EXPECT_TRUE(StatusPanelText().contains(Tr(QStringLiteral("PL-Save-Queued-Msg"))));
    gate.release(2);
    ASSERT_TRUE(WaitFor([this] { return !SaveBusy && !Form->PlaylistEditor().Document().Changed(); }));
    const QByteArray last = Files.File(QStringLiteral("/lists/a.m3u8"));
    EXPECT_TRUE(last.contains("new.mp3")) << last.toStdString();
    EXPECT_FALSE(last.contains("b.mp3")) << last.toStdString();

    // An edit during a save that the close waits for: the close asks all the same.
    Form->Entries()->PlaceEditorRow(0, 0);
    ASSERT_TRUE(Form->PlaylistEditor().Document().Changed());
    ASSERT_TRUE(Form->FTPSaveList());
    EditorList(*Form)->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("late.mp3"), QStringLiteral("E:\\m\\")}));
    EditorTouched(*Form);
    Dialogs.Questions.clear();
    Dialogs.Answers = {mrNo};
    QTimer::singleShot(0, Form.get(), [&gate] { gate.release(); });
    EXPECT_TRUE(Form->FormCloseQuery());
    ASSERT_EQ(Dialogs.Questions.size(), 1);
    EXPECT_TRUE(Dialogs.Questions.first().Text.contains(QStringLiteral("a.m3u8"))) << Dialogs.Questions.first().Text.toStdString();
}

// The presenter answers the close's question only after a while (the
// question heard out, a moment's thought), and the server then takes its
// time: the end's bound for the save starts with the answer, so the
// playlist is saved and the end goes on.
TEST_F(CloseSaveTest, AYesGivenLateIsWaitedForWithinTheBoundFromTheAnswer) {
    OpenChanged();
    QSemaphore gate;
    Files.UploadGate = &gate;
    struct TOpen {
        QSemaphore &G;
        ~TOpen() { G.release(100); }
    } open{gate};
    // Yes six seconds after the question; the upload goes through three
    // seconds after the answer.
    struct TThinking : TScriptedDialogs {
        QSemaphore *Gate = nullptr;
        TModalResult MessageDlg(const QString &Caption, const QString &Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                                TMsgDlgBtn Default) override {
            QEventLoop box;
            QTimer::singleShot(6000, &box, &QEventLoop::quit);
            box.exec();
            QTimer::singleShot(3000, QCoreApplication::instance(), [g = Gate] { g->release(); });
            TScriptedDialogs::MessageDlg(Caption, Text, Type, Buttons, Default);
            return mrYes;
        }
    } thinking;
    thinking.Gate = &gate;
    EXPECT_TRUE(Form->close()) << StatusPanelText().toStdString();
    SetDialogService(&Dialogs);
    ASSERT_EQ(thinking.Questions.size(), 1);
    EXPECT_EQ(Files.File(QStringLiteral("/lists/a.m3u8")), ThreeLines + "\r\nE:\\m\\new.mp3\r\n");
    EXPECT_FALSE(Form->PlaylistEditor().Document().Changed());
}

// The same on the rig's FTP server that takes its time: the server hears
// nothing until a second after the late Yes. The save's own session is
// not cut by the time the question took: the playlist is on the server and
// the end goes on.
TEST_F(CloseSaveTest, AYesGivenLateOnASlowFtpServerIsSavedAndTheEndGoesOn) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    OpenChanged();
    const QString base = RigEnv("KV_FTP_HOME") + "/" + UniqueName("closelate");
    ASSERT_TRUE(QDir().mkpath(base + "/lists"));
    for (const QString &d : {base, base + "/lists"})
        QFile::setPermissions(d, QFileDevice::Permissions(0x7777));
    struct TGone {
        QString Dir;
        ~TGone() { QDir(Dir).removeRecursively(); }
    } gone{base};
    TStallProxy relay(RigEnv("KV_FTP_PORT").toInt());
    relay.Hold();
    TFileServerSettings s = RigSettings(fmPassive, "KV_FTP_PORT");
    s.Host = QStringLiteral("127.0.0.1");
    s.Port = relay.Port;
    Files.WriteThrough = [s, base](const TServerWrite &W) {
        TServerWrite w = W;
        w.To = base + W.To;
        return BgServerWrite(s, w);
    };
    struct TThinking : TScriptedDialogs {
        TStallProxy *Relay = nullptr;
        TModalResult MessageDlg(const QString &Caption, const QString &Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                                TMsgDlgBtn Default) override {
            QEventLoop box;
            QTimer::singleShot(6000, &box, &QEventLoop::quit);
            box.exec();
            QTimer::singleShot(1000, QCoreApplication::instance(), [r = Relay] { r->Release(); });
            TScriptedDialogs::MessageDlg(Caption, Text, Type, Buttons, Default);
            return mrYes;
        }
    } thinking;
    thinking.Relay = &relay;
    EXPECT_TRUE(Form->close()) << StatusPanelText().toStdString();
    SetDialogService(&Dialogs);
    ASSERT_EQ(thinking.Questions.size(), 1);
    QFile saved(base + "/lists/a.m3u8");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << StatusPanelText().toStdString();
    EXPECT_EQ(saved.readAll(), ThreeLines + "\r\nE:\\m\\new.mp3\r\n");
    EXPECT_FALSE(Form->PlaylistEditor().Document().Changed());
}

// A save given up by the close whose late answer is "done": the edits made
// after it began are in no file, so the close asks about the playlist (or
// keeps them in a copy), never ends as if they were saved.
TEST_F(CloseSaveTest, AGivenUpSaveAnsweringDoneLateStillAsksForTheLaterEdits) {
    OpenChanged();
    QSemaphore gate;
    Files.UploadGate = &gate;
    struct TOpen {
        QSemaphore &G;
        ~TOpen() { G.release(100); }
    } open{gate};
    ASSERT_TRUE(Form->FTPSaveList());
    ASSERT_TRUE(SaveBusy);
    AddEditorRow(QStringLiteral("late.mp3"));
    EditorTouched(*Form);
    // The upload goes through as soon as the close gives it up.
    QTimer letGo;
    QObject::connect(&letGo, &QTimer::timeout, [&] {
        if (NetAborting()) {
            letGo.stop();
            gate.release();
        }
    });
    letGo.start(10);
    QDir(KeptCopiesDir()).removeRecursively();
    Dialogs.Questions.clear();
    Dialogs.Answers = {mrCancel};
    const bool ended = Form->close();
    bool asked = false;
    for (const auto &q : Dialogs.Questions)
        asked = asked || q.Text.contains(QStringLiteral("a.m3u8"));
    bool kept = false;
    for (const QString &n : QDir(KeptCopiesDir()).entryList({QStringLiteral("*.m3u8")}, QDir::Files)) {
        QFile f(QDir(KeptCopiesDir()).filePath(n));
        kept = kept || (f.open(QIODevice::ReadOnly) && f.readAll().contains("late.mp3"));
    }
    EXPECT_TRUE(asked || kept) << "the later edit was neither asked about nor kept";
    EXPECT_EQ(ended, !asked) << "asked, the Cancel keeps the program";
    EXPECT_TRUE(Files.File(QStringLiteral("/lists/a.m3u8")).contains("new.mp3"));
}

// A close during a save whose upload answers neither the server's silence
// nor its break-off (a hung write), with an edit made after the save began:
// the close keeps the playlist as the editor holds it in a copy in "Kopien",
// names it and asks nothing more about it. When the close is refused by a
// later question and the save's answer comes after all, that answer writes
// no second copy and names none.
class CloseGivenUpSaveTest : public CloseSaveTest, public ::testing::WithParamInterface<bool> {
protected:
    // Every text the status line showed, in turn (the window's own sink
    // still shows and speaks them).
    struct TSeen : IStatusSink {
        IStatusSink &Inner = StatusSink();
        QStringList Texts;
        TSeen() { SetStatusSink(this); }
        ~TSeen() override { SetStatusSink(&Inner); }
        QString PanelText() const override { return Inner.PanelText(); }
        void SetPanelText(const QString &Text) override {
            Texts << Text;
            Inner.SetPanelText(Text);
        }
        bool SpeechToggleOn() const override { return Inner.SpeechToggleOn(); }
        bool SpeechExists() const override { return Inner.SpeechExists(); }
        void Speak(const QString &Text, bool Purge) override { Inner.Speak(Text, Purge); }
        bool OnAirLocal() const override { return Inner.OnAirLocal(); }
        QString All() const { return Texts.join('|'); }
    };
};

TEST_P(CloseGivenUpSaveTest, TheCloseKeepsTheEditsOfASaveThatDoesNotAnswerInACopyItNames) {
    const bool laterCancel = GetParam();
    OpenChanged();
    TSeen seen;
    QDir(KeptCopiesDir()).removeRecursively();
    QSemaphore gate;
    Files.UploadGate = &gate;
    // The answer that comes late is a refusal (one that would name a copy).
    Files.FailUploads = laterCancel;
    struct TOpen {
        QSemaphore &G;
        ~TOpen() { G.release(100); }
    } open{gate};
    ASSERT_TRUE(Form->FTPSaveList());
    ASSERT_TRUE(SaveBusy);
    AddEditorRow(QStringLiteral("late.mp3"));
    EditorTouched(*Form);
    // A cue edit whose question is answered with Cancel: the program stays.
    if (laterCancel)
        Form->TagsPanel().Editor().CueEdited();
    Dialogs.Answers = {mrCancel};

    EXPECT_EQ(Form->close(), !laterCancel);
    // Nothing asked about the playlist: its edits lie in the copy.
    for (const auto &q : Dialogs.Questions)
        EXPECT_FALSE(q.Text.contains(QStringLiteral("a.m3u8"))) << q.Text.toStdString();
    const QStringList copies = QDir(KeptCopiesDir()).entryList({QStringLiteral("*.m3u8")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1) << copies.join('|').toStdString();
    const QString copy = QDir(KeptCopiesDir()).filePath(copies.first());
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray kept = f.readAll();
    f.close();
    EXPECT_TRUE(kept.contains("late.mp3")) << kept.toStdString();
    EXPECT_TRUE(kept.contains("new.mp3")) << kept.toStdString();
    const QString named = TransLang(QStringLiteral("PL-Save-Kept-Msg"), {KeptCopySaid(copy)});
    EXPECT_TRUE(seen.All().contains(named)) << seen.All().toStdString();
    if (!laterCancel) {
        // The upload, given up by the end, is let go before the fake server goes.
        gate.release();
        ASSERT_TRUE(WaitFor([&] { return Files.File(QStringLiteral("/lists/a.m3u8")).contains("new.mp3"); }));
        return;
    }

    // The save's answer after all: the copy stays as it is, the only one,
    // and no other copy is named; the late edit keeps the playlist changed.
    const QString head = TransLang(QStringLiteral("PL-Save-Kept-Msg"), {QString()}).trimmed();
    const int namedBefore = seen.Texts.filter(head).size();
    gate.release();
    ASSERT_TRUE(WaitFor([] { return !SaveBusy; }));
    EXPECT_EQ(QDir(KeptCopiesDir()).entryList({QStringLiteral("*.m3u8")}, QDir::Files), copies);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kept);
    EXPECT_EQ(seen.Texts.filter(head).size(), namedBefore) << seen.All().toStdString();
    EXPECT_TRUE(Form->PlaylistEditor().Document().Changed());
}

INSTANTIATE_TEST_SUITE_P(EndsOrStays, CloseGivenUpSaveTest, ::testing::Bool());

// The end a presenter asked for, with one of its jobs held on its worker (a
// pad's fetch, a take's upload, started with the words their starts give):
// the wait is said within a second of the close, by what the job is, once,
// and the job is given up at the bound.
struct TEndWaitCase {
    const char *Key;
    const char *Name;
};
class CloseJobWaitTest : public CloseGivenUpSaveTest {};

TEST_F(CloseJobWaitTest, EveryJobTheEndWaitsForIsSaidOnceByWhatItIs) {
    const TEndWaitCase cases[] = {
        {"Pad-Fetch-Close-Wait-Spk", "Neu.wav"},
        {"Rec-Upl-Close-Wait-Spk", "VT - 2026-12-16_23-50-01.mp3"},
    };
    TSeen seen;
    QSemaphore go;
    QAtomicInt running = 0;
    struct TGo {
        QSemaphore &G;
        QAtomicInt &Running;
        ~TGo() {
            G.release(100);
            QDeadlineTimer d(20000);
            while (Running.loadAcquire() > 0 && !d.hasExpired())
                QThread::msleep(5);
        }
    } let{go, running};
    const int before = EndJobsRunning();
    TEndJobList held;
    for (const TEndWaitCase &c : cases) {
        running.ref();
        held.Hold(TEndJobs::Start(TEndJobCaption(QLatin1String(c.Key), {QString::fromUtf8(c.Name)}),
                                  {QStringLiteral("held job"),
                                   [&go, &running] {
                                       go.tryAcquire(1, 20000);
                                       running.deref();
                                   },
                                   {}, {}, TEndJobPlace::OwnThread}));
    }
    ASSERT_EQ(EndJobsRunning(), before + 2);
    QElapsedTimer t;
    t.start();
    QHash<QString, qint64> firstSaid;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (const QString &text : seen.Texts)
            for (const TEndWaitCase &c : cases) {
                const QString said = TransLang(QLatin1String(c.Key), {QString::fromUtf8(c.Name)});
                if (text.contains(said) && !firstSaid.contains(said))
                    firstSaid.insert(said, t.elapsed());
            }
    });
    watch.start(10);
    EXPECT_TRUE(Form->close());
    watch.stop();
    for (const TEndWaitCase &c : cases) {
        const QString said = TransLang(QLatin1String(c.Key), {QString::fromUtf8(c.Name)});
        ASSERT_TRUE(firstSaid.contains(said)) << said.toStdString() << " | " << seen.All().toStdString();
        EXPECT_LT(firstSaid.value(said), 1000) << said.toStdString();
        // Each text the status line showed ends with what was said last.
        int times = 0;
        for (const QString &text : seen.Texts)
            times += text.endsWith(said) ? 1 : 0;
        EXPECT_EQ(times, 1) << said.toStdString() << " | " << seen.All().toStdString();
    }
    EXPECT_EQ(EndJobsRunning(), before) << "the held jobs were not given up at the bound";
}

// The same close when the editor no longer holds the edits (another
// playlist opened while the save hangs): the file the save took is what
// holds them; the end keeps it in "Kopien" and the close names it.
TEST_F(CloseGivenUpSaveTest, ASaveThatDoesNotAnswerAfterTheEditorMovedOnIsKeptAndNamed) {
    OpenChanged();
    TSeen seen;
    QDir(KeptCopiesDir()).removeRecursively();
    QSemaphore gate;
    Files.UploadGate = &gate;
    ASSERT_TRUE(Form->FTPSaveList());
    ASSERT_TRUE(SaveBusy);
    Form->PlaylistEditor().Empty();
    EXPECT_TRUE(Form->close());
    gate.release();
    ASSERT_TRUE(WaitFor([&] { return Files.File(QStringLiteral("/lists/a.m3u8")).contains("new.mp3"); }));
    const QStringList copies = QDir(KeptCopiesDir()).entryList({QStringLiteral("*.m3u8")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1) << copies.join('|').toStdString();
    const QString copy = QDir(KeptCopiesDir()).filePath(copies.first());
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("new.mp3"));
    EXPECT_TRUE(seen.All().contains(TransLang(QStringLiteral("PL-Save-Kept-Msg"), {KeptCopySaid(copy)})))
        << seen.All().toStdString();
}

// The same, the editor moved on to a new playlist that was edited since:
// the editor's own edits are its own; the file the save took still holds
// the old playlist's, and the end keeps it in "Kopien".
TEST_F(CloseGivenUpSaveTest, ASaveThatDoesNotAnswerIsKeptWhileTheEditorHoldsAnotherChangedPlaylist) {
    OpenChanged();
    QDir(KeptCopiesDir()).removeRecursively();
    QSemaphore gate;
    Files.UploadGate = &gate;
    ASSERT_TRUE(Form->FTPSaveList());
    ASSERT_TRUE(SaveBusy);
    EditorNew();
    AddEditorRow(QStringLiteral("other.mp3"));
    EditorTouched(*Form);
    Dialogs.Answers = {mrNo};
    EXPECT_TRUE(Form->close());
    gate.release();
    ASSERT_TRUE(WaitFor([&] { return Files.File(QStringLiteral("/lists/a.m3u8")).contains("new.mp3"); }));
    bool kept = false;
    for (const QString &name : QDir(KeptCopiesDir()).entryList({QStringLiteral("*.m3u8")}, QDir::Files)) {
        QFile f(QDir(KeptCopiesDir()).filePath(name));
        kept = kept || (f.open(QIODevice::ReadOnly) && f.readAll().contains("new.mp3"));
    }
    EXPECT_TRUE(kept) << QDir(KeptCopiesDir()).entryList({QStringLiteral("*.m3u8")}, QDir::Files).join('|').toStdString();
}

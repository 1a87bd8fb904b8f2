// The program's end on the demo station while work on the file server is on
// its way and the server stops answering (a relay in front of the rig's FTP
// server that holds everything from a moment on): the end waits for the
// playlist's upload within its bound (said), then gives it up, names the
// copy that keeps the edits, asks nothing more and ends well within 10 s,
// the window's settings written.
#include "endwork_admin.h"
#include "mainwindow/playlists/playlisteditor.h"
#include "support/editorlist.h"
#include "endwork_cue.h"
#include "endwork_rec.h"

#include "core/endjobs.h"
#include "core/netpool.h"
#include "core/texts/texts.h"
#include "files/ftptypes.h"
#include "files/playlist/playlistformat.h"
#include "files/ui/editfrm.h"
#include "files/ui/editstate.h"
#include "mainwindow/shell/mainstate.h"
#include "platform/inifile.h"
#include "platform/termsignal.h"
#include "endwork_pad.h"
#include "endwork_restore.h"
#include "endwork_sched.h"
#include "endwork_support.h"
#include "pads/ui/launchpadpadform.h"
#include "scheduler/ui/schedform.h"
#include "support/demostation.h"
#include "support/stallproxy.h"
#include "widgets/panel.h"
#include "widgets/programend.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QDropEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>
#include <algorithm>
#include <iostream>
#include <memory>
#include <csignal>
#include <random>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {
// The text of a key up to its placeholder.
QString Head(const char *Key) {
    return TransLang(QLatin1String(Key), {QStringLiteral("\x01")}).section(QLatin1Char('\x01'), 0, 0).trimmed();
}
} // namespace

class DemoEndOnAStalledServer : public DemoOnRigFtp {
protected:
    DemoEndOnAStalledServer() : DemoOnRigFtp(QStringLiteral("end"), false) {}
};

TEST_F(DemoEndOnAStalledServer, APlaylistUploadOnItsWayIsWaitedForThenGivenUpAndItsCopyNamed) {
    const QString list = Root + QStringLiteral("/Playlists/Show.m3u8");
    ASSERT_TRUE(Reported([&](auto Done) { F().LoadPlaylistFile(list, -1, Done); }));
    ASSERT_TRUE(Demo.WaitFor([&] { return EditorList(F())->topLevelItemCount() == 1; }));
    EditorTouched(F());
    // From now on the server hears nothing: the save's upload waits.
    Relay->Hold();
    ASSERT_TRUE(F().FTPSaveList());
    ASSERT_TRUE(SaveBusy.load());
    const QString name = F().PnlPlay->text();
    const int mark = int(Demo.Queued().size());
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(F().close());
    Demo.Stop();
    EXPECT_LT(t.elapsed(), 10000) << "the end waited for the stalled upload";
    const QString said = Demo.Queued().mid(mark).join('|');
    EXPECT_TRUE(said.contains(Head("PL-Save-Close-Wait"))) << said.toStdString();
    EXPECT_TRUE(said.contains(Head("PL-Save-Kept-Msg"))) << said.toStdString();
    // Nothing asked about the playlist once its save was given up.
    EXPECT_FALSE(said.contains(TransLang(QStringLiteral("PL-Chg-Close-Msg"), {name}))) << said.toStdString();
    EXPECT_TRUE(TIniFile(Demo.Dir().File(QStringLiteral("Kalvora.ini"))).ValueExists(QStringLiteral("Start"),
                                                                                        QStringLiteral("Width")));
}

// A log-out while the playlist's upload waits for the server's word on its
// bytes, which lie under the write's temporary name already, and the server
// falls silent: the write cannot take that file away, and the end does not
// wait for the server. The next start's connect to that server (the file
// tab's listing) deletes it.
TEST_F(DemoEndOnAStalledServer, ATemporaryFileTheEndLeftOnTheServerGoesAtTheNextStartsConnect) {
    const QString list = Root + QStringLiteral("/Playlists/Show.m3u8");
    ASSERT_TRUE(Reported([&](auto Done) { F().LoadPlaylistFile(list, -1, Done); }));
    ASSERT_TRUE(Demo.WaitFor([&] { return EditorList(F())->topLevelItemCount() == 1; }));
    const auto bytes = [&] {
        QFile f(list);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray listBefore = bytes();
    EditorTouched(F());
    const auto temps = [&] {
        return QDir(Root + QStringLiteral("/Playlists")).entryList({QStringLiteral("*.kvx-*")}, QDir::Files);
    };
    // The upload's command reaches the server, its answer never comes; then
    // nothing answers at all (a session opened anew neither).
    Relay->HoldAtCommand([](const std::string &L) { return L.starts_with("STOR ") && L.find(".kvx-") != std::string::npos; },
                         true);
    ASSERT_TRUE(F().FTPSaveList());
    ASSERT_TRUE(Demo.WaitFor([&] { return Relay->CommandHeld() && temps().size() == 1; }, 20000));
    Relay->Hold();
    const QString temp = temps().first();
    TTermSignal term([] { RequestProgramEnd(TEndKind::Unattended); });
    ::kill(::getpid(), SIGTERM);
    ASSERT_TRUE(Demo.WaitFor([&] { return !F().isVisible(); }, 10000)) << "the end did not come";
    Demo.Stop();
    // The given-up write has ended (its word in the log) without taking the
    // file away; only then may the server answer again.
    const auto logged = [&] {
        QFile f(Demo.Dir().File(QStringLiteral("Kalvora.log")));
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("temporary file left behind: ");
    };
    ASSERT_TRUE(Demo.WaitFor(logged, 30000));
    Relay->Release();
    ASSERT_EQ(temps(), QStringList{temp});
    const QString ini = Demo.Dir().File(QStringLiteral("Kalvora.ini"));
    const auto noted = [&] {
        TIniFile f(ini);
        return f.ReadSectionValues(QStringLiteral("Left-Temps")).join('|');
    };
    EXPECT_TRUE(noted().contains(temp)) << noted().toStdString();

    // The next start, as a new process begins it: nothing given up, no end.
    // The edits' copy the end kept is offered at a start (another test's
    // matter): this start finds none.
    SetNetAborting(false);
    StartEndBudget(-1);
    QDir(KeptCopiesDir()).removeRecursively();
    ASSERT_TRUE(Demo.Start(Options()));
    // The presenter opens the file tab: its listing connects to the server.
    Demo.ClickTab(F().PageCtrlLeft, F().TabFTP);
    EXPECT_TRUE(Demo.WaitFor([&] { return temps().isEmpty(); }, 20000)) << temps().join('|').toStdString();
    EXPECT_TRUE(Demo.WaitFor([&] { return !noted().contains(temp); })) << noted().toStdString();
    // The list itself as it was: the write that was cut replaced nothing.
    EXPECT_EQ(bytes(), listBefore);
}

// The text editor's save on its way when the presenter ends the program and
// the server stops answering: the end waits for it within its bound, then
// gives it up; the text the save took lies in a copy in "Kopien", and the
// close names it. Also when a playlist save waits beside it: the close's
// break-off of that save fails the text's upload too, and the editor that
// would open again with the text does not open; the text lies in the copy.
class DemoEndOnAStalledTextSave : public DemoEndOnAStalledServer, public ::testing::WithParamInterface<bool> {};

TEST_P(DemoEndOnAStalledTextSave, ATextSaveGivenUpAtThePresentersEndKeepsItsTextInACopyItNames) {
    const bool playlistSaving = GetParam();
    QDir(KeptCopiesDir()).removeRecursively();
    {
        QFile f(Root + QStringLiteral("/Notes.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Erste Zeile\n");
    }
    if (playlistSaving) {
        const QString list = Root + QStringLiteral("/Playlists/Show.m3u8");
        ASSERT_TRUE(Reported([&](auto Done) { F().LoadPlaylistFile(list, -1, Done); }));
        ASSERT_TRUE(Demo.WaitFor([&] { return EditorList(F())->topLevelItemCount() == 1; }));
        EditorTouched(F());
    }
    bool saved = false;
    Demo.OnNextModal([&](QWidget *Ed) {
        auto *memo = Ed->findChild<QPlainTextEdit *>();
        ASSERT_TRUE(memo);
        memo->moveCursor(QTextCursor::End);
        memo->setFocus();
        QTest::keyClicks(memo, QStringLiteral("Zweite Zeile"));
        // From now on the server hears nothing: the save's upload waits.
        Relay->Hold();
        QTest::keyClick(memo, Qt::Key_S, Qt::ControlModifier);
        saved = true;
    });
    const int before = EndJobsRunning();
    EditRemoteFile(Root + QStringLiteral("/Notes.txt"), QStringLiteral("Notes.txt"), nullptr, &F(), {});
    ASSERT_TRUE(Demo.WaitFor([&] { return saved && EndJobsRunning() == before + 1; }, 20000))
        << "the save is not on its way as one of the end's jobs";
    if (playlistSaving) {
        ASSERT_TRUE(F().FTPSaveList());
        ASSERT_TRUE(SaveBusy.load());
    }
    const int mark = int(Demo.Queued().size());
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(F().close());
    EXPECT_LT(t.elapsed(), 10000);
    const QString said = Demo.Queued().mid(mark).join('|');
    const QStringList copies = QDir(KeptCopiesDir()).entryList({QStringLiteral("*Notes.txt")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1) << QDir(KeptCopiesDir()).entryList(QDir::Files).join('|').toStdString() << "; said "
                                << said.toStdString();
    const QString copy = QDir(KeptCopiesDir()).filePath(copies.first());
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(ReadEditCopy(f.readAll()), std::optional<QString>(QStringLiteral("Erste Zeile\nZweite Zeile")));
    // Named briefly: the copies' folder and the file, not the whole path.
    EXPECT_TRUE(said.contains(TransLang(QStringLiteral("PL-Save-Kept-Msg"), {KeptCopySaid(copy)}))) << said.toStdString();
    // The editor does not open again at the end: nothing says the text stays in it.
    EXPECT_FALSE(said.contains(Tr(QStringLiteral("Edit-Upload-Err-Spk")))) << said.toStdString();
    Demo.Stop();
}

INSTANTIATE_TEST_SUITE_P(PlaylistSaveBeside, DemoEndOnAStalledTextSave, ::testing::Bool());

// An edit made while the save waits is not in what the save took: the close
// gives the save up, and the copy it names holds the playlist as the editor
// has it at the end.
TEST_F(DemoEndOnAStalledServer, AnEditMadeWhileTheSaveWaitsIsInTheCopyTheGivenUpSaveNames) {
    const QString list = Root + QStringLiteral("/Playlists/Show.m3u8");
    ASSERT_TRUE(Reported([&](auto Done) { F().LoadPlaylistFile(list, -1, Done); }));
    ASSERT_TRUE(Demo.WaitFor([&] { return EditorList(F())->topLevelItemCount() == 1; }));
    const QString row = EditorList(F())->topLevelItem(0)->text(0);
    EditorTouched(F());
    Relay->Hold();
    ASSERT_TRUE(F().FTPSaveList());
    ASSERT_TRUE(SaveBusy.load());
    // The row goes while the save waits.
    delete EditorList(F())->takeTopLevelItem(0);
    EditorTouched(F());
    const int mark = int(Demo.Queued().size());
    // A break-off the save answers names a copy of exactly what the save
    // carried, and the close asks about the edit made since (the presenter
    // says no here); one it does not answer has the close keep the editor's
    // playlist, the later edit in it, and ask nothing.
    bool asked = false;
    Demo.OnNextModal(
        [&](QWidget *Box) {
            asked = TDemoStation::BoxText(Box).contains(QStringLiteral("Show.m3u8"));
            auto *box = qobject_cast<QMessageBox *>(Box);
            ASSERT_TRUE(box && box->button(QMessageBox::No));
            box->button(QMessageBox::No)->click();
        },
        20000);
    EXPECT_TRUE(F().close());
    Demo.Stop();
    const QString said = Demo.Queued().mid(mark).join('|');
    const QString head = Head("PL-Save-Kept-Msg");
    const qsizetype at = said.indexOf(head);
    ASSERT_GE(at, 0) << "no copy named: " << said.toStdString();
    // Said by its name in the program folder's copies.
    const QString copy = said.mid(at + head.size()).section(QLatin1Char('|'), 0, 0).trimmed();
    ASSERT_TRUE(copy.startsWith(QStringLiteral("Kopien/"))) << copy.toStdString();
    QFile f(QDir(KeptCopiesDir()).filePath(copy.section(QLatin1Char('/'), 1)));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << copy.toStdString();
    EXPECT_EQ(QString::fromUtf8(f.readAll()).contains(row), asked)
        << (asked ? "the copy does not hold what the save carried" : "the copy misses the edit made while the save waited");
}

// A log-out while the playlist's upload hangs on the server: the upload is
// one of the end's jobs (waited for within the bound, then given up), the
// edits lie in a copy whether the editor still holds them or has moved on
// (the file on its way is kept then), and the end comes well within 10 s
// without a question.
class DemoEndOnAStalledUpload : public DemoEndOnAStalledServer, public ::testing::WithParamInterface<bool> {};

TEST_P(DemoEndOnAStalledUpload, AnUnattendedEndWaitsForThePlaylistUploadAsItsJobAndKeepsTheEdits) {
    const bool movedOn = GetParam();
    QDir(KeptCopiesDir()).removeRecursively();
    const QString list = Root + QStringLiteral("/Playlists/Show.m3u8");
    ASSERT_TRUE(Reported([&](auto Done) { F().LoadPlaylistFile(list, -1, Done); }));
    ASSERT_TRUE(Demo.WaitFor([&] { return EditorList(F())->topLevelItemCount() == 1; }));
    const QString row = EditorList(F())->topLevelItem(0)->text(0);
    EditorTouched(F());
    Relay->Hold();
    const int before = EndJobsRunning();
    ASSERT_TRUE(F().FTPSaveList());
    EXPECT_EQ(EndJobsRunning(), before + 1) << "the upload is not one of the end's jobs";
    // The editor no longer holds the edits (as after opening a saved list).
    if (movedOn)
        F().PlaylistEditor().Empty();
    QElapsedTimer t;
    t.start();
    RequestProgramEnd(TEndKind::Unattended);
    ASSERT_TRUE(Demo.WaitFor([&] { return !F().isVisible(); }, 10000)) << "the end did not come";
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_EQ(EndJobsRunning(), before);
    QString kept;
    for (const QString &n : QDir(KeptCopiesDir()).entryList(QDir::Files)) {
        QFile f(QDir(KeptCopiesDir()).filePath(n));
        if (f.open(QIODevice::ReadOnly))
            kept += QString::fromUtf8(f.readAll());
    }
    EXPECT_TRUE(kept.contains(row)) << kept.toStdString();
    Demo.Stop();
}

INSTANTIATE_TEST_SUITE_P(EditorHoldsOrMovedOn, DemoEndOnAStalledUpload, ::testing::Bool());

// The end with nobody at the keyboard (SIGTERM and SIGINT as the process
// gets them, the log-out) and the end a presenter asks for (the close
// answered Yes, No or Cancel), each at a moment drawn from a seed, over sets
// of work drawn from it: an edited playlist; the text editor holding an
// edit, or its save on its way; a file-tab upload (onto a new name, or onto
// one taken, whose question comes as an answer during the end); a
// double-click on a text file while the end runs; the server answering, or
// stopping to answer before the end; a cue and level edit in the tags panel
// (unsaved, or its save waiting on a silent track database), a tag typed
// into its grid (still in the grid's editor, entered, or saving) and its
// waveform full screen (endwork_cue.h, endwork_tags.h); a recording running
// (endwork_rec.h); an admin tool checking the server or asking
// (endwork_admin.h). Whatever the draw: the program ends within 10 s (of its
// last answer, when a presenter was asked), the window's own end included,
// every edit lies on the server, in the database or in a copy that loads
// back equal, a half-written file is never left, the take is whole on the
// server or on the pending list, and once the window has closed no job
// runs (no admin tool either, and no track marked unasked), no window is
// shown and no process it started is left. Cancel keeps
// the program open and says so.
//
// One fixed seed runs in the suite; KV_END_SEED draws other rounds.
namespace {
enum class TEndWay { SigTerm, SigInt, SignalDuringQuestion, CloseYes, CloseNo, CloseCancel };
enum class TTextWork { None, Unsaved, Saving };
enum class TUploadWork { None, NewName, TakenName };

struct TEndRound {
    bool Playlist = false;
    TTextWork Text = TTextWork::None;
    TUploadWork Upload = TUploadWork::None;
    bool Drop = false; // an audio file dropped onto the file tab
    bool OpenDuringEnd = false; // a double-click on a text file after the signal
    int OpenAfterMs = 0;
    bool Stall = false; // the server stops answering before the end
    TEndWay Way = TEndWay::SigTerm;
    TEndCueWork::TDraw Cue; // a cue and level edit in the tags panel
    TEndRecWork::TDraw Rec; // a recording running
    TEndSchedWork Sched;
    TEndRestoreWork Restore;
    TEndPadWork Pad;
    TEndAdminWork::TDraw Admin; // an admin tool running
    bool Keys = false;        // keys pressed while the end runs and no box is up (its waits)
    bool SecondClose = false; // the main window's close asked for again while the end runs
    bool OtherHand = false;   // another hand rewrites the playlist on the server before the end

    static TEndRound Draw(std::mt19937 &Rng) {
        TEndRound r;
        r.Playlist = Rng() % 2 == 0;
        r.Text = TTextWork(Rng() % 3);
        r.Upload = TUploadWork(Rng() % 3);
        r.OpenDuringEnd = Rng() % 2 == 0;
        r.Drop = Rng() % 2 == 0;
        r.OpenAfterMs = int(Rng() % 101);
        r.Stall = Rng() % 2 == 0;
        r.Way = TEndWay(Rng() % 6);
        if (!r.Playlist && r.Text == TTextWork::None && r.Upload == TUploadWork::None && !r.Drop)
            r.Playlist = true;
        r.Cue = TEndCueWork::TDraw::Draw(Rng);
        r.Rec = TEndRecWork::TDraw::Draw(Rng);
        r.Sched.Draw(Rng);
        // The text editor's window and the scheduler's are each the only one up.
        if (r.Text == TTextWork::Unsaved)
            r.Sched.Off();
        r.Restore.Draw(Rng);
        if (r.Text == TTextWork::Unsaved || r.Sched.On())
            r.Restore.Off();
        r.Pad.Draw(Rng);
        if (!r.Stall || r.Text == TTextWork::Unsaved)
            r.Pad.Off();
        r.Cue.Tag = TEndTagWork::TDraw::Draw(Rng);
        r.Admin = TEndAdminWork::TDraw::Draw(Rng);
        // The tags panel and its full-screen waveform hold the keys the
        // scheduler, Restore all and the pad window are opened with: a round
        // has the one or the others.
        if (r.Cue.Panel()) {
            r.Sched.Off();
            r.Restore.Off();
            r.Pad.Off();
        }
        // The tool asks last, the end coming from inside its question: not
        // in a round whose text editor (held, or open with its save on its
        // way), scheduler, Restore all or pad window holds the keys, nor on
        // the panel's track database (the window's main connection once the
        // panel is open, which the tool copies); it checks from early on
        // instead.
        if (r.Admin.Kind == TEndAdminWork::TKind::Asking &&
            (r.Cue.Panel() || r.Text != TTextWork::None || r.Sched.On() || r.Restore.On() || r.Pad.On()))
            r.Admin.Kind = TEndAdminWork::TKind::Checking;
        // Drawn last: the earlier draws of a seed stay what they were.
        r.Keys = Rng() % 2 == 0;
        r.SecondClose = Rng() % 3 == 0;
        r.OtherHand = Rng() % 4 == 0 && r.Playlist;
        return r;
    }
    bool Signal() const { return Way == TEndWay::SigTerm || Way == TEndWay::SigInt; }
    std::string Describe() const {
        static const char *ways[] = {"SIGTERM", "SIGINT", "signal during a question", "close Yes", "close No",
                                     "close Cancel"};
        std::ostringstream s;
        s << "playlist " << Playlist << ", text " << int(Text) << ", upload " << int(Upload) << ", drop " << Drop
          << ", open during end "
          << OpenDuringEnd << " after " << OpenAfterMs << " ms, stall " << Stall << ", " << ways[int(Way)] << ", "
          << Cue.Describe() << ", " << Rec.Describe() << ", " << Sched.Describe() << ", " << Restore.Describe()
          << ", " << Pad.Describe() << ", " << Admin.Describe() << ", keys " << Keys << ", second close "
          << SecondClose << ", other hand " << OtherHand;
        return s.str();
    }
};

// Every message box shown, with its text; OnBox (when set) acts on it once
// its loop runs.
class TBoxesSeen : public QObject {
public:
    QStringList Texts;
    std::function<void(QMessageBox *)> OnBox;
    bool eventFilter(QObject *Obj, QEvent *Ev) override {
        if (Ev->type() == QEvent::Show)
            if (auto *box = qobject_cast<QMessageBox *>(Obj)) {
                Texts << box->text();
                if (OnBox) {
                    QPointer<QMessageBox> b = box;
                    QTimer::singleShot(0, this, [this, b] {
                        // A copy: the handler may set the next one.
                        if (const auto act = OnBox; b && b->isVisible() && act)
                            act(b);
                    });
                }
            }
        return false;
    }
};

// The scheduler and the pad window as an end closes them on its way and as
// they come back after a Cancel.
class TWindowsBack : public QObject {
public:
    bool Ending = false;
    bool Cancelled = false;
    QSet<QString> ClosedByEnd, BackAfterCancel;
    bool eventFilter(QObject *Obj, QEvent *Ev) override {
        if (Ev->type() != QEvent::Show && Ev->type() != QEvent::Hide)
            return false;
        auto *w = qobject_cast<QWidget *>(Obj);
        const QString kind = qobject_cast<TSchedForm *>(w)          ? QStringLiteral("scheduler")
                             : qobject_cast<TLaunchpadPadForm *>(w) ? QStringLiteral("pad window")
                                                                    : QString();
        if (kind.isEmpty())
            return false;
        if (Ev->type() == QEvent::Hide && Ending && !Cancelled)
            ClosedByEnd << kind;
        if (Ev->type() == QEvent::Show && Cancelled)
            BackAfterCancel << kind;
        return false;
    }
};

QStringList KeptFiles(const QString &Suffix = QString()) {
    QStringList out;
    const QDir dir(KeptCopiesDir());
    for (const QString &n : dir.entryList(QDir::Files))
        if (n.endsWith(Suffix))
            out << dir.filePath(n);
    return out;
}

void WriteFile(const QString &Path, const QByteArray &Data) {
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << Path.toStdString();
    f.write(Data);
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                     QFileDevice::WriteOther);
}

// A text as the editor shows it, whatever line ends the file has.
QString Lines(QString Text) {
    Text.remove(QLatin1Char('\r'));
    while (Text.endsWith(QLatin1Char('\n')))
        Text.chop(1);
    return Text;
}

QStringList PlaylistLines(const QByteArray &Data) {
    QStringList out;
    for (const TPlaylistEntry &e : ParsePlaylistFile(Data))
        out << e.Line;
    return out;
}

// The processes this process started that still run, by their command lines.
QStringList ChildProcesses() {
    QStringList out;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString &pid :
             QString::fromLatin1(FileBytes(tasks.filePath(t + QStringLiteral("/children")))).split(' ', Qt::SkipEmptyParts)) {
            QByteArray cmd = FileBytes(QStringLiteral("/proc/%1/cmdline").arg(pid));
            cmd.replace('\0', ' ');
            // One that has ended and waits to be reaped does not run.
            const QByteArray stat = FileBytes(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.contains(") Z "))
                out << pid + QStringLiteral(" ") + QString::fromLocal8Bit(cmd).trimmed();
        }
    return out;
}

unsigned EndSeed() {
    bool ok = false;
    const unsigned s = qEnvironmentVariable("KV_END_SEED").toUInt(&ok);
    return ok ? s : 20261217u;
}

// A round: one of the seed's (KV_END_SEED, or the suite's fixed one), or a
// case the rounds found, drawn again from its seed and number.
struct TRoundAt {
    const char *Name = nullptr; // a found case's name
    unsigned Seed = 0;
    int Round = 0;
    const char *Trace = nullptr; // a found case's draw as its round named it
};

void PrintTo(const TRoundAt &At, std::ostream *Os) {
    if (At.Name)
        *Os << At.Name << " (round " << At.Round << " of seed " << At.Seed << ")";
    else
        *Os << At.Round;
}

std::vector<TRoundAt> SeedRounds() {
    std::vector<TRoundAt> out;
    for (int r = 0; r < 12; ++r)
        out.push_back({nullptr, EndSeed(), r, nullptr});
    return out;
}
} // namespace

// A presenter's close while the event editor's write waits for the playout
// system: the end waits for it within its bound as for any job, says
// nothing that asks for a key, and ends. Answered late, the event is
// written; not answered at all, the edit lies in a copy that loads back
// equal, and the end names it.
class DemoEndWhileAnEventIsWritten : public DemoWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DemoEndWhileAnEventIsWritten, APresentersCloseWaitsForTheWriteThenEndsKeepingTheEdit) {
    const bool late = GetParam();
    QDir(KeptCopiesDir()).removeRecursively();
    TEndSchedWork sched = TEndSchedWork::Answered(late);
    QElapsedTimer t;
    int mark = 0;
    sched.Begin(Demo, [&] {
        mark = int(Demo.Queued().size());
        t.start();
        F().close();
    });
    ASSERT_TRUE(Demo.WaitFor([&] { return !F().isVisible(); }, 20000))
        << Demo.Queued().mid(mark).join('|').toStdString();
    EXPECT_LT(t.elapsed(), 10000);
    const QString said = Demo.Queued().mid(mark).join('|');
    EXPECT_FALSE(said.contains(Tr(QStringLiteral("App-Close-Stay-Msg")))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("Escape"))) << said.toStdString();
    sched.Check(Demo, true);
    const QStringList copies = KeptFiles(QStringLiteral("SchedEvent.xml"));
    if (late) {
        EXPECT_TRUE(copies.isEmpty()) << copies.join('|').toStdString();
    } else {
        ASSERT_EQ(copies.size(), 1) << said.toStdString();
        EXPECT_TRUE(said.contains(TransLang(QStringLiteral("PL-Save-Kept-Msg"), {KeptCopySaid(copies.first())})))
            << said.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(AnsweredLateOrNot, DemoEndWhileAnEventIsWritten, ::testing::Bool());

// An admin tool checking the server's folders when the end comes, one
// folder's listing without an answer: the end stops it, asks nothing about
// it, and once the window has closed the tool runs no more; the end comes
// within its bound and no track is marked.
class DemoEndWhileAnAdminToolRuns : public DemoEndOnAStalledServer, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        KV_REQUIRE_RIG("KV_MYSQL_HOST");
        DemoEndOnAStalledServer::SetUp();
    }
};

TEST_P(DemoEndWhileAnAdminToolRuns, TheEndStopsTheToolBeforeTheWindowCloses) {
    const bool signalled = GetParam();
    TEndAdminWork admin(TEndAdminWork::TDraw{TEndAdminWork::TKind::Checking});
    ASSERT_NO_FATAL_FAILURE(admin.Lay(Demo, Root));
    ASSERT_NO_FATAL_FAILURE(admin.Begin(Demo, *Relay));
    TBoxesSeen boxes;
    qApp->installEventFilter(&boxes);
    QElapsedTimer t;
    t.start();
    if (signalled)
        RequestProgramEnd(TEndKind::Unattended);
    else
        F().close();
    ASSERT_TRUE(Demo.WaitFor([&] { return !F().isVisible(); }, 20000)) << "the end did not come";
    EXPECT_LT(t.elapsed(), 10000);
    admin.CheckClosed();
    qApp->removeEventFilter(&boxes);
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join('|').toStdString();
    Demo.Stop();
    EXPECT_LT(t.elapsed(), 10000) << "the window's end came late";
    admin.Check();
}

INSTANTIATE_TEST_SUITE_P(SignalOrClose, DemoEndWhileAnAdminToolRuns, ::testing::Bool());

// A file server that answers every command, each answer 300 ms late (a
// plain save takes several seconds): the "Ja" to saving at the close is
// waited for as long as the save moves, which is said every few seconds;
// the playlist is saved and the end goes on, with no focus line in the
// middle. Escape during the wait gives the save up at once: the edits lie
// in a named copy, the program stays, and the reason said is the Escape,
// never a failed connection to a server that answered all along.
class DemoEndOnASlowServer : public DemoEndOnAStalledServer, public ::testing::WithParamInterface<bool> {};

TEST_P(DemoEndOnASlowServer, AYesIsSavedWhileTheServerAnswersAndEscapeGivesItUpWithACopy) {
    const bool escape = GetParam();
    QDir(KeptCopiesDir()).removeRecursively();
    const QString list = Root + QStringLiteral("/Playlists/Show.m3u8");
    ASSERT_TRUE(Reported([&](auto Done) { F().LoadPlaylistFile(list, -1, Done); }));
    ASSERT_TRUE(Demo.WaitFor([&] { return EditorList(F())->topLevelItemCount() == 1; }));
    const auto bytes = [&] {
        QFile f(list);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    // The one row goes: the file saved holds none.
    delete EditorList(F())->takeTopLevelItem(0);
    EditorTouched(F());
    EditorList(F())->setFocus();
    Relay->DelayReplies(300);
    bool asked = false;
    Demo.OnNextModal([&](QWidget *W) {
        auto *box = qobject_cast<QMessageBox *>(W);
        ASSERT_TRUE(box) << W->metaObject()->className();
        asked = true;
        box->button(QMessageBox::Yes)->click();
        if (escape)
            QTimer::singleShot(1500, &F(), [&] { QTest::keyClick(&F(), Qt::Key_Escape); });
    });
    const int mark = int(Demo.Queued().size());
    QElapsedTimer t;
    t.start();
    const bool closed = F().close();
    const qint64 took = t.elapsed();
    const QString said = Demo.Queued().mid(mark).join('|');
    EXPECT_TRUE(asked);
    EXPECT_FALSE(said.contains(Tr(QStringLiteral("FTP-Err-Con-Fail")))) << said.toStdString();
    // The focus coming back from the question is no line of the wait.
    EXPECT_FALSE(said.contains(Tr(QStringLiteral("PCL-OAL-Tab-Hnt-0")))) << said.toStdString();
    if (!escape) {
        EXPECT_TRUE(closed) << said.toStdString();
        EXPECT_FALSE(said.contains(Tr(QStringLiteral("App-Close-Stay-Msg")))) << said.toStdString();
        EXPECT_TRUE(said.contains(Tr(QStringLiteral("End-Wait-Moving-Spk")))) << took << " ms; " << said.toStdString();
        EXPECT_NE(bytes(), before) << "not saved; said " << said.toStdString();
        EXPECT_TRUE(KeptFiles().isEmpty()) << KeptFiles().join('|').toStdString();
        Demo.Stop();
        return;
    }
    EXPECT_FALSE(closed);
    EXPECT_TRUE(F().isVisible());
    // At once: the break-off's own answer is waited for briefly, nothing more.
    EXPECT_LT(took, 1500 + 4000) << said.toStdString();
    EXPECT_TRUE(said.contains(Tr(QStringLiteral("End-Wait-Esc-Msg")))) << said.toStdString();
    EXPECT_TRUE(said.contains(Head("PL-Save-Close-Kept"))) << said.toStdString();
    const QStringList copies = KeptFiles(QStringLiteral(".m3u8"));
    ASSERT_EQ(copies.size(), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(TransLang(QStringLiteral("PL-Save-Kept-Msg"), {KeptCopySaid(copies.first())})))
        << said.toStdString();
    EXPECT_TRUE(PlaylistLines(FileBytes(copies.first())).isEmpty()) << FileBytes(copies.first()).toStdString();
    // The list on the server as it was: the write that was cut replaced nothing.
    Relay->DelayReplies(0);
    ASSERT_TRUE(Demo.WaitFor([] { return !SaveBusy.load() && EndJobsRunning() == 0; }));
    EXPECT_EQ(bytes(), before);
    F().PlaylistEditor().Empty();
    Demo.Stop();
}

INSTANTIATE_TEST_SUITE_P(WaitedOrEscaped, DemoEndOnASlowServer, ::testing::Bool());

// A file dropped onto the file tab is on its way to a server that answers
// (slowly) when a log-out comes while the close asks about the playlist:
// the end waits for the upload within its budget, as any log-out does; the
// file lies on the server whole and no temporary file is left.
class DemoEndWhileADropUploads : public DemoEndOnAStalledServer {
protected:
    TDemoOptions Options() const override {
        TDemoOptions o = DemoEndOnAStalledServer::Options();
        o.Servers[QStringLiteral("Server:Standard")][QStringLiteral("Usr-Upload-Dir")] = Root;
        return o;
    }
};

TEST_F(DemoEndWhileADropUploads, ALogOutDuringTheQuestionWaitsForTheUpload) {
    QDir(KeptCopiesDir()).removeRecursively();
    const QString list = Root + QStringLiteral("/Playlists/Show.m3u8");
    ASSERT_TRUE(Reported([&](auto Done) { F().LoadPlaylistFile(list, -1, Done); }));
    ASSERT_TRUE(Demo.WaitFor([&] { return EditorList(F())->topLevelItemCount() == 1; }));
    EditorTouched(F());
    Demo.ClickTab(F().PageCtrlLeft, F().TabFTP);
    ASSERT_TRUE(Demo.WaitFor([&] { return TDemoStation::Rows(F().ListFTP).contains(QStringLiteral("Playlists")); }))
        << TDemoStation::Rows(F().ListFTP).join('|').toStdString();
    const QByteArray dropBytes = QByteArray("\xFF\xFB\x90\x00", 4).repeated(50000);
    QDir().mkpath(Demo.Dir().File(QStringLiteral("out")));
    ASSERT_NO_FATAL_FAILURE(WriteFile(Demo.Dir().File(QStringLiteral("out/Jingle.mp3")), dropBytes));
    Relay->DelayReplies(150);
    const int jobsBefore = EndJobsRunning();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(Demo.Dir().File(QStringLiteral("out/Jingle.mp3")))});
    QWidget *at = F().ListFTP->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(at, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier, QEvent::Drop);
    QApplication::sendEvent(at, &drop);
    ASSERT_TRUE(drop.isAccepted()) << "the drop was not taken";
    ASSERT_TRUE(Demo.WaitFor([&] { return EndJobsRunning() > jobsBefore; })) << "the upload is no job of the end";
    TTermSignal term([] { RequestProgramEnd(TEndKind::Unattended); });
    bool asked = false;
    Demo.OnNextModal([&](QWidget *) {
        asked = true;
        ::kill(::getpid(), SIGTERM);
    });
    // The server answers slowly until the log-out's end has begun with the
    // upload on its way; from then on at its own pace, so that how fast a
    // loaded machine uploads never decides whether the end's bound is met.
    bool stillUploading = false;
    QTimer whenEnding;
    QObject::connect(&whenEnding, &QTimer::timeout, [&] {
        if (!ProgramEndUnattended())
            return;
        stillUploading = EndJobsRunning() > jobsBefore;
        Relay->DelayReplies(0);
        whenEnding.stop();
    });
    whenEnding.start(5);
    QElapsedTimer t;
    t.start();
    F().close();
    ASSERT_TRUE(Demo.WaitFor([&] { return !F().isVisible(); }, 10000)) << "the end did not come";
    EXPECT_TRUE(stillUploading) << "the upload had ended before the log-out's end began";
    Demo.Stop();
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_TRUE(asked);
    Relay->DelayReplies(0);
    EXPECT_EQ(FileBytes(Root + QStringLiteral("/Jingle.mp3")), dropBytes)
        << QDir(Root).entryList(QDir::Files | QDir::Hidden).join('|').toStdString();
    const QStringList left =
        QDir(Root).entryList({QStringLiteral("*.kvx-*"), QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join('|').toStdString();
}

// An end a presenter asked for closes the windows on its way (the
// scheduler, the pad window) and is then refused with Cancel: both come
// back, the pad window where it was.
class DemoEndRefused : public DemoEndOnAStalledServer {
protected:
    void SetUp() override {
        KV_REQUIRE_RIG("KV_PULSE");
        DemoEndOnAStalledServer::SetUp();
    }
    TDemoOptions Options() const override {
        TDemoOptions o = DemoEndOnAStalledServer::Options();
        o.Servers[QStringLiteral("Server:Standard")][QStringLiteral("Launchpad-An")] = QStringLiteral("1");
        o.Servers[QStringLiteral("Server:Standard")][QStringLiteral("Launchpad-Ausgang")] = QStringLiteral("Live");
        return o;
    }
    static TLaunchpadPadForm *PadWindow() {
        for (QWidget *W : QApplication::topLevelWidgets())
            if (auto *P = qobject_cast<TLaunchpadPadForm *>(W); P && P->isVisible())
                return P;
        return nullptr;
    }
};

TEST_F(DemoEndRefused, ACancelBringsBackThePadWindowAndTheSchedulerItClosed) {
    const QString list = Root + QStringLiteral("/Playlists/Show.m3u8");
    ASSERT_TRUE(Reported([&](auto Done) { F().LoadPlaylistFile(list, -1, Done); }));
    ASSERT_TRUE(Demo.WaitFor([&] { return EditorList(F())->topLevelItemCount() == 1; }));
    EditorTouched(F());
    F().activateWindow();
    Demo.Key(&F(), Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(Demo.WaitFor([] { return PadWindow() != nullptr; }, 10000)) << "the pad key opens no window";
    const QRect padPlace = PadWindow()->geometry();
    TBoxesSeen boxes;
    qApp->installEventFilter(&boxes);
    bool cancelled = false, schedulerBack = false, padBackWithIt = false;
    boxes.OnBox = [&](QMessageBox *Box) {
        boxes.OnBox = nullptr;
        // What comes up after the Cancel: the scheduler again.
        Demo.OnNextModal(
            [&](QWidget *W) {
                schedulerBack = qobject_cast<TSchedForm *>(W) != nullptr;
                padBackWithIt = PadWindow() != nullptr;
                W->close();
            },
            20000);
        cancelled = true;
        Box->button(QMessageBox::Cancel)->click();
    };
    bool closedFromScheduler = false;
    EndWorkInScheduler(Demo, [&](TSchedForm *) { closedFromScheduler = !F().close(); });
    ASSERT_TRUE(closedFromScheduler) << "the main window closed at once";
    ASSERT_TRUE(Demo.WaitFor([&] { return cancelled && schedulerBack; }, 20000))
        << "asked: " << boxes.Texts.join('|').toStdString() << "; said "
        << Demo.Queued().mid(Demo.Queued().size() - 10).join('|').toStdString();
    qApp->removeEventFilter(&boxes);
    EXPECT_TRUE(F().isVisible());
    EXPECT_TRUE(padBackWithIt);
    ASSERT_TRUE(Demo.WaitFor([] { return PadWindow() != nullptr; }));
    EXPECT_EQ(PadWindow()->geometry(), padPlace);
    F().PlaylistEditor().Empty();
}

class DemoEndRounds : public DemoOnRigFtp, public ::testing::WithParamInterface<TRoundAt> {
protected:
    DemoEndRounds() : DemoOnRigFtp(QStringLiteral("rounds"), false) {}
    void SetUp() override {
        KV_REQUIRE_RIG("KV_PULSE");
        KV_REQUIRE_RIG("KV_MYSQL_HOST");
        DemoOnRigFtp::SetUp();
    }
    // Files dropped onto the file tab go into the folder shown; the
    // profile's upload folder lets them in.
    TDemoOptions Options() const override {
        TDemoOptions o = DemoOnRigFtp::Options();
        o.Servers[QStringLiteral("Server:Standard")][QStringLiteral("Usr-Upload-Dir")] = Root;
        // The pre-listening player sounds on the rig's "Preview" sink.
        o.MainIni[QStringLiteral("Init")][QStringLiteral("Audioausgabe")] = QStringLiteral("Preview");
        TEndRecWork::Options(o);
        // The pads, for a fetch from the server.
        o.Servers[QStringLiteral("Server:Standard")][QStringLiteral("Launchpad-An")] = QStringLiteral("1");
        o.Servers[QStringLiteral("Server:Standard")][QStringLiteral("Launchpad-Ausgang")] = QStringLiteral("Live");
        return o;
    }
    void SelectFtpRow(const QString &Name) {
        QTreeWidget *l = F().ListFTP;
        const QList<QTreeWidgetItem *> it = l->findItems(Name, Qt::MatchExactly);
        ASSERT_EQ(it.size(), 1) << TDemoStation::Rows(l).join('|').toStdString();
        l->setFocus();
        l->clearSelection();
        l->setCurrentItem(it.first());
        it.first()->setSelected(true);
    }
};

TEST_P(DemoEndRounds, EveryEndEndsInTimeAndKeepsEveryEdit) {
    const TRoundAt at = GetParam();
    std::mt19937 rng(at.Seed * 7919u + unsigned(at.Round));
    const TEndRound round = TEndRound::Draw(rng);
    if (at.Trace) {
        ASSERT_EQ(round.Describe(), at.Trace) << "the draw has changed: the case found is drawn no more";
    }
    SCOPED_TRACE(round.Describe());
    // Named at once too: a round that never returns is known by its draw.
    std::cerr << "[ DRAW     ] " << round.Describe() << std::endl;
    QDir(KeptCopiesDir()).removeRecursively();
    const int jobsBefore = EndJobsRunning();

    // The server's files.
    const QString listPath = Root + QStringLiteral("/Playlists/Round.m3u8");
    ASSERT_NO_FATAL_FAILURE(WriteFile(listPath, "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:200,A - One\r\nE:\\Music\\One.mp3\r\n"
                                                "#EXTINF:200,A - Two\r\nE:\\Music\\Two.mp3\r\n"
                                                "#EXTINF:200,A - Three\r\nE:\\Music\\Three.mp3\r\n"));
    const QString notesPath = Root + QStringLiteral("/Notes.txt");
    ASSERT_NO_FATAL_FAILURE(WriteFile(notesPath, "Erste Zeile\n"));
    const QString takenPath = Root + QStringLiteral("/Taken.txt");
    const QByteArray takenBefore("Was auf dem Server liegt\n");
    ASSERT_NO_FATAL_FAILURE(WriteFile(takenPath, takenBefore));
    const QString uploadName =
        round.Upload == TUploadWork::TakenName ? QStringLiteral("Taken.txt") : QStringLiteral("Upload.txt");
    const QByteArray uploadBytes = QByteArray("Hochgeladen\n").repeated(2000);
    QDir().mkpath(Demo.Dir().File(QStringLiteral("out")));
    ASSERT_NO_FATAL_FAILURE(WriteFile(Demo.Dir().File(QStringLiteral("out/") + uploadName), uploadBytes));
    const QByteArray dropBytes = QByteArray("\xFF\xFB\x90\x00", 4).repeated(5000);
    TEndPadWork pad = round.Pad;
    ASSERT_NO_FATAL_FAILURE(pad.Lay(Root));
    TEndAdminWork admin(round.Admin);
    ASSERT_NO_FATAL_FAILURE(admin.Lay(Demo, Root));
    ASSERT_NO_FATAL_FAILURE(WriteFile(Demo.Dir().File(QStringLiteral("out/Jingle.mp3")), dropBytes));

    // The playlist: its first row goes.
    const QStringList listKept{QStringLiteral("E:\\Music\\Two.mp3"), QStringLiteral("E:\\Music\\Three.mp3")};
    if (round.Playlist) {
        ASSERT_TRUE(Reported([&](auto Done) { F().LoadPlaylistFile(listPath, -1, Done); }));
        ASSERT_TRUE(Demo.WaitFor([&] { return EditorList(F())->topLevelItemCount() == 3; }));
        delete EditorList(F())->takeTopLevelItem(0);
        EditorTouched(F());
    }
    // The file tab, showing the server's folder.
    Demo.ClickTab(F().PageCtrlLeft, F().TabFTP);
    ASSERT_TRUE(Demo.WaitFor([&] {
        const QStringList rows = TDemoStation::Rows(F().ListFTP);
        return rows.contains(QStringLiteral("Notes.txt")) && rows.contains(QStringLiteral("Taken.txt"));
    })) << TDemoStation::Rows(F().ListFTP).join('|').toStdString();
    ASSERT_NO_FATAL_FAILURE(admin.Begin(Demo, *Relay));
    TEndRecWork recording(round.Rec);
    ASSERT_NO_FATAL_FAILURE(recording.Begin(Demo, Root));
    TEndCueWork cue(round.Cue);
    ASSERT_NO_FATAL_FAILURE(cue.Begin(Demo, Root));

    TBoxesSeen boxes;
    qApp->installEventFilter(&boxes);
    TTermSignal term([] { RequestProgramEnd(TEndKind::Unattended); });
    QElapsedTimer sinceAnswer; // from the end's request, then from each answer
    int boxesBefore = 0;
    bool endStarted = false;
    bool signalled = false;
    bool cancelled = false;
    int askedToCancel = 0; // questions shown up to the Cancel
    TWindowsBack back;
    qApp->installEventFilter(&back);
    const auto signal = [&](int Sig) {
        signalled = true;
        ::kill(::getpid(), Sig);
    };
    bool closedAgain = false;
    const auto answer = [&](QMessageBox *Box, QMessageBox::StandardButton B) {
        // Once the program stays (a Cancel, a save it could not finish), a
        // report of work that landed meanwhile is read and acknowledged (the
        // scheduler's write its end closed the editor of says it so).
        if (!ProgramEnding() && Box->standardButtons() == QMessageBox::Ok) {
            Box->button(QMessageBox::Ok)->click();
            return;
        }
        // The close asked for again while its question is up.
        if (round.SecondClose && !std::exchange(closedAgain, true))
            F().close();
        if (QAbstractButton *b = Box->button(B)) {
            if (B == QMessageBox::Cancel) {
                cancelled = back.Cancelled = true;
                askedToCancel = int(boxes.Texts.size()) - boxesBefore;
            }
            sinceAnswer.restart();
            b->click();
        } else {
            ADD_FAILURE() << "a question without that answer: " << Box->text().toStdString();
        }
    };
    // A double-click on a text file of the file tab, as the end's last words run.
    const auto openLater = [&] {
        if (!round.OpenDuringEnd)
            return;
        QTimer::singleShot(round.OpenAfterMs, &F(), [&] {
            QTreeWidget *l = F().ListFTP;
            const QList<QTreeWidgetItem *> it = l->findItems(QStringLiteral("Notes.txt"), Qt::MatchExactly);
            if (it.isEmpty() || !l->isVisible())
                return;
            QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(it.first()).center());
        });
    };
    // The upload: its file chosen in the file box; it starts right before
    // the end, so that its answer (and the question about a taken name) comes
    // while the end runs.
    const auto upload = [&] {
        if (round.Upload == TUploadWork::None)
            return;
        Demo.OnNextModal(
            [&](QWidget *W) { TDemoStation::ChooseFile(W, Demo.Dir().File(QStringLiteral("out/") + uploadName)); });
        auto *a = F().findChild<QAction *>(QStringLiteral("FTPUpload1"));
        ASSERT_TRUE(a);
        ASSERT_TRUE(F().RunHandler(QStringLiteral("FTPUpload1Execute"), a));
    };
    int saidMark = 0;
    // An audio file from a file manager dropped onto the file tab's list.
    const auto drop = [&] {
        if (!round.Drop)
            return;
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(Demo.Dir().File(QStringLiteral("out/Jingle.mp3")))});
        QWidget *at = F().ListFTP->viewport();
        for (const QEvent::Type t : {QEvent::DragEnter, QEvent::Drop}) {
            std::unique_ptr<QDropEvent> ev;
            if (t == QEvent::DragEnter)
                ev = std::make_unique<QDragEnterEvent>(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton,
                                                       Qt::NoModifier);
            else
                ev = std::make_unique<QDropEvent>(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton,
                                                  Qt::NoModifier, QEvent::Drop);
            QApplication::sendEvent(at, ev.get());
            ASSERT_TRUE(ev->isAccepted()) << "the drop was not taken";
        }
    };
    // Another hand's playlist, written on the server right before the end:
    // no save of the editor may replace it unasked.
    const QByteArray otherList = "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:200,B - Other\r\nE:\\Music\\Other.mp3\r\n";
    // Keys pressed while the end runs and no box is up (its waits): the
    // scheduler's, the settings', the pad window's, the cue mark's start and move.
    const QList<QPair<int, Qt::KeyboardModifiers>> keys{{Qt::Key_F9, Qt::NoModifier},
                                                        {Qt::Key_F10, Qt::NoModifier},
                                                        {Qt::Key_L, Qt::ControlModifier | Qt::AltModifier},
                                                        {Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier},
                                                        {Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier}};
    const auto plays = [&] { return int(Demo.Sim().Requests().filter(QStringLiteral("cmd=play")).size()); };
    int playsBefore = 0, keysPressed = 0;
    QTimer presser;
    presser.setInterval(150);
    QObject::connect(&presser, &QTimer::timeout, &F(), [&] {
        if (!ProgramEnding() || !F().isVisible())
            return;
        if (QWidget *m = QApplication::activeModalWidget(); m && m != &F())
            return;
        const auto &k = keys[keysPressed++ % keys.size()];
        QWidget *to = QApplication::focusWidget() ? QApplication::focusWidget() : &F();
        QTest::keyClick(to, Qt::Key(k.first), k.second);
    });
    const auto endNow = [&] {
        upload();
        drop();
        if (round.Stall)
            Relay->Hold();
        if (round.OtherHand)
            WriteFile(listPath, otherList);
        cue.BeforeEnd();
        saidMark = int(Demo.Queued().size());
        sinceAnswer.start();
        endStarted = true;
        back.Ending = true;
        boxesBefore = int(boxes.Texts.size());
        if (round.Keys) {
            playsBefore = plays();
            presser.start();
        }
        // A second close request while the end runs: no second end (one
        // that comes after a Cancel is the presenter's next close).
        if (round.SecondClose)
            QTimer::singleShot(120, &F(), [&] {
                if (F().isVisible() && ProgramEnding())
                    F().close();
            });
        switch (round.Way) {
        case TEndWay::SigTerm:
            signal(SIGTERM);
            openLater();
            break;
        case TEndWay::SigInt:
            signal(SIGINT);
            openLater();
            break;
        case TEndWay::SignalDuringQuestion:
            // The presenter's close asks; the log-out comes while it does.
            boxes.OnBox = [&](QMessageBox *) {
                boxes.OnBox = nullptr;
                signal(SIGTERM);
                openLater();
            };
            F().close();
            break;
        case TEndWay::CloseYes:
            boxes.OnBox = [&](QMessageBox *Box) { answer(Box, QMessageBox::Yes); };
            F().close();
            break;
        case TEndWay::CloseNo:
            boxes.OnBox = [&](QMessageBox *Box) { answer(Box, QMessageBox::No); };
            F().close();
            break;
        case TEndWay::CloseCancel:
            boxes.OnBox = [&](QMessageBox *Box) {
                boxes.OnBox = nullptr;
                answer(Box, QMessageBox::Cancel);
            };
            F().close();
            break;
        }
    };
    TEndSchedWork sched = round.Sched;
    TEndRestoreWork restore = round.Restore;
    const auto end = [&] {
        pad.Begin(Demo, [&] { Relay->Hold(); }, [&] {
            sched.Begin(Demo, [&] { restore.Begin(Demo, [&] { admin.BeginAsking(Demo, endNow); }); });
        });
    };

    // The text editor: an edit typed; held when the end comes (the end from
    // inside the editor's own loop), or saved (the save on its way).
    QString text; // what the editor holds
    QPointer<QWidget> edForm;
    if (round.Text != TTextWork::None) {
        bool saved = false;
        Demo.OnNextModal([&](QWidget *Ed) {
            edForm = Ed;
            auto *memo = Ed->findChild<QPlainTextEdit *>();
            ASSERT_TRUE(memo);
            memo->moveCursor(QTextCursor::Start);
            memo->moveCursor(QTextCursor::EndOfLine);
            memo->setFocus();
            QTest::keyClicks(memo, QStringLiteral(" und mehr"));
            text = memo->toPlainText();
            if (round.Text == TTextWork::Saving) {
                QTest::keyClick(memo, Qt::Key_S, Qt::ControlModifier);
                saved = true;
                return;
            }
            QTimer::singleShot(0, Ed, [&] {
                end();
                // Cancel left the editor open: it goes now with No.
                if (cancelled && edForm) {
                    boxes.OnBox = [](QMessageBox *Box) { Box->button(QMessageBox::No)->click(); };
                    edForm->close();
                }
            });
        });
        EditRemoteFile(notesPath, QStringLiteral("Notes.txt"), nullptr, &F(), {});
        if (round.Text == TTextWork::Saving) {
            ASSERT_TRUE(Demo.WaitFor([&] { return saved; })) << "the editor did not open";
            end();
        }
        ASSERT_TRUE(Demo.WaitFor([&] { return endStarted && (!edForm || !edForm->isVisible()); }, 20000))
            << "asked: " << boxes.Texts.join('|').toStdString() << "; editor shown: " << (edForm && edForm->isVisible());
    } else {
        end();
    }

    // The close's question comes once the windows the end closes first
    // (the full-screen waveform) have gone: its Cancel is waited for.
    if (round.Way == TEndWay::CloseCancel) {
        ASSERT_TRUE(Demo.WaitFor([&] { return cancelled || !F().isVisible(); }, 20000))
            << "asked: " << boxes.Texts.join('|').toStdString();
    }
    // The upload's question about the taken name, asked once the program
    // stayed (whenever its answer comes, up to the window's end), is the
    // presenter's: the file there is kept.
    const QString replaceAsked = TransLang(QStringLiteral("FS-Replace-Qry"), {uploadName});
    // The program stays: the round ends once the windows on top have gone
    // (closed as the presenter would close them) and no job of its work
    // runs, so that nothing of it answers into the next round's window.
    const auto staysSettled = [&] {
        qApp->removeEventFilter(&boxes);
        auto *replaceNo = new TBoxesSeen;
        replaceNo->setParent(&F());
        replaceNo->OnBox = [replaceAsked](QMessageBox *Box) {
            if (Box->text() == replaceAsked && Box->button(QMessageBox::No))
                Box->button(QMessageBox::No)->click();
        };
        qApp->installEventFilter(replaceNo);
        Relay->Release();
        EXPECT_TRUE(Demo.WaitFor(
            [&] {
                QWidget *m = QApplication::activeModalWidget();
                return (!m || m == &F()) && EndJobsRunning() == jobsBefore;
            },
            20000))
            << "still running: " << TEndJobs::RunningNames().join('|').toStdString();
        F().PlaylistEditor().Empty();
    };
    if (cancelled && !signalled) {
        EXPECT_TRUE(F().isVisible()) << "Cancel ended the program";
        // What the end closed on its way comes back (a scheduler that came
        // back is closed again, as the presenter would).
        QTimer closer;
        closer.setInterval(50);
        bool unstalled = false;
        QObject::connect(&closer, &QTimer::timeout, &F(), [&] {
            auto *s = qobject_cast<TSchedForm *>(QApplication::activeModalWidget());
            if (!s || !back.BackAfterCancel.contains(QStringLiteral("scheduler")))
                return;
            if (!std::exchange(unstalled, true))
                Demo.Sim().Control(QStringLiteral("unstall&delay=0"));
            s->close();
        });
        closer.start();
        EXPECT_TRUE(Demo.WaitFor([&] { return back.BackAfterCancel.contains(back.ClosedByEnd); }, 10000))
            << "closed by the end: " << QStringList(back.ClosedByEnd.values()).join('|').toStdString()
            << "; back: " << QStringList(back.BackAfterCancel.values()).join('|').toStdString();
        EXPECT_TRUE(Demo.Spoken(Tr(QStringLiteral("App-Close-Stay-Msg"))));
        EXPECT_EQ(askedToCancel, 1) << boxes.Texts.join('|').toStdString();
        if (round.Text == TTextWork::Unsaved) {
            EXPECT_TRUE(Demo.WaitFor([&] { return !edForm; }, 5000)) << "the editor's object stayed after its close";
        }
        cue.CheckStayed(Demo);
        staysSettled();
        return;
    }
    // The edited text on the server or in a copy that loads back equal.
    const auto textFound = [&] {
        QStringList found{Lines(QString::fromUtf8(FileBytes(notesPath)))};
        for (const QString &c : KeptFiles(QStringLiteral("Notes.txt")))
            found << Lines(ReadEditCopy(FileBytes(c)).value_or(QString()));
        return found.contains(Lines(text));
    };
    const auto textKept = [&] {
        EXPECT_TRUE(textFound()) << KeptFiles().join('|').toStdString() << "; said "
                                 << Demo.Queued().mid(saidMark).join('|').toStdString();
    };
    const QString stays = Tr(QStringLiteral("App-Close-Stay-Msg"));
    ASSERT_TRUE(Demo.WaitFor([&] { return !F().isVisible() || Demo.Queued().mid(saidMark).join('|').contains(stays); },
                             20000))
        << "the end did not come; asked: " << boxes.Texts.join('|').toStdString()
        << "; said: " << Demo.Queued().mid(Demo.Queued().size() - 20).join('|').toStdString();
    EXPECT_LT(sinceAnswer.elapsed(), 10000) << "since the end's request or its last answer";
    if (F().isVisible()) {
        // Yes to the playlist's question with the server silent, or to the
        // cue edit's with the database silent: its save is given up and the
        // program stays with the edits, and says so.
        const QString said = Demo.Queued().mid(saidMark).join('|');
        const bool listStays = (round.Stall || round.OtherHand) && round.Playlist;
        EXPECT_TRUE(round.Way == TEndWay::CloseYes && (listStays || round.Cue.Silent())) << said.toStdString();
        if (listStays) {
            EXPECT_TRUE(said.contains(Head("PL-Save-Close-Kept"))) << said.toStdString();
            EXPECT_TRUE(F().PlaylistEditor().Document().Unsaved());
        } else {
            cue.CheckStayed(Demo);
        }
        // The editor is gone: its text lies on the server or in a copy, or
        // its save (not given up, as the program stays) lands once the
        // server answers again.
        if (round.Text != TTextWork::None) {
            Relay->Release();
            EXPECT_TRUE(Demo.WaitFor([&] { return EndJobsRunning() == jobsBefore; })) << EndJobsRunning();
            Demo.WaitFor(textFound);
            textKept();
        }
        staysSettled();
        return;
    }
    // Nothing runs once the window has closed: no job, no window; no key
    // pressed during the end reached the playout.
    if (round.Keys) {
        EXPECT_EQ(plays(), playsBefore) << "keys pressed: " << keysPressed;
    }
    EXPECT_EQ(EndJobsRunning(), jobsBefore);
    admin.CheckClosed();
    QStringList shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown << w->metaObject()->className() + QStringLiteral(" ") + w->windowTitle();
    EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
    qApp->removeEventFilter(&boxes);
    const QStringList asked = boxes.Texts.mid(boxesBefore);
    EXPECT_EQ(QSet<QString>(asked.begin(), asked.end()).size(), asked.size()) << asked.join('|').toStdString();
    if (round.Signal()) {
        EXPECT_TRUE(asked.isEmpty()) << asked.join('|').toStdString();
    }
    sched.Check(Demo, signalled || round.Way == TEndWay::CloseYes);
    restore.Check(Demo);
    pad.Check(Demo, [&] { Relay->Release(); });
    // The window's own end (its threads, sessions and settings) is part of
    // the program's end: all of it within the bound.
    Demo.Stop();
    EXPECT_LT(sinceAnswer.elapsed(), 10000) << "the window's end came late";
    // No process the program started outlives it (an encoder, a player).
    const QStringList children = ChildProcesses();
    EXPECT_TRUE(children.isEmpty()) << children.join('|').toStdString();
    Relay->Release();
    const QString kept = KeptFiles().join('|');

    // Each edit on the server or in a copy that loads back equal. A No
    // drops what was not saved.
    const bool keepsUnsaved = signalled || round.Way == TEndWay::CloseYes;
    if (round.Playlist && keepsUnsaved) {
        QList<QStringList> found{PlaylistLines(FileBytes(listPath))};
        for (const QString &c : KeptFiles(QStringLiteral(".m3u8")))
            found << PlaylistLines(FileBytes(c));
        EXPECT_TRUE(found.contains(listKept)) << kept.toStdString();
    }
    if (round.Text == TTextWork::Saving || (round.Text == TTextWork::Unsaved && keepsUnsaved))
        textKept();
    // Another hand's playlist is never replaced unasked.
    if (round.OtherHand) {
        EXPECT_EQ(FileBytes(listPath), otherList);
    }
    // An upload is there whole or not at all; a taken name is replaced only
    // on a yes nobody gave.
    if (round.Upload == TUploadWork::TakenName) {
        EXPECT_EQ(FileBytes(takenPath), takenBefore);
    }
    if (round.Upload == TUploadWork::NewName && QFile::exists(Root + QStringLiteral("/Upload.txt"))) {
        EXPECT_EQ(FileBytes(Root + QStringLiteral("/Upload.txt")), uploadBytes);
    }
    if (round.Drop && QFile::exists(Root + QStringLiteral("/Jingle.mp3"))) {
        EXPECT_EQ(FileBytes(Root + QStringLiteral("/Jingle.mp3")), dropBytes);
    }
    cue.Check(keepsUnsaved);
    admin.Check();
    recording.Check();
    // No temporary file is left but one whose upload the server had begun
    // before it fell silent: the write cannot take it away again, and the
    // end does not wait for the server.
    QStringList left = QDir(Root).entryList({QStringLiteral("*.kvx-*")}, QDir::Files | QDir::Hidden);
    const std::vector<std::string> sent = Relay->SentBeforeHold();
    left.removeIf([&](const QString &F) {
        return round.Stall && std::any_of(sent.begin(), sent.end(), [&](const std::string &L) {
                   return L.starts_with("STOR ") && QString::fromStdString(L).endsWith(F);
               });
    });
    EXPECT_TRUE(left.isEmpty()) << left.join('|').toStdString();
    if (!signalled) {
        // A presenter's end keeps copies only of work it had to give up.
        for (const QString &c : KeptFiles()) {
            if (c.endsWith(QStringLiteral("SchedEvent.xml")))
                EXPECT_TRUE(sched.Unanswered()) << c.toStdString();
            else
                EXPECT_TRUE(round.Stall || round.OtherHand) << c.toStdString();
        }
        return;
    }
    // The next start names the copies' folder when the end kept a copy; an
    // end with no edit (an upload given up) keeps none and names nothing.
    EXPECT_EQ(TIniFile(Demo.Dir().File(QStringLiteral("Kalvora.ini")))
                  .ReadString(QStringLiteral("Start"), QStringLiteral("Kept-Copies"), QString()),
              kept.isEmpty() ? QString() : KeptCopiesDir())
        << kept.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Seeds, DemoEndRounds, ::testing::ValuesIn(SeedRounds()));

// Cases the rounds found, each drawn again from the seed and round it was
// found with.
const TRoundAt kFoundRounds[] = {
    // The upload's file box (and Restore all's) took no file when its name
    // field had the focus already: it stayed open, the end never came.
    {"UploadBoxWhileTheTextSavesThenCancelAndCloseAgain", 294934362u, 11,
     "playlist 0, text 2, upload 1, drop 0, open during end 0 after 86 ms, stall 0, close Cancel, cue none, level 0, "
     "database stall 1, full screen 0, tag entered album, recording 0, event edit 0 answered late 1, restore all 0 "
     "silent 0 after 3, pad fetch 0, admin tool none, keys 1, second close 1, other hand 0"},
    {"UploadOntoATakenNameInsideRestoreAllThenNo", 608207315u, 8,
     "playlist 0, text 0, upload 2, drop 1, open during end 1 after 72 ms, stall 1, close No, cue none, level 1, "
     "database stall 0, full screen 0, tag none title, recording 0, event edit 0 answered late 0, restore all 1 "
     "silent 0 after 2, pad fetch 0, admin tool none, keys 1, second close 0, other hand 0"},
    {"UploadOnAStalledServerWithAnAdminToolThenCancel", 444389611u, 4,
     "playlist 1, text 0, upload 1, drop 0, open during end 1 after 96 ms, stall 1, close Cancel, cue unsaved, level 1, "
     "database stall 1, full screen 0, tag none album, recording 0, event edit 0 answered late 1, restore all 0 "
     "silent 0 after 0, pad fetch 0, admin tool checking, keys 1, second close 0, other hand 0"},
    {"UploadOntoANewNameInsideRestoreAllThenYes", 7311u, 5,
     "playlist 0, text 0, upload 1, drop 1, open during end 0 after 49 ms, stall 1, close Yes, cue none, level 0, "
     "database stall 1, full screen 0, tag none album, recording 0, event edit 0 answered late 1, restore all 1 "
     "silent 0 after 3, pad fetch 0, admin tool none, keys 0, second close 0, other hand 0"},
    // An event written from the scheduler's editor as the end closed it,
    // the playlist's save given up on a silent server so the program stays:
    // the write's answer then says its report in a box ("Ereignis …
    // gespeichert"), which the rounds took for a question of the end.
    {"AnEventWrittenAsTheEndClosesItsEditorThenYes", 743918184u, 6,
     "playlist 1, text 2, upload 2, drop 0, open during end 0 after 4 ms, stall 1, close Yes, cue none, level 0, "
     "database stall 1, full screen 0, tag none album, recording 0, event edit 1 answered late 0, restore all 0 "
     "silent 1 after 0, pad fetch 0, admin tool checking, keys 1, second close 0, other hand 1"},
    // Restore all with the playout falling silent at once: the restore's
    // read of the list after its question got no answer, so it started
    // nothing and said so, and the round took that for a failure.
    {"RestoreAllWithThePlayoutSilentAtOnceThenNo", 1037682945u, 2,
     "playlist 1, text 0, upload 2, drop 0, open during end 0 after 59 ms, stall 1, close No, cue none, level 1, "
     "database stall 0, full screen 0, tag none album, recording 0, event edit 0 answered late 0, restore all 1 "
     "silent 1 after 0, pad fetch 1, admin tool none, keys 1, second close 1, other hand 1"},
};

INSTANTIATE_TEST_SUITE_P(Found, DemoEndRounds, ::testing::ValuesIn(kFoundRounds),
                         [](const ::testing::TestParamInfo<TRoundAt> &I) { return std::string(I.param.Name); });

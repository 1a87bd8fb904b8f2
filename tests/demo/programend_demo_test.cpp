// The program's end on the demo station while work on the file server is on
// its way and the server stops answering (a relay in front of the rig's FTP
// server that holds everything from a moment on): the end waits for the
// playlist's upload within its bound (said), then gives it up, names the
// copy that keeps the edits, asks nothing more and ends well within 10 s,
// the window's settings written.
#include "core/texts/texts.h"
#include "files/ftptypes.h"
#include "files/ui/editfrm.h"
#include "files/ui/editstate.h"
#include "mainwindow/shell/mainstate.h"
#include "platform/inifile.h"
#include "support/demostation.h"
#include "support/stallproxy.h"
#include "widgets/panel.h"
#include "widgets/programend.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>
#include <random>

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
    ASSERT_TRUE(Demo.WaitFor([&] { return F().PlayList->topLevelItemCount() == 1; }));
    MarkPlaylistEdited();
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

// The text editor's save on its way when the presenter ends the program and
// the server stops answering: the end waits for it within its bound, then
// gives it up; the text the save took lies in a copy in "Kopien", and the
// close names it.
TEST_F(DemoEndOnAStalledServer, ATextSaveGivenUpAtThePresentersEndKeepsItsTextInACopyItNames) {
    QDir(KeptCopiesDir()).removeRecursively();
    {
        QFile f(Root + QStringLiteral("/Notes.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Erste Zeile\n");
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
    const int mark = int(Demo.Queued().size());
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(F().close());
    EXPECT_LT(t.elapsed(), 10000);
    const QStringList copies = QDir(KeptCopiesDir()).entryList({QStringLiteral("*Notes.txt")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1) << QDir(KeptCopiesDir()).entryList(QDir::Files).join('|').toStdString();
    const QString copy = QDir(KeptCopiesDir()).filePath(copies.first());
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(ReadEditCopy(f.readAll()), std::optional<QString>(QStringLiteral("Erste Zeile\nZweite Zeile")));
    const QString said = Demo.Queued().mid(mark).join('|');
    EXPECT_TRUE(said.contains(TransLang(QStringLiteral("PL-Save-Kept-Msg"), {copy}))) << said.toStdString();
    Demo.Stop();
}

// An edit made while the save waits is not in what the save took: the close
// gives the save up, and the copy it names holds the playlist as the editor
// has it at the end.
TEST_F(DemoEndOnAStalledServer, AnEditMadeWhileTheSaveWaitsIsInTheCopyTheGivenUpSaveNames) {
    const QString list = Root + QStringLiteral("/Playlists/Show.m3u8");
    ASSERT_TRUE(Reported([&](auto Done) { F().LoadPlaylistFile(list, -1, Done); }));
    ASSERT_TRUE(Demo.WaitFor([&] { return F().PlayList->topLevelItemCount() == 1; }));
    const QString row = F().PlayList->topLevelItem(0)->text(0);
    MarkPlaylistEdited();
    Relay->Hold();
    ASSERT_TRUE(F().FTPSaveList());
    ASSERT_TRUE(SaveBusy.load());
    // The row goes while the save waits.
    delete F().PlayList->takeTopLevelItem(0);
    MarkPlaylistEdited();
    const int mark = int(Demo.Queued().size());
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
    EXPECT_FALSE(QString::fromUtf8(f.readAll()).contains(row)) << "the copy holds the playlist as the save took it";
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
    ASSERT_TRUE(Demo.WaitFor([&] { return F().PlayList->topLevelItemCount() == 1; }));
    const QString row = F().PlayList->topLevelItem(0)->text(0);
    MarkPlaylistEdited();
    Relay->Hold();
    const int before = EndJobsRunning();
    ASSERT_TRUE(F().FTPSaveList());
    EXPECT_EQ(EndJobsRunning(), before + 1) << "the upload is not one of the end's jobs";
    // The editor no longer holds the edits (as after opening a saved list).
    if (movedOn)
        PLDoc.Close();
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

// The end with nobody at the keyboard (what SIGTERM, SIGINT and the log-out
// ask for) and the end a presenter asks for, over sets of unsaved work drawn
// from a seed: an edited playlist, the text editor holding an edit. Nobody
// asked: no question is shown (one already open is closed unanswered), the
// window ends well within 10 s, every edit lies in its copy in the program's
// folder and the settings are written. Asked: each question comes once;
// Cancel keeps the program open and says so.
namespace {
enum class TEndWay { Signal, SignalDuringQuestion, CloseCancel, CloseNo };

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

QStringList KeptFiles() {
    QStringList out;
    const QDir dir(KeptCopiesDir());
    for (const QString &n : dir.entryList(QDir::Files))
        out << dir.filePath(n);
    return out;
}

QString KeptWith(const QString &Suffix) {
    for (const QString &f : KeptFiles())
        if (f.endsWith(Suffix)) {
            QFile file(f);
            if (file.open(QIODevice::ReadOnly))
                return QString::fromUtf8(file.readAll());
        }
    return QString();
}

} // namespace

class DemoEndRounds : public DemoWindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(DemoEndRounds, NobodyAskedEndsAndKeepsEveryEditAPresenterIsAskedOnce) {
    std::mt19937 rng(unsigned(GetParam()) * 7919u + 17u);
    bool playlist = rng() % 2 == 0;
    const bool editor = rng() % 2 == 0;
    const auto way = TEndWay(rng() % 4);
    if (!playlist && !editor)
        playlist = true;
    SCOPED_TRACE(::testing::Message() << "playlist " << playlist << ", editor " << editor << ", way " << int(way));
    QDir(KeptCopiesDir()).removeRecursively();

    QString kept; // a row the playlist's copy must hold
    if (playlist) {
        ASSERT_TRUE(Reported([&](auto Done) { F().LoadPlaylistFile(QStringLiteral("/Playlists/Demo.m3u8"), -1, Done); }));
        ASSERT_GE(F().PlayList->topLevelItemCount(), 2);
        delete F().PlayList->takeTopLevelItem(0);
        MarkPlaylistEdited();
        kept = F().PlayList->topLevelItem(0)->text(0);
    }
    TBoxesSeen boxes;
    qApp->installEventFilter(&boxes);
    const bool unattended = way == TEndWay::Signal || way == TEndWay::SignalDuringQuestion;
    QElapsedTimer t;
    int boxesBefore = 0;
    bool endStarted = false;

    // The end, from inside the editor when it is open (its own loop runs).
    int askedAtEnd = -1;
    const auto end = [&] {
        t.start();
        endStarted = true;
        boxesBefore = int(boxes.Texts.size());
        switch (way) {
        case TEndWay::Signal:
            RequestProgramEnd(TEndKind::Unattended);
            break;
        case TEndWay::SignalDuringQuestion:
            // The presenter's close asks; the log-out comes while it does.
            boxes.OnBox = [&](QMessageBox *) {
                boxes.OnBox = nullptr;
                RequestProgramEnd(TEndKind::Unattended);
            };
            F().close();
            break;
        case TEndWay::CloseCancel:
            boxes.OnBox = [&](QMessageBox *Box) {
                boxes.OnBox = nullptr;
                Box->button(QMessageBox::Cancel)->click();
            };
            F().close();
            break;
        case TEndWay::CloseNo:
            // Every question No (the editor's, then the playlist's).
            boxes.OnBox = [](QMessageBox *Box) { Box->button(QMessageBox::No)->click(); };
            F().close();
            break;
        }
        askedAtEnd = int(boxes.Texts.size()) - boxesBefore;
    };
    QPointer<QWidget> edForm;
    if (editor) {
        {
            QFile f(Demo.File(QStringLiteral("Notes.txt")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("Erste Zeile\n");
        }
        Demo.OnNextModal([&](QWidget *Ed) {
            edForm = Ed;
            auto *memo = Ed->findChild<QPlainTextEdit *>();
            ASSERT_TRUE(memo);
            memo->moveCursor(QTextCursor::Start);
            memo->moveCursor(QTextCursor::EndOfLine);
            memo->setFocus();
            QTest::keyClicks(memo, QStringLiteral(" und mehr"));
            QTimer::singleShot(0, Ed, [&] {
                end();
                // Cancel left the editor open: it goes now with No.
                if (way == TEndWay::CloseCancel && edForm) {
                    boxes.OnBox = [](QMessageBox *Box) { Box->button(QMessageBox::No)->click(); };
                    edForm->close();
                }
            });
        });
        EditRemoteFile(QStringLiteral("/Notes.txt"), QStringLiteral("Notes.txt"), nullptr, &F(), {});
        ASSERT_TRUE(Demo.WaitFor([&] { return endStarted && (!edForm || !edForm->isVisible()); }, 20000))
            << "asked: " << boxes.Texts.join('|').toStdString() << "; editor shown: " << (edForm && edForm->isVisible());
    } else {
        end();
    }

    if (way == TEndWay::CloseCancel) {
        EXPECT_TRUE(F().isVisible()) << "Cancel ended the program";
        EXPECT_TRUE(Demo.Spoken(Tr(QStringLiteral("App-Close-Stay-Msg"))));
        EXPECT_EQ(askedAtEnd, 1) << boxes.Texts.join('|').toStdString();
        // Closed with No after the Cancel: the editor's object goes with it,
        // also while no outer event loop runs.
        if (editor) {
            EXPECT_TRUE(Demo.WaitFor([&] { return !edForm; }, 5000)) << "the editor's object stayed after its close";
        }
        qApp->removeEventFilter(&boxes);
        PLDoc.Close();
        return;
    }
    ASSERT_TRUE(Demo.WaitFor([&] { return !F().isVisible(); }, 10000)) << "the end did not come";
    EXPECT_LT(t.elapsed(), 10000);
    qApp->removeEventFilter(&boxes);
    const QStringList asked = boxes.Texts.mid(boxesBefore);
    EXPECT_EQ(QSet<QString>(asked.begin(), asked.end()).size(), asked.size()) << asked.join('|').toStdString();
    if (way == TEndWay::Signal) {
        EXPECT_TRUE(asked.isEmpty()) << asked.join('|').toStdString();
    }
    if (way == TEndWay::SignalDuringQuestion) {
        EXPECT_EQ(asked.size(), 1) << asked.join('|').toStdString();
    }
    Demo.Stop();
    const TIniFile ini(Demo.Dir().File(QStringLiteral("Kalvora.ini")));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("Start"), QStringLiteral("Width")));
    if (!unattended) {
        EXPECT_TRUE(KeptFiles().isEmpty()) << KeptFiles().join('|').toStdString();
        return;
    }
    if (playlist) {
        EXPECT_TRUE(KeptWith(QStringLiteral(".m3u8")).contains(kept)) << KeptFiles().join('|').toStdString();
    }
    if (editor) {
        EXPECT_TRUE(KeptWith(QStringLiteral("Notes.txt")).contains(QStringLiteral("Erste Zeile und mehr")))
            << KeptFiles().join('|').toStdString();
    }
    EXPECT_EQ(ini.ReadString(QStringLiteral("Start"), QStringLiteral("Kept-Copies"), QString()), KeptCopiesDir());
    // The next start says that copies were kept, and where.
    ASSERT_TRUE(Demo.Start(Options()));
    EXPECT_TRUE(Demo.Spoken(TransLang(QStringLiteral("App-Kept-Copies-Msg"), {KeptCopiesDir()})));
}

INSTANTIATE_TEST_SUITE_P(Seeds, DemoEndRounds, ::testing::Range(0, 10));

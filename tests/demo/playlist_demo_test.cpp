// The playlist editor on the demo station, its profile on the rig's FTP
// server behind a relay: the presenter's edits against another
// workstation's change, a read that lands while a question is open, a
// "Liste ersetzen" whose read waits while the program ends, a save given up
// at the close with an edit made after it began, and a server slow to
// answer. The boxes are the real ones, answered by keys.
#include "core/entrykinds.h"
#include "core/texts/texts.h"
#include "files/playlist/playlistformat.h"
#include "mainwindow/presets/presettree.h"
#include "mainwindow/shell/bilder.h"
#include "mainwindow/shell/mainstate.h"
#include "support/demostation.h"
#include "support/editorlist.h"
#include "support/stallproxy.h"
#include "widgets/panel.h"
#include "widgets/programend.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
// The text of a key up to its placeholder.
QString Head(const char *Key) {
    return TransLang(QLatin1String(Key), {QStringLiteral("\x01")}).section(QLatin1Char('\x01'), 0, 0).trimmed();
}

// The file names of a playlist file's rows.
QStringList RowsOf(const QByteArray &File) {
    QStringList r;
    for (const TPlaylistEntry &e : ParsePlaylistFile(File))
        r << e.Line.section(QLatin1Char('\\'), -1);
    return r;
}

QByteArray Read(const QString &Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A playlist file of the rows Names, in the music folder.
QByteArray Lines(const QStringList &Names) {
    QByteArray b = "\xEF\xBB\xBF#EXTM3U\r\n";
    for (const QString &n : Names)
        b += "#EXTINF:10," + n.toUtf8() + "\r\nE:\\Music\\" + n.toUtf8() + ".mp3\r\n";
    return b;
}

// Another workstation writes the file (a size of its own: the listing's
// time has whole seconds only).
void WriteElsewhere(const QString &Path, const QByteArray &Data) {
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Data);
}

// Every copy in "Kopien", by its rows.
QList<QStringList> KeptCopies() {
    QList<QStringList> r;
    const QDir d(KeptCopiesDir());
    for (const QString &f : d.entryList(QDir::Files))
        r << RowsOf(Read(d.filePath(f)));
    return r;
}

class DemoPlaylistEditor : public DemoOnRigFtp {
protected:
    DemoPlaylistEditor() : DemoOnRigFtp(QStringLiteral("pled"), false) {}
    void SetUp() override {
        DemoOnRigFtp::SetUp();
        QDir(KeptCopiesDir()).removeRecursively();
    }
    void TearDown() override {
        if (Relay)
            Relay->ReleaseCommand();
        DemoOnRigFtp::TearDown();
        QDir(KeptCopiesDir()).removeRecursively();
    }
    QString Show() const { return Root + QStringLiteral("/Playlists/Show.m3u8"); }
    // The show opened in the editor (one row, Noon.mp3), the editor's page shown.
    void OpenShow() {
        Demo.ClickTab(F().PageCtrlLeft, F().TabPlay);
        ASSERT_TRUE(Reported([&](auto Done) { F().LoadPlaylistFile(Show(), -1, Done); }));
        ASSERT_EQ(Demo.Rows(EditorList(F())), QStringList{"Noon.mp3"});
    }
    // A row the presenter puts in at the top.
    void EditAtTop(const QString &Name) {
        auto *it = new QTreeWidgetItem({Name + QStringLiteral(".mp3"), QStringLiteral("E:\\Music\\")});
        EditorList(F())->insertTopLevelItem(0, it);
    }
    // The box has the keyboard focus (bounded wait).
    static bool Focused(QWidget *Box) {
        return TDemoStation::WaitFor(
            [Box] { return QApplication::focusWidget() && Box->isAncestorOf(QApplication::focusWidget()); }, 5000);
    }
    // Tab to the button, then Space, as a presenter answers a box.
    static void Press(QWidget *Box, QMessageBox::StandardButton Button) {
        auto *b = qobject_cast<QMessageBox *>(Box);
        ASSERT_TRUE(b) << "no message box";
        ASSERT_TRUE(Focused(Box));
        QAbstractButton *target = b->button(Button);
        ASSERT_TRUE(target);
        for (int i = 0; i < 10 && QApplication::focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_Space);
    }
    // Whether a text containing Part was said since Mark (an index into the queue).
    bool SaidSince(int Mark, const QString &Part) {
        for (const QString &l : Demo.Queued().mid(Mark))
            if (l.contains(Part))
                return true;
        return false;
    }
};
} // namespace

// The presenter's edit, another workstation's change of the same file; F5,
// "Ja" to saving first; the save finds the file changed and asks whether to
// replace it; the re-read lands while that question is open; "Nein": the copy
// said to hold the edits holds the presenter's rows.
TEST_F(DemoPlaylistEditor, AReReadLandingDuringTheReplaceQuestionLeavesThePresentersRowsInTheCopy) {
    OpenShow();
    EditAtTop(QStringLiteral("Morning"));
    WriteElsewhere(Show(), Lines({"Noon", "Evening", "Night Noise"}));
    // The re-read's download waits at the relay until the replace question is up.
    Relay->HoldAtCommand([](const std::string &L) { return L.rfind("RETR", 0) == 0 && L.find("Show.m3u8") != std::string::npos; },
                         true);
    bool replaceAsked = false;
    Demo.OnNextModal([&](QWidget *SaveFirst) {
        EXPECT_TRUE(TDemoStation::BoxText(SaveFirst).contains(QStringLiteral("Show.m3u8")));
        Demo.OnNextModal([&](QWidget *Replace) {
            replaceAsked = TDemoStation::BoxText(Replace).contains(Head("FS-Replace-Qry"));
            Relay->ReleaseCommand();
            TDemoStation::WaitFor([&] { return !F().PlaylistLoading(); });
            Press(Replace, QMessageBox::No);
        });
        Press(SaveFirst, QMessageBox::Yes);
    });
    Demo.Key(EditorList(F()), Qt::Key_F5);
    ASSERT_TRUE(Demo.WaitFor([&] { return !SaveBusy && !F().PlaylistLoading(); }));
    EXPECT_TRUE(replaceAsked);
    EXPECT_EQ(RowsOf(Read(Show())), (QStringList{"Noon.mp3", "Evening.mp3", "Night Noise.mp3"}));
    ASSERT_TRUE(Demo.Spoken(Head("PL-Save-Kept-Msg")));
    EXPECT_TRUE(KeptCopies().contains(QStringList{"Morning.mp3", "Noon.mp3"}))
        << QDir(KeptCopiesDir()).entryList(QDir::Files).join('|').toStdString();
}

// "Liste ersetzen" with its read held; the close's "Ja" meanwhile saves the
// rows as the presenter sees them: the server file is never emptied.
TEST_F(DemoPlaylistEditor, ReplacingTheListWhileItsReadWaitsNeverEmptiesTheFileAtTheClose) {
    OpenShow();
    EditAtTop(QStringLiteral("Morning"));
    QFile other(Root + QStringLiteral("/Playlists/Other.m3u8"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(Lines({"X", "Y"}));
    other.close();
    Relay->HoldAtCommand([](const std::string &L) { return L.rfind("RETR", 0) == 0 && L.find("Other.m3u8") != std::string::npos; },
                         true);
    // "Liste ersetzen" on the file tab's row of the other playlist.
    F().SetPanelDir(QStringLiteral("PnlFTP"), Root + QStringLiteral("/Playlists"));
    auto *row = new QTreeWidgetItem({QStringLiteral("Other.m3u8")});
    SetRowImage(row, ImgPlaylist);
    F().ListFTP->clear();
    F().ListFTP->addTopLevelItem(row);
    row->setSelected(true);
    Demo.OnNextModal([](QWidget *Replace) { Press(Replace, QMessageBox::Yes); });
    F().PLRepl1Execute();
    ASSERT_TRUE(Demo.WaitFor([&] { return Relay->CommandHeld(); }));
    ASSERT_TRUE(F().PlaylistLoading());
    EXPECT_EQ(Demo.Rows(EditorList(F())), (QStringList{"Morning.mp3", "Noon.mp3"}));

    Demo.OnNextModal([](QWidget *Close) { Press(Close, QMessageBox::Yes); });
    F().close();
    const QStringList now = RowsOf(Read(Show()));
    EXPECT_TRUE(now == QStringList{"Noon.mp3"} || now == (QStringList{"Morning.mp3", "Noon.mp3"}))
        << Read(Show()).toStdString();
}

// A save given up at the close (its upload held at the relay), an edit made
// after it began on the playlist F5 read again meanwhile: the close asks
// about that edit (here "Nein"), or a copy holds it.
TEST_F(DemoPlaylistEditor, ACloseAfterAGivenUpSaveAsksAboutTheLaterEdit) {
    OpenShow();
    EditAtTop(QStringLiteral("First"));
    Relay->HoldAtCommand([](const std::string &L) { return L.rfind("STOR", 0) == 0; }, false);
    Demo.OnNextModal([](QWidget *SaveFirst) { Press(SaveFirst, QMessageBox::Yes); });
    Demo.Key(EditorList(F()), Qt::Key_F5);
    ASSERT_TRUE(Demo.WaitFor([&] { return Relay->CommandHeld() && !F().PlaylistLoading(); }));
    ASSERT_TRUE(SaveBusy.load());
    EditAtTop(QStringLiteral("Second"));

    bool asked = false;
    Demo.OnNextModal(
        [&](QWidget *Box) {
            asked = TDemoStation::BoxText(Box).contains(QStringLiteral("Show.m3u8"));
            Press(Box, QMessageBox::No);
        },
        20000);
    F().close();
    bool kept = false;
    for (const QStringList &c : KeptCopies())
        kept = kept || c.contains(QStringLiteral("Second.mp3"));
    EXPECT_TRUE(asked || kept) << Demo.Queued().join('|').toStdString();
    EXPECT_TRUE(KeptCopies().contains(QStringList{"First.mp3", "Noon.mp3"}))
        << QDir(KeptCopiesDir()).entryList(QDir::Files).join('|').toStdString();
}

// A file server that takes 300 ms for every reply: Ctrl+S's save, a
// preset's close with its save, and an open each say their wait within a
// second of the key or the answer, then their outcome by the file's name.
TEST_F(DemoPlaylistEditor, ASlowServersWaitsAreSaidWithinASecondThenTheOutcome) {
    OpenShow();
    Relay->DelayReplies(300);
    struct TCase {
        const char *Name;
        std::function<void()> Start; // the key or the answer that starts the wait
        QString Wait, Outcome;
    };
    const QString waitHead = QStringLiteral("Warte auf den Dateiserver");
    const TCase cases[] = {
        {"Ctrl+S",
         [&] {
             EditAtTop(QStringLiteral("Morning"));
             Demo.OnNextModal([](QWidget *Box) { Press(Box, QMessageBox::Yes); });
             Demo.Key(EditorList(F()), Qt::Key_S, Qt::ControlModifier);
         },
         waitHead, TransLang(QStringLiteral("PL-Save-Conf-Msg"), {QStringLiteral("Show.m3u8")})},
        {"a preset's close with its save",
         [&] {
             EditAtTop(QStringLiteral("Evening"));
             F().PnlPreset->setText(QStringLiteral("Demo"));
             Demo.OnNextModal([](QWidget *Box) { Press(Box, QMessageBox::Yes); });
             F().Presets()->PreClose1Execute();
         },
         waitHead, TransLang(QStringLiteral("PL-Save-Conf-Msg"), {QStringLiteral("Show.m3u8")})},
        {"an open",
         [&] { F().LoadPlaylistFile(Show(), -1); },
         waitHead, Head("PL-PL-Open-Msg")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(Demo.WaitFor([&] { return !SaveBusy && !F().PlaylistLoading(); }));
        const int mark = int(Demo.Queued().size());
        QElapsedTimer t;
        c.Start();
        t.start();
        ASSERT_TRUE(Demo.WaitFor([&] { return SaidSince(mark, c.Wait); }, 5000))
            << Demo.Queued().mid(mark).join('|').toStdString();
        EXPECT_LT(t.elapsed(), 1000) << Demo.Queued().mid(mark).join('|').toStdString();
        ASSERT_TRUE(Demo.WaitFor([&] { return !SaveBusy && !F().PlaylistLoading(); }, 30000));
        if (QString(c.Name) != QLatin1String("an open")) {
            EXPECT_TRUE(Demo.WaitFor([&] { return SaidSince(mark, c.Outcome); }, 5000))
                << Demo.Queued().mid(mark).join('|').toStdString();
        }
        EXPECT_FALSE(SaidSince(mark, Root)) << "a path said: " << Demo.Queued().mid(mark).join('|').toStdString();
    }
}

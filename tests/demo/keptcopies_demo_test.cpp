// Every kept copy can be opened again, on the demo station with the real
// main window: an edit held unsaved at a log-out (SIGTERM) is kept as a copy;
// the next start names it briefly (its kind and name, never the folder's
// path) and, where its editor can take it, offers it by a question the
// presenter answers by keys. Opened, the editor holds exactly what it held
// before the end, as an edit not saved yet; saved, the copy goes to
// "Kopien/alt", and so does a copy declined at two starts. A table over the
// kinds: the cue edit (cue points, level, tags; the rig's track database),
// the text, the playlist (the editor's document, saved over its file on a
// yes) and the scheduler event (the event editor on it, written to the
// playout simulator).
#include "../admin/adminfixture.h"
#include "backend/scheduler/schedevent.h"
#include "core/copies/keptcopyfolder.h"
#include "core/texts/texts.h"
#include "mainwindow/playlists/playlisteditor.h"
#include "support/editorlist.h"
#include "endwork_support.h"
#include "endwork_tags.h"
#include "files/ui/editfrm.h"
#include "files/ui/editstate.h"
#include "library/cueeditor/cuecopy.h"
#include "library/previewplayer.h"
#include "mainwindow/player/mainplayer.h"
#include "mainwindow/shell/mainstate.h"
#include "mainwindow/tags/cueeditor.h"
#include "mainwindow/tags/tagspanel.h"
#include "platform/termsignal.h"
#include "scheduler/schededitdoc.h"
#include "scheduler/schededitstate.h"
#include "scheduler/ui/schedform.h"
#include "support/demostation.h"
#include "widgets/programend.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTextCursor>
#include <QTreeWidget>
#include <csignal>
#include <memory>
#include <unistd.h>

namespace {
enum class TCopyKind { Cue, Text, Playlist, Event };

struct TKindCase {
    TCopyKind Kind;
    const char *Name, *Id;
    QString Said;   // what the start says of the copy
    QString Suffix; // the copy's file name ends so
    bool Offered;   // its editor opens it
};

TKindCase CaseOf(TCopyKind Kind) {
    switch (Kind) {
    case TCopyKind::Cue:
        return {Kind, "cue edit", "Cue", QStringLiteral("Cue-Punkte, Pegel und Tags von Evening.mp3"),
                QStringLiteral("Evening.mp3-Cues.txt"), true};
    case TCopyKind::Text:
        return {Kind, "text", "Text", QStringLiteral("Text Notes.txt"), QStringLiteral("Notes.txt"), true};
    case TCopyKind::Playlist:
        return {Kind, "playlist", "Playlist", QStringLiteral("Playlist Demo.m3u8"), QStringLiteral("Demo.m3u8"), true};
    case TCopyKind::Event:
        return {Kind, "event", "Event", QStringLiteral("Zeitplan-Ereignis News am Abend"), QStringLiteral("SchedEvent.xml"),
                true};
    }
    return {};
}

void PrintTo(TCopyKind Kind, std::ostream *Os) { *Os << CaseOf(Kind).Id; }

const QString Track = QStringLiteral("/Music/Evening.mp3");
constexpr int kTrackId = 21;

class TKeptCopiesFixture : public DemoWindowTest {
protected:
    virtual TCopyKind Kind() const = 0;
    void SetUp() override {
        if (Kind() == TCopyKind::Cue) {
            KV_REQUIRE_RIG("KV_PULSE");
            KV_REQUIRE_RIG("KV_MYSQL_HOST");
        }
        DemoWindowTest::SetUp();
    }
    TDemoOptions Options() const override {
        TDemoOptions o;
        o.MainIni[QStringLiteral("Init")][QStringLiteral("Audioausgabe")] = QStringLiteral("Preview");
        return o;
    }
    TKindCase Case() const { return CaseOf(Kind()); }
    TTagsPanel &Panel() { return F().TagsPanel(); }

    // The edit the kind's editor holds unsaved when the log-out comes, then
    // the log-out; what the editor held is kept in Held.
    void EditThenLogOut() {
        TTermSignal term([] { RequestProgramEnd(TEndKind::Unattended); });
        switch (Kind()) {
        case TCopyKind::Cue:
            ASSERT_NO_FATAL_FAILURE(EditCue());
            HeldCue = PanelHolds();
            ::kill(::getpid(), SIGTERM);
            break;
        case TCopyKind::Text: {
            QFile f(Demo.File(QStringLiteral("Notes.txt")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("Erste Zeile\n");
            f.close();
            // The editor is modal: the keys and the log-out come inside it.
            Demo.OnNextModal([this](QWidget *Ed) {
                auto *memo = Ed->findChild<QPlainTextEdit *>();
                ASSERT_TRUE(memo);
                memo->setFocus();
                memo->moveCursor(QTextCursor::End);
                QTest::keyClicks(memo, QStringLiteral("zweite Zeile mit Ä"));
                HeldText = memo->toPlainText();
                ::kill(::getpid(), SIGTERM);
            });
            EditRemoteFile(QStringLiteral("/Notes.txt"), QStringLiteral("Notes.txt"), nullptr, &F(), {});
            break;
        }
        case TCopyKind::Playlist:
            ASSERT_TRUE(Reported([&](auto Done) { F().LoadPlaylistFile(QStringLiteral("/Playlists/Demo.m3u8"), -1, Done); }));
            ASSERT_TRUE(Demo.WaitFor([&] { return EditorList(F())->topLevelItemCount() == 3; }));
            // The first row taken out: the editor holds two of the file's three.
            delete EditorList(F())->takeTopLevelItem(0);
            HeldRows = TDemoStation::Rows(EditorList(F()));
            ServerListBefore = FileBytes(Demo.File(QStringLiteral("Playlists/Demo.m3u8")));
            ::kill(::getpid(), SIGTERM);
            break;
        case TCopyKind::Event: {
            // The event "News" renamed, as the event editor's one writer
            // keeps it (the editor itself is walked by the end rounds and
            // the end-to-end case).
            TSchedEvent ev;
            const TSchedEvents listed = EndWorkListed();
            for (int i = 0; i < listed.Count(); ++i)
                if (listed[i]->TaskName() == QLatin1String("News"))
                    ev.Assign(listed[i]);
            ASSERT_FALSE(ev.Id().isEmpty()) << "the simulator has no News";
            TSchedEditState form;
            form.Load(ev);
            form.Name = QStringLiteral("News am Abend");
            form.Store(ev, false, [](const QString &) { return false; });
            HeldEventId = ev.Id();
            TUnsavedWork work(QStringLiteral("SchedEvent.xml"), [ev, form] { return SchedKeptCopy(ev, form); });
            ::kill(::getpid(), SIGTERM);
            ASSERT_TRUE(Demo.WaitFor([&] { return !F().isVisible(); }, 10000)) << "the end did not come";
            break;
        }
        }
        ASSERT_TRUE(Demo.WaitFor([&] { return !F().isVisible(); }, 10000)) << "the end did not come";
        Demo.Stop();
        ASSERT_FALSE(CopyPath().isEmpty()) << "no copy kept: " << QDir(KeptCopiesDir()).entryList(QDir::Files).join('|').toStdString();
    }

    // The song in the player from the demo's file server, its row in a
    // track database of the test's own, the tags panel open by Ctrl+T: the
    // intro set by keys, the level moved a step, the title typed over.
    void EditCue() {
        ASSERT_TRUE(Db.Create());
        ASSERT_TRUE(Db.Exec(QStringLiteral("INSERT INTO tracks2 (track_id, fn, intro, outro, level) VALUES "
                                           "(%1, 'E:\\\\Music\\\\Evening.mp3', NULL, -1, 0)")
                                .arg(kTrackId)));
        ASSERT_TRUE(Db.Exec(QStringLiteral("INSERT INTO taginfo (track_id, artist, title) VALUES (%1, 'Demo', 'Evening')")
                                .arg(kTrackId)));
        ASSERT_TRUE(ConnectDb());
        ASSERT_TRUE(F().PlayTrk(Track, false));
        TPreviewPlayer &player = F().MainPlayer().Player();
        ASSERT_TRUE(Demo.WaitFor([&] { return player.LengthFrames() > 0; }));
        F().OnAirList->setFocus();
        Demo.Key(Qt::Key_T, Qt::ControlModifier);
        ASSERT_TRUE(Panel().Shown());
        TCueEditor &editor = Panel().Editor();
        ASSERT_TRUE(Demo.WaitFor([&] { return !editor.Busy(); }));
        ASSERT_EQ(editor.TrackId(), kTrackId);
        Demo.Key(Qt::Key_F3);
        ASSERT_TRUE(Demo.Spoken(QStringLiteral("Intro:")));
        Demo.Key(Qt::Key_K, Qt::ShiftModifier);
        ASSERT_TRUE(Demo.WaitFor([&] { return !editor.Auditioning(); }));
        Demo.Key(Qt::Key_Return, Qt::ShiftModifier);
        ASSERT_TRUE(Demo.Spoken(QStringLiteral("Intro gesetzt")));
        QSlider *level = Panel().Controls().TrackGain;
        ASSERT_NE(level, nullptr);
        level->setFocus();
        const int before = level->value();
        Demo.Key(level, Qt::Key_Right);
        ASSERT_NE(level->value(), before);
        TEndTagWork::TDraw title;
        title.Kind = TEndTagWork::TKind::Entered;
        ASSERT_NO_FATAL_FAILURE(TEndTagWork::Type(Demo, title, [] {}));
        ASSERT_TRUE(editor.CuesChanged() && editor.TagsChanged());
    }
    bool ConnectDb() {
        const TAdminDbParams p = Db.Params();
        return Demo.ConnectTrackDb(QStringLiteral("127.0.0.1"), p.Port, p.Database, p.User, p.Password);
    }
    // What the tags panel holds now, in the copy's terms.
    TCueCopy PanelHolds() {
        TPreviewPlayer &player = F().MainPlayer().Player();
        TCueCopy c;
        c.File = Panel().Editor().LoadedFile();
        c.Level = TagsGain;
        for (const TpCuePoint &p : F().CuePoints)
            c.Cues.append({p.Field, CueMsFromPos(p.Pos, p.ToEnd, player.LengthFrames(), player.FileRate())});
        for (int r = 1; r <= Panel().RowCount(); ++r)
            if (!Panel().RowReadOnly(r))
                c.Rows.append({Panel().RowName(r), Panel().RowValue(r), Panel().RowTable(r), false});
        return c;
    }

    // The kind's copy in "Kopien" (empty: none there).
    QString CopyPath() const {
        const QDir dir(KeptCopiesDir());
        const QStringList names = dir.entryList({QLatin1Char('*') + Case().Suffix}, QDir::Files);
        return names.size() == 1 ? dir.filePath(names.first()) : QString();
    }
    static QStringList InOld() { return QDir(KeptCopyOldFolder()).entryList(QDir::Files); }

    // The next start, as a new process begins it; OnBox answers the first
    // question that comes up (asked once the window is up).
    bool Restart(const std::function<void(QWidget *)> &OnBox = {}) {
        Asked.clear();
        if (OnBox)
            Demo.OnNextModal(
                [this, OnBox](QWidget *Box) {
                    Asked = TDemoStation::BoxText(Box);
                    TDemoStation::WaitFor([&] {
                        return QApplication::focusWidget() && Box->isAncestorOf(QApplication::focusWidget());
                    });
                    OnBox(Box);
                },
                60000);
        return Demo.Start(Options());
    }
    // The presenter's key on the box's focused button.
    static void Press(Qt::Key Key) { QTest::keyClick(QApplication::focusWidget(), Key); }
    // Said at the start so far, one text a line.
    QString SaidAtStart() const { return Demo.Queued().join('\n'); }

    // The question as the box shows it.
    QString Question() const {
        return TransLang(QStringLiteral("Copy-Open-Qry"), {Case().Said}).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    // The question as it is said, before the box.
    QString QuestionSaid() const { return QString(Question()).replace(QLatin1Char('\n'), QLatin1Char(' ')); }

    // Declined: Escape on the question (its No).
    void DeclineAtNextStart(const QString &Then) {
        ASSERT_TRUE(Restart([](QWidget *) { Press(Qt::Key_Escape); }));
        ASSERT_TRUE(Demo.Spoken(Then, 20000)) << SaidAtStart().toStdString();
        EXPECT_EQ(Asked, Question());
        Demo.Stop();
    }

    // The scheduler the kept event opens into, then In with its event
    // editor on the copy (also when the editor came up before the window
    // was seen on its own).
    void OnEventEditor(const std::function<void(TSchedForm *, QWidget *)> &In) {
        Demo.OnNextModal([this, In](QWidget *W) {
            if (auto *form = qobject_cast<TSchedForm *>(W)) {
                Demo.OnNextModal([form, In](QWidget *Ed) { In(form, Ed); });
                return;
            }
            TSchedForm *form = nullptr;
            for (QWidget *t : QApplication::topLevelWidgets())
                if (auto *f = qobject_cast<TSchedForm *>(t); f && f->isVisible())
                    form = f;
            ASSERT_TRUE(form) << "no scheduler under " << W->metaObject()->className();
            In(form, W);
        });
    }
    // In the event editor: its name field holds the kept name; OK writes it,
    // RadioBOSS's confirmation (said in Confirmed) is taken, and the test
    // goes on once the scheduler is done with it.
    void WriteInEventEditor(TSchedForm *Form, QWidget *Ed, bool &HeldName, QString &Confirmed) {
        auto *name = Ed->findChild<QLineEdit *>(QStringLiteral("EdName"));
        auto *ok = Ed->findChild<QPushButton *>(QStringLiteral("BtnOK"));
        ASSERT_TRUE(name && ok) << "not the event editor: " << Ed->objectName().toStdString();
        HeldName = name->text() == QLatin1String("News am Abend");
        // RadioBOSS's confirmation comes in a box of its own.
        Demo.OnNextModal([&](QWidget *Box) {
            Confirmed = TDemoStation::BoxText(Box);
            // Its button, not the key: the focus may not have reached the
            // box yet.
            auto *box = qobject_cast<QMessageBox *>(Box);
            ASSERT_TRUE(box && !box->buttons().isEmpty()) << Confirmed.toStdString();
            (box->defaultButton() ? box->defaultButton() : box->buttons().first())->click();
        });
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key_Space);
        ASSERT_TRUE(Demo.WaitFor([&] { return !Confirmed.isEmpty() && !Form->State().Busy(); }, 30000))
            << SaidAtStart().toStdString();
    }

    TAdminDb Db;
    TCueCopy HeldCue;
    QString HeldText;
    QStringList HeldRows;      // the playlist editor's rows at the log-out
    QByteArray ServerListBefore;
    QString HeldEventId;
    QString Asked;
};

class DemoKeptCopies : public TKeptCopiesFixture, public ::testing::WithParamInterface<TCopyKind> {
protected:
    TCopyKind Kind() const override { return GetParam(); }
};

// Opened, the editor holds what it held; saved, the copy goes to "alt".
TEST_P(DemoKeptCopies, KeptAtALogOutNamedAtTheNextStartAndOpenedHoldsWhatTheEditorHeld) {
    ASSERT_NO_FATAL_FAILURE(EditThenLogOut());
    const QString copy = CopyPath();
    const QString program = Demo.Dir().Dir();

    if (!Case().Offered) {
        // Named at every start, with no question, until its editor opens it.
        for (int start = 0; start < 2; ++start) {
            ASSERT_TRUE(Restart());
            ASSERT_TRUE(Demo.Spoken(TransLang(QStringLiteral("Copy-Lies-Msg"), {Case().Said}))) << SaidAtStart().toStdString();
            EXPECT_FALSE(SaidAtStart().contains(program)) << SaidAtStart().toStdString();
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            Demo.Stop();
            EXPECT_TRUE(QFileInfo::exists(copy));
        }
        return;
    }

    bool saidBeforeAsked = false;
    if (GetParam() == TCopyKind::Cue) {
        ASSERT_TRUE(Restart([&](QWidget *) {
            saidBeforeAsked = SaidAtStart().contains(QuestionSaid());
            // The station's track database, as its profile would give it.
            EXPECT_TRUE(ConnectDb());
            Press(Qt::Key_Return);
        }));
        TCueEditor &editor = Panel().Editor();
        ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Copy-Opened-Msg")), 30000)) << SaidAtStart().toStdString();
        // The track's fetch was said as it began.
        EXPECT_TRUE(SaidAtStart().contains(TransLang(QStringLiteral("Copy-Opening-Msg"), {QStringLiteral("Evening.mp3")})))
            << SaidAtStart().toStdString();
        ASSERT_TRUE(Panel().Shown());
        EXPECT_FALSE(editor.Busy());
        EXPECT_EQ(editor.LoadedFile(), Track);
        EXPECT_TRUE(editor.CuesChanged());
        EXPECT_TRUE(editor.TagsChanged());
        EXPECT_TRUE(PanelHolds() == HeldCue);
        // Ctrl+S writes it: the database holds it, the copy goes to "alt".
        Demo.Key(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(Demo.Spoken(TransLang(QStringLiteral("Copy-Old-Msg"), {}), 30000)) << SaidAtStart().toStdString();
        EXPECT_FALSE(editor.Changed());
        qint64 intro = -2;
        for (const TCueCopyCue &c : HeldCue.Cues)
            if (c.Field == QLatin1String("intro"))
                intro = c.Ms;
        const QVariantList stored = Db.Column(QStringLiteral("SELECT intro FROM tracks2 WHERE track_id = %1").arg(kTrackId));
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored.first().toLongLong(), intro);
    } else if (GetParam() == TCopyKind::Playlist) {
        ASSERT_TRUE(Restart([&](QWidget *) {
            saidBeforeAsked = SaidAtStart().contains(QuestionSaid());
            Press(Qt::Key_Return);
        }));
        ASSERT_TRUE(Demo.Spoken(Tr(QStringLiteral("Copy-Opened-Msg")), 30000)) << SaidAtStart().toStdString();
        TPlaylistEditor &editor = F().PlaylistEditor();
        EXPECT_EQ(TDemoStation::Rows(EditorList(F())), HeldRows);
        EXPECT_TRUE(editor.Document().Unsaved());
        EXPECT_EQ(editor.Target(), QStringLiteral("/Playlists/Demo.m3u8"));
        EXPECT_EQ(F().PageCtrlLeft->currentWidget(), F().TabPlay);
        // The copy was opened from the file, which it does not replace
        // unasked: still as it was.
        EXPECT_EQ(FileBytes(Demo.File(QStringLiteral("Playlists/Demo.m3u8"))), ServerListBefore);
        // Ctrl+S in the list: "save now?", then, the file of that name
        // being there, whether to replace it: yes to each.
        QStringList asked;
        std::function<void(QWidget *)> yes = [&](QWidget *Box) {
            asked << TDemoStation::BoxText(Box);
            auto *box = qobject_cast<QMessageBox *>(Box);
            ASSERT_TRUE(box && box->button(QMessageBox::Yes)) << asked.last().toStdString();
            if (asked.size() < 2)
                Demo.OnNextModal(yes);
            box->button(QMessageBox::Yes)->click();
        };
        Demo.OnNextModal(yes);
        EditorList(F())->setFocus();
        Demo.Key(EditorList(F()), Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(Demo.WaitFor([&] { return SaidAtStart().contains(TransLang(QStringLiteral("Copy-Old-Msg"), {})); }, 30000))
            << SaidAtStart().toStdString();
        ASSERT_EQ(asked.size(), 2) << asked.join('|').toStdString();
        EXPECT_TRUE(asked.last().contains(QStringLiteral("Demo.m3u8"))) << asked.last().toStdString();
        EXPECT_FALSE(editor.Document().Unsaved());
        QStringList onServer;
        for (const QString &l : QString::fromUtf8(FileBytes(Demo.File(QStringLiteral("Playlists/Demo.m3u8")))).split('\n'))
            if (!l.trimmed().isEmpty() && !l.startsWith(QLatin1Char('#')))
                onServer << l.trimmed().section(QLatin1Char('\\'), -1).section(QLatin1Char('/'), -1);
        EXPECT_EQ(onServer.size(), HeldRows.size()) << onServer.join('|').toStdString();
    } else if (GetParam() == TCopyKind::Event) {
        bool inEditor = false;
        QString confirmed;
        ASSERT_TRUE(Restart([&](QWidget *) {
            saidBeforeAsked = SaidAtStart().contains(QuestionSaid());
            // The scheduler opens, then its event editor on the copy: OK
            // writes it; the scheduler is closed once RadioBOSS confirmed it.
            OnEventEditor([&](TSchedForm *form, QWidget *Ed) {
                WriteInEventEditor(form, Ed, inEditor, confirmed);
                form->close();
            });
            Press(Qt::Key_Return);
        }));
        ASSERT_TRUE(Demo.WaitFor([&] { return SaidAtStart().contains(TransLang(QStringLiteral("Copy-Old-Msg"), {})); }, 30000))
            << SaidAtStart().toStdString();
        ASSERT_TRUE(Demo.WaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
        EXPECT_TRUE(inEditor) << "the editor did not hold the kept name";
        EXPECT_TRUE(confirmed.contains(QStringLiteral("News am Abend"))) << confirmed.toStdString();
        EXPECT_TRUE(SaidAtStart().contains(Tr(QStringLiteral("Copy-Opened-Msg"))));
        const TSchedEvents listed = EndWorkListed();
        const TSchedEvent *ev = nullptr;
        for (int i = 0; i < listed.Count(); ++i)
            if (listed[i]->Id() == HeldEventId)
                ev = listed[i];
        ASSERT_TRUE(ev);
        EXPECT_EQ(ev->TaskName(), QStringLiteral("News am Abend"));
    } else {
        bool held = false, changed = false;
        ASSERT_TRUE(Restart([&](QWidget *) {
            saidBeforeAsked = SaidAtStart().contains(QuestionSaid());
            // The editor opens on the copy; its Ctrl+S saves over the file.
            Demo.OnNextModal([&](QWidget *Ed) {
                auto *memo = Ed->findChild<QPlainTextEdit *>();
                ASSERT_TRUE(memo);
                held = memo->toPlainText() == HeldText;
                auto *form = qobject_cast<TEditForm *>(Ed);
                changed = form && form->Modified();
                QTest::keyClick(memo, Qt::Key_S, Qt::ControlModifier);
            });
            Press(Qt::Key_Return);
        }));
        ASSERT_TRUE(Demo.Spoken(TransLang(QStringLiteral("Copy-Old-Msg"), {}), 30000)) << SaidAtStart().toStdString();
        EXPECT_TRUE(held) << "the editor did not hold " << HeldText.toStdString();
        EXPECT_TRUE(changed);
        EXPECT_TRUE(SaidAtStart().contains(Tr(QStringLiteral("Copy-Opened-Msg"))));
        QFile f(Demo.File(QStringLiteral("Notes.txt")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString text;
        TEditEncoding enc = eeNone;
        ASSERT_TRUE(DecodeEditBytes(f.readAll(), text, enc));
        EXPECT_EQ(text, HeldText);
    }
    EXPECT_EQ(Asked, Question());
    EXPECT_TRUE(saidBeforeAsked) << SaidAtStart().toStdString();
    EXPECT_FALSE(SaidAtStart().contains(program)) << SaidAtStart().toStdString();
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(InOld(), QStringList{QFileInfo(copy).fileName()});
}

// Declined at one start, offered again at the next; declined there too, it
// goes to "alt" and is offered no more.
class DemoKeptCopiesOffered : public DemoKeptCopies {};

TEST_P(DemoKeptCopiesOffered, DeclinedAtTwoStartsGoesToOld) {
    ASSERT_TRUE(Case().Offered);
    ASSERT_NO_FATAL_FAILURE(EditThenLogOut());
    const QString copy = CopyPath();
    ASSERT_NO_FATAL_FAILURE(DeclineAtNextStart(Tr(QStringLiteral("Copy-Declined-Msg"))));
    EXPECT_TRUE(QFileInfo::exists(copy));
    ASSERT_NO_FATAL_FAILURE(DeclineAtNextStart(Tr(QStringLiteral("Copy-Old-Msg"))));
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(InOld(), QStringList{QFileInfo(copy).fileName()});
    // The start after asks nothing.
    ASSERT_TRUE(Restart());
    EXPECT_FALSE(Demo.WaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 1000));
}

// An end while the kept event's editor is open: the scheduler runs modally
// inside the start's offer, and the copy is settled only when it closes.
// The end comes within its bound and leaves no window up; the copy is still
// there and offered again at the next start, or, its write confirmed by
// RadioBOSS before the end, the event is written and the copy in "alt".
enum class TEventEnd { MenuClose, LogOut };

struct TEventEndCase {
    const char *Name;
    TEventEnd Way;
    bool Written; // OK pressed in the editor and confirmed before the end
};

void PrintTo(const TEventEndCase &C, std::ostream *Os) { *Os << C.Name; }

class DemoKeptEventEnd : public TKeptCopiesFixture, public ::testing::WithParamInterface<TEventEndCase> {
protected:
    TCopyKind Kind() const override { return TCopyKind::Event; }
};

TEST_P(DemoKeptEventEnd, TheEndComesInTimeAndTheCopyStaysOrIsWritten) {
    const TEventEndCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(EditThenLogOut());
    const QString copy = CopyPath();
    TTermSignal term([] { RequestProgramEnd(TEndKind::Unattended); });
    QElapsedTimer sinceEnd;
    bool ended = false, heldName = false;
    QString confirmed, asked;
    ASSERT_TRUE(Restart([&](QWidget *) {
        OnEventEditor([&](TSchedForm *form, QWidget *Ed) {
            auto *name = Ed->findChild<QLineEdit *>(QStringLiteral("EdName"));
            ASSERT_TRUE(name) << "not the event editor: " << Ed->objectName().toStdString();
            heldName = name->text() == QLatin1String("News am Abend");
            if (c.Written) {
                ASSERT_NO_FATAL_FAILURE(WriteInEventEditor(form, Ed, heldName, confirmed));
            }
            sinceEnd.start();
            ended = true;
            if (c.Way == TEventEnd::LogOut) {
                ::kill(::getpid(), SIGTERM);
            } else {
                // The editor still holding the copy's change asks whether
                // to drop it: Yes lets the end go on (No keeps the program).
                if (!c.Written)
                    Demo.OnNextModal([&](QWidget *Box) {
                        asked = TDemoStation::BoxText(Box);
                        auto *box = qobject_cast<QMessageBox *>(Box);
                        ASSERT_TRUE(box && box->button(QMessageBox::Yes)) << asked.toStdString();
                        box->button(QMessageBox::Yes)->click();
                    });
                auto *exit = F().findChild<QAction *>(QStringLiteral("FileExit1"));
                ASSERT_TRUE(exit);
                F().RunHandler(QStringLiteral("FileExit1Execute"), exit);
            }
        });
        Press(Qt::Key_Return);
    }));
    ASSERT_TRUE(Demo.WaitFor([&] { return ended && !F().isVisible(); }, 30000))
        << "the end did not come; said: " << SaidAtStart().toStdString();
    EXPECT_LT(sinceEnd.elapsed(), 10000) << SaidAtStart().toStdString();
    EXPECT_TRUE(heldName) << "the editor did not hold the kept name";
    EXPECT_EQ(asked, c.Way == TEventEnd::MenuClose && !c.Written ? Tr(QStringLiteral("Sched-Ed-Drop-Qry")) : QString());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QStringList shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown << w->metaObject()->className() + QStringLiteral(" ") + w->windowTitle();
    EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
    Demo.Stop();

    const QStringList copies = QDir(KeptCopiesDir()).entryList({QStringLiteral("*SchedEvent.xml")}, QDir::Files);
    if (c.Written) {
        EXPECT_TRUE(confirmed.contains(QStringLiteral("News am Abend"))) << confirmed.toStdString();
        EXPECT_TRUE(copies.isEmpty()) << copies.join('|').toStdString();
        EXPECT_EQ(InOld(), QStringList{QFileInfo(copy).fileName()});
        // The next start offers nothing.
        ASSERT_TRUE(Restart());
        EXPECT_FALSE(Demo.WaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 1000));
        return;
    }
    // One copy of the edit, whole, and offered again at the next start: the
    // one opened, or the log-out's newer copy of the editor, which stands
    // for it (the one opened gone to "alt").
    ASSERT_EQ(copies.size(), 1) << copies.join('|').toStdString();
    if (c.Way == TEventEnd::LogOut) {
        EXPECT_EQ(InOld(), QStringList{QFileInfo(copy).fileName()});
    } else {
        EXPECT_EQ(copies.first(), QFileInfo(copy).fileName());
        EXPECT_TRUE(InOld().isEmpty()) << InOld().join('|').toStdString();
    }
    QFile f(QDir(KeptCopiesDir()).filePath(copies.first()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::optional<TSchedKeptEdit> kept = ReadSchedKeptCopy(f.readAll());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Event.Id(), HeldEventId);
    EXPECT_EQ(kept->Form.Name, QStringLiteral("News am Abend"));
    ASSERT_NO_FATAL_FAILURE(DeclineAtNextStart(Tr(QStringLiteral("Copy-Declined-Msg"))));
}

INSTANTIATE_TEST_SUITE_P(Ends, DemoKeptEventEnd,
                         ::testing::Values(TEventEndCase{"MenuCloseInTheEditor", TEventEnd::MenuClose, false},
                                           TEventEndCase{"LogOutInTheEditor", TEventEnd::LogOut, false},
                                           TEventEndCase{"MenuCloseAfterTheWrite", TEventEnd::MenuClose, true},
                                           TEventEndCase{"LogOutAfterTheWrite", TEventEnd::LogOut, true}),
                         [](const ::testing::TestParamInfo<TEventEndCase> &I) { return std::string(I.param.Name); });

std::string KindName(const ::testing::TestParamInfo<TCopyKind> &I) { return CaseOf(I.param).Id; }
INSTANTIATE_TEST_SUITE_P(Kinds, DemoKeptCopies,
                         ::testing::Values(TCopyKind::Cue, TCopyKind::Text, TCopyKind::Playlist, TCopyKind::Event),
                         KindName);
INSTANTIATE_TEST_SUITE_P(Kinds, DemoKeptCopiesOffered,
                         ::testing::Values(TCopyKind::Cue, TCopyKind::Text, TCopyKind::Playlist, TCopyKind::Event),
                         KindName);
} // namespace

// The copies that ends kept, at the next start: each kind of copy is
// recognised by its own registration only and said briefly (its kind and
// name, never the folder's path); one its editor can open is offered, one
// question at a time, the next once the copy opened is in its editor; a copy
// declined twice (across starts) or opened and saved goes to "Kopien/alt";
// a question the dialog service did not put (an end) counts nothing.
#include "backend/scheduler/schedevent.h"
#include "core/netpool.h"
#include "core/copies/keptcopyfolder.h"
#include "core/texts/status.h"
#include "core/texts/texts.h"
#include "files/playlist/playlistcopykind.h"
#include "files/playlist/playlistformat.h"
#include "files/ui/editstate.h"
#include "files/ui/textcopykind.h"
#include "library/cueeditor/cuecopy.h"
#include "library/cueeditor/cuecopykind.h"
#include "mainwindow/scheduler/eventcopykind.h"
#include "scheduler/schededitdoc.h"
#include "reqmsg/said.h"
#include "support/testsupport.h"
#include "widgets/keptcopyoffer.h"
#include "widgets/programend.h"
#include "widgets/widgetdialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {
// How many texts said hold Part.
int Count(const TSaid &Said, const QString &Part) {
    return int(std::count_if(Said.Spoken.cbegin(), Said.Spoken.cend(), [&](const QString &T) { return T.contains(Part); }));
}

TCueCopy CueEdit() {
    TCueEdit e;
    e.Gain = -3.25;
    e.Cues[2].Pos = 3620 * 44100 / 1000;
    e.Rows = {{QStringLiteral("title"), QStringLiteral("Abend"), 1, false}};
    TCueFile f;
    f.ServerPath = QStringLiteral("/Music/Evening.mp3");
    f.Length = 44100 * 180;
    f.Rate = 44100;
    return CueCopyOf(e, f);
}

QByteArray EventCopy() {
    TSchedEvent ev;
    ev.Put(QStringLiteral("Id"), QStringLiteral("7"));
    ev.Put(QStringLiteral("TaskName"), QStringLiteral("News am Abend"));
    TSchedEditState form;
    form.Load(ev);
    return SchedKeptCopy(ev, form);
}

class KeptCopies : public ::testing::Test {
protected:
    void SetUp() override {
        Dir.InstallLanguageFiles();
        ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
    }
    // A copy as an end keeps it; its path.
    QString Keep(const QString &Name, const QByteArray &Data, const QString &Target = QString()) {
        const QString path = KeepCopyAtEnd(Name, Data, Target);
        EXPECT_FALSE(path.isEmpty()) << Name.toStdString();
        return path;
    }
    static QStringList InOld() { return QDir(KeptCopyOldFolder()).entryList(QDir::Files); }

    TProgramDir Dir;
    TSaid Said;
    QObject Owner;
};

// One kind per copy, its name said without a folder.
TEST_F(KeptCopies, EachKindsCopyIsRecognisedByItsOwnKindOnlyAndSaidWithItsName) {
    QList<TPlaylistRow> rows{{QStringLiteral("Morning.mp3"), QStringLiteral("E:\\Music\\"), QString(), 0}};
    struct TCase {
        const char *Name;
        QString FileName;
        QByteArray Data;
        QString Target;
        QString Kind, Said;
        bool Openable;
    };
    const std::vector<TCase> cases{
        {"cue edit", CueCopyName(QStringLiteral("/Music/Evening.mp3")), WriteCueCopy(CueEdit()), QString(),
         QStringLiteral("cue"), QStringLiteral("Cue-Punkte, Pegel und Tags von Evening.mp3"), true},
        {"text", QStringLiteral("Notes.txt"), WriteEditCopy(QStringLiteral("Erste Zeile\nzweite")),
         QStringLiteral("/Texte/Notes.txt"), QStringLiteral("text"), QStringLiteral("Text Notes.txt"), true},
        // Kept before copies named their file: said, with no file to open into.
        {"text naming no file", QStringLiteral("Alt.cue"), WriteEditCopy(QStringLiteral("x")), QString(),
         QStringLiteral("text"), QStringLiteral("Text Alt.cue"), false},
        // A kind registered without its opener: said, not offered.
        {"playlist", QStringLiteral("Show.m3u8"), BuildPlaylistFile(rows), QStringLiteral("/Playlists/Show.m3u8"),
         QStringLiteral("playlist"), QStringLiteral("Playlist Show.m3u8"), false},
        {"event", QStringLiteral("SchedEvent.xml"), EventCopy(), QString(), QStringLiteral("event"),
         QStringLiteral("Zeitplan-Ereignis News am Abend"), false},
    };
    const std::vector<TKeptCopyKind> kinds{CueCopyKind([](const TKeptCopyFile &, const TKeptCopyReport &) {}),
                                           TextCopyKind(nullptr), PlaylistCopyKind(), EventCopyKind()};
    for (const TKeptCopyKind &k : kinds)
        RegisterKeptCopyKind(&Owner, k);
    QStringList paths;
    for (const TCase &c : cases)
        paths << Keep(c.FileName, c.Data, c.Target);
    // What is no copy of these kinds lies there unsaid.
    Dir.WriteText(QStringLiteral("Kopien/Notiz.txt"), QStringLiteral("ohne Marke"));
    Dir.WriteText(QStringLiteral("Kopien/Fremd.bin"), QStringLiteral("\x01\x02"));

    const QList<TKeptCopy> waiting = WaitingKeptCopies();
    ASSERT_EQ(waiting.size(), qsizetype(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCase &c = cases.at(i);
        SCOPED_TRACE(c.Name);
        const auto it = std::find_if(waiting.cbegin(), waiting.cend(),
                                     [&](const TKeptCopy &W) { return W.File.Path == paths.at(qsizetype(i)); });
        ASSERT_NE(it, waiting.cend());
        EXPECT_EQ(it->Kind, c.Kind);
        EXPECT_EQ(it->Said, c.Said);
        EXPECT_EQ(it->Openable, c.Openable);
        EXPECT_EQ(it->File.Name, c.FileName);
        EXPECT_EQ(it->File.Target, c.Target);
        EXPECT_EQ(it->File.Data, c.Data);
        const int recognisedBy = int(std::count_if(kinds.cbegin(), kinds.cend(), [&](const TKeptCopyKind &K) {
            return K.Recognise(it->File).has_value();
        }));
        EXPECT_EQ(recognisedBy, 1);
    }
    // The playlist editor's concern hands its opener in: then it is offered.
    RegisterKeptCopyKind(&Owner, PlaylistCopyKind([](const TKeptCopyFile &, const TKeptCopyReport &) {}));
    const std::optional<TKeptCopy> playlist = RecogniseKeptCopy(ReadKeptCopyFile(paths.at(3)));
    ASSERT_TRUE(playlist);
    EXPECT_TRUE(playlist->Openable);
}

// A kind whose copies end in ".stub": its opener records what it was handed.
struct TStubKind {
    struct TCall {
        TKeptCopyFile File;
        TKeptCopyReport Report;
        qsizetype Asked = 0; // questions put before the call
    };
    std::vector<TCall> Calls;
    std::function<void(TCall &)> OnOpen; // default: in its editor at once
    // Asked: how many questions were put so far.
    TKeptCopyKind Kind(std::function<qsizetype()> Asked) {
        TKeptCopyKind k;
        k.Id = QStringLiteral("stub");
        k.Recognise = [](const TKeptCopyFile &F) -> std::optional<TKeptCopySaid> {
            if (!F.Name.endsWith(QLatin1String(".stub")))
                return std::nullopt;
            return TKeptCopySaid{QStringLiteral("Stub ") + F.Name, true};
        };
        k.Open = [this, Asked](const TKeptCopyFile &F, const TKeptCopyReport &R) {
            Calls.push_back({F, R, Asked()});
            if (OnOpen)
                OnOpen(Calls.back());
            else
                R.Settled(true);
        };
        return k;
    }
};

class KeptCopyOffer : public KeptCopies {
protected:
    void SetUp() override {
        KeptCopies::SetUp();
        RegisterKeptCopyKind(&Owner, Stub.Kind([this] { return Dialogs.Questions.size(); }));
        RegisterKeptCopyKind(&Owner, PlaylistCopyKind());
        Main.resize(400, 300);
        Main.show();
        Main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main));
    }
    // One start's offer, until it has asked Questions questions and heard
    // what came of the last answer (Then: a text said last).
    bool Start(qsizetype Questions, const QString &Then) {
        const qsizetype before = Dialogs.Questions.size();
        const int heard = Count(Said, Then);
        OfferKeptCopies(&Main);
        return WaitUntil([&] { return Dialogs.Questions.size() == before + Questions && Count(Said, Then) > heard; });
    }

    TScriptedDialogs Dialogs;
    TStubKind Stub;
    QWidget Main;
};

TEST_F(KeptCopyOffer, DeclinedTwiceAcrossStartsGoesToOldOpenedAndSavedToo) {
    const QString a = Keep(QStringLiteral("A.stub"), "a", QStringLiteral("/t/A.stub"));
    const QString b = Keep(QStringLiteral("B.stub"), "b", QStringLiteral("/t/B.stub"));
    Keep(QStringLiteral("Show.m3u8"), BuildPlaylistFile({}));

    // First start: both declined once; the playlist only said.
    Dialogs.Answers = {mrNo, mrNo};
    ASSERT_TRUE(Start(2, QStringLiteral("wieder angeboten")));
    ASSERT_TRUE(WaitUntil([&] { return Count(Said, QStringLiteral("wieder angeboten")) == 2; }));
    EXPECT_EQ(Count(Said, QStringLiteral("Im Ordner Kopien liegt: Playlist Show.m3u8.")), 1);
    EXPECT_EQ(Dialogs.Questions.at(0).Text, QStringLiteral("Eine Kopie liegt bereit: Stub A.stub.\r\nIm Editor öffnen?"));
    EXPECT_EQ(Dialogs.Questions.at(0).Default, mbYes);
    // The question is said before it is asked; no folder's path is.
    EXPECT_EQ(Count(Said, QStringLiteral("Eine Kopie liegt bereit: Stub A.stub.")), 1);
    EXPECT_EQ(Count(Said, Dir.Dir()), 0);
    EXPECT_EQ(KeptCopyDeclines(a), 1);
    EXPECT_EQ(KeptCopyDeclines(b), 1);
    EXPECT_TRUE(Stub.Calls.empty());

    // Next start: A declined again goes to "alt"; B opened with what it holds.
    Dialogs.Answers = {mrNo, mrYes};
    ASSERT_TRUE(Start(2, QStringLiteral("Im Ordner Kopien liegt")));
    ASSERT_TRUE(WaitUntil([&] { return Stub.Calls.size() == 1; }));
    EXPECT_EQ(Count(Said, QStringLiteral("Die Kopie liegt jetzt im Ordner Kopien/alt.")), 1);
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_EQ(InOld(), QStringList{QFileInfo(a).fileName()});
    const TStubKind::TCall &open = Stub.Calls.front();
    EXPECT_EQ(open.File.Path, b);
    EXPECT_EQ(open.File.Data, QByteArray("b"));
    EXPECT_EQ(open.File.Target, QStringLiteral("/t/B.stub"));
    // Opened but not saved: it stays, with its count.
    EXPECT_TRUE(QFileInfo::exists(b));
    // Saved (whenever that comes): to "alt", said; a second word moves nothing.
    open.Report.Saved();
    open.Report.Saved();
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_EQ(InOld().size(), 2);
    EXPECT_EQ(Count(Said, QStringLiteral("Die Kopie liegt jetzt im Ordner Kopien/alt.")), 2);
    // Their records went with them.
    EXPECT_EQ(KeptCopyDeclines(a), 0);

    // The start after: nothing left to offer.
    ASSERT_TRUE(Start(0, QStringLiteral("Im Ordner Kopien liegt")));
}

TEST_F(KeptCopyOffer, TheNextQuestionComesOnceTheCopyOpenedIsInItsEditor) {
    for (const char *n : {"A.stub", "B.stub", "C.stub"})
        Keep(QLatin1String(n), n);
    qsizetype askedWhenSettled = -1;
    Stub.OnOpen = [&](TStubKind::TCall &Call) {
        // The editor takes its time (a fetch, a load).
        QTimer::singleShot(300, [&, report = Call.Report] {
            askedWhenSettled = Dialogs.Questions.size();
            report.Settled(true);
        });
    };
    Dialogs.Answers = {mrYes, mrNo, mrNo};
    OfferKeptCopies(&Main);
    ASSERT_TRUE(WaitUntil([&] { return Dialogs.Questions.size() == 3; }));
    ASSERT_EQ(Stub.Calls.size(), 1u);
    EXPECT_EQ(Stub.Calls.front().Asked, 1);
    EXPECT_EQ(askedWhenSettled, 1);
}

// A box the dialog service did not put (an end, a log-out) is no answer:
// nothing is counted, nothing more asked, and the next start asks again.
TEST_F(KeptCopyOffer, AQuestionNotAnsweredCountsNothing) {
    const QString a = Keep(QStringLiteral("A.stub"), "a");
    Keep(QStringLiteral("B.stub"), "b");
    Dialogs.Answers = {mrCancel};
    OfferKeptCopies(&Main);
    ASSERT_TRUE(WaitUntil([&] { return Dialogs.Questions.size() == 1; }));
    EXPECT_FALSE(WaitUntil([&] { return Dialogs.Questions.size() > 1; }, 500));
    EXPECT_EQ(KeptCopyDeclines(a), 0);
    Dialogs.Answers = {mrNo, mrNo};
    ASSERT_TRUE(Start(2, QStringLiteral("wieder angeboten")));
    EXPECT_EQ(KeptCopyDeclines(a), 1);
}

// Another question (the setup's, a dialog) is answered first: the offer
// never puts its box over one.
TEST_F(KeptCopyOffer, TheOfferWaitsWhileAnotherQuestionIsOpen) {
    Keep(QStringLiteral("A.stub"), "a");
    QDialog other(&Main);
    other.setModal(true);
    other.show();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeModalWidget() == &other; }));
    Dialogs.Answers = {mrNo};
    OfferKeptCopies(&Main);
    EXPECT_FALSE(WaitUntil([&] { return !Dialogs.Questions.isEmpty(); }, 500));
    other.close();
    Main.activateWindow();
    EXPECT_TRUE(WaitUntil([&] { return Dialogs.Questions.size() == 1; }));
}

// The main window as the program's: its close goes through the end and,
// with nobody to ask, closes.
class TEndingMain : public QWidget {
protected:
    void closeEvent(QCloseEvent *E) override {
        if (!ProgramEndOnMainClose()) {
            E->ignore();
            return;
        }
        ProgramEndMainAnswered(true);
        E->accept();
    }
};

// A start nobody attends: a log-out while the offer's question is open (the
// dialog service's real box) ends the program as any end does, the question
// closed unanswered; nothing is counted or opened, and the next start asks
// again.
TEST_F(KeptCopies, ALogOutDuringTheOffersQuestionEndsTheProgramAndCountsNothing) {
    TStubKind stub;
    RegisterKeptCopyKind(&Owner, stub.Kind([] { return qsizetype(0); }));
    const QString a = Keep(QStringLiteral("A.stub"), "a");
    TWidgetDialogs dialogs;
    SetDialogService(&dialogs);
    TEndingMain main;
    main.resize(400, 300);
    InstallProgramEnd(&main, {});
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QString asked;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            asked = box->text();
            watch.stop();
            RequestProgramEnd(TEndKind::Unattended);
        }
    });
    watch.start();
    OfferKeptCopies(&main);
    EXPECT_TRUE(WaitUntil([&] { return !main.isVisible(); }, ProgramEndBudgetMs + 2000)) << "the end did not come";
    EXPECT_TRUE(asked.contains(QStringLiteral("Stub A.stub"))) << asked.toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_EQ(KeptCopyDeclines(a), 0);
    EXPECT_TRUE(stub.Calls.empty());
    UninstallProgramEnd(&main);
    StartEndBudget(-1);
    SetDialogService(nullptr);
}
} // namespace

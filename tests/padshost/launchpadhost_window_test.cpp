// The host's side of the pad window: Ctrl+Alt+L opens and closes it, its
// presses play through the host's player, its set, show, output and option
// choices reach the host and the INI file, its place is kept between two
// openings, and a level chosen on the device follows into it.
#include "../padplayer/fakepadengine.h"
#include "../padplayer/tonewav.h"
#include "backend/backendtypes.h"
#include "hostfixture.h"
#include "pads/padtexts.h"
#include "pads/ui/launchpadpadform.h"
#include "pads/padservices.h"
#include "pads/ui/padmanageform.h"
#include "../padsui/padsuifixture.h"
#include <QCloseEvent>
#include "pads/ui/padgrid.h"

#include <QApplication>
#include <QPointer>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSemaphore>
#include "core/endjobs.h"
#include "core/netpool.h"
#include "widgets/programend.h"
#include <QElapsedTimer>
#include "platform/appdirs.h"
#include "core/texts/texts.h"
#include <QDirIterator>
#include <gtest/gtest.h>

namespace {

class LaunchpadHostWindowTest : public testing::Test, public THostFixture {
protected:
    void SetUp() override {
        Engine = std::make_shared<TFakePadEngine>();
        TLaunchpadHost::SetEngineFactory([this](const QString &, const QString &) { return Engine; });
        Jingle = Prog.File(QStringLiteral("Tusch.wav"));
        ASSERT_TRUE(WriteToneWav(Jingle, 0.2, 0.5));
        AddPage(QStringLiteral("Jingles"), {{QPoint(1, 1), Jingle}});
        AddPage(QStringLiteral("Betten"), {{QPoint(2, 2), Jingle}});
        // A second show with a set of its own.
        TLaunchpadStore Store(Root);
        Store.Load();
        const int Abend = Store.AddSet(QStringLiteral("Abend"));
        TLevelSet S = Store.Sets()[Abend];
        S.Show = QStringLiteral("Abendshow");
        for (const TPadPage *Page : Store.Pages())
            if (Page->Name == QLatin1String("Betten"))
                S.PageIds = QStringList{Page->Id};
        Store.UpdateSet(Abend, S);
        Env->Ini.WriteString(QStringLiteral("Launchpad"), QStringLiteral("Startmodus"), QStringLiteral("Live"));
        Start();
    }
    TLaunchpadPadForm *Form() const { return Host->FForm; }
    QString Ini(const char *AKey) const {
        return Env->Ini.ReadString(QStringLiteral("Launchpad"), QString::fromLatin1(AKey), QString());
    }
    std::shared_ptr<TFakePadEngine> Engine;
    QString Jingle;
};

} // namespace

TEST_F(LaunchpadHostWindowTest, OpensPlaysSwitchesAndKeepsItsPlace) {
    Host->ToggleWindow();
    ASSERT_NE(Form(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form()));
    EXPECT_EQ(Form()->Tabs()->tabText(0), QStringLiteral("1 Jingles"));
    EXPECT_FALSE(Form()->PreviewOutput());

    // A click plays through the host's player; the window says the result.
    QTest::mouseClick(Form()->Grid(), Qt::LeftButton, Qt::NoModifier, Form()->Grid()->CellRect(0, 0).center());
    EXPECT_TRUE(Host->Player()->AnyRunning());
    EXPECT_TRUE(Voice.Said(QStringLiteral("Tusch gestartet")));

    // The output button flips the player and is said.
    Form()->OutputButton()->click();
    EXPECT_EQ(Host->Player()->OutputMode(), poPreview);
    EXPECT_TRUE(Form()->PreviewOutput());
    Form()->OutputButton()->click();
    EXPECT_EQ(Host->Player()->OutputMode(), poLive);

    // Options are stored; the player takes the exclusive preview.
    Form()->ExclusiveCheck()->click();
    EXPECT_TRUE(Host->Player()->ExclusivePreview());
    EXPECT_EQ(Ini("VorhoerenExklusiv"), QStringLiteral("1"));

    // A level chosen on the device follows into the window.
    Host->WindowLevelChosen(2);
    EXPECT_EQ(Form()->Tabs()->currentIndex(), 1);

    // The show box switches the set: said, stored, and the window follows.
    Form()->ShowCombo()->setCurrentIndex(1);
    emit Form()->ShowCombo()->activated(1);
    EXPECT_TRUE(Voice.Said(QStringLiteral("Sendung Abendshow")));
    EXPECT_EQ(Host->CurrentShowName(), QStringLiteral("Abendshow"));
    EXPECT_EQ(Ini("Satz"), QStringLiteral("abend"));
    EXPECT_EQ(Form()->Tabs()->tabText(0), QStringLiteral("1 Betten"));

    // Closed by the key: the place is stored and used by the next opening.
    Form()->setGeometry(40, 50, 500, 420);
    QCoreApplication::processEvents();
    Host->ToggleWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(Form(), nullptr);
    EXPECT_EQ(Ini("Fenster"), QStringLiteral("40,50,500,420,0"));
    Host->ToggleWindow();
    ASSERT_NE(Form(), nullptr);
    EXPECT_EQ(Form()->geometry(), QRect(40, 50, 500, 420));
    EXPECT_EQ(Form()->ShowCombo()->currentText(), QStringLiteral("Abendshow"));

    // Closed by its own close: the host forgets it; a host that goes frees
    // an open window first.
    Form()->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(Form(), nullptr);
    Host->ToggleWindow();
    ASSERT_NE(Form(), nullptr);
    QPointer<TLaunchpadPadForm> Open = Form();
    Host.reset();
    EXPECT_TRUE(Open.isNull());
}

TEST_F(LaunchpadHostWindowTest, WithoutOwnPlaybackNothingOpens) {
    // The second playout kind lets the playout system's cartwall play them.
    Env->Ini.WriteBool(QStringLiteral("Experimental"), QStringLiteral("QuorvelOnair"), true);
    Env->Ini.UpdateFile();
    ASSERT_EQ(SetActiveKind(bkQuorvel), bkQuorvel);
    Env->Servers.WriteString(QStringLiteral("Server:Test"), QStringLiteral("Launchpad-Variante"), QStringLiteral("Remote"));
    Host.reset();
    Start();
    ASSERT_EQ(Host->Player(), nullptr);
    Voice.Spoken.clear();
    Host->ToggleWindow();
    EXPECT_EQ(Form(), nullptr);
    EXPECT_EQ(Voice.Spoken.size(), 1);
    SetActiveKind(bkRadioBOSS);
}

TEST_F(LaunchpadHostWindowTest, ASourceFileThatArrivesAfterTheWindowClosedAssignsNothingAndSaysSo) {
    Host->ToggleWindow();
    ASSERT_NE(Form(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form()));
    Form()->SetEditMode(true);
    Form()->SelectPad(3, 3);
    const QString Page = Form()->CurrentPage()->Id;
    const QString Fetched = Prog.File(QStringLiteral("Neu.wav"));
    ASSERT_TRUE(WriteToneWav(Fetched, 0.2, 0.5));
    QPointer<TLaunchpadPadForm> Win = Form();
    // The file takes its time to come; meanwhile the presenter closes the
    // window with its key, and the event loop runs on.
    QSemaphore Started, Go;
    Env->EntryOrigin = QStringLiteral("/Jingles/Neu.wav");
    Env->EntryKind = QStringLiteral("Jingle");
    Env->Download = [&](const QString &, const QString &ALocal) {
        Started.release();
        if (!Go.tryAcquire(1, 20000))
            return false;
        return QFile::copy(Fetched, ALocal);
    };
    Voice.Spoken.clear();
    Form()->SourceButton()->click();
    ASSERT_TRUE(Started.tryAcquire(1, 20000)) << "the download runs while the window goes on";
    QTest::keyClick(Form()->Grid(), Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(Win.isNull(), 5000);
    EXPECT_EQ(Form(), nullptr);
    const QStringList SaidAtClose = Voice.Spoken;
    Go.release();
    ASSERT_TRUE(TNetPool::Idle(20000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Its drop is said, once: the pad was asked for and gets nothing.
    ASSERT_EQ(Voice.Spoken.size(), SaidAtClose.size() + 1) << Voice.Spoken.join(" | ").toStdString();
    EXPECT_EQ(Voice.Spoken.last(), LpFormat(QStringLiteral("fetchnowindow"), {QStringLiteral("Neu.wav")}));
    TLaunchpadStore Disk(Root);
    Disk.Load();
    TPadDef Def;
    ASSERT_NE(Disk.FindPage(Page), nullptr);
    EXPECT_FALSE(Disk.FindPage(Page)->Find(3, 3, Def));
    EXPECT_FALSE(Host->Store()->FindPage(Page)->Find(3, 3, Def));
    EXPECT_TRUE(QDir(Root + QStringLiteral("/Dateien")).entryList(QDir::Files).size() == 1) << "no copy made for it";

    // With the window open the same fetch becomes the pad, from its origin.
    Host->ToggleWindow();
    ASSERT_NE(Form(), nullptr);
    Form()->SetEditMode(true);
    Form()->SelectPad(3, 3);
    Go.release();
    Form()->SourceButton()->click();
    ASSERT_TRUE(TNetPool::Idle(20000));
    QTRY_VERIFY_WITH_TIMEOUT(Voice.Said(QStringLiteral("Pad gespeichert: Neu")), 5000);
    TLaunchpadStore After(Root);
    After.Load();
    ASSERT_TRUE(After.FindPage(Page)->Find(3, 3, Def));
    EXPECT_EQ(Def.Origin, QStringLiteral("/Jingles/Neu.wav"));
    EXPECT_EQ(Def.Source, QStringLiteral("Jingle"));
}

// A switch of the pads' profile closes the window: a fetch for the old
// profile's pads, parked for a window the host reopens or still on its way,
// is dropped and said, once, and never lands in a window opened afterwards.
TEST_F(LaunchpadHostWindowTest, AProfileSwitchDropsTheOldProfilesFetchesAndSaysSo) {
    const QString Fetched = Prog.File(QStringLiteral("Neu.wav"));
    ASSERT_TRUE(WriteToneWav(Fetched, 0.2, 0.5));
    QSemaphore Started, Go;
    Env->EntryOrigin = QStringLiteral("/Jingles/Neu.wav");
    Env->EntryKind = QStringLiteral("Jingle");
    Env->Download = [&](const QString &, const QString &ALocal) {
        Started.release();
        if (!Go.tryAcquire(1, 20000))
            return false;
        return QFile::copy(Fetched, ALocal);
    };
    const QString Dropped = LpFormat(QStringLiteral("fetchprofile"), {QStringLiteral("Neu.wav")});
    const auto Assigned = [this](const QString &APage) {
        TPadDef Def;
        TLaunchpadStore Disk(Root);
        Disk.Load();
        return Host->Store()->FindPage(APage)->Find(3, 3, Def) || Disk.FindPage(APage)->Find(3, 3, Def);
    };
    const auto AskFetch = [&]() {
        Host->ToggleWindow();
        EXPECT_NE(Form(), nullptr);
        Form()->SetEditMode(true);
        Form()->SelectPad(3, 3);
        const QString Page = Form()->CurrentPage()->Id;
        Form()->SourceButton()->click();
        EXPECT_TRUE(Started.tryAcquire(1, 20000));
        return Page;
    };

    // Parked: the host closed the window to open it anew (as around a
    // dialog) when the file came; then the profile is switched.
    const QString Page = AskFetch();
    Host->CloseWindow();
    Go.release();
    ASSERT_TRUE(TNetPool::Idle(20000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    Voice.Spoken.clear();
    Host->ProfileSwitched();
    EXPECT_EQ(Voice.Spoken.count(Dropped), 1) << Voice.Spoken.join(" | ").toStdString();
    Host->ToggleWindow();
    ASSERT_NE(Form(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Assigned(Page)) << "carried into the new profile's window";
    Host->ToggleWindow();
    QCoreApplication::processEvents();

    // On its way: the switch comes while the file is fetched, and the
    // window of the new profile is open when it arrives.
    const auto Files = [this] { return QDir(Root + QStringLiteral("/Dateien")).entryList(QDir::Files).size(); };
    const auto FilesBefore = Files();
    ASSERT_EQ(AskFetch(), Page);
    Voice.Spoken.clear();
    Host->ProfileSwitched();
    Host->ToggleWindow();
    ASSERT_NE(Form(), nullptr);
    Go.release();
    ASSERT_TRUE(TNetPool::Idle(20000));
    EXPECT_TRUE(Until([&] { return Voice.Spoken.count(Dropped) >= 1; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(Voice.Spoken.count(Dropped), 1) << Voice.Spoken.join(" | ").toStdString();
    EXPECT_FALSE(Assigned(Page)) << "carried into the new profile's window";
    EXPECT_EQ(Files(), FilesBefore) << "no copy made for it";
}

// A file put on a pad that takes its time to come (the copy waits for the
// pool) is said as awaited within a second, once, and its outcome follows.
TEST_F(LaunchpadHostWindowTest, AFileThatTakesItsTimeIsSaidAsAwaitedWithinASecond) {
    Host->ToggleWindow();
    ASSERT_NE(Form(), nullptr);
    Form()->SetEditMode(true);
    Form()->SelectPad(3, 3);
    const QString File = Prog.File(QStringLiteral("Lang.wav"));
    ASSERT_TRUE(WriteToneWav(File, 0.2, 0.5));
    QSemaphore Hold;
    const int Busy = TNetPool::Size();
    for (int I = 0; I < Busy; ++I)
        TEndJobs::StartShort([&Hold] { Hold.tryAcquire(1, 20000); });
    const QString Waiting = LpFormat(QStringLiteral("fetching"), {QStringLiteral("Lang.wav")});
    Voice.Spoken.clear();
    ASSERT_TRUE(Form()->AssignFile(Form()->CurrentPage(), 3, 3, File, File, QString()));
    EXPECT_FALSE(Voice.Said(Waiting)) << "a copy that comes at once is not announced as awaited";
    const bool SaidInTime = Until([&] { return Voice.Said(Waiting); }, 1000);
    Hold.release(Busy);
    EXPECT_TRUE(SaidInTime) << Voice.Spoken.join(" | ").toStdString();
    ASSERT_TRUE(Until([&] { return Voice.Said(QStringLiteral("Pad gespeichert: Lang")); }, 10000))
        << Voice.Spoken.join(" | ").toStdString();
    EXPECT_EQ(Voice.Spoken.count(Waiting), 1) << Voice.Spoken.join(" | ").toStdString();
    EXPECT_LT(Voice.Spoken.indexOf(Waiting), Voice.Spoken.indexOf(QStringLiteral("Pad gespeichert: Lang")));
}

// A sound fetched from the file server becomes the pad the presenter asked
// for, or nothing: said when the fetch starts; a cell that got another pad
// meanwhile keeps it with its own sound (the answer is dropped and said);
// two fetches at once each keep their own file, and none is left behind.
TEST_F(LaunchpadHostWindowTest, AFetchAnsweredAfterTheCellGotAnotherPadLeavesThatPad) {
    // The program's own texts.
    Prog.InstallLanguageFiles();
    ASSERT_TRUE(LoadTransTable(QStringLiteral("de")));
    struct TTexts {
        ~TTexts() { ResetTextsForTests(); }
    } Texts;
    Host->ToggleWindow();
    ASSERT_NE(Form(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form()));
    Form()->SetEditMode(true);
    TPadPage *Page = Form()->CurrentPage();
    ASSERT_NE(Page, nullptr);
    TPadDef Tusch;
    ASSERT_TRUE(Page->Find(1, 1, Tusch));
    for (const char *Name : {"A.wav", "B.wav"})
        ASSERT_TRUE(WriteToneWav(Prog.File(QString::fromLatin1(Name)), 0.3, 0.5));
    // Each download is on disk at once and then waits for the test.
    QSemaphore Started, Go;
    Env->EntryKind = QStringLiteral("Jingle");
    Env->Download = [&](const QString &AOrigin, const QString &ALocal) {
        const bool Ok = QFile::copy(Prog.File(AOrigin.section(QLatin1Char('/'), -1)), ALocal);
        Started.release();
        return Go.tryAcquire(1, 20000) && Ok;
    };
    auto Fetch = [&](const char *AName, int ARow, int ACol) {
        Env->EntryOrigin = QStringLiteral("/Jingles/") + QString::fromLatin1(AName);
        Form()->SelectPad(ARow, ACol);
        Form()->SourceButton()->click();
        ASSERT_TRUE(Started.tryAcquire(1, 20000));
    };

    Voice.Spoken.clear();
    Fetch("A.wav", 3, 3);
    EXPECT_TRUE(Voice.Said(QStringLiteral("A.wav wird geladen"))) << Voice.Spoken.join(" | ").toStdString();
    Fetch("B.wav", 4, 4);
    // Meanwhile the pad of 1/1 is dragged onto 4/4.
    Form()->MovePad(Page, 1, 1, 4, 4);
    Go.release(2);
    ASSERT_TRUE(TNetPool::Idle(20000));
    QTRY_VERIFY_WITH_TIMEOUT(Voice.Said(QStringLiteral("Pad gespeichert: A")), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(Voice.Said(QStringLiteral("B.wav nicht aufs Pad 4/4 gelegt: dort liegt inzwischen ein anderes Pad")), 5000);

    TLaunchpadStore Disk(Root);
    Disk.Load();
    TPadDef Def;
    ASSERT_TRUE(Disk.FindPage(Page->Id)->Find(4, 4, Def));
    EXPECT_EQ(Def.Name, Tusch.Name);
    EXPECT_EQ(Def.FileName, Tusch.FileName) << "the moved pad keeps its own sound";
    ASSERT_TRUE(Disk.FindPage(Page->Id)->Find(3, 3, Def));
    EXPECT_EQ(Def.Origin, QStringLiteral("/Jingles/A.wav"));
    // Nothing fetched is left in the temporary folder.
    const QString Temp = AppDirs::KalvoraTempDir() + QStringLiteral("/pad");
    QDirIterator It(Temp, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(It.hasNext()) << It.next().toStdString();
}

// The host reads the playback variant as the settings dialog does: in any
// letter case.
TEST_F(LaunchpadHostWindowTest, ThePlaybackVariantIsReadInAnyLetterCase) {
    Env->Ini.WriteBool(QStringLiteral("Experimental"), QStringLiteral("QuorvelOnair"), true);
    Env->Ini.UpdateFile();
    ASSERT_EQ(SetActiveKind(bkQuorvel), bkQuorvel);
    struct TBack {
        ~TBack() { SetActiveKind(bkRadioBOSS); }
    } Back;
    const struct {
        const char *Text;
        TLpVariant Want;
    } Cases[] = {{"Eigenwiedergabe", lvOwn}, {"eigenwiedergabe", lvOwn}, {"EIGENWIEDERGABE", lvOwn},
                 {"Lokal", lvLocal},         {"lokal", lvLocal},         {"Remote", lvRemote}};
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Text);
        Env->Servers.WriteString(QStringLiteral("Server:Test"), QStringLiteral("Launchpad-Variante"),
                                 QString::fromLatin1(C.Text));
        Host.reset();
        Start();
        EXPECT_EQ(Host->Variant(), C.Want);
        EXPECT_EQ(Host->Player() != nullptr, C.Want == lvOwn);
    }
}

// Fetch folders ("pad/<pid>-<n>") of programs that ended mid-fetch are
// cleared as the host starts; those of a program still running (this one,
// another instance) and other entries stay.
TEST_F(LaunchpadHostWindowTest, FetchFoldersOfEndedProgramsAreClearedAtStart) {
    const QString Temp = AppDirs::KalvoraTempDir();
    ASSERT_FALSE(Temp.isEmpty());
    // A process number no process has: a child that has ended.
    QProcess Gone;
    Gone.start(QStringLiteral("true"));
    ASSERT_TRUE(Gone.waitForFinished(10000));
    const QString Ended = QString::number(Gone.processId() > 0 ? Gone.processId() : 999999) + QStringLiteral("-3");
    const QString Mine = QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-1");
    QProcess Other;
    Other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(Other.waitForStarted(10000));
    const QString Running = QString::number(Other.processId()) + QStringLiteral("-2");
    for (const QString &N : {Ended, Mine, Running, QStringLiteral("keep")}) {
        ASSERT_TRUE(QDir().mkpath(Temp + QStringLiteral("/pad/") + N));
        QFile F(Temp + QStringLiteral("/pad/") + N + QStringLiteral("/Neu.wav"));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    }
    Host.reset();
    Start();
    EXPECT_FALSE(QFileInfo::exists(Temp + QStringLiteral("/pad/") + Ended));
    EXPECT_TRUE(QFileInfo::exists(Temp + QStringLiteral("/pad/") + Mine + QStringLiteral("/Neu.wav")));
    EXPECT_TRUE(QFileInfo::exists(Temp + QStringLiteral("/pad/") + Running + QStringLiteral("/Neu.wav")));
    EXPECT_TRUE(QFileInfo::exists(Temp + QStringLiteral("/pad/keep/Neu.wav")));
    Other.kill();
    Other.waitForFinished(5000);
    QDir(Temp + QStringLiteral("/pad")).removeRecursively();
}

// The window says where the presenter is and in which mode as it opens; the
// grid's hint follows the mode (edit mode starts nothing); closed and opened
// again it is back on its pad, in its mode, and says so.
TEST_F(LaunchpadHostWindowTest, SaysItsCellAndModeAndComesBackWhereItWas) {
    const auto heard = [this](const QString &A, const QString &B) {
        for (const QString &s : Voice.Spoken)
            if (s.contains(A) && s.contains(B))
                return true;
        return false;
    };
    const auto waitHeard = [&](const QString &A, const QString &B) {
        for (int i = 0; i < 400 && !heard(A, B); ++i)
            QTest::qWait(5);
        return heard(A, B);
    };
    const QString send = LpText(QStringLiteral("send")), edit = LpText(QStringLiteral("edit"));
    Voice.Spoken.clear();
    Host->ToggleWindow();
    ASSERT_NE(Form(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form()));
    EXPECT_TRUE(waitHeard(QStringLiteral("1/1, Tusch"), send)) << Voice.Spoken.join(" / ").toStdString();
    const QString sendHint = Form()->Grid()->accessibleDescription();

    Form()->SetEditMode(true);
    EXPECT_FALSE(Form()->Grid()->accessibleDescription().contains(QStringLiteral("startet")))
        << Form()->Grid()->accessibleDescription().toStdString();
    EXPECT_NE(Form()->Grid()->accessibleDescription(), sendHint);
    Form()->ApplyView(TPadWindowView{true, false, 1, 2, 3});

    Host->ToggleWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(Form(), nullptr);
    Voice.Spoken.clear();
    Host->ToggleWindow();
    ASSERT_NE(Form(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form()));
    const TPadWindowView v = Form()->View();
    EXPECT_TRUE(v.EditMode);
    EXPECT_EQ(v.Row, 2);
    EXPECT_EQ(v.Col, 3);
    EXPECT_TRUE(waitHeard(QStringLiteral("2/3"), edit)) << Voice.Spoken.join(" / ").toStdString();
    EXPECT_FALSE(Form()->Grid()->accessibleDescription().contains(QStringLiteral("startet")));
}

// A pad's fetch from the file server that hangs when the program ends with
// nobody at the keyboard: one of the end's jobs from its start, given up
// within the end's budget (its record names it), and its late answer takes
// nothing and says nothing.
TEST_F(LaunchpadHostWindowTest, AnEndDuringAStalledFetchGivesItUpWithinTheBudget) {
    const QString Fetched = Prog.File(QStringLiteral("Neu.wav"));
    ASSERT_TRUE(WriteToneWav(Fetched, 0.2, 0.5));
    QSemaphore Started, Go;
    Env->EntryOrigin = QStringLiteral("/Jingles/Neu.wav");
    Env->EntryKind = QStringLiteral("Jingle");
    Env->Download = [&](const QString &, const QString &ALocal) {
        Started.release();
        if (!Go.tryAcquire(1, 20000))
            return false;
        return QFile::copy(Fetched, ALocal);
    };
    QWidget Main;
    InstallProgramEnd(&Main, {});
    Main.show();
    Host->ToggleWindow();
    ASSERT_NE(Form(), nullptr);
    Form()->SetEditMode(true);
    Form()->SelectPad(3, 3);
    const int Before = EndJobsRunning();
    Form()->SourceButton()->click();
    ASSERT_TRUE(Started.tryAcquire(1, 20000));
    EXPECT_EQ(EndJobsRunning(), Before + 1) << "the fetch is not one of the end's jobs";
    // With the words an end a presenter asked for says while it waits.
    bool Said = false;
    for (const TEndJobCaption &C : TEndJobs::RunningCaptions())
        Said = Said || (C.Key() == QLatin1String("Pad-Fetch-Close-Wait-Spk") &&
                        C.Args() == QVariantList{QStringLiteral("Neu.wav")});
    EXPECT_TRUE(Said) << "the fetch's wait has no words of its own";
    QElapsedTimer T;
    T.start();
    RequestProgramEnd(TEndKind::Unattended);
    const bool Ended = Until([&] { return !Main.isVisible(); }, 10000);
    const qint64 Took = T.elapsed();
    const QStringList GivenUp = TEndJobs::GivenUp();
    Voice.Spoken.clear();
    Go.release();
    ASSERT_TRUE(TNetPool::Idle(20000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    UninstallProgramEnd(&Main);
    StartEndBudget(-1);
    ASSERT_TRUE(Ended) << "the end did not come";
    EXPECT_LT(Took, ProgramEndBudgetMs);
    EXPECT_TRUE(GivenUp.join('|').contains(QStringLiteral("Neu.wav"))) << GivenUp.join('|').toStdString();
    EXPECT_TRUE(Voice.Spoken.isEmpty()) << Voice.Spoken.join(" | ").toStdString();
}

namespace {
// The main window as the program has it, whose close question is answered
// with Cancel: the end is refused.
class TRefusingMain : public QWidget {
protected:
    void closeEvent(QCloseEvent *E) override {
        if (ProgramEndOnMainClose())
            ProgramEndMainAnswered(false);
        E->ignore();
    }
};
} // namespace

// A presenter's end that meets a Cancel while the pad management is open:
// the management is closed unanswered on the end's way, the end is refused,
// and the pad window the management had closed comes back.
TEST_F(LaunchpadHostWindowTest, ARefusedEndBringsBackThePadWindowTheManagementClosed) {
    TScriptedDialogs Dialogs;
    Dialogs.RunModals << QStringLiteral("PadManage");
    TRefusingMain Main;
    InstallProgramEnd(&Main, {});
    Main.show();
    Host->ToggleWindow();
    ASSERT_NE(Form(), nullptr);
    bool Saw = false;
    WhenModal<TManageForm>([](TManageForm &) { RequestProgramEnd(); }, &Saw);
    QPushButton *B = Form()->ManageButton();
    QApplication::setActiveWindow(B->window());
    B->setFocus(Qt::TabFocusReason);
    QTest::keyClick(B, Qt::Key_Space);
    const bool back = Until([&] { return Saw && !ProgramEnding() && Form() && Form()->isVisible(); }, 10000);
    UninstallProgramEnd(&Main);
    EXPECT_TRUE(Saw) << "the management did not open";
    EXPECT_TRUE(back) << "the pad window did not come back after the refused end";
}

// A switch to a profile without the Launchpad frees the host: a fetch parked
// for the window the host was opening anew is dropped and said, once.
TEST_F(LaunchpadHostWindowTest, AProfileWithoutTheLaunchpadDropsAParkedFetchAndSaysSo) {
    const QString Fetched = Prog.File(QStringLiteral("Neu.wav"));
    ASSERT_TRUE(WriteToneWav(Fetched, 0.2, 0.5));
    QSemaphore Started, Go;
    Env->EntryOrigin = QStringLiteral("/Jingles/Neu.wav");
    Env->EntryKind = QStringLiteral("Jingle");
    Env->Download = [&](const QString &, const QString &ALocal) {
        Started.release();
        if (!Go.tryAcquire(1, 20000))
            return false;
        return QFile::copy(Fetched, ALocal);
    };
    // The host as the program has it: through its entry points.
    SetLaunchpadHostEnv(Env.get());
    SetLaunchpadRoot(Root);
    SetLaunchpadOn(true);
    Host.reset();
    LaunchpadStart();
    TLaunchpadHost *H = LaunchpadHost();
    ASSERT_NE(H, nullptr);
    H->ToggleWindow();
    ASSERT_NE(H->FForm, nullptr);
    H->FForm->SetEditMode(true);
    H->FForm->SelectPad(3, 3);
    H->FForm->SourceButton()->click();
    ASSERT_TRUE(Started.tryAcquire(1, 20000));
    // Parked: the host closed the window to open it anew when the file came.
    H->CloseWindow();
    Go.release();
    ASSERT_TRUE(TNetPool::Idle(20000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    Voice.Spoken.clear();
    SetLaunchpadOn(false);
    LaunchpadServerChanged();
    const QString Dropped = LpFormat(QStringLiteral("fetchprofile"), {QStringLiteral("Neu.wav")});
    const int Said = int(Voice.Spoken.count(Dropped));
    const bool Freed = LaunchpadHost() == nullptr;
    LaunchpadStop();
    SetLaunchpadHostEnv(nullptr);
    SetLaunchpadRoot(QString());
    EXPECT_TRUE(Freed);
    EXPECT_EQ(Said, 1) << Voice.Spoken.join(" | ").toStdString();
}

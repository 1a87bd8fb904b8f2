// The program's one end over plain windows: every other window is asked to
// close once, the box on top first; a Cancel stops the end (said once, no
// second question, no spinning); a window whose long job keeps it open is
// closed when the job has ended, without a busy loop, and hidden once the
// bound has passed; the main window's own questions come last.
#include "widgets/programend.h"

#include "core/netpool.h"
#include "widgets/widgetdialogs.h"
#include "platform/appdirs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <type_traits>

namespace {
bool WaitFor(const std::function<bool()> &Done, int Ms = 5000) { return QTest::qWaitFor(Done, Ms); }

// The main window as the program's: its close goes through the end, then
// asks its own question (Answer).
class TMainWin : public QWidget {
public:
    bool Answer = true;
    int Queries = 0;
    int Closes = 0;
    int Keys = 0;
    // Runs after the window's questions, before it closes.
    std::function<void()> LastWords;
    // Runs among the window's questions (a wait for a save, say).
    std::function<void()> BetweenQuestions;

protected:
    void keyPressEvent(QKeyEvent *E) override {
        ++Keys;
        QWidget::keyPressEvent(E);
    }
    void closeEvent(QCloseEvent *E) override {
        ++Closes;
        if (!ProgramEndOnMainClose()) {
            E->ignore();
            return;
        }
        ++Queries;
        if (BetweenQuestions)
            BetweenQuestions();
        // With nobody to ask, the main window asks nothing and closes (the
        // program's keeps its unsaved work as copies).
        const bool closed = Answer || ProgramEndUnattended();
        if (closed && LastWords) {
            // Its questions are over: what runs now is the end's last words.
            ProgramEndQuestionsDone();
            LastWords();
        }
        ProgramEndMainAnswered(closed);
        if (!closed) {
            E->ignore();
            return;
        }
        E->accept();
    }
};

// Another window of the program: it may ask a question (answered Keep:
// the window stays) or run a long job.
class TOtherWin : public QDialog {
public:
    explicit TOtherWin(QWidget *Parent = nullptr) : QDialog(Parent) {}
    bool Keep = false;        // its question answered with Cancel
    bool JobRunning = false;  // a long job keeps it open
    int JobPolls = 0;
    int Asked = 0;

    void reject() override {
        ++Asked;
        if (JobRunning) {
            if (ProgramEnding())
                CloseWhenJobEnds(this, [this] {
                    ++JobPolls;
                    return JobRunning;
                });
            return;
        }
        if (Keep)
            return;
        QDialog::reject();
    }
};

class ProgramEnd : public ::testing::Test {
protected:
    void SetUp() override {
        Main = std::make_unique<TMainWin>();
        Main->resize(200, 100);
        InstallProgramEnd(Main.get(), {[this] { ++Refused; }});
        Main->show();
    }
    void TearDown() override {
        UninstallProgramEnd(Main.get());
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != Main.get())
                w->hide();
    }
    TOtherWin *Open(bool Modal) {
        auto *w = new TOtherWin(Main.get());
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setModal(Modal);
        w->show();
        return w;
    }
    std::unique_ptr<TMainWin> Main;
    int Refused = 0;
};
} // namespace

TEST_F(ProgramEnd, WithNoOtherWindowTheMainWindowsCloseIsTheEndAtOnce) {
    EXPECT_TRUE(Main->close());
    EXPECT_EQ(Main->Queries, 1);
    EXPECT_FALSE(Main->isVisible());
    EXPECT_TRUE(ProgramEnding());
}

TEST_F(ProgramEnd, EveryWindowIsAskedOnceTopBoxFirstThenTheMainWindow) {
    QPointer<TOtherWin> plain = Open(false);
    QPointer<TOtherWin> lower = Open(true);
    QPointer<TOtherWin> top = Open(true);
    ASSERT_EQ(QApplication::activeModalWidget(), top.data());
    QStringList order;
    for (auto [w, name] : {std::pair{plain.data(), "plain"}, {lower.data(), "lower"}, {top.data(), "top"}})
        QObject::connect(w, &QDialog::rejected, [&order, name = QString::fromLatin1(name)] { order << name; });
    RequestProgramEnd();
    ASSERT_TRUE(WaitFor([&] { return !Main->isVisible(); }));
    EXPECT_EQ(order, QStringList({"top", "lower", "plain"}));
    EXPECT_EQ(Main->Queries, 1);
    EXPECT_EQ(Refused, 0);
}

// A Cancel to a window's question (or to the main window's) ends the
// attempt: said once, nothing asked again, the program stays; the next
// request asks again.
TEST_F(ProgramEnd, ACancelStopsTheEndOnceAndTheNextRequestAsksAgain) {
    struct TCase {
        const char *What;
        bool WindowKeeps, MainKeeps;
    };
    for (const TCase c : {TCase{"window", true, false}, TCase{"main window", false, true}}) {
        SCOPED_TRACE(c.What);
        Refused = 0;
        Main->Queries = 0;
        Main->Answer = !c.MainKeeps;
        QPointer<TOtherWin> w = Open(true);
        w->Keep = c.WindowKeeps;
        RequestProgramEnd();
        // The end never spins: a while later each was asked once.
        QTest::qWait(300);
        EXPECT_EQ(w ? w->Asked : 1, 1);
        EXPECT_EQ(Main->Queries, c.MainKeeps ? 1 : 0);
        EXPECT_EQ(Refused, 1);
        EXPECT_TRUE(Main->isVisible());
        EXPECT_FALSE(ProgramEnding());
        // The next request asks again.
        RequestProgramEnd();
        QTest::qWait(300);
        EXPECT_EQ(Refused, 2);
        if (c.WindowKeeps) {
            ASSERT_TRUE(w);
            EXPECT_EQ(w->Asked, 2);
            delete w;
        } else {
            EXPECT_EQ(Main->Queries, 2);
        }
    }
}

// The close button while another window stands: the main window's close is
// put off until the other window has gone.
TEST_F(ProgramEnd, TheCloseButtonClosesTheOtherWindowsFirst) {
    QPointer<TOtherWin> w = Open(false);
    EXPECT_FALSE(Main->close());
    EXPECT_EQ(Main->Queries, 0);
    ASSERT_TRUE(WaitFor([&] { return !Main->isVisible(); }));
    EXPECT_TRUE(!w || !w->isVisible());
    EXPECT_EQ(Main->Queries, 1);
}

// A window whose job runs: closed once the job has ended, its job looked
// at a few times a second, not in a loop.
TEST_F(ProgramEnd, AWindowWithALongJobClosesWhenTheJobHasEnded) {
    QPointer<TOtherWin> w = Open(true);
    w->JobRunning = true;
    QTimer::singleShot(600, w.data(), [w] { w->JobRunning = false; });
    QElapsedTimer t;
    t.start();
    int polls = 0;
    RequestProgramEnd();
    ASSERT_TRUE(WaitFor([&] {
        if (w)
            polls = w->JobPolls;
        return !Main->isVisible();
    }));
    EXPECT_GE(t.elapsed(), 550);
    EXPECT_LT(polls, 60) << "the job was polled in a loop";
    EXPECT_EQ(Main->Queries, 1);
    EXPECT_EQ(Refused, 0);
}

TEST_F(ProgramEnd, AJobThatDoesNotEndInTimeLeavesItsWindowHiddenAndTheProgramEnds) {
    QPointer<TOtherWin> w = Open(true);
    w->JobRunning = true;
    QElapsedTimer t;
    t.start();
    RequestProgramEnd();
    ASSERT_TRUE(WaitFor([&] { return !Main->isVisible(); }, ProgramEndJobWaitMs + 3000));
    EXPECT_GE(t.elapsed(), ProgramEndJobWaitMs - 100);
    EXPECT_TRUE(!w || !w->isVisible());
    EXPECT_EQ(ProgramEndWaitLeft(), 0);
    EXPECT_EQ(Main->Queries, 1);
}

// A second request while the end runs (a second SIGTERM during a question)
// neither asks again nor starts a second end.
TEST_F(ProgramEnd, ARequestDuringTheEndIsNoSecondEnd) {
    QPointer<TOtherWin> w = Open(true);
    w->JobRunning = true;
    RequestProgramEnd();
    ASSERT_TRUE(WaitFor([&] { return w && w->Asked == 1; }));
    RequestProgramEnd();
    RequestProgramEnd();
    QTest::qWait(200);
    EXPECT_EQ(w->Asked, 1);
    w->JobRunning = false;
    ASSERT_TRUE(WaitFor([&] { return !Main->isVisible(); }));
    EXPECT_EQ(Main->Queries, 1);
}

// A window whose close asks a question of its own (a nested loop); its
// answer Rejected is a Cancel: the window stays.
class TAskingWin : public TOtherWin {
public:
    using TOtherWin::TOtherWin;
    QPointer<QDialog> Question;
    void reject() override {
        ++Asked;
        QDialog q(this);
        q.setModal(true);
        Question = &q;
        if (q.exec() == QDialog::Accepted)
            QDialog::reject();
    }
};

// An end with nobody to ask (SIGTERM, SIGINT, the log-out), over random sets
// of windows drawn from a seed: plain ones, boxes on top, one whose question
// is a Cancel, one with a job that ends late or never, one that asks a
// question of its own; unsaved work registered. It comes straight, or while
// a presenter's end has a question open. Nothing refuses, no question is
// asked twice, no window stays, the end comes within the jobs' bound and a
// little, and each unsaved work lies in its copy.
TEST_F(ProgramEnd, AnEndWithNobodyToAskNeverRefusesAndKeepsEveryUnsavedWork) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AppDirs::SetExePathForTests(dir.filePath(QStringLiteral("Kalvora")));
    enum TKind { Plain, Box, Keeps, LateJob, EndlessJob, Asks, KindCount };
    for (int seed = 0; seed < 8; ++seed) {
        std::mt19937 rng(unsigned(seed) * 2654435761u + 1u);
        const bool duringQuestion = rng() % 2 == 0;
        SCOPED_TRACE(::testing::Message() << "seed " << seed << (duringQuestion ? ", during a question" : ""));
        InstallProgramEnd(Main.get(), {[this] { ++Refused; }});
        Main->show();
        Refused = 0;
        Main->Queries = 0;
        Main->Answer = false; // a presenter's Cancel, were one asked

        QList<QPointer<TOtherWin>> wins;
        QList<TKind> kinds;
        const int n = int(rng() % 4) + (duringQuestion ? 0 : 1);
        for (int i = 0; i < n; ++i)
            kinds << TKind(rng() % unsigned(KindCount));
        if (duringQuestion) {
            // A presenter's end that meets a Cancel refuses before the
            // signal: the question is what stays open.
            kinds.removeAll(Keeps);
            kinds.removeAll(Asks);
            kinds << Asks;
        }
        QPointer<TAskingWin> asking;
        for (TKind k : kinds) {
            TOtherWin *w = k == Asks ? new TAskingWin(Main.get()) : new TOtherWin(Main.get());
            if (k == Asks)
                asking = static_cast<TAskingWin *>(w);
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->setModal(k == Box || k == LateJob);
            w->Keep = k == Keeps;
            w->JobRunning = k == LateJob || k == EndlessJob;
            if (k == LateJob)
                QTimer::singleShot(300, w, [w] { w->JobRunning = false; });
            w->show();
            wins << w;
        }
        std::vector<TUnsavedWork> works;
        QStringList contents;
        const int m = int(rng() % 3);
        for (int i = 0; i < m; ++i) {
            const QByteArray text = QStringLiteral("work %1 of round %2").arg(i).arg(seed).toUtf8();
            contents << QString::fromUtf8(text);
            works.emplace_back(QStringLiteral("Work%1.txt").arg(i), [text] { return text; });
        }
        // One holder with nothing unsaved: no copy of it.
        works.emplace_back(QStringLiteral("Clean.txt"), [] { return QByteArray(); });

        QElapsedTimer t;
        if (duringQuestion) {
            // The signal comes while the question's own loop runs.
            QTimer signal;
            QObject::connect(&signal, &QTimer::timeout, [&] {
                if (asking && asking->Question && asking->Question->isVisible()) {
                    signal.stop();
                    t.start();
                    RequestProgramEnd(TEndKind::Unattended);
                }
            });
            signal.start(20);
            RequestProgramEnd();
            ASSERT_TRUE(WaitFor([&] { return t.isValid(); }, ProgramEndJobWaitMs + 2000)) << "no question came";
        } else {
            t.start();
            RequestProgramEnd(TEndKind::Unattended);
        }
        ASSERT_TRUE(WaitFor([&] { return !Main->isVisible(); }, ProgramEndJobWaitMs + 3000));
        EXPECT_LT(t.elapsed(), ProgramEndJobWaitMs + 1500);
        EXPECT_EQ(Refused, 0);
        for (const QPointer<TOtherWin> &w : wins) {
            EXPECT_TRUE(!w || !w->isVisible()) << "a window stayed";
            EXPECT_LE(w ? w->Asked : 0, 1) << "asked twice";
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        const QStringList kept = ProgramEndKeptCopies();
        EXPECT_EQ(kept.size(), contents.size()) << kept.join('|').toStdString();
        for (const QString &c : contents) {
            bool found = false;
            for (const QString &f : kept) {
                QFile file(f);
                found = found || (f.startsWith(KeptCopiesDir()) && file.open(QIODevice::ReadOnly) &&
                                  QString::fromUtf8(file.readAll()) == c);
            }
            EXPECT_TRUE(found) << c.toStdString();
        }
        for (const QPointer<TOtherWin> &w : wins)
            delete w.data();
        QDir(KeptCopiesDir()).removeRecursively();
    }
}

// The bounds of the end's later waits draw on one budget: none waits past it.
TEST_F(ProgramEnd, EveryBoundOfAnEndWithNobodyToAskDrawsOnOneBudget) {
    EXPECT_EQ(EndBound(3000), 3000); // no end runs: each its own
    RequestProgramEnd(TEndKind::Unattended);
    EXPECT_LE(EndBound(60000), ProgramEndBudgetMs);
    EXPECT_LE(EndBound(1500), 1500);
    ASSERT_TRUE(WaitFor([&] { return !Main->isVisible(); }));
    InstallProgramEnd(Main.get(), {});
    EXPECT_EQ(EndBound(3000), 3000); // a new main window: no end runs
}

// A long job exists for the end from its start on: its handle comes only
// from TEndJobs::Start, never made or copied by hand, and a handle made
// empty holds no job.
static_assert(!std::is_constructible_v<TEndJob, quint64>, "a job's handle is made only by its start");
static_assert(!std::is_copy_constructible_v<TEndJob> && !std::is_copy_assignable_v<TEndJob>,
              "a job has one owner");
static_assert(!std::is_default_constructible_v<TEndJobs>, "the registry is the program's one");
static_assert(std::is_same_v<decltype(TEndJobs::Start(std::declval<TEndJobCaption>(), std::declval<TEndJobSpec>())),
                             TEndJob>,
              "the only running handle is the one its start gives");
// No job starts without the words the end says for its wait.
template <class... A>
concept StartsWith = requires(A... Args) { TEndJobs::Start(Args...); };
static_assert(!StartsWith<TEndJobSpec>, "a job starts with the words for its wait");
static_assert(!std::is_default_constructible_v<TEndJobCaption> && !std::is_convertible_v<QString, TEndJobCaption>,
              "the words for a wait are a key of the language files, given on purpose");

namespace {
// A job's work held on its worker until Go (bounded, so no worker is left behind).
struct THeldWork {
    std::shared_ptr<QSemaphore> Gate = std::make_shared<QSemaphore>();
    std::function<void()> Work() const {
        return [g = Gate] { g->tryAcquire(1, 20000); };
    }
    void Go() const { Gate->release(); }
};
} // namespace

TEST_F(ProgramEnd, AJobIsKnownFromItsStartItsAnswerComesOnceAndAForgottenAnswerIsDropped) {
    const THeldWork held;
    int answers = 0;
    TEndJob job = TEndJobs::Start(TEndJobCaption(QStringLiteral("Cue-Trim-Close-Wait-Spk")), {QStringLiteral("held"), held.Work(), [&] { ++answers; }, {}});
    EXPECT_TRUE(job.Running());
    EXPECT_EQ(EndJobsRunning(), 1);
    EXPECT_TRUE(TEndJobs::RunningNames().contains(QStringLiteral("held")));
    held.Go();
    ASSERT_TRUE(WaitFor([&] { return EndJobsRunning() == 0; }));
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(job.Running());

    // Its owner went: the end still knows the work until it returned; the answer is dropped.
    for (const TEndJobPlace place : {TEndJobPlace::Pool, TEndJobPlace::OwnThread}) {
        const THeldWork again;
        {
            TEndJob gone = TEndJobs::Start(TEndJobCaption(QStringLiteral("Cue-Trim-Close-Wait-Spk")), {QStringLiteral("gone"), again.Work(), [&] { ++answers; }, {}, place});
        }
        EXPECT_EQ(EndJobsRunning(), 1);
        again.Go();
        ASSERT_TRUE(WaitFor([&] { return EndJobsRunning() == 0; }));
    }
    EXPECT_EQ(answers, 1);
}

// A job stalled on its worker at an end with nobody to ask: waited for
// within the bound, then given up (its give-up called once, its answer
// never taken, the end's record names it), and the end comes within the
// budget.
TEST_F(ProgramEnd, AStalledJobIsGivenUpWithinTheBudgetAndItsAnswerDropped) {
    const THeldWork held;
    int answers = 0, givenUp = 0;
    TEndJob job = TEndJobs::Start(TEndJobCaption(QStringLiteral("Pad-Fetch-Close-Wait-Spk"), {QStringLiteral("Neu.wav")}), {QStringLiteral("stalled fetch"), held.Work(), [&] { ++answers; }, [&] { ++givenUp; }});
    QElapsedTimer t;
    t.start();
    RequestProgramEnd(TEndKind::Unattended);
    ASSERT_TRUE(WaitFor([&] { return !Main->isVisible(); }, 10000));
    EXPECT_LT(t.elapsed(), ProgramEndBudgetMs);
    EXPECT_GE(t.elapsed(), ProgramEndJobWaitMs - 500) << "the job was not waited for";
    EXPECT_EQ(givenUp, 1);
    EXPECT_EQ(TEndJobs::GivenUp(), QStringList{QStringLiteral("stalled fetch")});
    EXPECT_EQ(EndJobsRunning(), 0);
    // The work returns and posts its answer (the pool's task ends after the post).
    held.Go();
    ASSERT_TRUE(TNetPool::Idle(5000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 0) << "a given-up job answered";
}

// Once an end has begun no window opens but the questions the end itself
// asks. In the main window's last words a dialog opened (as a late answer
// or input opens one) is closed unanswered at once, its loop returning; a
// box asked through the dialog service is not shown (a Cancel); with nobody
// to ask, keys meant for the program's windows are dropped from the end's
// start. A window the end asks to close still asks its own question at an
// end a presenter asked for.
TEST_F(ProgramEnd, OnceTheEndHasBegunNoWindowOpensButTheEndsOwnQuestions) {
    for (const TEndKind kind : {TEndKind::Unattended, TEndKind::Attended}) {
        const bool unattended = kind == TEndKind::Unattended;
        SCOPED_TRACE(unattended ? "nobody to ask" : "a presenter's end");
        InstallProgramEnd(Main.get(), {[this] { ++Refused; }});
        Main->show();
        // A window whose job keeps the end going until it is let go.
        QPointer<TOtherWin> busy = Open(false);
        busy->JobRunning = true;
        // A window whose close asks: at a presenter's end its question shows.
        QPointer<TAskingWin> asking = new TAskingWin(Main.get());
        asking->setAttribute(Qt::WA_DeleteOnClose);
        asking->show();
        bool questionShown = false;
        // A box that stays would hold the test: taken away after a while, and
        // counted; the asking window's question is answered so.
        int leftOpen = 0;
        QTimer guard;
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (asking && asking->Question && asking->Question->isVisible()) {
                questionShown = true;
                asking->Question->accept();
                return;
            }
            if (QWidget *m = QApplication::activeModalWidget(); m && m != Main.get()) {
                ++leftOpen;
                if (auto *d = qobject_cast<QDialog *>(m))
                    d->reject();
                else
                    m->hide();
            }
        });
        guard.start(1500);
        int lateResult = -1;
        qint64 lateOpenMs = -1;
        TModalResult boxAnswer = mrNone;
        bool inputAnswered = true;
        Main->LastWords = [&] {
            QElapsedTimer t;
            t.start();
            QDialog late(Main.get());
            late.setWindowTitle(QStringLiteral("opened late"));
            lateResult = late.exec();
            lateOpenMs = t.elapsed();
            TWidgetDialogs dialogs;
            boxAnswer = dialogs.MessageDlg(QStringLiteral("Frage"), QStringLiteral("Noch etwas?"), mtConfirmation,
                                           mbYes | mbNo | mbCancel, mbYes);
            QString value = QStringLiteral("Name");
            inputAnswered = dialogs.InputQuery(QStringLiteral("Name"), QStringLiteral("Name:"), value);
        };
        RequestProgramEnd(kind);
        ASSERT_TRUE(WaitFor([&] { return busy && busy->Asked == 1 && !(asking && asking->isVisible()); }));
        if (unattended) {
            Main->Keys = 0;
            QTest::keyClick(Main.get(), Qt::Key_A);
            EXPECT_EQ(Main->Keys, 0) << "a key reached the window during the end";
        }
        busy->JobRunning = false;
        ASSERT_TRUE(WaitFor([&] { return !Main->isVisible(); }, ProgramEndJobWaitMs + 5000));
        guard.stop();
        Main->LastWords = nullptr;
        EXPECT_EQ(lateResult, int(QDialog::Rejected));
        EXPECT_LT(lateOpenMs, 1000) << "a window opened in the last words stayed open";
        EXPECT_EQ(boxAnswer, mrCancel);
        EXPECT_FALSE(inputAnswered);
        EXPECT_EQ(leftOpen, 0);
        EXPECT_EQ(questionShown, !unattended);
        EXPECT_EQ(Refused, 0);
        delete busy.data();
        delete asking.data();
    }
}

// Among its questions the main window's close waits for a save with the
// window answering: an answer that comes then and would open a window (an
// editor shown again after a failed upload, a box) finds it refused, at an
// end a presenter asked for as at one with nobody to ask; the wait ends when
// its state comes, and the end goes on.
TEST_F(ProgramEnd, AWindowAnAnswerOpensWhileTheMainWindowsCloseWaitsIsRefused) {
    for (const TEndKind kind : {TEndKind::Attended, TEndKind::Unattended}) {
        SCOPED_TRACE(kind == TEndKind::Unattended ? "nobody to ask" : "a presenter's end");
        InstallProgramEnd(Main.get(), {[this] { ++Refused; }});
        Main->show();
        // A window that stays would hold the wait: taken away after a while, and counted.
        int leftOpen = 0;
        QTimer guard;
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (QWidget *m = QApplication::activeModalWidget(); m && m != Main.get()) {
                ++leftOpen;
                if (auto *d = qobject_cast<QDialog *>(m))
                    d->reject();
            }
        });
        guard.start(1500);
        int lateResult = -1;
        bool answered = false;
        bool waited = false;
        Main->BetweenQuestions = [&] {
            // The save's answer: it opens a window of its own.
            QTimer::singleShot(0, Main.get(), [&] {
                QDialog late(Main.get());
                late.setWindowTitle(QStringLiteral("opened by an answer"));
                lateResult = late.exec();
                answered = true;
            });
            waited = ProgramEndWaitFor([&] { return answered; }, ProgramEndWaitLeft());
        };
        RequestProgramEnd(kind);
        ASSERT_TRUE(WaitFor([&] { return !Main->isVisible(); }, ProgramEndJobWaitMs + 5000));
        guard.stop();
        Main->BetweenQuestions = nullptr;
        EXPECT_TRUE(waited);
        EXPECT_EQ(lateResult, int(QDialog::Rejected));
        EXPECT_EQ(leftOpen, 0) << "the window an answer opened stayed open";
        EXPECT_EQ(Refused, 0);
    }
}

// While a question of the end waits for the presenter (the main window's
// own, asked among its questions), an answer that comes then and would open
// a box or a window finds it refused: nothing comes over the question, whose
// answer stays the presenter's, and the end goes on with it. A report box
// (nothing to choose) is no question of the end: also when it comes between
// the close's questions, with none open, it is not shown (its words are its
// caller's to say).
TEST_F(ProgramEnd, AWindowAnAnswerOpensOverTheEndsQuestionIsRefused) {
    for (const bool beforeTheQuestion : {false, true}) {
        SCOPED_TRACE(beforeTheQuestion ? "a report between the questions" : "answers while the question waits");
        InstallProgramEnd(Main.get(), {[this] { ++Refused; }});
        Main->show();
        const QString questionText = QStringLiteral("Änderungen speichern?");
        TModalResult lateBox = mrNone;
        int lateResult = -1;
        bool answerCame = false;
        TModalResult question = mrNone;
        // The presenter answers the question once the answer has come; anything
        // else on top would hold the test: taken away, and counted.
        int leftOpen = 0;
        QTimer presenter;
        QObject::connect(&presenter, &QTimer::timeout, [&] {
            QWidget *m = QApplication::activeModalWidget();
            if (!m || m == Main.get())
                return;
            auto *box = qobject_cast<QMessageBox *>(m);
            if (box && box->text() == questionText) {
                if (answerCame)
                    box->button(QMessageBox::No)->click();
                return;
            }
            ++leftOpen;
            if (auto *d = qobject_cast<QDialog *>(m))
                d->reject();
        });
        presenter.start(300);
        // The answer of a job: a report box, then (over the question) a
        // window of its own.
        const auto answer = [&] {
            TWidgetDialogs dialogs;
            lateBox = dialogs.MessageDlg(QStringLiteral("Bericht"), QStringLiteral("Fertig."), mtInformation, mbOK, mbOK);
            if (!beforeTheQuestion) {
                QDialog late(Main.get());
                late.setWindowTitle(QStringLiteral("opened by an answer"));
                lateResult = late.exec();
            }
            answerCame = true;
        };
        Main->BetweenQuestions = [&] {
            if (beforeTheQuestion)
                answer();
            else
                QTimer::singleShot(50, Main.get(), answer);
            TWidgetDialogs dialogs;
            question = dialogs.MessageDlg(QString(), questionText, mtWarning, mbYes | mbNo | mbCancel, mbYes);
        };
        RequestProgramEnd(TEndKind::Attended);
        ASSERT_TRUE(WaitFor([&] { return !Main->isVisible(); }, ProgramEndJobWaitMs + 10000));
        presenter.stop();
        Main->BetweenQuestions = nullptr;
        EXPECT_EQ(question, mrNo);
        EXPECT_EQ(lateBox, mrCancel);
        if (!beforeTheQuestion) {
            EXPECT_EQ(lateResult, int(QDialog::Rejected));
        }
        EXPECT_EQ(leftOpen, 0) << "a window an answer opened came over the question";
        EXPECT_EQ(Refused, 0);
    }
}

// After the presenter's last answer the close waits for the end's jobs as
// long as they move (a reply, bytes): longer than the bound when they move
// all along; a job that does not move is given up once the bound has
// passed without a move; Escape gives the wait up at once. No other key
// reaches the window meanwhile.
TEST_F(ProgramEnd, APresentersEndWaitsForWorkThatMovesAndGivesUpStillWorkOrOnEscape) {
    enum class TCase { Moving, Still, Escape };
    for (const TCase c : {TCase::Moving, TCase::Still, TCase::Escape}) {
        SCOPED_TRACE(int(c));
        InstallProgramEnd(Main.get(), {[this] { ++Refused; }});
        Main->show();
        Main->Keys = 0;
        auto stop = std::make_shared<std::atomic<bool>>(false);
        // Moves every 200 ms for 1.5 bounds; a still job only waits.
        const int rounds = c == TCase::Still ? 0 : ProgramEndJobWaitMs * 3 / 2 / 200;
        TEndJob job = TEndJobs::Start(
            TEndJobCaption(QStringLiteral("Cue-Trim-Close-Wait-Spk")),
            {QStringLiteral("moving"),
             [stop, rounds, still = c == TCase::Still] {
                 QElapsedTimer since;
                 since.start();
                 for (int i = 0; !*stop && (still ? since.elapsed() < 20000 : i < rounds); ++i) {
                     QThread::msleep(still ? 20 : 200);
                     if (!still)
                         TEndJobs::Moved();
                 }
             },
             {},
             [stop] { *stop = true; }});
        TEndWait how = TEndWait::Done;
        qint64 waited = -1;
        Main->LastWords = [&] {
            if (c == TCase::Escape)
                QTimer::singleShot(500, Main.get(), [&] { QTest::keyClick(Main.get(), Qt::Key_Escape); });
            // Any other key meanwhile goes nowhere.
            QTimer::singleShot(300, Main.get(), [&] { QTest::keyClick(Main.get(), Qt::Key_A); });
            QElapsedTimer t;
            t.start();
            how = ProgramEndWaitWhileMoving([] { return EndJobsRunning() == 0; });
            waited = t.elapsed();
        };
        RequestProgramEnd(TEndKind::Attended);
        ASSERT_TRUE(WaitFor([&] { return !Main->isVisible(); }, 20000));
        Main->LastWords = nullptr;
        EXPECT_EQ(Main->Keys, 0) << "a key reached the window after the last answer";
        switch (c) {
        case TCase::Moving:
            EXPECT_EQ(how, TEndWait::Done);
            EXPECT_GT(waited, ProgramEndJobWaitMs) << "the job ended within the bound: nothing shown";
            break;
        case TCase::Still:
            EXPECT_EQ(how, TEndWait::Still);
            EXPECT_GE(waited, ProgramEndJobWaitMs - 200);
            EXPECT_LT(waited, ProgramEndJobWaitMs + 2000);
            break;
        case TCase::Escape:
            EXPECT_EQ(how, TEndWait::Escaped);
            EXPECT_LT(waited, 2000);
            break;
        }
        *stop = true;
        ASSERT_TRUE(WaitFor([] { return TNetPool::Idle(0); }, 25000));
        QCoreApplication::processEvents();
    }
}

// A tool window (the settings are one) is never one of the end's
// questions: shown once the end began (here during the close's last
// words), it is closed unanswered at once.
TEST_F(ProgramEnd, NoToolWindowOpensOnceTheEndBegan) {
    for (const TEndKind kind : {TEndKind::Attended, TEndKind::Unattended}) {
        SCOPED_TRACE(kind == TEndKind::Unattended ? "nobody to ask" : "a presenter's end");
        InstallProgramEnd(Main.get(), {[this] { ++Refused; }});
        Main->show();
        int result = -1;
        bool answered = false;
        bool closedInTime = false;
        Main->LastWords = [&] {
            QTimer::singleShot(0, Main.get(), [&] {
                QDialog tool(Main.get());
                tool.setWindowFlag(Qt::Tool, true);
                tool.setWindowTitle(QStringLiteral("Einstellungen"));
                // A window that stays is taken away after a while.
                QTimer::singleShot(3000, &tool, [&tool] { tool.reject(); });
                QElapsedTimer t;
                t.start();
                result = tool.exec();
                closedInTime = t.elapsed() < 2000;
                answered = true;
            });
            ProgramEndWaitFor([&] { return answered; }, 5000);
        };
        RequestProgramEnd(kind);
        ASSERT_TRUE(WaitFor([&] { return !Main->isVisible(); }, 10000));
        Main->LastWords = nullptr;
        EXPECT_TRUE(answered);
        EXPECT_EQ(result, int(QDialog::Rejected));
        EXPECT_TRUE(closedInTime) << "the tool window stayed open";
    }
}

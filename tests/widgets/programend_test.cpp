// The program's one end over plain windows: every other window is asked to
// close once, the box on top first; a Cancel stops the end (said once, no
// second question, no spinning); a window whose long job keeps it open is
// closed when the job has ended, without a busy loop, and hidden once the
// bound has passed; the main window's own questions come last.
#include "widgets/programend.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {
bool WaitFor(const std::function<bool()> &Done, int Ms = 5000) { return QTest::qWaitFor(Done, Ms); }

// The main window as the program's: its close goes through the end, then
// asks its own question (Answer).
class TMainWin : public QWidget {
public:
    bool Answer = true;
    int Queries = 0;
    int Closes = 0;

protected:
    void closeEvent(QCloseEvent *E) override {
        ++Closes;
        if (!ProgramEndOnMainClose()) {
            E->ignore();
            return;
        }
        ++Queries;
        ProgramEndMainAnswered(Answer);
        if (!Answer) {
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

// The program's end and the threads handed over to be joined later: one
// that ends within the end's budget is joined before the libraries go; one
// still in a call to a silent peer (a title sent to a RadioBOSS that does not
// answer, with its 20 s limit) is let go once the budget is spent, so that
// the process ends.

#include "core/netpool.h"
#include "core/threadreaper.h"

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {
// A handed-over thread that ends after Ms, saying so on stderr as its last word.
void HandOver(int Ms) {
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread t([finished, Ms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
        std::fputs("thread ended\n", stderr);
        std::fflush(stderr);
        finished->store(true);
    });
    ReapThread(std::move(t), finished);
}
} // namespace

TEST(ThreadReaperDeathTest, TheEndJoinsWhatEndsWithinItsBudgetAndLetsGoWhatDoesNot) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct TRow {
        const char *Case;
        int ThreadMs, BudgetMs;
        const char *Said; // what the process wrote before it ended
        qint64 AtMostMs;  // how long the end may take, with room for a loaded machine
    };
    const TRow rows[] = {
        {"ends within the budget: joined", 200, 5000, "thread ended", 4000},
        {"a send to a silent peer: given up at the budget", 20000, 300, "", 4000},
    };
    for (const TRow &r : rows) {
        SCOPED_TRACE(r.Case);
        QElapsedTimer took;
        took.start();
        EXPECT_EXIT(
            {
                HandOver(r.ThreadMs);
                StartEndBudget(r.BudgetMs);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), r.Said);
        EXPECT_LT(took.elapsed(), r.AtMostMs);
    }
}

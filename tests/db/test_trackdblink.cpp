// The main track-database connection on its own thread, against the test
// server answering, refusing and silent (behind a relay that passes nothing
// on): the caller never waits, answers come back on the caller's thread in
// the order asked, and only while their receiver lives.
#include "core/db/hostprobe.h"
#include "core/db/trackdblink.h"
#include "dbtestutil.h"
#include "support/stallproxy.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <optional>
#include <memory>

namespace {
class TrackDbLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        KV_REQUIRE_RIG("KV_MYSQL_HOST");
        HostFailCacheClear();
    }
    void TearDown() override {
        SetDBTimeoutsForTests(0, 0);
        HostFailCacheClear();
    }
    static TDBProfile Rig(const QString &Port = RigEnv("KV_MYSQL_PORT")) {
        return {RigEnv("KV_MYSQL_HOST"), Port, RigEnv("KV_MYSQL_DB"), RigEnv("KV_MYSQL_USER"), RigEnv("KV_MYSQL_PASS"),
                QString()};
    }
    // One statement's first value, read on the link's thread.
    struct TRead {
        bool Done = false, HadDb = false;
        QString Value, Why;
        QThread *Thread = nullptr;
    };
    static void Read(TTrackDbLink &L, QObject *Context, const std::shared_ptr<TRead> &R, const QString &Sql) {
        L.Run(
            [R, Sql](TDBConnection *Db, const QString &Why) {
                R->Thread = QThread::currentThread();
                R->HadDb = Db != nullptr;
                R->Why = Why;
                if (Db)
                    R->Value = RigColumn(*Db, TSQLText(Sql)).value(0).toString();
            },
            Context, [R] { R->Done = true; });
    }
};
} // namespace

TEST_F(TrackDbLinkTest, AnsweringServerConnectsAndRunsOffTheCallersThread) {
    TTrackDbLink link;
    QObject context;
    std::optional<TDBConnectAnswer> answer;
    link.Connect(Rig(), &context, [&answer](const TDBConnectAnswer &A) { answer = A; });
    EXPECT_FALSE(answer.has_value()) << "answered before the database did";
    ASSERT_TRUE(WaitUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(answer->Connected);
    EXPECT_TRUE(link.Connected());
    EXPECT_EQ(link.Server(), RigEnv("KV_MYSQL_HOST"));
    EXPECT_EQ(link.Settings().Params.value(QStringLiteral("Database")), RigEnv("KV_MYSQL_DB"));

    auto r = std::make_shared<TRead>();
    Read(link, &context, r, QStringLiteral("SELECT 6*7"));
    ASSERT_TRUE(WaitUntil([&] { return r->Done; }));
    EXPECT_TRUE(r->HadDb);
    EXPECT_EQ(r->Value, QStringLiteral("42"));
    EXPECT_NE(r->Thread, QThread::currentThread());

    // The answer of a receiver that went is dropped; the count still ends.
    auto gone = std::make_shared<TRead>();
    {
        QObject shortLived;
        Read(link, &shortLived, gone, QStringLiteral("SELECT SLEEP(0.2)"));
    }
    ASSERT_TRUE(WaitUntil([&] { return link.Pending() == 0; }));
    EXPECT_FALSE(gone->Done);

    // Closed: the state says so at once, and work finds no connection.
    link.Disconnect();
    EXPECT_FALSE(link.Connected());
    EXPECT_TRUE(link.Server().isEmpty());
    auto none = std::make_shared<TRead>();
    Read(link, &context, none, QStringLiteral("SELECT 1"));
    ASSERT_TRUE(WaitUntil([&] { return none->Done; }));
    EXPECT_FALSE(none->HadDb);
    EXPECT_TRUE(none->Why.isEmpty());
}

TEST_F(TrackDbLinkTest, ARefusingServerIsNoConnectionAndTheNewestConnectHolds) {
    TTrackDbLink link;
    QObject context;
    TDBProfile wrong = Rig();
    wrong.Password = QStringLiteral("not-the-password");
    QList<bool> answers;
    link.Connect(wrong, &context, [&answers](const TDBConnectAnswer &A) { answers << A.Connected; });
    link.Connect(Rig(), &context, [&answers](const TDBConnectAnswer &A) { answers << A.Connected; });
    ASSERT_TRUE(WaitUntil([&] { return answers.size() == 2; }));
    // In the order asked: the refused one first, the newest holds.
    EXPECT_EQ(answers, (QList<bool>{false, true}));
    EXPECT_TRUE(link.Connected());

    link.Connect(wrong, &context, [&answers](const TDBConnectAnswer &A) { answers << A.Connected; });
    ASSERT_TRUE(WaitUntil([&] { return answers.size() == 3; }));
    EXPECT_FALSE(answers.last());
    EXPECT_FALSE(link.Connected());
    // A refusal is not a silence.
    auto r = std::make_shared<TRead>();
    Read(link, &context, r, QStringLiteral("SELECT 1"));
    ASSERT_TRUE(WaitUntil([&] { return r->Done; }));
    EXPECT_FALSE(r->HadDb);
    EXPECT_FALSE(DBNoAnswer(r->Why)) << r->Why.toStdString();
}

TEST_F(TrackDbLinkTest, ASilentServerNeverHoldsTheCallerAndIsToldAsNoAnswer) {
    SetDBTimeoutsForTests(2, 2);
    auto relay = std::make_unique<TStallProxy>(RigEnv("KV_MYSQL_PORT").toInt());
    TTrackDbLink link;
    QObject context;
    std::optional<TDBConnectAnswer> answer;
    link.Connect(Rig(QString::number(relay->Port)), &context, [&answer](const TDBConnectAnswer &A) { answer = A; });
    ASSERT_TRUE(WaitUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->Connected);

    // The server goes silent in the middle of a statement: the caller's
    // event loop goes on meanwhile, and the answer says no answer came.
    relay->Hold();
    auto r = std::make_shared<TRead>();
    Read(link, &context, r, QStringLiteral("SELECT 1"));
    bool turned = false;
    QTimer::singleShot(0, [&turned] { turned = true; });
    ASSERT_TRUE(WaitUntil([&] { return turned; }));
    EXPECT_FALSE(r->Done);
    EXPECT_EQ(link.Pending(), 1);
    ASSERT_TRUE(WaitUntil([&] { return r->Done; }, 30000));
    EXPECT_FALSE(r->HadDb);
    EXPECT_TRUE(DBNoAnswer(r->Why)) << r->Why.toStdString();
    EXPECT_FALSE(link.Connected());

    // A statement that still waits when the link ends does not hold the end
    // for long: the thread is left to end on its own.
    auto last = std::make_shared<TRead>();
    auto second = std::make_unique<TTrackDbLink>();
    TStallProxy silent(RigEnv("KV_MYSQL_PORT").toInt(), true); // never opened
    std::optional<TDBConnectAnswer> never;
    second->Connect(Rig(QString::number(silent.Port)), &context, [&never](const TDBConnectAnswer &A) { never = A; });
    ASSERT_TRUE(WaitUntil([&] { return silent.ClientAtGate(); }));
    second.reset();
    EXPECT_FALSE(never.has_value());
}

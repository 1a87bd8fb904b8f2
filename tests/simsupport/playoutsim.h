#pragma once
// Starts the playout simulator as a child process on a free port and talks
// to its control path.

#include "backend/bossinstances.h"
#include "support/qtprint.h"
#include "support/testsupport.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <ostream>


class TPlayoutSim {
public:
    explicit TPlayoutSim(const QString &User = QStringLiteral("demo"), const QString &Password = QStringLiteral("pw"));
    ~TPlayoutSim();
    bool Running() const { return FPort != 0; }
    quint16 Port() const { return FPort; }
    QString Site() const { return QStringLiteral("http://127.0.0.1:%1").arg(FPort); }
    TBossInstance Instance() const { return {Site(), FUser, FPassword}; }
    QString User() const { return FUser; }
    QString Password() const { return FPassword; }
    // Makes this simulator the given instance of the backend (cleared again
    // when the simulator goes).
    void Install(bool Local = false);

    // One order on the control path, e.g. "fail=1" or "answer=" + encoded text.
    QString Control(const QString &Query) const;
    // The request targets recorded since the last clear ("GET /?user=...").
    QStringList Requests() const;
    void ClearRequests() const { Control(QStringLiteral("clear")); }
    // The one answer the next request gets instead of the real one.
    void NextAnswer(const QString &Text) const;

private:
    QProcess FProc;
    quint16 FPort = 0;
    QString FUser, FPassword;
    int FInstalled = -1; // the instance this simulator stands for: 0 main, 1 local
};

// The simulator is a peer of the test rig like the others: when it did not
// start, a test under tools/test (KV_RIG=1) fails; elsewhere it is skipped.
// For every test that needs it: KV_REQUIRE_SIM(sim), or with a condition of
// its own KV_REQUIRE_SIM_STARTED(Started).
#define KV_REQUIRE_SIM_STARTED(started)                                                           \
    do {                                                                                          \
        if (!(started)) {                                                                         \
            if (RigRequired())                                                                    \
                FAIL() << "playout simulator did not start (KV_PLAYOUT_SIM)";                     \
            GTEST_SKIP() << "playout simulator not available (KV_PLAYOUT_SIM)";                   \
        }                                                                                         \
    } while (0)
#define KV_REQUIRE_SIM(sim) KV_REQUIRE_SIM_STARTED((sim).Running())

// The once-a-minute keep-alive of the file server and the track database
// with both peers stalled (a relay that stops passing anything on): the main
// timer's tick never waits on them, and the thread guard finds no request on
// the window's thread.

#include "panelfixture.h"

#include "core/db/dbconnection.h"
#include "core/db/trackdblink.h"
#include "files/fileserver.h"
#include "support/stallproxy.h"

#include <QElapsedTimer>

namespace {
class KeepAliveTest : public PanelFormTest {};
} // namespace

TEST_F(KeepAliveTest, StalledFileServerAndDatabaseNeverHoldTheWindowThread) {
    KV_REQUIRE_RIG("KV_FTP_PORT");
    KV_REQUIRE_RIG("KV_MYSQL_PORT");
    TStallProxy ftp(RigEnv("KV_FTP_PORT").toInt());
    TStallProxy db(RigEnv("KV_MYSQL_PORT").toInt());
    ASSERT_TRUE(UseFtpStation());
    TFileServerSettings s = MainFileServer().Settings();
    s.Port = ftp.Port;
    MainFileServer().Configure(s);
    TFakeClock clock;
    ASSERT_TRUE(Reported([&](auto Done) { Form->FTPConnectThen(Done); }));
    bool connected = false;
    Form->TrackDb()->RunAndWait([&](TDBConnection &C) {
        connected = DBConnect(C, QStringLiteral("127.0.0.1"), QString::number(db.Port), RigEnv("KV_MYSQL_DB"),
                              RigEnv("KV_MYSQL_USER"), RigEnv("KV_MYSQL_PASS"));
    });
    ASSERT_TRUE(connected);

    ftp.Hold();
    db.Hold();
    auto guard = std::make_unique<TGuardProbe>();
    clock.Advance(61000);
    QElapsedTimer t;
    t.start();
    Form->Timer1Timer();
    const qint64 took = t.elapsed();
    EXPECT_TRUE(guard->Tripped.isEmpty()) << guard->Found();
    guard.reset();
    EXPECT_LT(took, 1500);
}

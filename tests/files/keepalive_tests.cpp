// The FTP keep-alive against a server whose first control connection stops
// answering: the session logs in afresh instead of waiting out the long reply
// limit and counting itself as lost.
#include "core/log.h"
#include "files/ftpsession.h"
#include "serverfixture.h"
#include "support/fakeftp.h"

#include <QElapsedTimer>

TEST(FtpKeepAlive, StuckControlConnectionIsReplacedNotLost) {
    TProgramDir dir;
    TFakeFtp server({1});
    TFtpSession session(server.Settings());
    ASSERT_TRUE(session.Connect()) << session.LastError().toStdString();
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(session.KeepAlive()) << session.LastError().toStdString();
    // Far below the 60 s limit of ordinary replies.
    EXPECT_LT(t.elapsed(), 30000);
    EXPECT_TRUE(session.IsConnected());
    EXPECT_FALSE(session.LastFailureDropped());
    EXPECT_EQ(server.Connections.load(), 2);
    EXPECT_EQ(server.Noops.load(), 2);
    // The next keep-alive goes over the fresh connection.
    EXPECT_TRUE(session.KeepAlive());
    EXPECT_EQ(server.Connections.load(), 2);
}

TEST(FtpKeepAlive, ServerThatNeverAnswersDropsTheSession) {
    TProgramDir dir;
    TFakeFtp server({1, 2, 3});
    TFtpSession session(server.Settings());
    ASSERT_TRUE(session.Connect());
    EXPECT_FALSE(session.KeepAlive());
    EXPECT_FALSE(session.IsConnected());
    EXPECT_TRUE(session.LastFailureDropped());
    EXPECT_EQ(server.Connections.load(), 2);
}

// The program's end on the demo station while work on the file server is on
// its way and the server stops answering (a relay in front of the rig's FTP
// server that holds everything from a moment on): the end waits for the
// playlist's upload within its bound (said), then gives it up, names the
// copy that keeps the edits, asks nothing more and ends well within 10 s,
// the window's settings written.
#include "core/texts/texts.h"
#include "files/ftptypes.h"
#include "mainwindow/shell/mainstate.h"
#include "platform/inifile.h"
#include "support/demostation.h"
#include "support/stallproxy.h"
#include "widgets/panel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {
// The text of a key up to its placeholder.
QString Head(const char *Key) {
    return TransLang(QLatin1String(Key), {QStringLiteral("\x01")}).section(QLatin1Char('\x01'), 0, 0).trimmed();
}
} // namespace

class DemoEndOnAStalledServer : public DemoOnRigFtp {
protected:
    DemoEndOnAStalledServer() : DemoOnRigFtp(QStringLiteral("end"), false) {}
};

TEST_F(DemoEndOnAStalledServer, APlaylistUploadOnItsWayIsWaitedForThenGivenUpAndItsCopyNamed) {
    const QString list = Root + QStringLiteral("/Playlists/Show.m3u8");
    ASSERT_TRUE(Reported([&](auto Done) { F().LoadPlaylistFile(list, -1, Done); }));
    ASSERT_TRUE(Demo.WaitFor([&] { return F().PlayList->topLevelItemCount() == 1; }));
    PLModified = true;
    // From now on the server hears nothing: the save's upload waits.
    Relay->Hold();
    ASSERT_TRUE(F().FTPSaveList());
    ASSERT_TRUE(SaveBusy.load());
    const QString name = F().PnlPlay->text();
    const int mark = int(Demo.Queued().size());
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(F().close());
    Demo.Stop();
    EXPECT_LT(t.elapsed(), 10000) << "the end waited for the stalled upload";
    const QString said = Demo.Queued().mid(mark).join('|');
    EXPECT_TRUE(said.contains(Head("PL-Save-Close-Wait"))) << said.toStdString();
    EXPECT_TRUE(said.contains(Head("PL-Save-Kept-Msg"))) << said.toStdString();
    // Nothing asked about the playlist once its save was given up.
    EXPECT_FALSE(said.contains(TransLang(QStringLiteral("PL-Chg-Close-Msg"), {name}))) << said.toStdString();
    EXPECT_TRUE(TIniFile(Demo.Dir().File(QStringLiteral("Kalvora.ini"))).ValueExists(QStringLiteral("Start"),
                                                                                        QStringLiteral("Width")));
}

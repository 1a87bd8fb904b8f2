// The JSON API's server as a process of its own, run as the program runs it
// (its allocation policy, its threads), for tests that read its memory from
// outside:  api-server <program folder>
// The folder's Kalvora.ini holds the [Launchpad] settings. Says "ready <port>"
// once it listens; stops the server and ends when its input ends (or its
// parent does).
#include "pads/api/remoteapi.h"
#include "platform/allocpolicy.h"
#include "platform/appdirs.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char **argv) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    SetAllocationPolicy();
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    AppDirs::SetExePathForTests(QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Kalvora"));
    SetRemoteApiHost(nullptr, [](TApiMark &M) {
        M.Instance = QStringLiteral("haupt");
        M.Backend = QStringLiteral("radioboss");
        M.Mark = {true, 2, QString(), QStringLiteral("D:\\"), QStringLiteral("a.mp3")};
        return true;
    });
    RemoteApiStart();
    if (!RemoteApiActive())
        return 1;
    std::printf("ready %d\n", int(RemoteApiPort()));
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
        char buf[256];
        if (::read(STDIN_FILENO, buf, sizeof buf) <= 0) {
            input.setEnabled(false);
            RemoteApiStop();
            QCoreApplication::quit();
        }
    });
    return app.exec();
}

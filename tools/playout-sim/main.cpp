// playout-sim: a stand-in for the RadioBOSS playout system's HTTP API on
// 127.0.0.1, for the tests and the demo.
//   playout-sim --port 18080 --user demo --password demo
// --port 0 picks a free port. The port in use is printed as "PORT <n>".

#include "simserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

// The order of the steps matters: the port is checked, then the socket is opened, and the fault
// options are set before app.exec() starts the event loop. The exit code is 2 for a bad port and 1
// if listening fails.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Simulated playout system HTTP API"));
    p.addHelpOption();
    QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port (0: any free port)."), QStringLiteral("n"),
                            QStringLiteral("18080"));
    QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Expected user (empty: none)."),
                            QStringLiteral("name"), QString());
    QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Expected password."),
                                QStringLiteral("text"), QStringLiteral("demo"));
    QCommandLineOption fail(QStringLiteral("fail"), QStringLiteral("Fail the first n requests with HTTP 500."),
                            QStringLiteral("n"), QStringLiteral("0"));
    QCommandLineOption stall(QStringLiteral("stall"), QStringLiteral("Never answer the first n requests."),
                             QStringLiteral("n"), QStringLiteral("0"));
    QCommandLineOption delay(QStringLiteral("delay"), QStringLiteral("Delay every answer by ms."),
                             QStringLiteral("ms"), QStringLiteral("0"));
    QCommandLineOption malformed(QStringLiteral("malformed"), QStringLiteral("Cut the first n answers short."),
                                 QStringLiteral("n"), QStringLiteral("0"));
    p.addOptions({port, user, password, fail, stall, delay, malformed});
    p.process(app);

    bool ok = false;
    // toUInt() rejects text and negative numbers through ok. The range check must come before the
    // cast to quint16, where 65536 would turn into 0 and ask for any free port.
    const uint n = p.value(port).toUInt(&ok);
    if (!ok || n > 65535) {
        std::fprintf(stderr, "playout-sim: invalid port\n");
        return 2;
    }
    TSimServer server(p.value(user), p.value(password));
    // The port actually in use, which differs from n when n is 0. A result of 0 counts as failure.
    const quint16 got = server.Listen(quint16(n));
    if (got == 0) {
        std::fprintf(stderr, "playout-sim: cannot listen on 127.0.0.1:%u\n", n);
        return 1;
    }
    // toInt() gives 0 for text that is not a number, the same as the default of these options.
    server.Configure(p.value(fail).toInt(), p.value(stall).toInt(), p.value(delay).toInt(),
                     p.value(malformed).toInt());
    std::printf("PORT %u\n", unsigned(got));
    // Output to a pipe is buffered, so without the flush a program waiting for the PORT line could
    // wait as long as the simulator runs.
    std::fflush(stdout);
    return app.exec();
}

// Update: puts the downloaded executable in place of the old one and starts it
// again. Command line: [--confirm-fd <pipe> --release <release handed over>]
// [--pid <old process>] [--installed <release>] [target [parameters...]]; the
// installed release is read from the target itself ("--installed" counts only
// for a target that does not carry its release).
#include "updaterform.h"

#include <QApplication>
#include <csignal>

int main(int argc, char **argv) {
    // The program that started us may be gone with the other end of our
    // output; writing the state lines must not end the update half-way.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    TUpdaterForm form(app.arguments().mid(1), QCoreApplication::applicationDirPath());
    form.show();
    const int rc = app.exec();
    return form.ExitCode() >= 0 ? form.ExitCode() : rc;
}

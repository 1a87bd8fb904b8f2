// The program's start as a process of its own, for the hand-off test: the
// real main window in the program folder named by KV_HANDOFF_DIR, trusting
// the test key. Exit code 0: the start handed over to Update and ended.
#include "core/log.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/shell/mainstate.h"
#include "platform/appdirs.h"
#include "platform/protect.h"

#include <QApplication>
#include <QDir>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QString dir = qEnvironmentVariable("KV_HANDOFF_DIR");
    if (dir.isEmpty())
        return 2;
    AppDirs::SetExePathForTests(dir + QStringLiteral("/Kalvora"));
    AppDirs::SetTempRootForTests(dir + QStringLiteral("/tmp"));
    QDir().mkpath(dir + QStringLiteral("/tmp"));
    Protect::SetKeyFilePathForTests(dir + QStringLiteral("/key/protect.key"));
    SetLogFileName(dir + QStringLiteral("/Kalvora.log"));
    ResetMainState();
    TMainForm form;
    return form.Terminating() && UpdateStarted ? 0 : 1;
}

// Kalvora: the program entry.
#include "core/log.h"
#include "core/netpool.h"
#include "core/threadwatch.h"
#include "mainwindow/shell/application.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/help/rules/webaccess.h"
#include "widgets/programend.h"
#include "widgets/widgetdialogs.h"
#include "widgets/windowpolicy.h"
#include "platform/allocpolicy.h"
#include "platform/termsignal.h"

#include <QFile>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {
// KV_REPORT_STARTUP=1 (used by bench/startup): once the window is shown,
// print the monotonic time and the peak memory so far, then close.
void ReportStartupAndClose(const std::function<void()> &Close) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    QByteArray hwm;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                hwm = line.mid(6).trimmed();
    std::fprintf(stderr, "KV_SHOWN %lld %s\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec, hwm.constData());
    std::fflush(stderr);
    Close();
}

int RunProgram(int argc, char **argv) {
    TApplication app(argc, argv);
    // The name only: a display name would be added to every window title by
    // the desktop ("Kalvora - On Air — Kalvora"); the titles carry it already.
    QApplication::setApplicationName(QStringLiteral("Kalvora"));
    TWidgetDialogs dialogs;
    SetDialogService(&dialogs);
    SetWebGet(&CurlWebGet);
    SetUrlOpener(&DesktopOpenUrl);
    int rc = 0;
    // Log-out, shutdown or Ctrl+C: the program's one end, as the close button
    // takes it. The handler is in place before the window is built: boxes of
    // the start are closed (each once), and the signal is acted on once the
    // window stands.
    TMainForm *shown = nullptr;
    bool signalled = false;
    auto endProgram = [&shown, &signalled] {
        signalled = true;
        if (shown)
            RequestProgramEnd(TEndKind::Unattended);
        else
            CloseOtherWindows(nullptr);
    };
    TTermSignal term(endProgram);
    // Test runs switch the guard on: a call that waits on a peer on the
    // window's thread ends the program there, loudly.
    SetThreadGuard(qEnvironmentVariable("KV_THREAD_GUARD") == QLatin1String("1"));
    // Watched from here: a start that holds the window's thread is reported too.
    StartWatchdog();
    {
        TMainForm form;
        if (!form.Terminating()) {
            form.show();
            shown = &form;
            if (signalled)
                QTimer::singleShot(0, &form, [] { RequestProgramEnd(TEndKind::Unattended); });
            else if (qEnvironmentVariableIsSet("KV_REPORT_STARTUP"))
                QTimer::singleShot(0, &form, [] { ReportStartupAndClose([] { RequestProgramEnd(); }); });
            rc = app.exec();
        }
        shown = nullptr;
    }
    // Nothing runs after the event loop: answers of jobs given up at the
    // end are dropped here, before the application object goes (its end
    // frees what is still queued while it holds the queue's lock, and an
    // answer's free that posts again would wait on that lock for ever).
    CloseAnswers();
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::removePostedEvents(nullptr);
    }
    StopWatchdog();
    SetDialogService(nullptr);
    return rc;
}
} // namespace

int main(int argc, char **argv) {
    SetAllocationPolicy();
    const int rc = RunProgram(argc, argv);
    // Everything is saved and the application object is gone. The process
    // ends here, without the libraries' teardown: Qt's sound-server
    // connection is a global that is torn down after main while its own
    // thread may still be reading, and that teardown can abort the process.
    std::fflush(nullptr);
    std::_Exit(rc);
}

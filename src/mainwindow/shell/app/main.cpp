// Kalvora: the program entry.
#include "core/log.h"
#include "mainwindow/shell/application.h"
#include "mainwindow/shell/mainform.h"
#include "mainwindow/help/rules/webaccess.h"
#include "widgets/widgetdialogs.h"
#include "platform/allocpolicy.h"
#include "platform/termsignal.h"

#include <QFile>
#include <QTimer>
#include <QWidget>
#include <cstdio>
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
} // namespace

int main(int argc, char **argv) {
    SetAllocationPolicy();
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kalvora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kalvora"));
    TWidgetDialogs dialogs;
    SetDialogService(&dialogs);
    SetWebGet(&CurlWebGet);
    SetUrlOpener(&DesktopOpenUrl);
    int rc = 0;
    {
        TMainForm form;
        // Log-out or shutdown: leave open boxes, then close as the user would.
        auto closeAll = [&form] {
            while (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
            form.close();
        };
        TTermSignal term(closeAll);
        if (!form.Terminating()) {
            form.show();
            if (qEnvironmentVariableIsSet("KV_REPORT_STARTUP"))
                QTimer::singleShot(0, &form, [closeAll] { ReportStartupAndClose(closeAll); });
            rc = app.exec();
        }
    }
    SetDialogService(nullptr);
    return rc;
}

// Kalvora: the program entry.
#include "core/log.h"
#include "mainwindow/application.h"
#include "mainwindow/mainform.h"
#include "mainwindow/widgetdialogs.h"
#include "platform/termsignal.h"

#include <QWidget>

int main(int argc, char **argv) {
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kalvora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kalvora"));
    TWidgetDialogs dialogs;
    SetDialogService(&dialogs);
    int rc = 0;
    {
        // The inner block destroys the window while the dialog service is still set, so its
        // teardown can still use it.
        TMainForm form;
        // Log-out or shutdown: leave open boxes, then close as the user would.
        TTermSignal term([&form] {
            // Asks again after each close, since one modal box may lie beneath another.
            while (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
            form.close();
        });
        // A form already terminating is not shown, and rc stays 0.
        if (!form.Terminating()) {
            form.show();
            rc = app.exec();
        }
    }
    SetDialogService(nullptr);
    return rc;
}

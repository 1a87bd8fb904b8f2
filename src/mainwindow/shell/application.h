#pragma once
// The application object: routes exceptions that escape an event handler to
// AppException instead of ending the program.

#include <QApplication>

class TApplication : public QApplication {
public:
    TApplication(int &Argc, char **Argv);
    bool notify(QObject *Receiver, QEvent *Event) override;
};

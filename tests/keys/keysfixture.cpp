/*
 * Shows and activates the real main window so that keys reach its handlers, and replaces chosen
 * handlers with ones that note their run.
 */
#include "keysfixture.h"

#include "mainwindow/shell/mainform.h"

#include <QApplication>
#include <QTest>

void KeysFormTest::SetUp() {
    PanelFormTest::SetUp();
    UseLocalStation();
    Form->show();
    QApplication::setActiveWindow(Form.get());
    QCoreApplication::processEvents();
}

void KeysFormTest::TearDown() {
    // A menu opened by a key is closed before the base class takes the window down.
    if (QWidget *m = QApplication::activePopupWidget())
        m->close();
    PanelFormTest::TearDown();
}

void KeysFormTest::Note(const QStringList &Names) {
    for (const QString &n : Names)
        Form->SetHandler(n, [this, n](const THandlerCall &C) {
            Ran << n;
            Calls << n + QStringLiteral("<-") + (C.Sender ? C.Sender->objectName() : QString()) +
                         (C.Key ? QStringLiteral(":%1").arg(C.Key) : QString());
        });
}

void KeysFormTest::FocusOn(QWidget *W) {
    W->setFocus();
    QCoreApplication::processEvents();
}

void KeysFormTest::Press(QWidget *W, int Key, Qt::KeyboardModifiers Mods) {
    QTest::keyClick(W, Qt::Key(Key), Mods);
    QCoreApplication::processEvents();
}

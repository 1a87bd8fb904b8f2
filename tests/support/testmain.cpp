// The tests' main: a QApplication (offscreen) so widget tests and queued
// calls work, then GoogleTest. A test binary with a main of its own wins.
// Built with KV_TEST_NOWIDGETS it makes a QGuiApplication, for tests that
// link no widget library.
#ifdef KV_TEST_NOWIDGETS
#include <QGuiApplication>
using TTestApplication = QGuiApplication;
#else
#include "widgets/windowpolicy.h"
#include <QApplication>
using TTestApplication = QApplication;
#endif
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps settings of its own in the user's configuration (the file
    // chooser's last folder and history); each test process keeps them in a
    // folder of its own, so that no test meets what another one left there.
    QTemporaryDir qtSettings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qtSettings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, qtSettings.path());
    // The application object is never destroyed: a job of a test that has
    // ended may still answer to it from a worker thread, and Qt's plugins
    // (the sound server's connection among them) keep threads of their own
    // that the object's teardown would pull the libraries from under. Every
    // result is in once the tests return, so the process ends right there.
    auto *app = new TTestApplication(argc, argv);
    Q_UNUSED(app);
#ifndef KV_TEST_NOWIDGETS
    // As the program does at its start: every window keeps the keys and
    // focus rules (the main window, when a test builds one, joins it).
    InstallWindowPolicy(nullptr);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    std::fflush(nullptr);
    qtSettings.remove();
    std::_Exit(rc);
}

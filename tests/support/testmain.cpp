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
    int rc = 0;
    {
        TTestApplication app(argc, argv);
#ifndef KV_TEST_NOWIDGETS
        // As the program does at its start: every window keeps the keys and
        // focus rules (the main window, when a test builds one, joins it).
        InstallWindowPolicy(nullptr);
#endif
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    // Qt's PulseAudio connection is a global that is torn down after main
    // returns, while its own thread may still run; under load that teardown
    // can abort inside the sound-server library. Every result is in by now,
    // and the application is gone, so the process ends here.
    std::fflush(nullptr);
    qtSettings.remove();
    std::_Exit(rc);
}

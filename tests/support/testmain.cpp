// The tests' main: a QApplication (offscreen) so widget tests and queued
// calls work, then GoogleTest. A test binary with a main of its own wins.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int rc = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    // Qt's PulseAudio connection is a global that is torn down after main
    // returns, while its own thread may still run; under load that teardown
    // can abort inside the sound-server library. Every result is in by now,
    // and the application is gone, so the process ends here.
    std::fflush(nullptr);
    std::_Exit(rc);
}

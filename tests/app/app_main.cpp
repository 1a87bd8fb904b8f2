// These tests run under the program's own application object, so that an
// exception escaping an event handler takes the program's path.
#include "mainwindow/shell/application.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int rc = 0;
    {
        TApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    // As the program does: no teardown of Qt's sound-server connection,
    // which can abort while its own thread still reads.
    std::fflush(nullptr);
    std::_Exit(rc);
}

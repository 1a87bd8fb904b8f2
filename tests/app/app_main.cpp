// These tests run under the program's own application object, so that an
// exception escaping an event handler takes the program's path.
#include "mainwindow/shell/application.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

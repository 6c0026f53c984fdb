// Test main for programs that need Qt's event loop: a QApplication on the offscreen
// platform, so that window tests never need a display, and connections to loopback only.
#include <QApplication>
#include <QStandardPaths>
#include <QtGlobal>

#include <gtest/gtest.h>

#include "platform/components/ClientSocket.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings a window keeps (the data window's size and split) go to a test folder, never
    // into the user's own settings file.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    RestrictConnectionsToLoopback();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

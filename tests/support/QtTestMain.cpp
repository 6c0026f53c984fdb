// Test main for programs that need Qt's event loop: a QApplication on the offscreen
// platform, so that window tests never need a display, and connections to loopback only.
#include <QApplication>
#include <QtGlobal>

#include <gtest/gtest.h>

#include "platform/components/ClientSocket.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RestrictConnectionsToLoopback();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

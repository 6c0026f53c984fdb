// Test main for programs that need Qt's event loop: a QApplication on the offscreen
// platform, so that window tests never need a display, and connections to loopback only.
#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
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
    // A folder of this process's own: tests that run side by side never share a settings file.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    RestrictConnectionsToLoopback();
    // And so do the programs the tests start, which inherit it.
    qputenv("KALVEX_LOOPBACK_ONLY", "1");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

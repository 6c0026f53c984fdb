// The channels kept per device in the user's settings file, in a folder of the test's own.
#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "dataview/ChannelsStore.h"
#include "records/ChannelSettingsFile.h"

namespace {

TEST(ChannelsStoreTest, EachDeviceKeepsItsOwnChannelsAndDamageGivesTheDefaults)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Back to the test folder of the other tests afterwards.
    const QString before = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const auto restore = qScopeGuard([&] { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, before); });
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());

    const ChannelSettings press = ReadChannelSettings("[CounterValue0]\nname=Pump 1 runtime\nunit=h\nscale=0.5\n"
                                                      "[Outputs.3]\nname=Valve 3\n");
    const ChannelSettings other = ReadChannelSettings("[Alarms.4]\nname=Door open\nshown=false\n");
    // Names with the characters a settings key would read as groups or escapes.
    SaveDeviceChannels(QStringLiteral("press/1"), press);
    SaveDeviceChannels(QStringLiteral("127.0.0.1:49153\\a"), other);
    EXPECT_EQ(LoadDeviceChannels(QStringLiteral("press/1")), press);
    EXPECT_EQ(LoadDeviceChannels(QStringLiteral("127.0.0.1:49153\\a")), other);
    EXPECT_TRUE(LoadDeviceChannels(QStringLiteral("press")).AllDefault());

    SaveDeviceChannels(QStringLiteral("press/1"), ChannelSettings());
    EXPECT_TRUE(LoadDeviceChannels(QStringLiteral("press/1")).AllDefault());
    EXPECT_EQ(LoadDeviceChannels(QStringLiteral("127.0.0.1:49153\\a")), other);

    // Edited by hand into something that is no channels file: the defaults, not a crash.
    {
        QSettings settings(QStringLiteral("Kalvex"), QStringLiteral("kalvex_logger_client"));
        settings.setValue(QStringLiteral("Channels/broken"), QStringLiteral("[Outputs.3]\nscale=2\n"));
    }
    EXPECT_TRUE(LoadDeviceChannels(QStringLiteral("broken")).AllDefault());
    // Kept in the folder given, nowhere else.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Kalvex/kalvex_logger_client.conf"))));
}

}  // namespace

/*
 * Keeps each device's channels as one text entry under the Channels group of the program's
 * settings. Saving and loading build the key the same way, and listing the devices undoes its
 * encoding.
 */
#include "dataview/ChannelsStore.h"

#include <QSettings>
#include <QUrl>

#include "platform/runtime/ProgramSettings.h"
#include "records/ChannelSettingsFile.h"

namespace {

const QString Group = QStringLiteral("Channels");

// A device's name may hold '/' or '\', which a settings key reads as groups: percent-encoded.
QString DeviceKey(const QString& device)
{
    // A device "a/b" becomes the key Channels/a%2Fb, one entry directly in the group, where
    // childKeys() can find it.
    return Group + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(device));
}

}  // namespace

ChannelSettings LoadDeviceChannels(const QString& device)
{
    const QSettings settings(SettingsOrganization, SettingsApplication);
    const QByteArray text = settings.value(DeviceKey(device)).toString().toUtf8();
    try {
        // Only ChannelSettingsError falls back to the defaults; any other exception reaches the
        // caller.
        return ReadChannelSettings(std::string_view(text.constData(), static_cast<size_t>(text.size())));
    } catch (const ChannelSettingsError&) {
        return {};
    }
}

void SaveDeviceChannels(const QString& device, const ChannelSettings& channels)
{
    QSettings settings(SettingsOrganization, SettingsApplication);
    // With the entry removed, KeptChannelsDevices() no longer lists the device.
    if (channels.AllDefault())
        settings.remove(DeviceKey(device));
    else
        settings.setValue(DeviceKey(device), QString::fromStdString(ChannelSettingsText(channels)));
}

QStringList KeptChannelsDevices()
{
    QSettings settings(SettingsOrganization, SettingsApplication);
    settings.beginGroup(Group);
    QStringList devices;
    for (const QString& key : settings.childKeys())
        devices << QUrl::fromPercentEncoding(key.toLatin1());
    return devices;
}

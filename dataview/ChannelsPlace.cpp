/*
 * Binds a ChannelsPlace to the functions of the user's settings file and works out from a CSV
 * file's name which device it came from.
 */
#include "dataview/ChannelsPlace.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "dataview/ChannelsStore.h"
#include "dataview/DataContext.h"

std::shared_ptr<ChannelsPlace> SettingsFileChannels(std::optional<ChannelSettings> given)
{
    auto place = std::make_shared<ChannelsPlace>();
    place->load = LoadDeviceChannels;
    place->keep = SaveDeviceChannels;
    place->devices = KeptChannelsDevices;
    place->given = std::move(given);
    return place;
}

QString DeviceOfFile(const QString& path, const QStringList& devices)
{
    // SuggestedFileName's range: _yyyy-MM-dd_HHmm+hhmm_yyyy-MM-dd_HHmm+hhmm (older names
    // without the offsets).
    static const QRegularExpression range(
        QStringLiteral("_\\d{4}-\\d{2}-\\d{2}_\\d{4}([+-]\\d{4})?_\\d{4}-\\d{2}-\\d{2}_\\d{4}([+-]\\d{4})?$"));
    // Only the last suffix is cut, so the dots of an address in the name survive.
    QString stem = QFileInfo(path).completeBaseName();
    stem.remove(range);
    if (devices.contains(stem))
        return stem;
    for (const QString& device : devices)
        if (SuggestedFileName(device, DataRange(), QStringLiteral("x")).chopped(2) == stem)
            return device;
    return stem;
}

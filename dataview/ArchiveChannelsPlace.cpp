/*
 * Builds the functions through which a window loads, keeps and lists channel settings in an
 * archive. They differ in the opening they use, reading or writing, and each call has an archive
 * object of its own that is closed on return.
 */
#include "dataview/ArchiveChannelsPlace.h"

#include "archive/ArchiveChannels.h"

std::shared_ptr<ChannelsPlace> ArchiveChannelsPlace(const ArchiveTarget& target, const ArchiveOpening& opening,
                                                    std::optional<ChannelSettings> given)
{
    ArchiveOpening reading = opening;
    reading.readOnly = true;
    ArchiveOpening writing = opening;
    writing.readOnly = false;
    auto place = std::make_shared<ChannelsPlace>();
    // Target and opening are captured by value, because the functions live on after the parameters
    // are gone.
    place->load = [target, reading](const QString& device) {
        Archive archive(target, reading);
        return ArchiveChannels(archive).Load(device.toStdString());
    };
    place->keep = [target, writing](const QString& device, const ChannelSettings& channels) {
        Archive archive(target, writing);
        ArchiveChannels(archive).Keep(device.toStdString(), channels);
    };
    place->devices = [target, reading] {
        Archive archive(target, reading);
        QStringList devices;
        for (const std::string& device : ArchiveChannels(archive).Devices())
            devices << QString::fromStdString(device);
        return devices;
    };
    place->given = std::move(given);
    return place;
}

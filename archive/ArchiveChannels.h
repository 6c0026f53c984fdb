#pragma once
// The channels' names, units and scale of each device as the archive keeps them (schema
// version 7 on): in the table channels, a row for each channel whose setting differs from
// the default, under the channel's id ("CounterValue0", "Outputs.3"), and a row "Device" for
// the device's own settings (its time zone in name, its gap in value_offset) when they differ
// from the default.
#include <cstdint>
#include <string>
#include <vector>

#include "records/ChannelSettings.h"

class Archive;

class ArchiveChannels {
public:
    explicit ArchiveChannels(Archive& archive) : archive_(archive) {}

    // Whether the archive has the table: an archive read as it is may be older.
    bool Kept() const;
    // The device's settings; the defaults for a device without rows, an unknown device or an
    // older archive. A row edited into something no setting can be (an unknown channel, a
    // scale of 0, a name with a line break) is passed over. Reads only. Throws ArchiveError.
    ChannelSettings Load(int64_t deviceId);
    ChannelSettings Load(const std::string& device);
    // Replaces the device's rows with `channels` in one transaction (registering a device
    // not yet known). Throws ArchiveError, also for an archive read only.
    void Keep(int64_t deviceId, const ChannelSettings& channels);
    void Keep(const std::string& device, const ChannelSettings& channels);
    // The names of the devices with rows, by name.
    std::vector<std::string> Devices();

private:
    // Throws ArchiveError for an archive read only.
    void CheckWritable() const;

    Archive& archive_;
};

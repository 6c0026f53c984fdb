#pragma once
// Where the data windows of this run find each device's channels and keep the Channels
// dialog's edits: the archive in use, or else the user's settings file. Channels given on
// the command line (--channels) are shown in every window in place of what is kept.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "records/ChannelSettings.h"

struct ChannelsPlace {
    // The device's channels as kept; the defaults when none are. May throw std::exception.
    std::function<ChannelSettings(const QString& device)> load;
    // Keeps the device's channels. Throws std::exception when they cannot be kept.
    std::function<void(const QString& device, const ChannelSettings& channels)> keep;
    // The devices with channels kept, to tell the device of a CSV file by its name.
    std::function<QStringList()> devices;
    // --channels.
    std::optional<ChannelSettings> given;

    // The given channels, else those kept for the device.
    ChannelSettings For(const QString& device) const { return given ? *given : load(device); }
};

// The user's settings file (ChannelsStore).
std::shared_ptr<ChannelsPlace> SettingsFileChannels(std::optional<ChannelSettings> given = std::nullopt);

// The device whose channels a CSV file gets, told by the file's name as an export suggests
// it ("press-1_2010-05-01_0000_2010-05-31_2359.csv"): the name before the range, or the one
// of `devices` that a file name writes so ("192.168.0.10:49153" for
// "192.168.0.10-49153_..."); a file named otherwise, its name without the suffix.
QString DeviceOfFile(const QString& path, const QStringList& devices);

#pragma once
// The channels of each device kept in the user's settings file, when no archive keeps them:
// one entry a device, holding the channels file's own text, so it is read as strictly as
// a file given with --channels.
#include <QString>
#include <QStringList>

#include "records/ChannelSettings.h"

// The settings kept for `device`; the defaults when none are kept or what is kept was damaged
// (edited by hand into something that is no channels file).
ChannelSettings LoadDeviceChannels(const QString& device);
// Keeps `channels` for `device`; the defaults remove the entry.
void SaveDeviceChannels(const QString& device, const ChannelSettings& channels);
// The devices with channels kept.
QStringList KeptChannelsDevices();

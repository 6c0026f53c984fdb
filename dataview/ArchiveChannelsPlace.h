#pragma once
// The channels of each device kept in the archive a window's run uses (--archive).
#include <memory>
#include <optional>

#include "archive/Archive.h"
#include "dataview/ChannelsPlace.h"

// Each look-up and each keep opens the archive anew, on a connection of its own, so that it
// never falls into the transaction of the data sets a download is storing. Looking up reads
// only (an archive older than the channels has none); keeping opens it as `opening` says,
// registers a device not yet known, and throws ArchiveError when it cannot.
std::shared_ptr<ChannelsPlace> ArchiveChannelsPlace(const ArchiveTarget& target, const ArchiveOpening& opening,
                                                    std::optional<ChannelSettings> given = std::nullopt);

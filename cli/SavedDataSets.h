#pragma once
// The data sets --stats and --find read: a saved CSV (--open FILE) or a device's archive
// (--archive TARGET --device NAME), within --start and --stop when given, with the channels'
// settings and the zone their times are written in.
#include <cstdint>
#include <optional>
#include <ostream>
#include <utility>

#include "cli/CommandLine.h"
#include "records/ChannelSettings.h"
#include "records/DataSetTable.h"
#include "records/DisplayZone.h"

// The rows of a table read from a file from the first to the last whose local time, each at
// the row's own offset as the CSV shows it, lies within from..to (local seconds, inclusive);
// rows between them are taken whatever their time (a clock set back). Nothing when no row's
// time lies within.
std::optional<std::pair<size_t, size_t>> RowsWithinLocal(const DataSetTable& table, int64_t from, int64_t to);

struct SavedDataSets {
    // All the data read: a file's whole table, the archive's range.
    DataSetTable table;
    ChannelSettings channels;
    // The range asked for, within the table.
    size_t first = 0;
    size_t last = 0;
};

// Reads what the options name into `saved`; false when the range holds no data set. Throws
// what the reader or the archive throws; a count of what the archive gave goes to `status`.
bool ReadSavedDataSets(const ClientOptions& options, SavedDataSets& saved, std::ostream& status);

// --time-zone, else the device's zone as kept with its channels, else this machine's.
DisplayZone SavedDataZone(const ClientOptions& options, const ChannelSettings& channels);

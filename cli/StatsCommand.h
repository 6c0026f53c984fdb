#pragma once
// --stats: the figures of a range of data sets written to standard output, as text or with
// --json as one JSON object, from a saved CSV (--open FILE) or a device's archive
// (--archive TARGET --device NAME), within --start and --stop when given.
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "cli/CommandLine.h"
#include "records/ChannelSettings.h"
#include "records/DisplayZone.h"
#include "records/RangeStatistics.h"

// The rows of a table read from a file from the first to the last whose local time, each at
// the row's own offset as the CSV shows it, lies within from..to (local seconds, inclusive);
// rows between them are taken whatever their time (a clock set back). Nothing when no row's
// time lies within.
std::optional<std::pair<size_t, size_t>> RowsWithinLocal(const DataSetTable& table, int64_t from, int64_t to);

// The statistics as one JSON object (see docs/command-line.md).
std::string StatisticsJson(const RangeStatistics& stats, const ChannelSettings& channels, uint64_t gapThresholdMs,
                           const DisplayZone& zone);

// Reads the data sets, writes their statistics to `out`. Returns the exit status: 0, or 1
// when the range holds no data set or the data cannot be read (said on `status`).
int RunStats(const ClientOptions& options, std::ostream& out, std::ostream& status);

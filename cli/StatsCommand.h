#pragma once
// --stats: the figures of a range of data sets written to standard output, as text or with
// --json as one JSON object, from a saved CSV (--open FILE) or a device's archive
// (--archive TARGET --device NAME), within --start and --stop when given.
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "cli/CommandLine.h"
#include "cli/SavedDataSets.h"
#include "records/ChannelSettings.h"
#include "records/DisplayZone.h"
#include "records/RangeStatistics.h"

// The statistics as one JSON object (see docs/command-line.md).
std::string StatisticsJson(const RangeStatistics& stats, const ChannelSettings& channels, uint64_t gapThresholdMs,
                           const DisplayZone& zone);

// Reads the data sets, writes their statistics to `out`. Returns the exit status: 0, or 1
// when the range holds no data set or the data cannot be read (said on `status`).
int RunStats(const ClientOptions& options, std::ostream& out, std::ostream& status);

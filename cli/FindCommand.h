#pragma once
// --find EXPR: the data sets where the expression's event happens, one line each on standard
// output (or with --json one JSON object), from a saved CSV (--open FILE) or a device's
// archive (--archive TARGET --device NAME), within --start and --stop when given.
#include <ostream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "records/DataSetFind.h"
#include "records/DisplayZone.h"

// "2010-05-01T03:00:10.000+02:00 data set 2: Valve 3 0 -> 1", a line for each hit.
std::string FindHitsText(const DataSetTable& table, const FindExpression& expression, const ChannelSettings& channels,
                         const std::vector<size_t>& hits, const DisplayZone& zone);
// {"expression": ..., "count": N, "hits": [{"time", "data_set", "subject", ...}]} (docs/command-line.md).
std::string FindHitsJson(const DataSetTable& table, const FindExpression& expression, const ChannelSettings& channels,
                         const std::vector<size_t>& hits, const DisplayZone& zone, const std::string& text);

// Reads the data sets and writes the hits to `out`. Returns the exit status: 0 with hits, 1
// with none (or when the data cannot be read, said on `status`), UsageErrorStatus when the
// expression is none (why, on `status`).
int RunFind(const ClientOptions& options, std::ostream& out, std::ostream& status);

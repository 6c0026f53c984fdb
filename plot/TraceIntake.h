#pragma once
// Takes rows of the table into the chart's traces: every row into each counter trace, and into
// a bit trace only the rows where that bit changed (it counts them; BitChanges keeps where).
#include <cstddef>
#include <vector>

#include "plot/ChartTraces.h"

// The traces in ChartTraceSources()'s order; `lastTime` becomes the latest row's time.
void AddRowsToTraces(std::vector<Trace>& traces, const DataSetTable& table, size_t from, size_t to, double& lastTime);

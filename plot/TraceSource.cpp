/*
 * Lists the chart's traces in the order AddRowsToTraces relies on: 9 counters first, then the
 * bits.
 */
#include "plot/TraceSource.h"

std::vector<TraceSource> ChartTraceSources()
{
    using Kind = TraceSource::Kind;
    std::vector<TraceSource> sources;
    for (int i = 0; i < 6; ++i)
        sources.push_back({Kind::Counter, i});
    for (int i = 0; i < 3; ++i)
        sources.push_back({Kind::ErrorCounter, i});
    for (int i = 0; i < 16; ++i)
        sources.push_back({Kind::Output, i});
    // The first input bit lands at 9 + 16 = 25.
    for (int i = 0; i < 16; ++i)
        sources.push_back({Kind::Input, i});
    for (int i = 0; i < 32; ++i)
        sources.push_back({Kind::Alarm, i});
    return sources;
}

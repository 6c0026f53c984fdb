#pragma once
// What the chart shows of a data set: its time on the time axis and the value of each trace.
#include <cstdint>
#include <string>
#include <vector>

#include "records/ChannelId.h"
#include "records/DataSetTable.h"

// The time of a data set on the chart's time axis: its UTC moment, seconds since 1970 in the
// logger's unsigned 32 bits plus TimeMSecs. A UTC moment never repeats where wall time does
// (autumn's hour), so the axis runs one way; its labels are written in the zone shown.
inline double ChartTime(const DataSetRecord& row)
{
    return static_cast<double>(row.TimeSecs) + row.TimeMSecs / 1000.0;
}

// What one trace shows of a data set.
struct TraceSource {
    using Kind = ChannelId::Kind;
    Kind kind;
    int index;  // counter number, or bit number
    // The channel it shows; its id's text is the trace's name (names given by the user are labels).
    ChannelId Id() const { return {kind, index}; }
    std::string Name() const { return Id().Text(); }
    bool IsBit() const { return Id().IsBit(); }
    // The raw value: the levels of detail keep and compare these. Inline: read for every
    // transition while the levels of detail are built and drawn.
    double ValueOf(const DataSetRecord& row) const { return Id().RawValue(row); }
    // A counter's value as the chart draws it and its value axis reads: raw x scale + offset,
    // as the trace's look gives them (a bit is drawn on its lane instead).
    double scale = 1;
    double offset = 0;
    double Shown(double raw) const { return raw * scale + offset; }
};

// The chart's traces in their fixed order: CounterValue0..5, ErrorCounter0..2, then the
// bits of Outputs (16), Inputs (16) and Alarms (32).
std::vector<TraceSource> ChartTraceSources();

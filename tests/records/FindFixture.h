#pragma once
// Twelve data sets whose search hits are worked out by hand. Steps of 10 s, with a 2-hour gap
// after row 0 and a 90-minute gap after row 6. Inputs.3 rises right after the first gap
// (row 1), falls at row 3 and rises again at the last row; Outputs.0 never changes; Alarms.31
// rises at row 5 and falls at 7, Alarms.0 rises at 6 and falls at 8. CounterValue1 (and
// CounterValue2 alike) starts above 850, crosses it at rows 3 and 7 and falls below 100 at
// row 6. CounterValue0 wraps through 2^32 at row 3 and is reset at row 9; its rate per minute
// is, step by step: -, 0.008, 24, (wrap), 58.5, 61.5, 6, 33.04 (across the gap), 6, (reset),
// 6, 594.
#include <cstdint>

#include "records/ChannelSettings.h"
#include "records/DataSetTable.h"

namespace find_fixture {

// 2010-05-01T01:00:00Z, shown at UTC+02:00.
inline constexpr uint32_t StartSecs = 1272675600u;
inline constexpr int32_t UtcOffsetHours = 2;
inline constexpr size_t Rows = 12;

inline constexpr uint32_t Seconds[Rows] = {0,    7200, 7210,  7220,  7230,  7240,
                                           7250, 12650, 12660, 12670, 12680, 12690};
inline constexpr uint16_t Inputs[Rows] = {0, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 8};
inline constexpr uint32_t Alarms[Rows] = {0, 0, 0, 0, 0, 0x80000000u, 0x80000001u, 1, 0, 0, 0, 0};
inline constexpr uint32_t Counter0[Rows] = {4294967290u, 4294967291u, 4294967295u, 5, 15, 25, 26, 3000, 3001, 0, 1, 100};
inline constexpr uint32_t Counter1[Rows] = {900, 840, 850, 851, 860, 100, 99, 851, 851, 851, 851, 851};

inline DataSetRecord Row(size_t n)
{
    DataSetRecord row;
    row.TimeSecs = StartSecs + Seconds[n];
    row.TimeMSecs = n == 4 ? 250 : 0;  // a part of a second, which a gap's length keeps
    row.Outputs = 0x0001;
    row.Inputs = Inputs[n];
    row.Alarms = Alarms[n];
    row.CounterValue[0] = Counter0[n];
    row.CounterValue[1] = Counter1[n];
    row.CounterValue[2] = Counter1[n];
    return row;
}

inline void Fill(DataSetTable& table)
{
    for (size_t n = 0; n < Rows; ++n)
        table.Append(Row(n), UtcOffsetHours);
}

// Gives channel `id` the name `name` and nothing else.
inline void Name(ChannelSettings& channels, const char* id, const char* name)
{
    ChannelSetting setting;
    setting.name = name;
    channels.Set(*ChannelId::Parse(id), setting);
}

// Inputs.3 is "Valve 3"; CounterValue2, which counts as CounterValue1 does, is "Pump 1 runtime"
// in hours, 0.5 h a count from 10 h, with limits 100 h and 435 h: above them at rows 0, 3, 4
// and 7 on, below at 5 and 6.
inline ChannelSettings Channels()
{
    ChannelSettings channels;
    Name(channels, "Inputs.3", "Valve 3");
    ChannelSetting runtime;
    runtime.name = "Pump 1 runtime";
    runtime.unit = "h";
    runtime.scale = 0.5;
    runtime.offset = 10;
    runtime.low = 100;
    runtime.high = 435;
    channels.Set(*ChannelId::Parse("CounterValue2"), runtime);
    return channels;
}

}  // namespace find_fixture

#pragma once
// A dozen data sets whose statistics are worked out by hand: steps of 1 s and 1.25 s, a
// 4-day gap after row 5, CounterValue0 wrapping through 2^32 at row 3, CounterValue1 reset
// at row 6, Inputs.3 on throughout, Outputs.0 toggling with every data set, Alarms.31 on for
// rows 4..7 (across the gap).
#include <cstdint>
#include <vector>

#include "records/DataSetTable.h"

namespace statistics_fixture {

// 2010-05-01T01:00:00Z; the rows are shown at UTC+02:00.
inline constexpr uint32_t StartSecs = 1272675600u;
inline constexpr int32_t UtcOffsetHours = 2;
inline constexpr uint64_t GapMs = 4ull * 24 * 3600 * 1000;

// Milliseconds after the start.
inline const std::vector<uint64_t>& Offsets()
{
    static const std::vector<uint64_t> offsets = {
        0, 1000, 2250, 3250, 4500, 5500,
        5500 + GapMs, 6500 + GapMs, 7750 + GapMs, 8750 + GapMs, 10000 + GapMs, 11000 + GapMs,
    };
    return offsets;
}

inline constexpr uint32_t Counter0[12] = {4294967290u, 4294967293u, 4294967295u, 2, 5, 8, 10, 20, 30, 40, 50, 60};
inline constexpr uint32_t Counter1[12] = {100, 110, 120, 130, 140, 150, 10, 20, 30, 40, 50, 60};
inline constexpr uint32_t Error2[12] = {0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2};

inline DataSetRecord Row(size_t n)
{
    DataSetRecord row;
    const uint64_t at = uint64_t{StartSecs} * 1000 + Offsets()[n];
    row.TimeSecs = static_cast<uint32_t>(at / 1000);
    row.TimeMSecs = static_cast<uint32_t>(at % 1000);
    row.CounterValue[0] = Counter0[n];
    row.CounterValue[1] = Counter1[n];
    row.CounterValue[2] = 7;
    row.ErrorCounter[2] = Error2[n];
    row.Outputs = n % 2 == 0 ? 0x0001 : 0x0000;
    row.Inputs = 0x0008;
    row.Alarms = n >= 4 && n <= 7 ? 0x80000000u : 0;
    return row;
}

inline void Fill(DataSetTable& table)
{
    for (size_t n = 0; n < Offsets().size(); ++n)
        table.Append(Row(n), UtcOffsetHours);
}

}  // namespace statistics_fixture

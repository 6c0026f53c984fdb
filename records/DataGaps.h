#pragma once
// Where a table's data sets stop following each other at the device's logging interval: a
// gap lies between two consecutive data sets farther apart than the interval allows. The
// chart breaks its lines there and the statistics count the time apart.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "records/DataSetTable.h"

// A data set's moment in milliseconds: TimeSecs * 1000 + TimeMSecs.
inline uint64_t RowMillis(const DataSetRecord& row)
{
    return uint64_t{row.TimeSecs} * 1000u + row.TimeMSecs;
}

// The logger's seconds wrap in 32 bits, so its milliseconds go round this circle.
inline constexpr uint64_t MillisCircle = (uint64_t{1} << 32) * 1000u;
// A step that went back in time (a clock set back), not forward round the circle.
inline constexpr uint64_t BackwardStep = UINT64_MAX;

// From one moment forward to the next, in milliseconds, across the 32-bit wrap of the
// seconds; BackwardStep when the way forward is longer than half the circle (68 years):
// the later moment lies before the earlier one.
inline uint64_t StepMillis(uint64_t fromMs, uint64_t toMs)
{
    const uint64_t forward = toMs >= fromMs ? toMs - fromMs : toMs + MillisCircle - fromMs;
    return forward > MillisCircle / 2 ? BackwardStep : forward;
}

inline uint64_t StepMillis(const DataSetRecord& from, const DataSetRecord& to)
{
    return StepMillis(RowMillis(from), RowMillis(to));
}

// The device's own gap (ChannelSettings::GapSeconds) as whole seconds; 0: found from the data.
uint32_t GapLimitSecs(double gapSeconds);

class GapFinder {
public:
    // Detected from the data: a step longer than this many times the median step is a gap.
    static constexpr uint64_t MedianFactor = 5;
    // The median is taken from at most this many steps, spread evenly over the table.
    static constexpr size_t MedianSample = 4095;
    // No gap at all (too few data sets, or no step forward to measure).
    static constexpr uint64_t NoThreshold = UINT64_MAX - 1;

    // limitSecs > 0: a step longer than so many seconds is a gap (the device's own setting);
    // 0: longer than MedianFactor x the median step of the table as it is now. A step back in
    // time is always a gap (of no length).
    explicit GapFinder(const DataSetTable& table, uint32_t limitSecs = 0);

    // The longest step that is not a gap, in milliseconds.
    uint64_t ThresholdMs() const { return thresholdMs_; }
    bool IsGap(uint64_t stepMs) const { return stepMs > thresholdMs_; }
    // Between row - 1 and row (false for row 0 and rows past the end).
    bool IsGapBefore(size_t row) const;
    // Each row r in first + 1 .. last with a gap before it, ascending.
    std::vector<size_t> GapsBetween(size_t first, size_t last) const;

    // The median of the steps forward that are longer than 0 (a sample of them for a large
    // table); 0 when there is none.
    static uint64_t MedianStepMs(const DataSetTable& table);

private:
    const DataSetTable& table_;
    uint64_t thresholdMs_;
};

// The gap threshold of a table that grows while it is shown (a download followed live):
// measured again each time the table has doubled since the last measure, so its first data
// sets do not fix it for good, at a cost that stays in proportion to the table.
class FollowedGapThreshold {
public:
    // Measures again when due; true when the threshold changed.
    bool Follow(const DataSetTable& table);
    uint64_t Ms() const { return ms_; }
    bool IsGap(uint64_t stepMs) const { return stepMs > ms_; }
    // How long the gap before `row` lasted, in ms; nothing when the step is no gap (or goes
    // back in time: a clock set back is no time without data).
    std::optional<uint64_t> GapBefore(const DataSetTable& table, size_t row) const
    {
        if (row == 0 || row >= table.Size())
            return std::nullopt;
        const uint64_t step = StepMillis(table.Row(row - 1), table.Row(row));
        if (step == BackwardStep || !IsGap(step))
            return std::nullopt;
        return step;
    }
    // The device's own limit in seconds (0: from the data), taken at the next Follow.
    void SetLimitSecs(uint32_t limitSecs);
    // A new table (a new download): measured afresh.
    void Reset();

private:
    uint32_t limitSecs_ = 0;
    size_t measuredAt_ = 0;  // the table's size at the last measure
    bool due_ = true;
    uint64_t ms_ = GapFinder::NoThreshold;
};

#pragma once
// Figures of rows first..last of a table of data sets, in raw counts: the range's times, its
// gaps, and for every counter and error counter its least, greatest, mean, first and last
// value and how far it counted, for every bit the time it was on and its edges. One pass,
// nothing allocated per row. In the channels' units: CounterInUnit.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "records/ChannelId.h"
#include "records/DataGaps.h"
#include "records/LimitExcursions.h"

// A counter's fall between two data sets: a wrap when going on from the earlier value round
// 2^32 reaches the later one within WrapReach (it counted on through 0), else a reset.
struct CounterFall {
    enum class Kind { Wrapped, Reset };
    static constexpr uint32_t WrapReach = uint32_t{1} << 30;
    Kind kind;
    size_t row;  // the row after the fall
};

struct CounterFigures {
    ChannelId id;
    uint32_t min = 0;
    uint32_t max = 0;
    uint32_t first = 0;
    uint32_t last = 0;
    uint64_t sum = 0;  // exact for up to 2^32 rows
    // Counted over the range: each rise, and across a wrap the way on round 2^32; a reset
    // counts nothing (the value after it is where the counter started again), so delta is
    // the sum over the pieces between resets.
    uint64_t delta = 0;
    size_t wraps = 0;
    size_t resets = 0;
    // The first falls of the range, in order (all of them when there are at most so many).
    static constexpr size_t KeptFalls = 8;
    std::array<CounterFall, KeptFalls> falls{};
    size_t FallsKept() const { return wraps + resets < KeptFalls ? wraps + resets : KeptFalls; }
    double Mean(size_t count) const { return count == 0 ? 0.0 : static_cast<double>(sum) / static_cast<double>(count); }
};

struct BitFigures {
    ChannelId id;
    // Each data set's state holds until the next data set; the time across a gap is neither
    // on nor off, and the last data set's state lasts no time.
    uint64_t onMs = 0;
    size_t rising = 0;
    size_t falling = 0;
};

inline constexpr int CounterChannelCount =
    ChannelKinds[static_cast<size_t>(ChannelId::Kind::Counter)].count +
    ChannelKinds[static_cast<size_t>(ChannelId::Kind::ErrorCounter)].count;
inline constexpr int BitChannelCount = ChannelCount - CounterChannelCount;

struct RangeStatistics {
    size_t firstRow = 0;
    size_t lastRow = 0;
    size_t count = 0;  // 0: an empty range, and nothing else below holds
    uint64_t firstMs = 0;
    uint64_t lastMs = 0;
    int32_t firstUtcOffset = 0;
    int32_t lastUtcOffset = 0;
    // From the first time stamp forward to the last (round the 32-bit wrap of the seconds).
    uint64_t durationMs = 0;
    size_t gaps = 0;
    uint64_t gapMs = 0;
    // The steps between the data sets that are not gaps: the time the bits' shares are of.
    uint64_t coveredMs = 0;
    // CounterValue0..5, ErrorCounter0..2, then Outputs.0..15, Inputs.0..15, Alarms.0..31.
    std::array<CounterFigures, CounterChannelCount> counters{};
    std::array<BitFigures, BitChannelCount> bits{};
    // Every counter with limits, when the figures were computed with the channels.
    std::vector<LimitFigures> limits;

    // The figures of a channel, by id.
    const CounterFigures& Counter(ChannelId id) const;
    const BitFigures& Bit(ChannelId id) const;
    // on-time / covered time; nothing when no time is covered.
    std::optional<double> Share(const BitFigures& bit) const;
};

// Rows first..last (inclusive; last is taken back to the table's end). Gaps as `gaps` finds
// them.
RangeStatistics ComputeRangeStatistics(const DataSetTable& table, const GapFinder& gaps, size_t first, size_t last);
// The same with the excursions of every counter that `channels` give limits.
RangeStatistics ComputeRangeStatistics(const DataSetTable& table, const GapFinder& gaps, size_t first, size_t last,
                                       const ChannelSettings& channels);
// The whole table, gaps detected from its data.
RangeStatistics ComputeRangeStatistics(const DataSetTable& table);

// A counter's figures in its channel's unit: values raw x scale + offset, delta and rate
// raw x scale.
struct CounterInUnit {
    double min = 0;
    double max = 0;
    double mean = 0;
    double first = 0;
    double last = 0;
    double delta = 0;
    // delta per hour of the range's duration; nothing for a range of no duration.
    std::optional<double> ratePerHour;
};
CounterInUnit InUnit(const CounterFigures& counter, const RangeStatistics& range, double scale, double offset);

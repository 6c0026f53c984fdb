/*
 * Gathers the figures of a range of rows in one pass: extremes, sum and rise of each counter, time
 * on and edges of each bit. The first row sets the starting state, and each later row is compared
 * with the one before it. The time between two rows belongs to the earlier row's bits. Bit times
 * collect in ByteTallies and are worked out per bit only after the last row. Counter figures stay
 * raw until InUnit converts them, and the overload with channel settings adds the limit figures in
 * a walk of its own.
 */
#include "records/RangeStatistics.h"

#include <algorithm>
#include <array>

static_assert(BitChannelCount == 64, "the bits of a data set are taken as one 64-bit word");

namespace {

// The counters of a data set in the order of RangeStatistics::counters.
struct CounterValues {
    uint32_t v[CounterChannelCount];
};

CounterValues CountersOf(const DataSetRecord& row)
{
    // The plain counters come first and the error counters follow; this order has to match the
    // channels' ordinals, by which the ids are set and Counter() looks up.
    CounterValues values;
    const int counters = ChannelKindOf(ChannelId::Kind::Counter).count;
    for (int i = 0; i < counters; ++i)
        values.v[i] = row.CounterValue[i];
    for (int i = counters; i < CounterChannelCount; ++i)
        values.v[i] = row.ErrorCounter[i - counters];
    return values;
}

// Outputs in bits 0..15, Inputs in 16..31, Alarms in 32..63: the order of RangeStatistics::bits.
uint64_t BitsOf(const DataSetRecord& row)
{
    // Each field is widened before its shift: a 32-bit value shifted by 32 would be undefined.
    return uint64_t{row.Outputs} | uint64_t{row.Inputs} << 16 | uint64_t{row.Alarms} << 32;
}

// Per byte of the 64 bits and each of its 256 values, what was added while the byte had that
// value: eight additions per change of the bits, whichever and however many bits are on. A
// lane's total is then the sum over the values with its bit set.
struct ByteTallies {
    using Table = std::array<std::array<uint64_t, 256>, 8>;
    Table onMs{};
    Table rising{};
    Table falling{};

    static void Add(Table& table, uint64_t bits, uint64_t amount)
    {
        // With no bit on, the amount would only go to the entries for value 0, which Lane never
        // reads.
        if (amount == 0 || bits == 0)
            return;
        // Bits 0x05 with 200 ms add 200 to table[0][5] and to entry 0 of the other seven bytes.
        // Lanes 0 and 2 both find it later in entry 5.
        for (size_t byte = 0; byte < 8; ++byte)
            table[byte][(bits >> (8 * byte)) & 0xFFu] += amount;
    }

    static uint64_t Lane(const Table& table, size_t lane)
    {
        // Lane 10 is bit 2 of byte 1, so its total is the sum of the entries in table[1] whose
        // value has bit 2 set.
        const std::array<uint64_t, 256>& byte = table[lane / 8];
        const size_t bit = lane % 8;
        uint64_t total = 0;
        for (size_t value = 0; value < 256; ++value)
            if ((value >> bit) & 1u)
                total += byte[value];
        return total;
    }
};

void NoteFall(CounterFigures& counter, CounterFall::Kind kind, size_t row)
{
    // Once KeptFalls falls are kept, later ones lose their row but are still counted.
    const size_t kept = counter.FallsKept();
    if (kept < CounterFigures::KeptFalls)
        counter.falls[kept] = {kind, row};
    ++(kind == CounterFall::Kind::Wrapped ? counter.wraps : counter.resets);
}

}  // namespace

const CounterFigures& RangeStatistics::Counter(ChannelId id) const
{
    return counters.at(static_cast<size_t>(id.Ordinal()));
}

const BitFigures& RangeStatistics::Bit(ChannelId id) const
{
    // Bit ordinals follow those of the counters. A counter's id would give a negative difference,
    // which turns into a huge index that at() refuses by throwing.
    return bits.at(static_cast<size_t>(id.Ordinal() - CounterChannelCount));
}

std::optional<double> RangeStatistics::Share(const BitFigures& bit) const
{
    // No time is covered when the range has a single row or nothing but gaps; a share would then
    // divide by zero.
    if (coveredMs == 0)
        return std::nullopt;
    return static_cast<double>(bit.onMs) / static_cast<double>(coveredMs);
}

RangeStatistics ComputeRangeStatistics(const DataSetTable& table, const GapFinder& gaps, size_t first, size_t last)
{
    RangeStatistics stats;
    // Done before the early returns, so that the figures of an empty range still name their
    // channels.
    for (const ChannelId& id : AllChannels()) {
        if (id.IsBit())
            stats.bits[static_cast<size_t>(id.Ordinal() - CounterChannelCount)].id = id;
        else
            stats.counters[static_cast<size_t>(id.Ordinal())].id = id;
    }
    if (table.Empty() || first >= table.Size())
        return stats;
    last = std::min(last, table.Size() - 1);
    if (last < first)
        return stats;

    const DataSetRecord& head = table.Row(first);
    stats.firstRow = first;
    stats.lastRow = last;
    stats.count = last - first + 1;
    stats.firstMs = RowMillis(head);
    stats.lastMs = RowMillis(table.Row(last));
    stats.firstUtcOffset = table.UtcOffset(first);
    stats.lastUtcOffset = table.UtcOffset(last);
    const uint64_t duration = StepMillis(stats.firstMs, stats.lastMs);
    // Runs from the first row to the last with gaps included, unlike coveredMs. It is 0 when the
    // last row's time lies before the first's.
    stats.durationMs = duration == BackwardStep ? 0 : duration;

    CounterValues previous = CountersOf(head);
    for (int i = 0; i < CounterChannelCount; ++i) {
        CounterFigures& c = stats.counters[static_cast<size_t>(i)];
        c.min = c.max = c.first = previous.v[i];
    }
    uint64_t state = BitsOf(head);
    // How long the bits in `state` have held so far, without gaps.
    uint64_t stateMs = 0;
    uint64_t previousMs = stats.firstMs;
    uint64_t sums[CounterChannelCount] = {};
    uint64_t deltas[CounterChannelCount] = {};
    uint32_t mins[CounterChannelCount];
    uint32_t maxs[CounterChannelCount];
    for (int i = 0; i < CounterChannelCount; ++i) {
        sums[i] = previous.v[i];
        mins[i] = maxs[i] = previous.v[i];
    }
    ByteTallies tallies;

    for (size_t row = first + 1; row <= last; ++row) {
        const DataSetRecord& record = table.Row(row);
        const uint64_t ms = RowMillis(record);
        const uint64_t step = StepMillis(previousMs, ms);
        previousMs = ms;
        if (gaps.IsGap(step)) {
            ++stats.gaps;
            // BackwardStep is a mark and not a length, so it must not enter the sum.
            stats.gapMs += step == BackwardStep ? 0 : step;
        } else {
            // Added before this row's bits are looked at, since the step still belongs to the old
            // state.
            stats.coveredMs += step;
            stateMs += step;
        }

        const CounterValues values = CountersOf(record);
        for (int i = 0; i < CounterChannelCount; ++i) {
            const uint32_t value = values.v[i];
            const uint32_t before = previous.v[i];
            sums[i] += value;
            mins[i] = std::min(mins[i], value);
            maxs[i] = std::max(maxs[i], value);
            // Round 2^32: a rise, or across a wrap the way on through 0.
            const uint32_t onward = value - before;
            deltas[i] += onward;
            if (value < before) {
                CounterFigures& c = stats.counters[static_cast<size_t>(i)];
                // From 4294967290 to 5 the way on is 11; from 1000 to 0 it is 4294966296. A short
                // way on is taken as a wrap and stays in the delta, a long one as a reset.
                if (onward < CounterFall::WrapReach) {
                    NoteFall(c, CounterFall::Kind::Wrapped, row);
                } else {
                    deltas[i] -= onward;  // a reset counts nothing
                    NoteFall(c, CounterFall::Kind::Reset, row);
                }
            }
        }
        previous = values;

        const uint64_t bits = BitsOf(record);
        if (bits != state) {
            // The time of a state goes to its bits once it ends, not per row.
            tallies.Add(tallies.onMs, state, stateMs);
            stateMs = 0;
            // From 0011 to 0110 the changed bits are 0101: of these 0100 is on now and has risen,
            // 0001 was on before and has fallen.
            const uint64_t changed = bits ^ state;
            tallies.Add(tallies.rising, changed & bits, 1);
            tallies.Add(tallies.falling, changed & state, 1);
            state = bits;
        }
    }
    // The last state has no change after it to book its time, so that is done here.
    tallies.Add(tallies.onMs, state, stateMs);
    for (size_t lane = 0; lane < stats.bits.size(); ++lane) {
        stats.bits[lane].onMs = tallies.Lane(tallies.onMs, lane);
        stats.bits[lane].rising = static_cast<size_t>(tallies.Lane(tallies.rising, lane));
        stats.bits[lane].falling = static_cast<size_t>(tallies.Lane(tallies.falling, lane));
    }

    for (int i = 0; i < CounterChannelCount; ++i) {
        CounterFigures& c = stats.counters[static_cast<size_t>(i)];
        c.sum = sums[i];
        c.delta = deltas[i];
        c.min = mins[i];
        c.max = maxs[i];
        // After the loop `previous` holds the last row's values, or the first's when the range has
        // one row.
        c.last = previous.v[i];
    }
    return stats;
}

RangeStatistics ComputeRangeStatistics(const DataSetTable& table)
{
    const GapFinder gaps(table);
    // The test for an empty table keeps Size() - 1 from wrapping round.
    return ComputeRangeStatistics(table, gaps, 0, table.Empty() ? 0 : table.Size() - 1);
}

CounterInUnit InUnit(const CounterFigures& counter, const RangeStatistics& range, double scale, double offset)
{
    CounterInUnit shown;
    const auto unit = [&](double raw) { return raw * scale + offset; };
    // A negative scale turns the least raw value into the greatest shown one.
    shown.min = std::min(unit(counter.min), unit(counter.max));
    shown.max = std::max(unit(counter.min), unit(counter.max));
    // The conversion is linear, so converting the raw mean gives the mean of the converted values.
    shown.mean = unit(counter.Mean(range.count));
    shown.first = unit(counter.first);
    shown.last = unit(counter.last);
    // A difference takes the scale without the offset: with scale 0.5 and offset 10, raw 100 to
    // 150 shows as 60 to 85, a delta of 25.
    shown.delta = static_cast<double>(counter.delta) * scale;
    // The rate is over the whole duration, gaps included: 25 in 1800000 ms is 50 per hour. Without
    // any duration ratePerHour is left as it was.
    if (range.durationMs > 0)
        shown.ratePerHour = shown.delta * 3600000.0 / static_cast<double>(range.durationMs);
    return shown;
}

RangeStatistics ComputeRangeStatistics(const DataSetTable& table, const GapFinder& gaps, size_t first, size_t last,
                                       const ChannelSettings& channels)
{
    RangeStatistics stats = ComputeRangeStatistics(table, gaps, first, last);
    // Uses the rows as the first pass cut them to the table's end; with no rows the limits stay
    // unset.
    if (stats.count > 0)
        stats.limits = ComputeLimitFigures(table, gaps, channels, stats.firstRow, stats.lastRow);
    return stats;
}

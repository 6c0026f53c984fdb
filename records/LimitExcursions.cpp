/*
 * Tells where and for how long a counter's values lie beyond its limits. ForEachSide walks a range
 * of rows in order, has SideOf judge each one and hands the side to a visitor. The two visitors,
 * for excursions and for figures, carry the side of the row before from call to call, so they
 * depend on that order.
 */
#include "records/LimitExcursions.h"

#include <algorithm>

bool HasLimits(const ChannelSetting& setting)
{
    return setting.low.has_value() || setting.high.has_value();
}

LimitSide SideOf(const ChannelSetting& setting, uint32_t raw)
{
    // The limits are in the channel's unit, so the raw value is converted first: raw 50 with scale
    // 0.5 and offset -10 is 15. A value equal to a limit is within.
    const double value = static_cast<double>(raw) * setting.scale + setting.offset;
    if (setting.low && value < *setting.low)
        return LimitSide::Below;
    if (setting.high && value > *setting.high)
        return LimitSide::Above;
    return LimitSide::Within;
}

namespace {

// Calls visit(row, side) for rows first..last; returns the last row visited + 1.
template <typename Visit>
size_t ForEachSide(const DataSetTable& table, ChannelId id, const ChannelSetting& setting, size_t first,
                   size_t last, Visit&& visit)
{
    // The check for an empty table also keeps Size() - 1 below from wrapping round.
    if (table.Size() == 0 || first >= table.Size() || !HasLimits(setting) || id.IsBit())
        return first;
    last = std::min(last, table.Size() - 1);
    for (size_t row = first; row <= last; ++row)
        visit(row, SideOf(setting, id.RawValue(table.Row(row))));
    return last + 1;
}

}  // namespace

std::vector<Excursion> FindExcursions(const DataSetTable& table, ChannelId id, const ChannelSetting& setting,
                                      size_t first, size_t last)
{
    std::vector<Excursion> found;
    bool beyond = false;
    const size_t end = ForEachSide(table, id, setting, first, last, [&](size_t row, LimitSide side) {
        // Going from below straight to above opens no new excursion: the one under way goes on and
        // keeps the side it began with.
        if (side != LimitSide::Within && !beyond)
            found.push_back({row, 0, side});
        else if (side == LimitSide::Within && beyond)
            found.back().endRow = row;
        beyond = side != LimitSide::Within;
    });
    // Still beyond at the range's end: for rows 3..9 endRow becomes 10.
    if (beyond)
        found.back().endRow = end;
    return found;
}

LimitFigures ComputeLimitFigures(const DataSetTable& table, const GapFinder& gaps, ChannelId id,
                                 const ChannelSetting& setting, size_t first, size_t last)
{
    LimitFigures figures{id};
    LimitSide previous = LimitSide::Within;
    const DataSetRecord* before = nullptr;
    ForEachSide(table, id, setting, first, last, [&](size_t row, LimitSide side) {
        const DataSetRecord& record = table.Row(row);
        // The step up to this row belongs to the side of the row before: above at 1000 ms and
        // within at 1500 ms adds 500 to aboveMs. The last row therefore adds no time of its own.
        if (before && previous != LimitSide::Within) {
            const uint64_t step = StepMillis(*before, record);
            if (step != BackwardStep && !gaps.IsGap(step))
                (previous == LimitSide::Above ? figures.aboveMs : figures.belowMs) += step;
        }
        if (side != LimitSide::Within && previous == LimitSide::Within)
            ++figures.excursions;
        previous = side;
        before = &record;
    });
    figures.beyondMs = figures.aboveMs + figures.belowMs;
    return figures;
}

std::vector<LimitFigures> ComputeLimitFigures(const DataSetTable& table, const GapFinder& gaps,
                                              const ChannelSettings& channels, size_t first, size_t last)
{
    std::vector<LimitFigures> all;
    for (const ChannelId id : AllChannels())
        if (!id.IsBit() && HasLimits(channels.Of(id)))
            all.push_back(ComputeLimitFigures(table, gaps, id, channels.Of(id), first, last));
    return all;
}

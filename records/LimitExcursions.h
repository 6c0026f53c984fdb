#pragma once
// Where a counter was beyond its limits (ChannelSetting::low/high, in the channel's unit):
// an excursion begins at the data set whose value lies beyond and lasts until the first one
// back within. Like a bit's on-time, a data set's value holds until the next data set, and
// the time across a gap is not counted.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "records/ChannelSettings.h"
#include "records/DataGaps.h"

// The value a data set of `id` shows, beyond the setting's limits: below low, above high.
enum class LimitSide { Within, Below, Above };
LimitSide SideOf(const ChannelSetting& setting, uint32_t raw);
bool HasLimits(const ChannelSetting& setting);

struct Excursion {
    size_t firstRow;  // the first data set beyond
    size_t endRow;    // the first data set back within; past the range when it never came back
    LimitSide side;   // where it went first
};

struct LimitFigures {
    ChannelId id;
    size_t excursions = 0;  // a range that starts beyond counts that one too
    uint64_t beyondMs = 0;
    uint64_t aboveMs = 0;
    uint64_t belowMs = 0;
};

// The excursions of rows first..last (inclusive, taken back to the table's end) in order.
std::vector<Excursion> FindExcursions(const DataSetTable& table, ChannelId id, const ChannelSetting& setting,
                                      size_t first, size_t last);
// Their count and time beyond over rows first..last, gaps as `gaps` finds them.
LimitFigures ComputeLimitFigures(const DataSetTable& table, const GapFinder& gaps, ChannelId id,
                                 const ChannelSetting& setting, size_t first, size_t last);
// The figures of every counter with limits, in the channels' order.
std::vector<LimitFigures> ComputeLimitFigures(const DataSetTable& table, const GapFinder& gaps,
                                              const ChannelSettings& channels, size_t first, size_t last);

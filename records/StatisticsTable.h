#pragma once
// The figures of a range as text: the range's lines and a table for the counters and one
// for the bits, in the channels' names and units, only the channels shown. The data
// window's panel shows and copies them; the command line prints them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "records/ChannelSettings.h"
#include "records/DisplayZone.h"
#include "records/RangeStatistics.h"

// A moment of the range as ISO 8601 local time with its offset and milliseconds,
// 2010-05-01T03:00:00.250+02:00. Every time the statistics show is written here.
std::string StatisticsTimeText(uint64_t ms, int32_t utcOffset);
// The same in `zone`, with the zone's offset at that moment.
std::string StatisticsTimeText(uint64_t ms, const DisplayZone& zone);
// Milliseconds as seconds with three decimals: 345611.000.
std::string SecondsText(uint64_t ms);
// A figure for reading: up to 12 significant digits, no exponent below 1e15.
std::string FigureText(double value);

struct StatisticsTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    std::vector<ChannelId> channels;  // the channel of each row
};

// "First", "Last", "Duration", "Data sets", "Gaps" with their values; the times in `zone`,
// or without one at the data's own offset.
std::vector<std::pair<std::string, std::string>> RangeLines(const RangeStatistics& stats,
                                                            const DisplayZone* zone = nullptr);
// Channel, Name, Unit, Min, Max, Mean, First, Last, Delta, Rate/h, Note.
StatisticsTable CounterTable(const RangeStatistics& stats, const ChannelSettings& channels);
// Channel, Name, On (s), Share, Rising, Falling.
StatisticsTable BitTable(const RangeStatistics& stats, const ChannelSettings& channels);
// Channel, Name, Low, High, Excursions, Beyond (s), Share: the counters with limits, shown.
StatisticsTable LimitTable(const RangeStatistics& stats, const ChannelSettings& channels);
// What the note says of a counter's wraps and resets, the data sets numbered from 1 as the
// data window's table numbers them; "" for a counter that never fell.
std::string FallsText(const CounterFigures& counter);

// The tables as tab-separated lines (a header line each), after the range's lines.
std::string StatisticsTabSeparated(const RangeStatistics& stats, const ChannelSettings& channels,
                                   const DisplayZone* zone = nullptr);
// The same for reading on a terminal: columns padded with blanks.
std::string StatisticsReadable(const RangeStatistics& stats, const ChannelSettings& channels,
                               const DisplayZone* zone = nullptr);

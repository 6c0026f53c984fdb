/*
 * Turns the raw figures of a range into text, from single times and numbers up to tables and whole
 * reports. The table builders leave out channels that are not shown, and the counter table also
 * converts raw counts to the channel's unit. Both report writers take their content from the same
 * line and table builders and differ in layout: tabs for one, headings and padded columns for the
 * other. Nothing is kept between calls, so the settings passed in must suit the figures, above all
 * for the limits.
 */
#include "records/StatisticsTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/runtime/UtcOffset.h"
#include "records/ChannelValueText.h"

std::string StatisticsTimeText(uint64_t ms, int32_t utcOffset)
{
    // Exact: milliseconds past 999 carry into the seconds, and no wrap at 2106.
    const int64_t local = static_cast<int64_t>(ms / 1000) + int64_t{utcOffset} * SecondsPerHour;
    // Room for the date and time, four characters of ".250", the longest offset and a closing NUL.
    // Each writer starts where the one before ended, so a longer part needs a larger buffer here.
    char text[IsoDateTimeLength + 4 + MaxIsoOffsetLength + 1];
    char* at = WriteIsoDateTime(local, text);
    // The remainder is at most 999, so this adds exactly four characters; the size of 5 counts the
    // NUL, which the offset then overwrites.
    at += std::snprintf(at, 5, ".%03u", static_cast<unsigned>(ms % 1000));
    at = WriteIsoOffset(utcOffset, at);
    return std::string(text, at);
}

std::string StatisticsTimeText(uint64_t ms, const DisplayZone& zone)
{
    // The offset is asked for the same moment as the wall time, so on either side of a clock
    // change the two belong together.
    const auto secs = static_cast<int64_t>(ms / 1000);
    return (zone.WallText(static_cast<int64_t>(ms), QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + zone.OffsetText(secs))
        .toStdString();
}

std::string SecondsText(uint64_t ms)
{
    // The largest uint64_t gives 17 digits of seconds, so with the point, three decimals and the
    // NUL at most 22 characters are used. Integer division keeps the text exact: 345611000 gives
    // 345611.000, and 7 gives 0.007.
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%03u", static_cast<unsigned long long>(ms / 1000),
                  static_cast<unsigned>(ms % 1000));
    return text;
}

std::string FigureText(double value)
{
    char text[64];
    if (std::fabs(value) < 1e15)
        std::snprintf(text, sizeof text, "%.12g", value);
    else
        std::snprintf(text, sizeof text, "%.12e", value);
    return text;
}

std::vector<std::pair<std::string, std::string>> RangeLines(const RangeStatistics& stats, const DisplayZone* zone)
{
    // With no data sets the times and gaps hold nothing meaningful, so the count is the one line
    // given.
    if (stats.count == 0)
        return {{"Data sets", "0"}};
    // Without a zone each end is written at its own offset, since the offset may have changed
    // between the first and the last data set.
    return {
        {"First", zone ? StatisticsTimeText(stats.firstMs, *zone) : StatisticsTimeText(stats.firstMs, stats.firstUtcOffset)},
        {"Last", zone ? StatisticsTimeText(stats.lastMs, *zone) : StatisticsTimeText(stats.lastMs, stats.lastUtcOffset)},
        {"Duration", SecondsText(stats.durationMs) + " s"},
        {"Data sets", std::to_string(stats.count)},
        {"Gaps", std::to_string(stats.gaps) + ", " + SecondsText(stats.gapMs) + " s"},
    };
}

std::string FallsText(const CounterFigures& counter)
{
    std::string text;
    // Wraps and resets may outnumber the entries kept, so the loop must stop at FallsKept and not
    // at their sum. With ten falls, eight are listed and "; 2 more" follows; a fall at row 239
    // reads "data set 240".
    for (size_t i = 0; i < counter.FallsKept(); ++i) {
        const CounterFall& fall = counter.falls[i];
        text += text.empty() ? "" : "; ";
        text += fall.kind == CounterFall::Kind::Wrapped ? "wrapped" : "reset";
        text += " at data set " + std::to_string(fall.row + 1);
    }
    // FallsKept is never above the sum, so this cannot go below zero. It is above zero only when
    // the list is full, so the "; " that follows always has text before it.
    const size_t more = counter.wraps + counter.resets - counter.FallsKept();
    if (more > 0)
        text += "; " + std::to_string(more) + " more";
    if (counter.resets > 0)
        text += " (delta and rate: the rises between the resets)";
    return text;
}

namespace {

bool Shown(const ChannelSettings& channels, ChannelId id)
{
    return channels.Of(id).shown;
}

}  // namespace

StatisticsTable CounterTable(const RangeStatistics& stats, const ChannelSettings& channels)
{
    StatisticsTable table;
    // The cells pushed below must follow this order and number. The header is set before the check
    // for an empty range, so callers get the columns even when there are no rows.
    table.header = {"Channel", "Name", "Unit", "Min", "Max", "Mean", "First", "Last", "Delta", "Rate/h", "Note"};
    if (stats.count == 0)
        return table;
    for (const CounterFigures& counter : stats.counters) {
        if (!Shown(channels, counter.id))
            continue;
        const ChannelSetting& setting = channels.Of(counter.id);
        const CounterInUnit shown = InUnit(counter, stats, setting.scale, setting.offset);
        // In the decimals the user chose for the channel, else as many as tell the figure.
        const auto figure = [&setting](double value) {
            // The chosen decimals apply to every figure of the row, delta and rate included, not
            // just to the values read.
            return setting.decimals == ChannelSetting::AutomaticDecimals ? FigureText(value)
                                                                         : DecimalText(value, setting.decimals);
        };
        // Pushed together with the row, so that channels[i] stays the channel of rows[i] although
        // hidden channels are skipped.
        table.channels.push_back(counter.id);
        table.rows.push_back({counter.id.Text(), channels.DisplayName(counter.id), setting.unit, figure(shown.min),
                              figure(shown.max), figure(shown.mean), figure(shown.first), figure(shown.last),
                              figure(shown.delta), shown.ratePerHour ? figure(*shown.ratePerHour) : "-",
                              FallsText(counter)});
    }
    return table;
}

StatisticsTable BitTable(const RangeStatistics& stats, const ChannelSettings& channels)
{
    StatisticsTable table;
    table.header = {"Channel", "Name", "On (s)", "Share", "Rising", "Falling"};
    if (stats.count == 0)
        return table;
    for (const BitFigures& bit : stats.bits) {
        if (!Shown(channels, bit.id))
            continue;
        // A fraction and not a percentage: 900000 ms on out of 3600000 ms covered reads 0.25. With
        // no time covered there is nothing to divide by, and the cell is "-".
        const auto share = stats.Share(bit);
        table.channels.push_back(bit.id);
        table.rows.push_back({bit.id.Text(), channels.DisplayName(bit.id), SecondsText(bit.onMs),
                              share ? FigureText(*share) : "-", std::to_string(bit.rising),
                              std::to_string(bit.falling)});
    }
    return table;
}

StatisticsTable LimitTable(const RangeStatistics& stats, const ChannelSettings& channels)
{
    StatisticsTable table;
    table.header = {"Channel", "Name", "Low", "High", "Excursions", "Beyond (s)", "Share"};
    // The bounds come from `channels` but the excursions from `stats`, so both must rest on the
    // same settings, or a row shows limits its excursions were not counted against. Figures
    // computed without channels have no limits here and give no rows.
    for (const LimitFigures& limit : stats.limits) {
        const ChannelSetting& setting = channels.Of(limit.id);
        if (!setting.shown)
            continue;
        // A counter may have just one of its two limits; the other is shown as "-".
        const auto bound = [](const std::optional<double>& value) { return value ? FigureText(*value) : "-"; };
        table.channels.push_back(limit.id);
        table.rows.push_back({limit.id.Text(), channels.DisplayName(limit.id), bound(setting.low), bound(setting.high),
                              std::to_string(limit.excursions), SecondsText(limit.beyondMs),
                              stats.coveredMs > 0 ? FigureText(static_cast<double>(limit.beyondMs) /
                                                               static_cast<double>(stats.coveredMs))
                                                  : "-"});
    }
    return table;
}

namespace {

std::string JoinedTabs(const std::vector<std::string>& cells)
{
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i)
        line += (i == 0 ? "" : "\t") + cells[i];
    return line + "\n";
}

// Columns padded to their widest cell (in bytes: names in other scripts may not line up).
std::string Padded(const StatisticsTable& table)
{
    // One width for each header cell. A row with more cells than the header would index past the
    // end, so the builders' rows must match their headers.
    std::vector<size_t> widths(table.header.size(), 0);
    const auto measure = [&widths](const std::vector<std::string>& cells) {
        for (size_t i = 0; i < cells.size(); ++i)
            widths[i] = std::max(widths[i], cells[i].size());
    };
    measure(table.header);
    for (const auto& row : table.rows)
        measure(row);
    // Needs every row measured first: the width minus the cell's size is unsigned and would wrap
    // for a wider cell. In a column 13 wide, "Channel" gets 13 - 7 + 2 = 8 blanks.
    const auto line = [&widths](const std::vector<std::string>& cells) {
        std::string text;
        for (size_t i = 0; i < cells.size(); ++i)
            text += i + 1 == cells.size() ? cells[i] : cells[i] + std::string(widths[i] - cells[i].size() + 2, ' ');
        // An empty last cell, such as the note of a counter that never fell, leaves the padding of
        // the cell before it at the line's end.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text + "\n";
    };
    std::string text = line(table.header);
    for (const auto& row : table.rows)
        text += line(row);
    return text;
}

}  // namespace

std::string StatisticsTabSeparated(const RangeStatistics& stats, const ChannelSettings& channels, const DisplayZone* zone)
{
    std::string text;
    for (const auto& [label, value] : RangeLines(stats, zone))
        text += label + "\t" + value + "\n";
    for (const StatisticsTable& table :
         {CounterTable(stats, channels), BitTable(stats, channels), LimitTable(stats, channels)}) {
        // A table without rows is dropped along with its header and blank line, so an empty range
        // gives the "Data sets" line alone.
        if (table.rows.empty())
            continue;
        text += "\n" + JoinedTabs(table.header);
        for (const auto& row : table.rows)
            text += JoinedTabs(row);
    }
    return text;
}

std::string StatisticsReadable(const RangeStatistics& stats, const ChannelSettings& channels, const DisplayZone* zone)
{
    std::string text;
    // Values start in column 12: "First" gets five blanks and "Data sets" one. The cap of 9 keeps
    // at least one blank and stops the unsigned subtraction from wrapping for a longer label.
    for (const auto& [label, value] : RangeLines(stats, zone))
        text += label + ":" + std::string(10 - std::min<size_t>(label.size(), 9), ' ') + value + "\n";
    const StatisticsTable counters = CounterTable(stats, channels);
    if (!counters.rows.empty())
        text += "\nCounters\n" + Padded(counters);
    const StatisticsTable bits = BitTable(stats, channels);
    if (!bits.rows.empty())
        text += "\nBits\n" + Padded(bits);
    const StatisticsTable limits = LimitTable(stats, channels);
    if (!limits.rows.empty())
        text += "\nLimits\n" + Padded(limits);
    return text;
}

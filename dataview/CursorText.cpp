/*
 * Builds the cursors' texts straight from the table's rows. One walk over the counter columns,
 * which skips hidden channels, feeds both the text of values and the text of differences, so the
 * two list the same channels in the same order. Row numbers are not tested here but handed to the
 * table as they are, so callers must pass rows that exist.
 */
#include "dataview/CursorText.h"

#include <cstdlib>

#include "dataview/DataSetModel.h"
#include "protocol/ValueFormat.h"
#include "records/ChannelValueText.h"

namespace {

// The counters and error counters, by column of the table, with their channels.
template <class Visit>
void ForEachCounter(const ChannelSettings& channels, Visit visit)
{
    // Ends before the first bit field. Each column in this range belongs to a counter or an error
    // counter, so ChannelOfColumn has a value and can be dereferenced directly.
    for (int column = DataSetModel::FirstCounterColumn; column < DataSetModel::OutputsColumn; ++column) {
        const ChannelId id = *DataSetModel::ChannelOfColumn(column);
        if (channels.Of(id).shown)
            visit(column, id);
    }
}

}  // namespace

std::string CursorTimeText(const DataSetTable& table, size_t row, const DisplayZone& zone)
{
    const DataSetRecord& record = table.Row(row);
    return zone.IsoText(record.TimeSecs).toStdString() + " +" + std::to_string(record.TimeMSecs) + " ms";
}

int64_t MillisecondsApart(const DataSetTable& table, size_t rowA, size_t rowB)
{
    const DataSetRecord& a = table.Row(rowA);
    const DataSetRecord& b = table.Row(rowB);
    // The difference of the 32-bit seconds as a signed 32-bit number: the short way round a wrap.
    const auto seconds = static_cast<int32_t>(b.TimeSecs - a.TimeSecs);
    // A at 20 s +250 ms and B at 50 s +750 ms give 30 * 1000 + 500 = 30500. The millisecond part
    // may be negative by itself, hence the signed 64 bits. Across a wrap, A at 4294967290 s and B
    // at 5 s are 11 s apart.
    return int64_t{seconds} * 1000 + (int64_t{b.TimeMSecs} - int64_t{a.TimeMSecs});
}

std::string CursorValuesText(const DataSetTable& table, size_t row, const DisplayZone& zone,
                             const ChannelSettings& channels)
{
    const DataSetRecord& record = table.Row(row);
    // The counters on the first line, the error counters opening the second.
    std::string counters, errors;
    ForEachCounter(channels, [&](int column, ChannelId id) {
        // CellText gives the number without its unit, which the table shows in the header, so
        // WithUnit adds it here.
        const std::string value = DataSetModel::CellText(table, row, column, zone, channels).toStdString();
        const std::string entry = channels.DisplayName(id) + "=" + WithUnit(value, channels.Of(id));
        // Counters carry their blanks in front because they follow the time; error counters carry
        // them behind because the bit fields follow.
        if (id.kind == ChannelId::Kind::Counter)
            counters += "  " + entry;
        else
            errors += entry + "  ";
    });
    return "Data set " + std::to_string(row + 1) + ": " + CursorTimeText(table, row, zone) + counters + "\n" + errors +
           "Outputs=" + FormatHex(record.Outputs) + "  Inputs=" + FormatHex(record.Inputs) +
           "  Alarms=" + FormatHex(record.Alarms);
}

std::string CursorDifferenceText(const DataSetTable& table, size_t rowA, size_t rowB, const DisplayZone& zone,
                                 const ChannelSettings& channels)
{
    const DataSetRecord& a = table.Row(rowA);
    const DataSetRecord& b = table.Row(rowB);
    std::string text = "B: data set " + std::to_string(rowB + 1) + ": " + CursorTimeText(table, rowB, zone) +
                       "  B-A: " + GapText(MillisecondsApart(table, rowA, rowB)).toStdString();
    ForEachCounter(channels, [&](int, ChannelId id) {
        const int64_t raw = int64_t{id.RawValue(b)} - int64_t{id.RawValue(a)};
        text += "  " + channels.DisplayName(id) + " " + WithUnit(ChannelChangeText(channels.Of(id), raw), channels.Of(id));
    });
    return text;
}

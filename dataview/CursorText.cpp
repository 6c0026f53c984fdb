#include "dataview/CursorText.h"

#include <cmath>

#include "dataview/DataSetModel.h"
#include "protocol/ValueFormat.h"

namespace {

std::string RowTime(const DataSetRecord& row, const DisplayZone& zone)
{
    return zone.IsoText(row.TimeSecs).toStdString() + " +" + std::to_string(row.TimeMSecs) + " ms";
}

// The counters and error counters, by column of the table, with their channels.
template <class Visit>
void ForEachCounter(const ChannelSettings& channels, Visit visit)
{
    for (int column = DataSetModel::FirstCounterColumn; column < DataSetModel::OutputsColumn; ++column) {
        const ChannelId id = *DataSetModel::ChannelOfColumn(column);
        if (channels.Of(id).shown)
            visit(column, id);
    }
}

std::string WithUnit(std::string text, const ChannelSetting& setting)
{
    return setting.unit.empty() ? text : text + " " + setting.unit;
}

std::string Signed(double difference, bool whole)
{
    const std::string digits = whole ? std::to_string(static_cast<int64_t>(difference))
                                     : QString::number(difference, 'g', 9).toStdString();
    return (difference > 0 ? "+" : "") + digits;
}

}  // namespace

QString GapText(double seconds)
{
    const bool negative = seconds < 0;
    const auto millis = static_cast<int64_t>(std::llround(std::fabs(seconds) * 1000));
    const int64_t days = millis / 86400000;
    const QString clock = QStringLiteral("%1:%2:%3.%4")
                              .arg(millis / 3600000 % 24, 2, 10, QLatin1Char('0'))
                              .arg(millis / 60000 % 60, 2, 10, QLatin1Char('0'))
                              .arg(millis / 1000 % 60, 2, 10, QLatin1Char('0'))
                              .arg(millis % 1000, 3, 10, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + (days > 0 ? QString::number(days) + QStringLiteral(" d ") : QString()) +
           clock;
}

std::string CursorValuesText(const DataSetTable& table, size_t row, const DisplayZone& zone,
                             const ChannelSettings& channels)
{
    const DataSetRecord& record = table.Row(row);
    // The counters on the first line, the error counters opening the second.
    std::string counters, errors;
    ForEachCounter(channels, [&](int column, ChannelId id) {
        const std::string value = DataSetModel::CellText(table, row, column, zone, channels).toStdString();
        const std::string entry = channels.DisplayName(id) + "=" + WithUnit(value, channels.Of(id));
        if (id.kind == ChannelId::Kind::Counter)
            counters += "  " + entry;
        else
            errors += entry + "  ";
    });
    return "Data set " + std::to_string(row + 1) + ": " + RowTime(record, zone) + counters + "\n" +
           errors + "Outputs=" + FormatHex(record.Outputs) + "  Inputs=" + FormatHex(record.Inputs) +
           "  Alarms=" + FormatHex(record.Alarms);
}

std::string CursorDifferenceText(const DataSetTable& table, size_t rowA, size_t rowB, double gap,
                                 const DisplayZone& zone, const ChannelSettings& channels)
{
    const DataSetRecord& a = table.Row(rowA);
    const DataSetRecord& b = table.Row(rowB);
    std::string text = "B: data set " + std::to_string(rowB + 1) + ": " + RowTime(b, zone) +
                       "  B-A: " + GapText(gap).toStdString();
    ForEachCounter(channels, [&](int, ChannelId id) {
        const ChannelSetting& setting = channels.Of(id);
        const double raw = static_cast<double>(int64_t{id.RawValue(b)} - int64_t{id.RawValue(a)});
        text += "  " + channels.DisplayName(id) + " " + WithUnit(Signed(raw * setting.scale, setting.scale == 1), setting);
    });
    return text;
}

/*
 * Builds the SQL that reads a device's data sets and download offsets, and turns the rows that
 * come back into records. Rows pass through DataSetRowOrder, which gathers those of one moment;
 * its Flush sorts them, has DataSetRowRecord check and convert each, and gives the visitor the
 * record with its download's offset.
 */
#include "archive/DataSetRows.h"

#include <algorithm>

#include <QStringList>

#include "archive/ArchiveSchema.h"

QString DataSetRowsSql(const QString& device, const QString& from, const QString& to)
{
    // BETWEEN takes in both end seconds. Rows of the same second and millisecond come in no set
    // order; DataSetRowOrder settles that.
    return QStringLiteral("SELECT %1, download_id FROM data_sets WHERE device_id = %2 AND time_secs BETWEEN %3 AND %4 "
                          "ORDER BY time_secs, time_msecs")
        .arg(DataSetValueColumns().join(QStringLiteral(", ")), device, from, to);
}

QString DownloadOffsetsSql(const QString& device)
{
    return QStringLiteral("SELECT id, COALESCE(utc_offset, 0) FROM downloads WHERE device_id = %1").arg(device);
}

BadDataSetValue::BadDataSetValue(int column, const std::string& value, std::optional<uint32_t> timeSecs,
                                 const std::string& expected)
    : std::runtime_error(DataSetRowColumnName(column).toStdString() + " is " + value + ", not " + expected),
      timeSecs(timeSecs)
{
}

QString DataSetRowColumnName(int column)
{
    return column < DataSetValueColumns().size() ? DataSetValueColumns()[column] : QStringLiteral("download_id");
}

int64_t DataSetColumnMaximum(int column)
{
    return column < static_cast<int>(DataSetValueCount) ? DataSetValueMaximum(DataSetLayout[column].width)
                                                         : 0xFFFFFFFFLL;
}

std::optional<uint32_t> DataSetRowTime(const DataSetRow& values)
{
    constexpr int TimeSecs = static_cast<int>(TimeSecsField);
    // Checked here too, since DataSetRowRecord asks for the time while reporting a bad value,
    // which may be time_secs itself.
    if (values[TimeSecs] < 0 || values[TimeSecs] > DataSetColumnMaximum(TimeSecs))
        return std::nullopt;
    return static_cast<uint32_t>(values[TimeSecs]);
}

DataSetRecord DataSetRowRecord(const DataSetRow& values)
{
    // Cut to its field's width, a tampered value would be read as another, valid one.
    for (int column = 0; column < DataSetRowColumns - 1; ++column)
        if (values[column] < 0 || values[column] > DataSetColumnMaximum(column))
            throw BadDataSetValue(column, std::to_string(values[column]), DataSetRowTime(values),
                                  "0 to " + std::to_string(DataSetColumnMaximum(column)));
    DataSetRecord r;
    // The casts lose nothing: the loop above has refused negative and too large values.
    ForEachIndex<DataSetValueCount>(
        [&](auto field) { SetDataSetValue(r, DataSetLayout[field], static_cast<uint32_t>(values[field])); });
    return r;
}

void DataSetRowOrder::Flush()
{
    constexpr size_t ProcessCount = ProcessCountField, DownloadId = DataSetRowColumns - 1;
    // For example, (download, number) pairs (7, 2), (5, 9), (7, 1) become (5, 9), (7, 1), (7, 2).
    if (moment_.size() > 1)
        std::stable_sort(moment_.begin(), moment_.end(), [](const DataSetRow& a, const DataSetRow& b) {
            return a[DownloadId] != b[DownloadId] ? a[DownloadId] < b[DownloadId] : a[ProcessCount] < b[ProcessCount];
        });
    for (const DataSetRow& row : moment_)
        visit_(DataSetRowRecord(row), offsets_.Of(row[DownloadId]));
    // Reached only when no row threw, so a moment with a bad value is not counted.
    visited_ += moment_.size();
    moment_.clear();
}

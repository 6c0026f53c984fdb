#include "archive/DataSetRows.h"

#include <algorithm>

#include <QStringList>

#include "archive/ArchiveSchema.h"

QString DataSetRowsSql(const QString& device, const QString& from, const QString& to)
{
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
    constexpr int Outputs = 4, Inputs = 5;
    return column == Outputs || column == Inputs ? 0xFFFF : 0xFFFFFFFFLL;
}

std::optional<uint32_t> DataSetRowTime(const DataSetRow& values)
{
    constexpr int TimeSecs = 2;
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
    r.MaxCount = static_cast<uint32_t>(values[0]);
    r.ProcessCount = static_cast<uint32_t>(values[1]);
    r.TimeSecs = static_cast<uint32_t>(values[2]);
    r.TimeMSecs = static_cast<uint32_t>(values[3]);
    r.Outputs = static_cast<uint16_t>(values[4]);
    r.Inputs = static_cast<uint16_t>(values[5]);
    r.Alarms = static_cast<uint32_t>(values[6]);
    for (int i = 0; i < 6; ++i)
        r.CounterValue[i] = static_cast<uint32_t>(values[7 + i]);
    for (int i = 0; i < 3; ++i)
        r.ErrorCounter[i] = static_cast<uint32_t>(values[13 + i]);
    return r;
}

void DataSetRowOrder::Flush()
{
    constexpr size_t ProcessCount = 1, DownloadId = DataSetRowColumns - 1;
    if (moment_.size() > 1)
        std::stable_sort(moment_.begin(), moment_.end(), [](const DataSetRow& a, const DataSetRow& b) {
            return a[DownloadId] != b[DownloadId] ? a[DownloadId] < b[DownloadId] : a[ProcessCount] < b[ProcessCount];
        });
    for (const DataSetRow& row : moment_)
        visit_(DataSetRowRecord(row), offsets_.Of(row[DownloadId]));
    visited_ += moment_.size();
    moment_.clear();
}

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

DataSetRecord DataSetRowRecord(const DataSetRow& values)
{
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

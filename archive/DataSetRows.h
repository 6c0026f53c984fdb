#pragma once
// What reading data sets back shares between the back ends: the statements, a row's values
// back into a record, and the UTC offset of the download that brought each row.
#include <cstdint>
#include <unordered_map>

#include <QString>

#include "records/DataSetTable.h"

// A row read back: the 16 values in DataSetValueColumns' order, then the download's id.
constexpr int DataSetRowColumns = 17;

// The device's data sets in a range of seconds, in the order the archive gives them back:
// by time, then by the download that first brought each and its number there. The
// parameters are the device, the first and the last second, as the driver writes them.
QString DataSetRowsSql(const QString& device, const QString& from, const QString& to);

// The id and UTC offset (0 when unknown) of each of a device's downloads.
QString DownloadOffsetsSql(const QString& device);

DataSetRecord DataSetRowRecord(const int64_t (&values)[DataSetRowColumns]);

// The UTC offset of each download, looked up for row after row of mostly the same one.
class DownloadOffsets {
public:
    void Add(int64_t downloadId, int32_t utcOffset) { offsets_[downloadId] = utcOffset; }
    int32_t Of(int64_t downloadId)
    {
        if (downloadId != lastId_) {
            const auto found = offsets_.find(downloadId);
            lastOffset_ = found == offsets_.end() ? 0 : found->second;
            lastId_ = downloadId;
        }
        return lastOffset_;
    }

private:
    std::unordered_map<int64_t, int32_t> offsets_;
    int64_t lastId_ = -1;
    int32_t lastOffset_ = 0;
};

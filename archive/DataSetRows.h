#pragma once
// What reading data sets back shares between the back ends: the statements, a row's values
// back into a record, and the UTC offset of the download that brought each row.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <QString>

#include "records/DataSetLayout.h"
#include "records/DataSetTable.h"

// A row read back: the 16 values in DataSetValueColumns' order, then the download's id.
constexpr int DataSetRowColumns = static_cast<int>(DataSetValueCount) + 1;

// The device's data sets in a range of seconds, in time order (the order of the key, so the
// database sorts nothing). The parameters are the device, the first and the last second, as
// the driver writes them.
QString DataSetRowsSql(const QString& device, const QString& from, const QString& to);

// The id and UTC offset (0 when unknown) of each of a device's downloads.
QString DownloadOffsetsSql(const QString& device);

using DataSetRow = std::array<int64_t, DataSetRowColumns>;
// The record of a row. Throws BadDataSetValue for a value its field cannot hold.
DataSetRecord DataSetRowRecord(const DataSetRow& values);

// A value of a row that no logger sends, so the archive was changed by hand: a number out of
// its field's range, or (SQLite stores anything) no whole number at all. what() names the
// column and the value ("outputs is 70000, not 0 to 65535"); ArchiveReader adds the device.
struct BadDataSetValue : std::runtime_error {
    BadDataSetValue(int column, const std::string& value, std::optional<uint32_t> timeSecs, const std::string& expected);
    std::optional<uint32_t> timeSecs;  // the row's time, when that is sound
};

// The column of a row read back: a value column's name, or download_id.
QString DataSetRowColumnName(int column);
// The range of each value column: its field's width.
int64_t DataSetColumnMaximum(int column);
// The time of a row, when its time_secs is within range.
std::optional<uint32_t> DataSetRowTime(const DataSetRow& values);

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

// Hands rows that come in time order on in the archive's order: data sets of one moment by
// the download that first brought each, then by their number there. A database that sorted
// those itself took several times as long, for groups that nearly always hold one row.
class DataSetRowOrder {
public:
    using Visit = std::function<void(const DataSetRecord& record, int32_t utcOffset)>;
    DataSetRowOrder(const Visit& visit, DownloadOffsets& offsets) : visit_(visit), offsets_(offsets) {}
    void Add(const DataSetRow& row)
    {
        if (!moment_.empty() && !SameMoment(moment_.front(), row))
            Flush();
        moment_.push_back(row);
    }
    // Hands on the rows of the last moment.
    void Flush();
    // Rows handed on so far.
    size_t Visited() const { return visited_; }

private:
    static bool SameMoment(const DataSetRow& a, const DataSetRow& b)
    {
        return a[TimeSecsField] == b[TimeSecsField] && a[TimeMSecsField] == b[TimeMSecsField];
    }

    const Visit& visit_;
    size_t visited_ = 0;
    DownloadOffsets& offsets_;
    std::vector<DataSetRow> moment_;
};

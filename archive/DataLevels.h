#pragma once
// Summary rows of a device's data sets, kept with them: per minute and per hour, how many data
// sets, the first and the last (by time, then by their values, as the archive's key orders
// them), each counter's and error counter's least, greatest and sum, and for each word of
// bits which bits were on in any and which in every data set. An overview of a long range
// reads these instead of every row.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

#include <QString>
#include <QStringList>

#include "archive/ArchiveDialect.h"
#include "records/DataSetLayout.h"
#include "records/DataSetTable.h"

// The spans of the levels, in seconds. An hour gives a year 8760 buckets, more than a screen
// has columns, so no coarser level is kept.
inline constexpr std::array<uint32_t, 2> LevelSpans{60, 3600};

// The values of a data set that a level keeps the first and last of: TimeSecs and all after
// it, which with the device are the archive's key of a data set.
inline constexpr size_t LevelKeyFirst = TimeSecsField;
inline constexpr size_t LevelKeyCount = DataSetValueCount - LevelKeyFirst;

namespace DataLevelsDetail {
constexpr size_t CountFields(bool bits)
{
    size_t count = 0;
    for (size_t i = TimeMSecsField + 1; i < DataSetValueCount; ++i)
        count += DataSetLayout[i].bits == bits ? 1 : 0;
    return count;
}
template <size_t N>
constexpr std::array<size_t, N> Fields(bool bits)
{
    std::array<size_t, N> fields{};
    size_t at = 0;
    for (size_t i = TimeMSecsField + 1; i < DataSetValueCount; ++i)
        if (DataSetLayout[i].bits == bits)
            fields[at++] = i;
    return fields;
}
}  // namespace DataLevelsDetail

// The words of bits (Outputs, Inputs, Alarms) and the counters (the counter values and the
// error counters), as indexes into DataSetLayout.
inline constexpr size_t LevelBitCount = DataLevelsDetail::CountFields(true);
inline constexpr size_t LevelCounterCount = DataLevelsDetail::CountFields(false);
inline constexpr std::array<size_t, LevelBitCount> LevelBitFields = DataLevelsDetail::Fields<LevelBitCount>(true);
inline constexpr std::array<size_t, LevelCounterCount> LevelCounterFields =
    DataLevelsDetail::Fields<LevelCounterCount>(false);

// One bucket of a level.
struct LevelBucket {
    using Key = std::array<uint32_t, LevelKeyCount>;
    int64_t count = 0;
    Key first{}, last{};  // the first and the last data set's values from TimeSecs on
    std::array<uint32_t, LevelCounterCount> min{}, max{};
    std::array<int64_t, LevelCounterCount> sum{};
    std::array<uint32_t, LevelBitCount> anyOn{}, allOn{};  // OR and AND of each word

    static Key KeyOf(const DataSetValues& values);
    void Add(const DataSetValues& values) { Add(KeyOf(values)); }
    void Add(const Key& key);
    // Takes in another bucket of the same device and time: counts and sums added, the least
    // of the least, the greatest of the greatest, the earlier first and the later last, bits
    // ORed and ANDed. An empty bucket changes nothing.
    void Merge(const LevelBucket& other);

    uint32_t FirstSecs() const { return first[0]; }
    uint32_t LastSecs() const { return last[0]; }
    bool operator==(const LevelBucket& other) const;
    bool operator!=(const LevelBucket& other) const { return !(*this == other); }
};

// The buckets of one device's data sets as they are added, by span and start.
class LevelAccumulator {
public:
    LevelAccumulator() = default;
    LevelAccumulator(const LevelAccumulator& other) : buckets_(other.buckets_) {}
    LevelAccumulator& operator=(const LevelAccumulator& other)
    {
        buckets_ = other.buckets_;
        recent_ = {};
        return *this;
    }
    using BucketKey = std::pair<uint32_t, uint32_t>;  // span, start (UTC seconds)
    void Add(const DataSetValues& values) { Add(LevelBucket::KeyOf(values)); }
    void Add(const LevelBucket::Key& key);
    void Merge(const LevelAccumulator& other);
    const std::map<BucketKey, LevelBucket>& Buckets() const { return buckets_; }
    bool Empty() const { return buckets_.empty(); }
    void Clear()
    {
        buckets_.clear();
        recent_ = {};
    }

private:
    std::map<BucketKey, LevelBucket> buckets_;
    // The buckets the last data set went to: the next is nearly always in them too.
    std::array<LevelBucket*, LevelSpans.size()> recent_{};
};

// The table of the levels and its columns: device_id, span_secs, bucket_secs, then the
// bucket's values in the order LevelBucketValues gives them.
inline constexpr const char* LevelTable = "data_levels";
const QStringList& LevelColumns();
// Columns before the bucket's values.
inline constexpr int LevelKeyColumns = 3;
inline constexpr size_t LevelValueCount = 1 + 2 * LevelKeyCount + 3 * LevelCounterCount + 2 * LevelBitCount;
std::array<int64_t, LevelValueCount> LevelBucketValues(const LevelBucket& bucket);
LevelBucket LevelBucketFrom(const std::array<int64_t, LevelValueCount>& values);

// The table's definition.
QString LevelTableSql(ArchiveDialect dialect);
// Inserts buckets, each merged into the bucket stored under its key: `rows` is a VALUES or a
// SELECT of LevelColumns in order; empty, one bucket with all of LevelColumns bound in order.
QString LevelUpsertSql(ArchiveDialect dialect, const QString& rows = {});
// PostgreSQL: the buckets of the data sets in relation `source` (device_id and the values
// from TimeSecs on), one row each in LevelColumns' order, for every span.
QString LevelSelectSql(const QString& source);

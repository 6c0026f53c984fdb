#pragma once
// Reading the summary levels (archive/DataLevels.h) beside the data sets: an overview of a
// device's range in about as many buckets as there are columns to draw them in, and the
// figures the levels answer exactly for the whole buckets within a range.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <QList>
#include <QVariant>

#include "archive/DataLevels.h"

class Archive;

struct LevelOverview {
    // The level's span in seconds; 0 when the range holds so few data sets that they are
    // better read themselves (ArchiveReader), and `buckets` is empty.
    uint32_t spanSecs = 0;
    std::vector<std::pair<uint32_t, LevelBucket>> buckets;  // each bucket's start, in time order
};

// What the whole buckets within a range hold, merged, and the part of the range they cover:
// [coveredFrom, coveredTo). The data sets before and after it are read as rows.
struct LevelSummary {
    LevelBucket whole;
    uint32_t coveredFrom = 0, coveredTo = 0;
};

class ArchiveLevels {
public:
    // Fewer data sets than this in a range are read themselves.
    static constexpr int64_t RowsBelow = 4000;

    explicit ArchiveLevels(Archive& archive) : archive_(archive) {}

    // The device's data sets from `from` to `to` (UTC seconds, both included) as the buckets of
    // the coarsest level that still gives at least one bucket a column (the minutes where none
    // does); the buckets at the ends may hold data sets just outside the range. Throws ArchiveError.
    LevelOverview Overview(int64_t deviceId, uint32_t from, uint32_t to, int columns);
    // The whole hours within the range, and the whole minutes around them. Throws ArchiveError.
    LevelSummary Summary(int64_t deviceId, uint32_t from, uint32_t to);

private:
    // Visits the device's buckets that `where` picks (with its values bound in order).
    void Read(int64_t deviceId, const QString& where, const QList<QVariant>& values,
              const std::function<void(uint32_t span, uint32_t start, const LevelBucket& bucket)>& visit);

    Archive& archive_;
};

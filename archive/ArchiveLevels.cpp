/*
 * Answers range queries from pre-summed buckets instead of single data sets. Both public methods
 * round the range's ends to bucket borders, let Read fetch the matching rows in span and time
 * order, and gather them in a callback. Overview first sums the counts of the coarsest level to
 * decide whether buckets are worth using, while Summary merges only buckets that lie wholly inside
 * the range.
 */
#include "archive/ArchiveLevels.h"

#include <QSqlQuery>
#include <QVariant>

#include "archive/Archive.h"

namespace {

// Rounds up to a multiple of span and leaves a multiple as it is: with a span of 60, 61 gives 120
// and 120 stays. Holds for secs of 0 or more, as the division truncates.
int64_t Up(int64_t secs, int64_t span)
{
    return (secs + span - 1) / span * span;
}

int64_t Down(int64_t secs, int64_t span)
{
    return secs / span * span;
}

}  // namespace

void ArchiveLevels::Read(int64_t deviceId, const QString& where, const QList<QVariant>& values,
                         const std::function<void(uint32_t, uint32_t, const LevelBucket&)>& visit)
{
    QList<QVariant> bound{static_cast<qlonglong>(deviceId)};
    bound += values;
    // The brackets around the condition keep an OR in it, as Summary passes, from reaching other
    // devices' rows.
    archive_.ForEachRow(QStringLiteral("SELECT %1 FROM %2 WHERE device_id = ? AND (%3) ORDER BY span_secs, bucket_secs")
                            .arg(LevelColumns().join(QStringLiteral(", ")), QLatin1String(LevelTable), where),
                        bound, [&](const QSqlQuery& row) {
                            std::array<int64_t, LevelValueCount> bucket{};
                            for (size_t i = 0; i < LevelValueCount; ++i)
                                bucket[i] = row.value(LevelKeyColumns + static_cast<int>(i)).toLongLong();
                            visit(static_cast<uint32_t>(row.value(1).toLongLong()),
                                  static_cast<uint32_t>(row.value(2).toLongLong()), LevelBucketFrom(bucket));
                        });
}

LevelOverview ArchiveLevels::Overview(int64_t deviceId, uint32_t from, uint32_t to, int columns)
{
    LevelOverview overview;
    if (to < from)
        return overview;
    const uint32_t hour = LevelSpans.back();
    int64_t rows = 0;
    // Rounding `from` down includes the bucket it falls in, so the count may slightly exceed the
    // range's own.
    Read(deviceId, QStringLiteral("span_secs = ? AND bucket_secs BETWEEN ? AND ?"),
         {hour, static_cast<qlonglong>(Down(from, hour)), static_cast<qlonglong>(to)},
         [&](uint32_t, uint32_t, const LevelBucket& bucket) { rows += bucket.count; });
    if (rows < RowsBelow)
        return overview;
    const int64_t length = int64_t{to} - from + 1;
    overview.spanSecs = LevelSpans.front();
    // The last span that fits wins, so LevelSpans must run from fine to coarse. For 86400 s and
    // 800 columns, a span of 60 gives 1440 buckets and fits; 3600 gives 24 and does not.
    for (const uint32_t span : LevelSpans)
        if (length / span >= columns)
            overview.spanSecs = span;
    Read(deviceId, QStringLiteral("span_secs = ? AND bucket_secs BETWEEN ? AND ?"),
         {overview.spanSecs, static_cast<qlonglong>(Down(from, overview.spanSecs)), static_cast<qlonglong>(to)},
         [&](uint32_t, uint32_t start, const LevelBucket& bucket) { overview.buckets.emplace_back(start, bucket); });
    return overview;
}

LevelSummary ArchiveLevels::Summary(int64_t deviceId, uint32_t from, uint32_t to)
{
    const int64_t minute = LevelSpans.front(), hour = LevelSpans.back();
    const int64_t end = int64_t{to} + 1;  // exclusive
    // Whole minutes [m0, m1), and within them whole hours [h0, h1) (empty: h0 == h1 == m1).
    const int64_t m0 = Up(from, minute), m1 = std::max(m0, Down(end, minute));
    int64_t h0 = Up(from, hour), h1 = Down(end, hour);
    // Without a whole hour the hour part and the second minute part become empty, and the first
    // covers [m0, m1).
    if (h0 >= h1)
        h0 = h1 = m1;
    LevelSummary summary;
    // No whole minute: the range is all ragged end.
    summary.coveredFrom = static_cast<uint32_t>(m0 < m1 ? m0 : from);
    summary.coveredTo = static_cast<uint32_t>(m0 < m1 ? m1 : from);
    if (m0 >= m1)
        return summary;
    const auto q = [](int64_t secs) { return QVariant(static_cast<qlonglong>(secs)); };
    // For 3500 to 7300 with spans of 60 and 3600: hours [3600, 7200), minutes [3540, 3600) and
    // [7200, 7260). The parts never overlap, so no data set is merged twice.
    Read(deviceId,
         QStringLiteral("(span_secs = ? AND bucket_secs >= ? AND bucket_secs < ?) OR "
                        "(span_secs = ? AND ((bucket_secs >= ? AND bucket_secs < ?) OR (bucket_secs >= ? AND bucket_secs < ?)))"),
         {q(hour), q(h0), q(h1), q(minute), q(m0), q(h0), q(h1), q(m1)},
         [&](uint32_t, uint32_t, const LevelBucket& bucket) { summary.whole.Merge(bucket); });
    return summary;
}

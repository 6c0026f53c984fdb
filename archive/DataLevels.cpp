/*
 * Condenses data sets into buckets, one for each span of time and start, holding a count, the
 * first and last data set, least, greatest and sum of the counters, and OR and AND of the bit
 * fields. LevelAccumulator builds buckets in memory, and LevelBucketValues and LevelBucketFrom
 * turn them into rows and back. LevelUpsertSql merges rows into the stored ones by the same rules
 * as LevelBucket::Merge, and LevelSelectSql computes the rows inside PostgreSQL. All of them
 * depend on the column order that ValueColumns sets.
 */
#include "archive/DataLevels.h"

#include <algorithm>

namespace {

QString Column(size_t field)
{
    // A string_view need not end in a null character, so the length is passed along.
    const std::string_view name = DataSetLayout[field].column;
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// The columns of the bucket's values, each with the rule that merges it: how a stored value
// and a new one (`old`, `neu`, as SQL) become one.
struct LevelColumn {
    QString name;
    enum class Rule { Add, First, Last, Least, Greatest, Or, And } rule;
};

// This order is a contract: LevelBucketValues writes and LevelBucketFrom reads by position in it,
// so a column added or moved here must be added or moved there too.
const std::vector<LevelColumn>& ValueColumns()
{
    static const std::vector<LevelColumn> columns = [] {
        std::vector<LevelColumn> list{{QStringLiteral("data_sets"), LevelColumn::Rule::Add}};
        // All the first_ columns come before all the last_ ones, while the columns of a counter or
        // bit field stand side by side.
        for (size_t i = 0; i < LevelKeyCount; ++i)
            list.push_back({QStringLiteral("first_") + Column(LevelKeyFirst + i), LevelColumn::Rule::First});
        for (size_t i = 0; i < LevelKeyCount; ++i)
            list.push_back({QStringLiteral("last_") + Column(LevelKeyFirst + i), LevelColumn::Rule::Last});
        for (const size_t field : LevelCounterFields) {
            list.push_back({QStringLiteral("min_") + Column(field), LevelColumn::Rule::Least});
            list.push_back({QStringLiteral("max_") + Column(field), LevelColumn::Rule::Greatest});
            list.push_back({QStringLiteral("sum_") + Column(field), LevelColumn::Rule::Add});
        }
        for (const size_t field : LevelBitFields) {
            list.push_back({QStringLiteral("or_") + Column(field), LevelColumn::Rule::Or});
            list.push_back({QStringLiteral("and_") + Column(field), LevelColumn::Rule::And});
        }
        return list;
    }();
    return columns;
}

QStringList Prefixed(const QString& prefix, const QString& table)
{
    // For a key column x, the prefix "first_" and the table "excluded." give "excluded.first_x".
    QStringList names;
    for (size_t i = 0; i < LevelKeyCount; ++i)
        names << table + prefix + Column(LevelKeyFirst + i);
    return names;
}

}  // namespace

LevelBucket::Key LevelBucket::KeyOf(const DataSetValues& values)
{
    Key key;
    // key[i] holds layout field LevelKeyFirst + i, which is why a layout index has LevelKeyFirst
    // taken off before it is used on a key.
    ForEachIndex<LevelKeyCount>(
        [&](auto i) { key[i] = DataSetValueOf(values, DataSetLayout[LevelKeyFirst + decltype(i)::value]); });
    return key;
}

void LevelBucket::Add(const Key& key)
{
    // The first data set sets every value outright: merged into zeros, a minimum or an AND would
    // stay 0.
    if (count++ == 0) {
        first = last = key;
        // The inner assignment fills the sum, and the same value, narrowed again, becomes both
        // minimum and maximum.
        for (size_t i = 0; i < LevelCounterCount; ++i)
            min[i] = max[i] = static_cast<uint32_t>(sum[i] = key[LevelCounterFields[i] - LevelKeyFirst]);
        for (size_t i = 0; i < LevelBitCount; ++i)
            anyOn[i] = allOn[i] = key[LevelBitFields[i] - LevelKeyFirst];
        return;
    }
    // Data sets may come in any order. As first is never greater than last, a key below first
    // cannot also be above last, so one test of the two is enough.
    if (key < first)
        first = key;
    else if (last < key)
        last = key;
    for (size_t i = 0; i < LevelCounterCount; ++i) {
        const uint32_t value = key[LevelCounterFields[i] - LevelKeyFirst];
        min[i] = std::min(min[i], value);
        max[i] = std::max(max[i], value);
        sum[i] += value;
    }
    for (size_t i = 0; i < LevelBitCount; ++i) {
        // With the values 5 (binary 101) and 4 (100), anyOn becomes 5 and allOn 4: on at least
        // once, and on throughout.
        anyOn[i] |= key[LevelBitFields[i] - LevelKeyFirst];
        allOn[i] &= key[LevelBitFields[i] - LevelKeyFirst];
    }
}

// Gives what adding the data sets of both buckets to one would give, provided none is in both:
// counts and sums are simply added.
void LevelBucket::Merge(const LevelBucket& other)
{
    // An empty bucket has no real first or minimum, so it must not take part in the comparisons
    // below; an empty target takes the other whole.
    if (other.count == 0)
        return;
    if (count == 0) {
        *this = other;
        return;
    }
    count += other.count;
    first = std::min(first, other.first);
    last = std::max(last, other.last);
    for (size_t i = 0; i < LevelCounterCount; ++i) {
        min[i] = std::min(min[i], other.min[i]);
        max[i] = std::max(max[i], other.max[i]);
        sum[i] += other.sum[i];
    }
    for (size_t i = 0; i < LevelBitCount; ++i) {
        anyOn[i] |= other.anyOn[i];
        allOn[i] &= other.allOn[i];
    }
}

bool LevelBucket::operator==(const LevelBucket& other) const
{
    // Compares the values as they are stored, so a new member counts here only once
    // LevelBucketValues writes it.
    return LevelBucketValues(*this) == LevelBucketValues(other);
}

void LevelAccumulator::Add(const LevelBucket::Key& key)
{
    const uint32_t secs = key[0];
    for (size_t s = 0; s < LevelSpans.size(); ++s) {
        // Rounds down to a multiple of the span: second 7265 with a span of 3600 falls into the
        // bucket that starts at 7200.
        const uint32_t start = secs - secs % LevelSpans[s];
        // Remembers the bucket last used for this span, so data sets that follow each other in
        // time skip the lookup. The pointer leads into buckets_, whose elements must therefore
        // keep their addresses when others are inserted.
        LevelBucket*& bucket = recent_[s];
        // A bucket holds data sets of its own span only, so its first time tells its start.
        if (!bucket || bucket->first[0] - bucket->first[0] % LevelSpans[s] != start)
            bucket = &buckets_[{LevelSpans[s], start}];
        // Must follow the lookup directly: a bucket just created has no first time yet, and the
        // check above reads it for the next data set.
        bucket->Add(key);
    }
}

void LevelAccumulator::Merge(const LevelAccumulator& other)
{
    for (const auto& [key, bucket] : other.buckets_)
        buckets_[key].Merge(bucket);
}

const QStringList& LevelColumns()
{
    static const QStringList columns = [] {
        // The three key columns lead, so whoever binds a row gives device, span and start before
        // the values of LevelBucketValues.
        QStringList names{QStringLiteral("device_id"), QStringLiteral("span_secs"), QStringLiteral("bucket_secs")};
        for (const LevelColumn& column : ValueColumns())
            names << column.name;
        return names;
    }();
    return columns;
}

// Writes 1 count, 2 values for each key column, 3 for each counter and 2 for each bit field, in
// the order of ValueColumns.
std::array<int64_t, LevelValueCount> LevelBucketValues(const LevelBucket& bucket)
{
    std::array<int64_t, LevelValueCount> values{};
    size_t at = 0;
    values[at++] = bucket.count;
    for (const uint32_t value : bucket.first)
        values[at++] = value;
    for (const uint32_t value : bucket.last)
        values[at++] = value;
    for (size_t i = 0; i < LevelCounterCount; ++i) {
        values[at++] = bucket.min[i];
        values[at++] = bucket.max[i];
        values[at++] = bucket.sum[i];
    }
    for (size_t i = 0; i < LevelBitCount; ++i) {
        values[at++] = bucket.anyOn[i];
        values[at++] = bucket.allOn[i];
    }
    return values;
}

LevelBucket LevelBucketFrom(const std::array<int64_t, LevelValueCount>& values)
{
    LevelBucket bucket;
    size_t at = 0;
    // Narrows to the 32 bits these values had before they were stored. The count and the sums are
    // read directly instead, as they can outgrow 32 bits.
    const auto next = [&] { return static_cast<uint32_t>(values[at++]); };
    bucket.count = values[at++];
    for (uint32_t& value : bucket.first)
        value = next();
    for (uint32_t& value : bucket.last)
        value = next();
    for (size_t i = 0; i < LevelCounterCount; ++i) {
        bucket.min[i] = next();
        bucket.max[i] = next();
        bucket.sum[i] = values[at++];
    }
    for (size_t i = 0; i < LevelBitCount; ++i) {
        bucket.anyOn[i] = next();
        bucket.allOn[i] = next();
    }
    return bucket;
}

QString LevelTableSql(ArchiveDialect dialect)
{
    QStringList definitions;
    // BIGINT throughout, because an unsigned 32-bit value such as 4294967295 does not fit
    // PostgreSQL's signed INTEGER.
    for (const QString& column : LevelColumns())
        definitions << column + QStringLiteral(" BIGINT NOT NULL");
    // The upsert's ON CONFLICT needs exactly this primary key. WITHOUT ROWID, which only SQLite
    // knows, keeps the rows in the key's own tree instead of beside a separate index.
    return QStringLiteral("CREATE TABLE %1 (%2, PRIMARY KEY (device_id, span_secs, bucket_secs))%3")
        .arg(QLatin1String(LevelTable), definitions.join(QStringLiteral(", ")),
             dialect == ArchiveDialect::Sqlite ? QStringLiteral(" WITHOUT ROWID") : QString());
}

// Adds to what is stored, so a data set sent through it twice is counted twice. `rows` is a query
// giving LevelColumns in order, or empty for a single row of bound values.
QString LevelUpsertSql(ArchiveDialect dialect, const QString& rows)
{
    const QString table = QLatin1String(LevelTable);
    // The first (last) data set is the one first (last) in the key's order: time, then values.
    const QString stored = QLatin1Char('(') + Prefixed(QStringLiteral("first_"), table + QLatin1Char('.')).join(QLatin1Char(',')) + QLatin1Char(')');
    const QString added = QLatin1Char('(') + Prefixed(QStringLiteral("first_"), QStringLiteral("excluded.")).join(QLatin1Char(',')) + QLatin1Char(')');
    const QString storedLast = QLatin1Char('(') + Prefixed(QStringLiteral("last_"), table + QLatin1Char('.')).join(QLatin1Char(',')) + QLatin1Char(')');
    const QString addedLast = QLatin1Char('(') + Prefixed(QStringLiteral("last_"), QStringLiteral("excluded.")).join(QLatin1Char(',')) + QLatin1Char(')');
    const bool sqlite = dialect == ArchiveDialect::Sqlite;
    QStringList sets;
    for (const LevelColumn& column : ValueColumns()) {
        // "excluded" is the row that was to be inserted. Every right-hand side sees the stored row
        // as it was before the update, so the order of the assignments does not matter.
        const QString old = table + QLatin1Char('.') + column.name, neu = QStringLiteral("excluded.") + column.name;
        QString merged;
        switch (column.rule) {
        case LevelColumn::Rule::Add: merged = old + QStringLiteral(" + ") + neu; break;
        case LevelColumn::Rule::First:
            // Compares whole keys, not single columns, so the first_ columns are replaced together
            // and keep describing one real data set. On a tie the stored ones stay.
            merged = QStringLiteral("CASE WHEN %1 < %2 THEN %3 ELSE %4 END").arg(added, stored, neu, old);
            break;
        case LevelColumn::Rule::Last:
            merged = QStringLiteral("CASE WHEN %1 > %2 THEN %3 ELSE %4 END").arg(addedLast, storedLast, neu, old);
            break;
        case LevelColumn::Rule::Least:
            // With two arguments SQLite's min and max pick between values; PostgreSQL has them
            // only as aggregates and needs LEAST and GREATEST.
            merged = QStringLiteral("%1(%2, %3)").arg(sqlite ? QStringLiteral("min") : QStringLiteral("LEAST"), old, neu);
            break;
        case LevelColumn::Rule::Greatest:
            merged = QStringLiteral("%1(%2, %3)").arg(sqlite ? QStringLiteral("max") : QStringLiteral("GREATEST"), old, neu);
            break;
        case LevelColumn::Rule::Or: merged = old + QStringLiteral(" | ") + neu; break;
        case LevelColumn::Rule::And: merged = old + QStringLiteral(" & ") + neu; break;
        }
        sets << column.name + QStringLiteral(" = ") + merged;
    }
    const QStringList columns = LevelColumns();
    const QString values = rows.isEmpty() ? QStringLiteral("VALUES (") +
                                                QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
                                                QLatin1Char(')')
                                          : rows;
    return QStringLiteral("INSERT INTO %1 (%2) %3 ON CONFLICT (device_id, span_secs, bucket_secs) DO UPDATE SET %4")
        .arg(table, columns.join(QStringLiteral(", ")), values, sets.join(QStringLiteral(", ")));
}

// For PostgreSQL only, as DISTINCT ON and the ::bigint casts show. It yields one row for each
// bucket, which the upsert relies on: PostgreSQL refuses to update the same row twice in one
// statement.
QString LevelSelectSql(const QString& source)
{
    QStringList keyColumns;
    for (size_t i = 0; i < LevelKeyCount; ++i)
        keyColumns << Column(LevelKeyFirst + i);
    const QString keys = keyColumns.join(QStringLiteral(", "));
    // Every data set once for each span, with its bucket's start.
    QStringList spans;
    for (const uint32_t span : LevelSpans)
        spans << QStringLiteral("(%1::bigint)").arg(span);
    // With 10 data sets and 3 spans this gives 30 rows, so a single grouping serves all spans.
    const QString spreadSql = QStringLiteral("(SELECT r.*, s.span AS span_secs, r.time_secs - r.time_secs % s.span AS "
                                             "bucket_secs FROM ") +
                              source + QStringLiteral(" r CROSS JOIN (VALUES ") + spans.join(QStringLiteral(", ")) +
                              QStringLiteral(") s (span))");
    QStringList aggregates{QStringLiteral("COUNT(*) AS data_sets")};
    // PostgreSQL sums bigint values as numeric, hence the cast back to the table's type.
    for (const size_t field : LevelCounterFields)
        aggregates << QStringLiteral("MIN(%1) AS min_%1, MAX(%1) AS max_%1, SUM(%1)::bigint AS sum_%1").arg(Column(field));
    for (const size_t field : LevelBitFields)
        aggregates << QStringLiteral("BIT_OR(%1) AS or_%1, BIT_AND(%1) AS and_%1").arg(Column(field));
    // DESC applies to one column alone, so each key column needs its own.
    QStringList descending;
    for (const QString& key : keyColumns)
        descending << key + QStringLiteral(" DESC");
    const QString grouped = QStringLiteral("(SELECT device_id, span_secs, bucket_secs, %1 FROM %2 x GROUP BY device_id, span_secs, bucket_secs) a")
                                .arg(aggregates.join(QStringLiteral(", ")), spreadSql);
    // DISTINCT ON keeps the top row of each bucket in the ORDER BY: ascending keys give the first
    // data set, descending ones the last. The bucket's columns must lead that order.
    const QString end = QStringLiteral("(SELECT DISTINCT ON (device_id, span_secs, bucket_secs) device_id, span_secs, bucket_secs, %1 "
                                       "FROM %2 x ORDER BY device_id, span_secs, bucket_secs, %3) %4");
    QStringList selected{QStringLiteral("device_id"), QStringLiteral("span_secs"), QStringLiteral("bucket_secs")};
    for (const LevelColumn& column : ValueColumns()) {
        // The joined queries f and l carry the plain column names, so "first_" (6 characters) or
        // "last_" (5) is cut off. The insert matches by position, and the names need not agree.
        if (column.rule == LevelColumn::Rule::First)
            selected << QStringLiteral("f.") + column.name.mid(6);
        else if (column.rule == LevelColumn::Rule::Last)
            selected << QStringLiteral("l.") + column.name.mid(5);
        else
            selected << QStringLiteral("a.") + column.name;
    }
    // In the key's order: transactions that merge into the same buckets lock them in one order.
    return QStringLiteral("SELECT %1 FROM %2 JOIN %3 USING (device_id, span_secs, bucket_secs) JOIN %4 USING "
                          "(device_id, span_secs, bucket_secs) ORDER BY device_id, span_secs, bucket_secs")
        .arg(selected.join(QStringLiteral(", ")), grouped, end.arg(keys, spreadSql, keys, QStringLiteral("f")),
             end.arg(keys, spreadSql, descending.join(QStringLiteral(", ")), QStringLiteral("l")));
}

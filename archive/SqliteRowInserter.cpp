/*
 * Inserts data sets into SQLite and tells the level accumulator which rows were really added.
 * Insert first asks whether the device has anything stored in the batch's time span. If so,
 * statements with RETURNING report each added row; if not, cheaper plain ones run and the added
 * rows are worked out from the batch itself. InsertWith splits the batch over a many-row and a
 * one-row statement, and Run binds and steps one of them. All statements are prepared once and
 * reused, so each use ends in a reset.
 */
#include "archive/SqliteRowInserter.h"

#include "archive/ArchiveSchema.h"
#include "records/DataSetLayout.h"

#include <sqlite3.h>

#include <QStringList>

#include <algorithm>
#include <vector>

SqliteRowInserter::SqliteRowInserter(sqlite3* connection) : connection_(connection)
{
    if (!connection_) {
        error_ = QSqlError(QStringLiteral("The SQLite driver gave no connection"), QString(),
                           QSqlError::ConnectionError);
        return;
    }
    // Stops at the first failure with error_ set by Prepare; the statements not reached stay
    // unprepared.
    for (const bool returning : {false, true}) {
        Statements& statements = returning ? returning_ : plain_;
        if (!(statements.many = PrepareInsert(RowsPerStatement, returning)) ||
            !(statements.one = PrepareInsert(1, returning)))
            return;
    }
    overlap_ = Prepare("SELECT 1 FROM data_sets WHERE device_id = ? AND time_secs BETWEEN ? AND ? LIMIT 1");
}

SqliteRowInserter::~SqliteRowInserter()
{
    // The copies hold the same handles, so this frees the members' own statements. Finalizing a
    // null one does nothing.
    for (const Statements& statements : {plain_, returning_}) {
        sqlite3_finalize(statements.many);
        sqlite3_finalize(statements.one);
    }
    sqlite3_finalize(overlap_);
}

// Builds one parenthesised group of placeholders a row, so a statement has `rows` times the column
// count of parameters, which has to stay within SQLite's limit when RowsPerStatement is raised.
sqlite3_stmt* SqliteRowInserter::PrepareInsert(size_t rows, bool returning)
{
    const QStringList columns = DataSetInsertColumns();
    const QString row =
        QLatin1Char('(') + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    QString sql = QStringLiteral("INSERT INTO data_sets (%1) VALUES %2 ON CONFLICT DO NOTHING")
                      .arg(columns.join(QStringLiteral(", ")),
                           QStringList(static_cast<qsizetype>(rows), row).join(QLatin1Char(',')));
    // Returns the value columns from LevelKeyFirst to the last, in the order in which Run fills a
    // key.
    if (returning)
        sql += QStringLiteral(" RETURNING ") + DataSetValueColumns().mid(LevelKeyFirst).join(QStringLiteral(", "));
    return Prepare(sql.toUtf8());
}

sqlite3_stmt* SqliteRowInserter::Prepare(const QByteArray& sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(connection_, sql.constData(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &statement, nullptr) != SQLITE_OK) {
        error_ = LastError("prepare");
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

QSqlError SqliteRowInserter::LastError(const char* what) const
{
    // The extended code, as Qt's driver reports it, so that a busy archive is told apart.
    return QSqlError(QString::fromLatin1(what), QString::fromUtf8(sqlite3_errmsg(connection_)),
                     QSqlError::StatementError, QString::number(sqlite3_extended_errcode(connection_)));
}

// Needs at least one row, as it starts from rows[0]. The rows may be in any order: seconds 50, 10
// and 30 ask for 10 to 50, both included. A stored row at 20 counts as an overlap though no new
// row has that second, which costs speed but not correctness.
bool SqliteRowInserter::Overlaps(int64_t deviceId, const DataSetRecord* rows, size_t count, bool& overlaps)
{
    uint32_t first = rows[0].TimeSecs, last = first;
    for (size_t i = 1; i < count; ++i) {
        first = std::min(first, rows[i].TimeSecs);
        last = std::max(last, rows[i].TimeSecs);
    }
    sqlite3_bind_int64(overlap_, 1, deviceId);
    sqlite3_bind_int64(overlap_, 2, first);
    sqlite3_bind_int64(overlap_, 3, last);
    const int step = sqlite3_step(overlap_);
    overlaps = step == SQLITE_ROW;
    if (step != SQLITE_ROW && step != SQLITE_DONE)
        error_ = LastError("read");
    // Ends the read at once; with LIMIT 1 the statement would otherwise stay open on its row.
    sqlite3_reset(overlap_);
    return step == SQLITE_ROW || step == SQLITE_DONE;
}

// `count` has to be the number of rows the statement was prepared for. `added` is increased, not
// set, so that it sums over the statements of a batch.
bool SqliteRowInserter::Run(sqlite3_stmt* statement, int64_t deviceId, int64_t downloadId, const DataSetRecord* rows,
                            size_t count, size_t& added, LevelAccumulator* levels)
{
    int column = 0;
    for (size_t i = 0; i < count; ++i) {
        sqlite3_bind_int64(statement, ++column, deviceId);
        sqlite3_bind_int64(statement, ++column, downloadId);
        ForEachDataSetValue(rows[i], [&](uint32_t value) { sqlite3_bind_int64(statement, ++column, value); });
    }
    int step = SQLITE_ROW;
    // Plain statements yield no rows, so the loop body is not entered for them and `levels` may be
    // null. With RETURNING, each pass is one row added; skipped rows do not appear.
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        LevelBucket::Key key;
        for (size_t i = 0; i < LevelKeyCount; ++i)
            key[i] = static_cast<uint32_t>(sqlite3_column_int64(statement, static_cast<int>(i)));
        levels->Add(key);
    }
    const bool done = step == SQLITE_DONE;
    // The change count is that of the latest completed INSERT, so it is read only after
    // SQLITE_DONE and before another statement runs.
    if (done)
        added += static_cast<size_t>(sqlite3_changes(connection_));
    else
        error_ = LastError("insert");
    sqlite3_reset(statement);
    return done;
}

bool SqliteRowInserter::InsertWith(const Statements& statements, int64_t deviceId, int64_t downloadId,
                                   const DataSetRecord* rows, size_t count, size_t& added, LevelAccumulator* levels)
{
    size_t i = 0;
    // If RowsPerStatement were 50, 120 rows would take two large statements and 20 single ones.
    // `i` never passes `count`, so the unsigned difference cannot wrap.
    for (; count - i >= RowsPerStatement; i += RowsPerStatement)
        if (!Run(statements.many, deviceId, downloadId, rows + i, RowsPerStatement, added, levels))
            return false;
    for (; i < count; ++i)
        if (!Run(statements.one, deviceId, downloadId, rows + i, 1, added, levels))
            return false;
    return true;
}

bool SqliteRowInserter::Insert(int64_t deviceId, int64_t downloadId, const DataSetRecord* rows, size_t count,
                               size_t& added, LevelAccumulator& levels)
{
    added = 0;
    if (count == 0)
        return true;
    // Returning the rows added cost the download about a third more. Where the device has no
    // data set within the rows' seconds, every row is added but a repeat within them.
    bool overlaps = false;
    if (!Overlaps(deviceId, rows, count, overlaps))
        return false;
    if (overlaps)
        return InsertWith(returning_, deviceId, downloadId, rows, count, added, &levels);
    // `levels` is filled only after all statements have succeeded, so a failure on this path
    // leaves it untouched.
    if (!InsertWith(plain_, deviceId, downloadId, rows, count, added, nullptr))
        return false;
    // Nothing was skipped, so each row counts as it is.
    if (added == count) {
        for (size_t i = 0; i < count; ++i)
            levels.Add(rows[i]);
        return true;
    }
    if (added == 0)
        return true;
    // Some rows were skipped, and with no overlap they repeat others in the batch. The count does
    // not tell which, so the keys are reduced to distinct ones: five rows of which two share a key
    // give four.
    std::vector<LevelBucket::Key> keys;
    keys.reserve(count);
    for (size_t i = 0; i < count; ++i)
        keys.push_back(LevelBucket::KeyOf(rows[i]));
    // Sorting brings equal keys together, as std::unique drops only neighbours.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (const LevelBucket::Key& key : keys)
        levels.Add(key);
    return true;
}

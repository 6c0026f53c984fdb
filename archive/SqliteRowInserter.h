#pragma once
// The insert of data sets into an SQLite archive through SQLite's own interface, on the
// connection Qt's QSQLITE driver opened: one statement, prepared once and bound with plain
// integers for each row. Qt's binding wraps every value in a QVariant and looks its
// placeholder up by name, which took longer than SQLite's own work.
#include <cstddef>
#include <cstdint>
#include <memory>

#include <QSqlError>

#include "records/DataSetTable.h"

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

class SqliteRowInserter {
public:
    // Prepares `insertSql` (its 18 values: device, download, the data set's 16) on `db`'s
    // connection; Error() tells whether that failed.
    SqliteRowInserter(const QSqlDatabase& db, const QString& insertSql);
    ~SqliteRowInserter();
    SqliteRowInserter(const SqliteRowInserter&) = delete;
    SqliteRowInserter& operator=(const SqliteRowInserter&) = delete;

    // Inserts the rows (a row the device already has is skipped) within the transaction the
    // caller holds, counting the rows added; false with Error() set on a failure.
    bool Insert(int64_t deviceId, int64_t downloadId, const DataSetRecord* rows, size_t count, size_t& added);
    const QSqlError& Error() const { return error_; }

private:
    QSqlError LastError(const char* what) const;

    sqlite3* connection_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    QSqlError error_;
};

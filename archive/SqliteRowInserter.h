#pragma once
// The insert of data sets into an SQLite archive through SQLite's own interface, on the
// connection Qt's QSQLITE driver opened: one statement, prepared once and bound with plain
// integers for each row. Qt's binding wraps every value in a QVariant and looks its
// placeholder up by name, which took longer than SQLite's own work.
#include "archive/RowInserter.h"

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

class SqliteRowInserter : public RowInserter {
public:
    // Prepares the insert on `db`'s connection.
    explicit SqliteRowInserter(const QSqlDatabase& db);
    ~SqliteRowInserter() override;
    SqliteRowInserter(const SqliteRowInserter&) = delete;
    SqliteRowInserter& operator=(const SqliteRowInserter&) = delete;

    bool Insert(int64_t deviceId, int64_t downloadId, const DataSetRecord* rows, size_t count,
                size_t& added) override;

private:
    QSqlError LastError(const char* what) const;

    sqlite3* connection_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
};

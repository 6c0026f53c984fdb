#pragma once
// The insert of data sets into an SQLite archive through SQLite's own interface, on the
// connection Qt's QSQLITE driver opened: statements prepared once and bound with plain
// integers. Qt's binding wraps every value in a QVariant and looks its placeholder up by
// name, which took longer than SQLite's own work.
#include "archive/RowInserter.h"

struct sqlite3;
struct sqlite3_stmt;

class SqliteRowInserter : public RowInserter {
public:
    // Rows to a statement: running a statement costs about as much as inserting a row.
    static constexpr size_t RowsPerStatement = 32;

    // Prepares the inserts on the connection of Qt's driver (see DriverHandles.h).
    explicit SqliteRowInserter(sqlite3* connection);
    ~SqliteRowInserter() override;
    SqliteRowInserter(const SqliteRowInserter&) = delete;
    SqliteRowInserter& operator=(const SqliteRowInserter&) = delete;

    bool Insert(int64_t deviceId, int64_t downloadId, const DataSetRecord* rows, size_t count,
                size_t& added, LevelAccumulator& levels) override;

private:
    // The inserts of RowsPerStatement rows and of one.
    struct Statements {
        sqlite3_stmt* many = nullptr;
        sqlite3_stmt* one = nullptr;
    };
    sqlite3_stmt* PrepareInsert(size_t rows, bool returning);
    sqlite3_stmt* Prepare(const QByteArray& sql);
    // Whether the device has a data set within the rows' seconds; false with error_ set on a failure.
    bool Overlaps(int64_t deviceId, const DataSetRecord* rows, size_t count, bool& overlaps);
    // Inserts the rows with `statements`; those that return the rows added hand them to `levels`.
    bool InsertWith(const Statements& statements, int64_t deviceId, int64_t downloadId, const DataSetRecord* rows,
                    size_t count, size_t& added, LevelAccumulator* levels);
    // Runs `statement` with `count` rows bound; false with error_ set on a failure.
    bool Run(sqlite3_stmt* statement, int64_t deviceId, int64_t downloadId, const DataSetRecord* rows, size_t count,
             size_t& added, LevelAccumulator* levels);
    QSqlError LastError(const char* what) const;

    sqlite3* connection_ = nullptr;
    Statements plain_;      // counting the rows added
    Statements returning_;  // returning them
    sqlite3_stmt* overlap_ = nullptr;
};

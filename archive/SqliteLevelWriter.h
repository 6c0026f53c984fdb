#pragma once
// The levels' buckets into an SQLite archive through SQLite's own interface, merged into the
// buckets stored, on the connection Qt's QSQLITE driver opened and within its transaction.
#include <cstdint>

#include <QSqlError>

#include "archive/DataLevels.h"

struct sqlite3;
struct sqlite3_stmt;

class SqliteLevelWriter {
public:
    explicit SqliteLevelWriter(sqlite3* connection);
    ~SqliteLevelWriter();
    SqliteLevelWriter(const SqliteLevelWriter&) = delete;
    SqliteLevelWriter& operator=(const SqliteLevelWriter&) = delete;

    // False with Error() set on a failure (also when the statement could not be prepared).
    bool Write(int64_t deviceId, const LevelAccumulator& levels);
    const QSqlError& Error() const { return error_; }

private:
    sqlite3* connection_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    QSqlError error_;
};

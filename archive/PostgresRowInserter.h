#pragma once
// The insert of data sets into a PostgreSQL archive through libpq, on the connection Qt's
// QPSQL driver opened: one prepared statement that takes a batch as one binary BIGINT array
// a column. Qt's driver sends bound values as text inside an EXECUTE statement, which the
// server had to scan and parse number by number.
#include "archive/RowInserter.h"

class QSqlDatabase;
struct pg_conn;

class PostgresRowInserter : public RowInserter {
public:
    // Prepares the insert on `db`'s connection.
    explicit PostgresRowInserter(const QSqlDatabase& db);
    PostgresRowInserter(const PostgresRowInserter&) = delete;
    PostgresRowInserter& operator=(const PostgresRowInserter&) = delete;

    bool Insert(int64_t deviceId, int64_t downloadId, const DataSetRecord* rows, size_t count,
                size_t& added) override;

private:
    pg_conn* connection_ = nullptr;
};

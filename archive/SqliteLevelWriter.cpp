/*
 * Merges accumulated level buckets into SQLite with one prepared upsert, run once a bucket. The
 * constructor prepares it and the destructor frees it, so the writer has to go before the
 * connection is closed. If preparing failed, upsert_ stays null and Write returns false with the
 * constructor's error still in place.
 */
#include "archive/SqliteLevelWriter.h"

#include <sqlite3.h>

namespace {

QSqlError LastError(sqlite3* connection, const char* what)
{
    return QSqlError(QString::fromLatin1(what), QString::fromUtf8(sqlite3_errmsg(connection)),
                     QSqlError::StatementError, QString::number(sqlite3_extended_errcode(connection)));
}

}  // namespace

SqliteLevelWriter::SqliteLevelWriter(sqlite3* connection) : connection_(connection)
{
    if (!connection_) {
        error_ = QSqlError(QStringLiteral("The SQLite driver gave no connection"), QString(),
                           QSqlError::ConnectionError);
        return;
    }
    const QByteArray sql = LevelUpsertSql(ArchiveDialect::Sqlite).toUtf8();
    if (sqlite3_prepare_v3(connection_, sql.constData(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &upsert_, nullptr) != SQLITE_OK) {
        error_ = LastError(connection_, "prepare");
        sqlite3_finalize(upsert_);
        upsert_ = nullptr;
    }
}

SqliteLevelWriter::~SqliteLevelWriter()
{
    sqlite3_finalize(upsert_);
}

bool SqliteLevelWriter::Write(int64_t deviceId, const LevelAccumulator& levels)
{
    if (!upsert_)
        return false;
    // Buckets are written one by one, so a failure leaves the earlier ones in the open
    // transaction, for the caller to roll back.
    for (const auto& [key, bucket] : levels.Buckets()) {
        int column = 0;
        // SQLite numbers parameters from 1, hence the increment before use. The order of device,
        // key and values has to match the placeholders of LevelUpsertSql.
        sqlite3_bind_int64(upsert_, ++column, deviceId);
        sqlite3_bind_int64(upsert_, ++column, key.first);
        sqlite3_bind_int64(upsert_, ++column, key.second);
        for (const int64_t value : LevelBucketValues(bucket))
            sqlite3_bind_int64(upsert_, ++column, value);
        const bool done = sqlite3_step(upsert_) == SQLITE_DONE;
        if (!done)
            error_ = LastError(connection_, "write levels");
        // Reset on failure as well, since a statement still in progress refuses new bindings. The
        // error is read first, while it is still the connection's latest.
        sqlite3_reset(upsert_);
        if (!done)
            return false;
    }
    return true;
}

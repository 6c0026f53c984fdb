#include "archive/SqliteRowInserter.h"

#include "archive/ArchiveSchema.h"
#include "records/DataSetLayout.h"

#include <sqlite3.h>

#include <QStringList>

SqliteRowInserter::SqliteRowInserter(sqlite3* connection) : connection_(connection)
{
    if (!connection_) {
        error_ = QSqlError(QStringLiteral("The SQLite driver gave no connection"), QString(),
                           QSqlError::ConnectionError);
        return;
    }
    if ((many_ = PrepareInsert(RowsPerStatement)))
        one_ = PrepareInsert(1);
}

SqliteRowInserter::~SqliteRowInserter()
{
    sqlite3_finalize(many_);
    sqlite3_finalize(one_);
}

sqlite3_stmt* SqliteRowInserter::PrepareInsert(size_t rows)
{
    const QStringList columns = DataSetInsertColumns();
    const QString row =
        QLatin1Char('(') + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    const QByteArray sql = QStringLiteral("INSERT INTO data_sets (%1) VALUES %2 ON CONFLICT DO NOTHING")
                               .arg(columns.join(QStringLiteral(", ")),
                                    QStringList(static_cast<qsizetype>(rows), row).join(QLatin1Char(',')))
                               .toUtf8();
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

bool SqliteRowInserter::Run(sqlite3_stmt* statement, int64_t deviceId, int64_t downloadId, const DataSetRecord* rows,
                            size_t count, size_t& added)
{
    int column = 0;
    for (size_t i = 0; i < count; ++i) {
        sqlite3_bind_int64(statement, ++column, deviceId);
        sqlite3_bind_int64(statement, ++column, downloadId);
        ForEachDataSetValue(rows[i], [&](uint32_t value) { sqlite3_bind_int64(statement, ++column, value); });
    }
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    if (done)
        added += static_cast<size_t>(sqlite3_changes(connection_));
    else
        error_ = LastError("insert");
    sqlite3_reset(statement);
    return done;
}

bool SqliteRowInserter::Insert(int64_t deviceId, int64_t downloadId, const DataSetRecord* rows, size_t count,
                               size_t& added)
{
    added = 0;
    size_t i = 0;
    for (; count - i >= RowsPerStatement; i += RowsPerStatement)
        if (!Run(many_, deviceId, downloadId, rows + i, RowsPerStatement, added))
            return false;
    for (; i < count; ++i)
        if (!Run(one_, deviceId, downloadId, rows + i, 1, added))
            return false;
    return true;
}

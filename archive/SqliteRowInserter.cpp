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
    // The rows actually added come back, for the levels: a row the device had counts once.
    const QByteArray sql = QStringLiteral("INSERT INTO data_sets (%1) VALUES %2 ON CONFLICT DO NOTHING RETURNING %3")
                               .arg(columns.join(QStringLiteral(", ")),
                                    QStringList(static_cast<qsizetype>(rows), row).join(QLatin1Char(',')),
                                    DataSetValueColumns().mid(LevelKeyFirst).join(QStringLiteral(", ")))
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
                            size_t count, size_t& added, LevelAccumulator& levels)
{
    int column = 0;
    for (size_t i = 0; i < count; ++i) {
        sqlite3_bind_int64(statement, ++column, deviceId);
        sqlite3_bind_int64(statement, ++column, downloadId);
        ForEachDataSetValue(rows[i], [&](uint32_t value) { sqlite3_bind_int64(statement, ++column, value); });
    }
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        LevelBucket::Key key;
        for (size_t i = 0; i < LevelKeyCount; ++i)
            key[i] = static_cast<uint32_t>(sqlite3_column_int64(statement, static_cast<int>(i)));
        levels.Add(key);
        ++added;
    }
    const bool done = step == SQLITE_DONE;
    if (!done)
        error_ = LastError("insert");
    sqlite3_reset(statement);
    return done;
}

bool SqliteRowInserter::Insert(int64_t deviceId, int64_t downloadId, const DataSetRecord* rows, size_t count,
                               size_t& added, LevelAccumulator& levels)
{
    added = 0;
    size_t i = 0;
    for (; count - i >= RowsPerStatement; i += RowsPerStatement)
        if (!Run(many_, deviceId, downloadId, rows + i, RowsPerStatement, added, levels))
            return false;
    for (; i < count; ++i)
        if (!Run(one_, deviceId, downloadId, rows + i, 1, added, levels))
            return false;
    return true;
}

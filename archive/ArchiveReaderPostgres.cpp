// PostgreSQL's side of reading back: a binary cursor in one read-only transaction, fetched
// a batch at a time through libpq, each wait within the archive's limit.
#include "archive/ArchiveReader.h"

#include <libpq-fe.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include <QSqlDatabase>
#include <QSqlError>
#include <QtEndian>

#include "archive/Archive.h"
#include "archive/DataSetRows.h"
#include "archive/DriverHandles.h"

namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

constexpr Oid Int8Type = 20;  // BIGINT

QSqlError ResultError(pg_conn* connection, const PGresult* result)
{
    QString message = QString::fromUtf8(result ? PQresultErrorMessage(result) : "").trimmed();
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
    const char* code = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return QSqlError(QStringLiteral("read"), message, QSqlError::StatementError,
                     QString::fromLatin1(code ? code : ""));
}

// Ends the read transaction however the reading ends, unless the connection is gone.
class ReadTransactionEnd {
public:
    explicit ReadTransactionEnd(std::function<void()> rollback) : rollback_(std::move(rollback)) {}
    ~ReadTransactionEnd() { rollback_(); }

private:
    std::function<void()> rollback_;
};

}  // namespace

ArchiveReader::Outcome ArchiveReader::ReadPostgres(int64_t deviceId, const ArchiveRange& range, DataSetTable& into,
                                                   const Progress& progress)
{
    pg_conn* connection = PostgresHandle(archive_.Database());
    if (!connection)
        archive_.Fail("read", QSqlError(QStringLiteral("read"), QStringLiteral("The PostgreSQL driver gave no connection"),
                                        QSqlError::ConnectionError));
    // Runs one statement, waiting for its answer within the archive's limit; throws for a
    // failure. Parameters go as text, results come in binary.
    const auto run = [&](const char* what, const QString& sql, std::initializer_list<int64_t> parameters,
                         ExecStatusType expected) {
        const QByteArray text = sql.toUtf8();
        std::string values[3];
        const char* pointers[3] = {};
        int count = 0;
        for (int64_t parameter : parameters) {
            values[count] = std::to_string(parameter);
            pointers[count] = values[count].c_str();
            ++count;
        }
        Result result(nullptr, &PQclear);
        archive_.Waiting(what, [&] {
            result.reset(PQexecParams(connection, text.constData(), count, nullptr, pointers, nullptr, nullptr, 1));
            return PQresultStatus(result.get()) == expected;
        });
        if (PQresultStatus(result.get()) != expected)
            archive_.Fail("read", ResultError(connection, result.get()));
        return result;
    };
    const auto value = [](const PGresult* result, int row, int column) {
        return qFromBigEndian<qint64>(PQgetvalue(result, row, column));
    };

    // Nothing was written: a rollback only closes the cursor and the snapshot. A failure
    // here is not the one to tell.
    const ReadTransactionEnd end([&] {
        if (archive_.lost_ || PQstatus(connection) != CONNECTION_OK || PQtransactionStatus(connection) == PQTRANS_IDLE)
            return;
        try {
            archive_.Waiting("a rollback", [&] {
                PQclear(PQexec(connection, "ROLLBACK"));
                return true;
            });
        } catch (const std::exception&) {
        }
    });
    run("an answer", QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"), {}, PGRES_COMMAND_OK);
    DownloadOffsets offsets;
    {
        const Result downloads = run("an answer", DownloadOffsetsSql(QStringLiteral("$1")),
                                     {deviceId}, PGRES_TUPLES_OK);
        for (int row = 0; row < PQntuples(downloads.get()); ++row) {
            // id BIGINT, utc_offset INTEGER
            const char* offset = PQgetvalue(downloads.get(), row, 1);
            offsets.Add(value(downloads.get(), row, 0), PQgetlength(downloads.get(), row, 1) == 8
                                                            ? static_cast<int32_t>(qFromBigEndian<qint64>(offset))
                                                            : qFromBigEndian<qint32>(offset));
        }
    }
    run("an answer",
        QStringLiteral("DECLARE kalvex_read NO SCROLL CURSOR FOR ") +
            DataSetRowsSql(QStringLiteral("$1"), QStringLiteral("$2"), QStringLiteral("$3")),
        {deviceId, range.from, range.to}, PGRES_COMMAND_OK);
    const QString fetch = QStringLiteral("FETCH FORWARD %1 FROM kalvex_read").arg(BatchRows);
    size_t read = 0;
    int64_t values[DataSetRowColumns];
    for (;;) {
        const Result batch = run("the archive's data sets", fetch, {}, PGRES_TUPLES_OK);
        const int rows = PQntuples(batch.get());
        if (rows > 0 && PQnfields(batch.get()) != DataSetRowColumns)
            archive_.Fail("read", QSqlError(QStringLiteral("read"), QStringLiteral("unexpected columns"),
                                            QSqlError::StatementError));
        for (int column = 0; rows > 0 && column < DataSetRowColumns; ++column)
            if (PQftype(batch.get(), column) != Int8Type || PQfformat(batch.get(), column) != 1)
                archive_.Fail("read", QSqlError(QStringLiteral("read"),
                                                QStringLiteral("column %1 is not a BIGINT").arg(column),
                                                QSqlError::StatementError));
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < DataSetRowColumns; ++column)
                values[column] = value(batch.get(), row, column);
            into.Append(DataSetRowRecord(values), offsets.Of(values[DataSetRowColumns - 1]));
        }
        read += static_cast<size_t>(rows);
        if (progress && !progress(read))
            return Outcome::Cancelled;
        if (static_cast<size_t>(rows) < BatchRows)
            break;
    }
    run("an answer", QStringLiteral("COMMIT"), {}, PGRES_COMMAND_OK);
    return Outcome::Complete;
}

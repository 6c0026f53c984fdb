// PostgreSQL's side of reading back: a binary COPY of the rows in one read-only transaction,
// taken in through libpq a batch at a time, each wait within the archive's limit.
#include "archive/ArchiveReader.h"

#include <libpq-fe.h>

#include <cstring>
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

QSqlError ResultError(pg_conn* connection, const PGresult* result)
{
    QString message = QString::fromUtf8(result ? PQresultErrorMessage(result) : "").trimmed();
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
    const char* code = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return QSqlError(QStringLiteral("read"), message, QSqlError::StatementError,
                     QString::fromLatin1(code ? code : ""));
}

// The rows of a binary COPY, one message at a time: the header before the first row, then
// per row its number of fields and each field's length and bytes, and -1 after the last.
class CopyRows {
public:
    explicit CopyRows(DataSetRowOrder& order) : order_(order) {}
    // False when the message is not what was asked for.
    bool Take(const char* data, int size)
    {
        const char* at = data;
        const char* const end = data + size;
        if (!headerSeen_) {
            static const char signature[11] = {'P', 'G', 'C', 'O', 'P', 'Y', '\n', '\377', '\r', '\n', '\0'};
            if (size < 19 || std::memcmp(at, signature, sizeof signature) != 0)
                return Damage();
            const quint32 extension = qFromBigEndian<quint32>(at + 15);
            at += 19;
            if (static_cast<quint32>(end - at) < extension)
                return Damage();
            at += extension;
            headerSeen_ = true;
        }
        DataSetRow row;
        while (at < end) {
            if (ended_ || end - at < 2)
                return Damage();
            const qint16 fields = qFromBigEndian<qint16>(at);
            at += 2;
            if (fields == -1) {
                ended_ = true;
                continue;
            }
            if (fields != DataSetRowColumns || end - at < DataSetRowColumns * 12)
                return Damage();
            for (int64_t& value : row) {
                if (qFromBigEndian<qint32>(at) != 8)
                    return Damage();
                value = qFromBigEndian<qint64>(at + 4);
                at += 12;
            }
            order_.Add(row);
            ++rows_;
        }
        return true;
    }
    size_t Rows() const { return rows_; }
    bool Ended() const { return ended_; }
    bool Damaged() const { return damaged_; }

private:
    bool Damage()
    {
        damaged_ = true;
        return false;
    }

    DataSetRowOrder& order_;
    size_t rows_ = 0;
    bool headerSeen_ = false, ended_ = false, damaged_ = false;
};

// Ends the read transaction however the reading ends, unless the connection is gone.
class ReadTransactionEnd {
public:
    explicit ReadTransactionEnd(std::function<void()> rollback) : rollback_(std::move(rollback)) {}
    ~ReadTransactionEnd() { rollback_(); }

private:
    std::function<void()> rollback_;
};

}  // namespace

ArchiveReader::Outcome ArchiveReader::ReadPostgres(int64_t deviceId, const ArchiveRange& range, const Visit& visit,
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

    // Asks the server to stop sending the rows and drops what it sent meanwhile.
    bool copying = false;
    const auto stop = [&] {
        if (PGcancel* cancel = PQgetCancel(connection)) {
            char reason[256];
            PQcancel(cancel, reason, sizeof reason);
            PQfreeCancel(cancel);
        }
        archive_.Waiting("the end of the data sets", [&] {
            char* buffer = nullptr;
            while (PQgetCopyData(connection, &buffer, 0) >= 0)
                PQfreemem(buffer);
            while (PGresult* result = PQgetResult(connection))
                PQclear(result);
            return true;
        });
        copying = false;
    };
    // Nothing was written: a rollback only ends the snapshot, or the transaction a stopped
    // COPY failed. A failure here is not the one to tell.
    const ReadTransactionEnd end([&] {
        try {
            if (copying && !archive_.lost_)
                stop();
            if (archive_.lost_ || PQstatus(connection) != CONNECTION_OK ||
                PQtransactionStatus(connection) == PQTRANS_IDLE)
                return;
            archive_.Waiting("a rollback", [&] {
                PQclear(PQexec(connection, "ROLLBACK"));
                return true;
            });
        } catch (const std::exception&) {
        }
    });
    run("an answer", QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"), {}, PGRES_COMMAND_OK);
    // Compiling the plan took longer than running it for every range a window reads.
    run("an answer", QStringLiteral("SET LOCAL jit = off"), {}, PGRES_COMMAND_OK);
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
    // The server streams the rows while they are taken in; COPY has no parameters, so the
    // numbers are written into the statement.
    run("an answer",
        QStringLiteral("COPY (%1) TO STDOUT (FORMAT binary)")
            .arg(DataSetRowsSql(QString::number(deviceId), QString::number(range.from), QString::number(range.to))),
        {}, PGRES_COPY_OUT);
    copying = true;
    DataSetRowOrder order(visit, offsets);
    CopyRows copy(order);
    while (copying) {
        bool failed = false;
        archive_.Waiting("the archive's data sets", [&] {
            for (const size_t until = copy.Rows() + BatchRows; copy.Rows() < until;) {
                char* buffer = nullptr;
                const int size = PQgetCopyData(connection, &buffer, 0);
                if (size < 0) {
                    copying = false;
                    failed = size != -1;
                    return !failed;
                }
                // Freed also when taking the row throws (the caller's own exception).
                const std::unique_ptr<char, void (*)(void*)> held(buffer, &PQfreemem);
                if (!copy.Take(held.get(), size))
                    return false;
            }
            return true;
        });
        if (copy.Damaged()) {
            stop();
            archive_.Fail("read", QSqlError(QStringLiteral("read"),
                                            QStringLiteral("the server sent data sets in an unexpected form"),
                                            QSqlError::StatementError));
        }
        if (failed)
            archive_.Fail("read", ResultError(connection, nullptr));
        if (!copying) {
            Result copied(nullptr, &PQclear);
            archive_.Waiting("an answer", [&] {
                copied.reset(PQgetResult(connection));
                while (PGresult* more = PQgetResult(connection))
                    PQclear(more);
                return true;
            });
            if (PQresultStatus(copied.get()) != PGRES_COMMAND_OK || !copy.Ended())
                archive_.Fail("read", ResultError(connection, copied.get()));
            order.Flush();
        }
        if (progress && !progress(order.Visited())) {
            if (copying)
                stop();
            return Outcome::Cancelled;
        }
    }
    run("an answer", QStringLiteral("COMMIT"), {}, PGRES_COMMAND_OK);
    return Outcome::Complete;
}

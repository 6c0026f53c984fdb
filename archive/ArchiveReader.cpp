/*
 * Reads a device's data sets back from the archive, or counts them beforehand. Reading into a
 * table goes through the read that takes a visitor, which picks the SQLite or PostgreSQL path and
 * turns a damaged value into an archive error naming the device and, where known, the time. The
 * SQLite path opens a transaction, loads the downloads' UTC offsets, then steps through the rows
 * and gives them to a row order object that hands them to the visitor. Progress is asked between
 * batches and once more at the end; a refusal stops the reading.
 */
#include "archive/ArchiveReader.h"

#include <sqlite3.h>

#include <memory>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include "archive/Archive.h"
#include "archive/ArchiveSchema.h"
#include "archive/DataSetRows.h"
#include "archive/DriverHandles.h"
#include "platform/runtime/UtcOffset.h"

namespace {

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// Takes the connection's latest error, so it has to be called right after the failing call, before
// another call on the same connection replaces the message and the code.
QSqlError SqliteError(sqlite3* connection, const char* what)
{
    // The extended code, as Qt's driver reports it, so that a busy archive is told apart.
    return QSqlError(QString::fromLatin1(what), QString::fromUtf8(sqlite3_errmsg(connection)),
                     QSqlError::StatementError, QString::number(sqlite3_extended_errcode(connection)));
}

// Ends the read transaction however the reading ends.
class SqliteReadTransaction {
public:
    explicit SqliteReadTransaction(sqlite3* connection) : connection_(connection)
    {
        // BEGIN fails when the connection is already in a transaction. began_ then stays false,
        // and the destructor does not commit a transaction that this object did not start.
        began_ = sqlite3_exec(connection_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~SqliteReadTransaction()
    {
        if (began_)
            sqlite3_exec(connection_, "COMMIT", nullptr, nullptr, nullptr);
    }
    bool Began() const { return began_; }

private:
    sqlite3* connection_;
    bool began_ = false;
};

// A value that is no whole number, as a message shows it: on one line, and not too long.
std::string SqliteValueText(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return "NULL";
    case SQLITE_BLOB:
        return "a blob of " + std::to_string(sqlite3_column_bytes(statement, column)) + " bytes";
    case SQLITE_FLOAT:
        // Seventeen significant digits, so that a value just beside a whole number, such as
        // 3.0000000000000004, is not shown as 3.
        return QString::number(sqlite3_column_double(statement, column), 'g', 17).toStdString();
    default: {
        QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
        for (QChar& c : text)
            if (c.category() == QChar::Other_Control)
                c = QLatin1Char(' ');
        if (text.size() > 40)
            text = text.left(40) + QStringLiteral("...");
        return "'" + text.toStdString() + "'";
    }
    }
}

}  // namespace

ArchiveReader::Outcome ArchiveReader::Read(int64_t deviceId, const ArchiveRange& range, DataSetTable& into,
                                           const Progress& progress)
{
    return Read(
        deviceId, range, [&into](const DataSetRecord& record, int32_t utcOffset) { into.Append(record, utcOffset); },
        progress);
}

ArchiveReader::Outcome ArchiveReader::Read(int64_t deviceId, const ArchiveRange& range, const Visit& visit,
                                           const Progress& progress)
{
    archive_.Ready();
    archive_.Settle();
    try {
        return archive_.Sqlite() ? ReadSqlite(deviceId, range, visit, progress)
                                 : ReadPostgres(deviceId, range, visit, progress);
    } catch (const BadDataSetValue& bad) {
        // The read has ended by now, so the device's name can be asked for.
        std::string device = "device " + std::to_string(deviceId);
        // The name only makes the message clearer: when the query fails or finds no row, the text
        // stays as, say, "device 7".
        try {
            QSqlQuery name = archive_.Run(QStringLiteral("SELECT name FROM devices WHERE id = ?"),
                                          {static_cast<qlonglong>(deviceId)}, "read");
            if (name.next())
                device = "'" + name.value(0).toString().toStdString() + "'";
        } catch (const ArchiveError&) {
            // The value's fault is the one to tell.
        }
        throw ArchiveError("The archive " + archive_.Target().DisplayName() + " holds a damaged data set of " + device +
                           (bad.timeSecs ? " at " + IsoDateTimeText(*bad.timeSecs) + "Z" : std::string()) + ": " +
                           bad.what() + ".");
    }
}

RangeEstimate ArchiveReader::Estimate(int64_t deviceId, const ArchiveRange& range)
{
    archive_.Ready();
    // BETWEEN includes both ends, and a range that starts after its stop, such as 1 to 0, counts
    // nothing.
    QSqlQuery count = archive_.Run(
        QStringLiteral("SELECT COUNT(*) FROM data_sets WHERE device_id = ? AND time_secs BETWEEN ? AND ?"),
        {static_cast<qlonglong>(deviceId), static_cast<qlonglong>(range.from), static_cast<qlonglong>(range.to)},
        "read");
    RangeEstimate estimate;
    if (count.next())
        estimate.dataSets = count.value(0).toLongLong();
    estimate.tableBytes = DataSetTable::BytesForRows(static_cast<size_t>(estimate.dataSets));
    return estimate;
}

ArchiveReader::Outcome ArchiveReader::ReadSqlite(int64_t deviceId, const ArchiveRange& range, const Visit& visit,
                                                 const Progress& progress)
{
    sqlite3* connection = SqliteHandle(archive_.Database());
    if (!connection)
        archive_.Fail("read", QSqlError(QStringLiteral("read"), QStringLiteral("The SQLite driver gave no connection"),
                                        QSqlError::ConnectionError));
    // The offsets and the rows from one snapshot of the archive.
    const SqliteReadTransaction transaction(connection);
    // The transaction is declared ahead of the statements, so on the way out they are finalized
    // before its COMMIT; one still being stepped would keep the snapshot open.
    if (!transaction.Began())
        archive_.Fail("read", SqliteError(connection, "begin"));

    const auto prepare = [&](const QString& sql) {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(connection, text.constData(), static_cast<int>(text.size()), &statement, nullptr) !=
            SQLITE_OK) {
            sqlite3_finalize(statement);
            archive_.Fail("read", SqliteError(connection, "prepare"));
        }
        // The device is the first parameter of both statements; the ends of the range follow as 2
        // and 3, bound below for the rows alone.
        sqlite3_bind_int64(statement, 1, deviceId);
        return Statement(statement, &sqlite3_finalize);
    };

    DownloadOffsets offsets;
    {
        const Statement downloads = prepare(DownloadOffsetsSql(QStringLiteral("?")));
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(downloads.get())) == SQLITE_ROW)
            offsets.Add(sqlite3_column_int64(downloads.get(), 0),
                        static_cast<int32_t>(sqlite3_column_int64(downloads.get(), 1)));
        // The loop stops alike after the last row and on an error. Unchecked, a failed read would
        // pass for a shorter list of offsets.
        if (step != SQLITE_DONE)
            archive_.Fail("read", SqliteError(connection, "read"));
    }

    const Statement rows = prepare(DataSetRowsSql(QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?")));
    sqlite3_bind_int64(rows.get(), 2, range.from);
    sqlite3_bind_int64(rows.get(), 3, range.to);
    DataSetRowOrder order(visit, offsets);
    DataSetRow values;
    size_t read = 0;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(rows.get())) == SQLITE_ROW) {
        // SQLite keeps whatever was written; read as a number, text would become 0.
        int notWhole = -1;
        // The first column at fault is kept for the message, but the loop goes on to fill the
        // rest, so that the record's time can be told when its own column holds a whole number.
        for (int column = 0; column < DataSetRowColumns; ++column) {
            if (notWhole < 0 && sqlite3_column_type(rows.get(), column) != SQLITE_INTEGER)
                notWhole = column;
            values[column] = sqlite3_column_int64(rows.get(), column);
        }
        if (notWhole >= 0) {
            constexpr int TimeSecs = static_cast<int>(TimeSecsField);
            // Thrown before the row is added, so its values are not handed on; rows before it may
            // already have reached the visitor.
            throw BadDataSetValue(notWhole, SqliteValueText(rows.get(), notWhole),
                                  sqlite3_column_type(rows.get(), TimeSecs) == SQLITE_INTEGER ? DataSetRowTime(values)
                                                                                              : std::nullopt,
                                  "a whole number");
        }
        order.Add(values);
        // Rows read set the pace, while the number told is of rows handed on. For 40000 rows
        // progress is asked after 16384 and 32768 here, then once at the end.
        if (++read % BatchRows == 0 && progress && !progress(order.Visited()))
            return Outcome::Cancelled;
    }
    if (step != SQLITE_DONE)
        archive_.Fail("read", SqliteError(connection, "read"));
    order.Flush();
    // A refusal here still gives Cancelled, though the reading is done and the rows are handed on.
    // An empty range is asked about too, with 0 rows.
    if (progress && !progress(order.Visited()))
        return Outcome::Cancelled;
    return Outcome::Complete;
}

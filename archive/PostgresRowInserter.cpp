/*
 * Adds a batch of data sets to PostgreSQL in one round trip by turning the rows into columns. The
 * constructor takes libpq's connection out of Qt's driver and prepares one INSERT on it. Insert
 * then fills one binary array a column and executes that statement, and the server's unnest puts
 * the rows together again by position. Both steps leave their failure in error_, so the caller
 * checks it after construction, before the first Insert.
 */
#include "archive/PostgresRowInserter.h"

#include <libpq-fe.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QStringList>
#include <QVariant>
#include <QtEndian>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "archive/ArchiveSchema.h"

namespace {

// The name belongs to the server session, so the connection must be the same one in the
// constructor and in Insert.
constexpr const char* StatementName = "kalvex_insert_data_sets";
// This sizes the placeholders, the type list and the parameter arrays, so it has to agree with
// DataSetInsertColumns and with 2 plus the number of values DataSetValues gives.
constexpr int Columns = 18;  // device, download, the data set's 16 values
constexpr Oid Int8ArrayType = 1016;
constexpr Oid Int8Type = 20;

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// PostgreSQL's binary form of a one-dimensional BIGINT array without nulls.
class BinaryArray {
public:
    explicit BinaryArray(size_t count)
    {
        // The header is five 4-byte words, and an element is a 4-byte length and 8 bytes of value:
        // 1000 rows take 20 + 12000 = 12020 bytes.
        bytes_.reserve(20 + count * 12);
        // In order: one dimension, no nulls, the element type, the number of elements, and the
        // index of the first one. The count is fixed here, so Add has to be called exactly that
        // many times.
        for (uint32_t word : {1u, 0u, static_cast<uint32_t>(Int8Type), static_cast<uint32_t>(count), 1u})
            Put(word);
    }
    void Add(int64_t value)
    {
        Put(uint32_t{8});
        Put(static_cast<uint64_t>(value));
    }
    const char* Data() const { return bytes_.data(); }
    int Size() const { return static_cast<int>(bytes_.size()); }

private:
    template <typename T>
    void Put(T value)
    {
        // The wire format is big-endian whatever the host, and the width sent is that of T, so
        // callers choose the type explicitly.
        const T big = qToBigEndian(value);
        bytes_.append(reinterpret_cast<const char*>(&big), sizeof big);
    }
    std::string bytes_;
};

// libpq gives a null result when it could not run the command at all; the message then comes from
// the connection and the SQLSTATE stays empty.
QSqlError ResultError(const PGresult* result, pg_conn* connection)
{
    const char* code = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* message = result ? PQresultErrorMessage(result) : PQerrorMessage(connection);
    return QSqlError(QStringLiteral("insert"), QString::fromUtf8(message).trimmed(), QSqlError::StatementError,
                     QString::fromLatin1(code ? code : ""));
}

}  // namespace

PostgresRowInserter::PostgresRowInserter(const QSqlDatabase& db)
{
    // Qt's driver hands its connection out as libpq's PGconn*, named by the struct's own name.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    const char* type = handle.isValid() ? handle.typeName() : "";
    // The type name is checked before the cast, as constData() is an untyped pointer to the stored
    // handle. A null handle of the right type fails here too.
    if ((qstrcmp(type, "PGconn*") != 0 && qstrcmp(type, "pg_conn*") != 0) ||
        !(connection_ = *static_cast<pg_conn* const*>(handle.constData()))) {
        error_ = QSqlError(QStringLiteral("The PostgreSQL driver gave no connection"), QString(),
                           QSqlError::ConnectionError);
        return;
    }
    const QStringList columns = DataSetInsertColumns();
    QStringList arrays;
    for (int i = 1; i <= Columns; ++i)
        arrays << QStringLiteral("$%1").arg(i);
    const QByteArray sql = QStringLiteral("INSERT INTO data_sets (%1) SELECT * FROM unnest(%2) ON CONFLICT DO NOTHING")
                               .arg(columns.join(QStringLiteral(", ")), arrays.join(QStringLiteral(", ")))
                               .toUtf8();
    // The types are declared because unnest is polymorphic and cannot infer them from bare
    // placeholders.
    const std::vector<Oid> types(Columns, Int8ArrayType);
    const Result prepared(PQprepare(connection_, StatementName, sql.constData(), Columns, types.data()), &PQclear);
    if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
        error_ = ResultError(prepared.get(), connection_);
}

// The batch is one statement, so it goes in whole or fails whole, with `added` left at 0. After a
// server error PostgreSQL refuses further statements in the surrounding transaction until it is
// rolled back.
bool PostgresRowInserter::Insert(int64_t deviceId, int64_t downloadId, const DataSetRecord* rows, size_t count,
                                 size_t& added)
{
    added = 0;
    std::vector<BinaryArray> arrays(Columns, BinaryArray(count));
    for (size_t i = 0; i < count; ++i) {
        arrays[0].Add(deviceId);
        arrays[1].Add(downloadId);
        // The first two arrays hold the ids, repeated for each row so that all arrays have equal
        // length; the values go to arrays 2 to 17.
        size_t at = 2;
        for (int64_t value : DataSetValues(rows[i]))
            arrays[at++].Add(value);
    }
    const char* values[Columns];
    int lengths[Columns];
    int formats[Columns];
    for (int c = 0; c < Columns; ++c) {
        // The pointers are taken after the last Add, since appending can move the bytes, and
        // `arrays` has to live until the call below returns.
        values[c] = arrays[static_cast<size_t>(c)].Data();
        lengths[c] = arrays[static_cast<size_t>(c)].Size();
        formats[c] = 1;
    }
    const Result result(PQexecPrepared(connection_, StatementName, Columns, values, lengths, formats, 0), &PQclear);
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
        error_ = ResultError(result.get(), connection_);
        return false;
    }
    // The count comes as text and leaves out rows skipped on conflict: 1000 sent with 50 already
    // stored gives "950".
    added = static_cast<size_t>(std::strtoull(PQcmdTuples(result.get()), nullptr, 10));
    return true;
}

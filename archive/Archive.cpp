/*
 * Builds or upgrades the archive's tables when it is opened, then registers devices, records
 * downloads, stores data sets and answers queries on them. Ordinary statements go through Prepare,
 * which first settles the pipeline, because pipeline and Qt queries share one connection. Store
 * takes one of two paths: PostgreSQL rows go through the pipeline and their result comes back in a
 * callback, while SQLite rows, their levels and the download's counts are written in one local
 * transaction. A wait that was cut short sets lost_ and stopped_, which decide whether a later
 * call gets a new connection.
 */
#include "archive/Archive.h"

#include "platform/runtime/ProgramSettings.h"
#include "platform/runtime/StopRequest.h"

#include <algorithm>
#include <array>

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QSysInfo>
#include <QVariant>

#include "archive/ArchiveSchema.h"
#include "archive/DriverHandles.h"
#include "archive/DataLevels.h"
#include "archive/PostgresPipeline.h"
#include "archive/SqliteLevelWriter.h"
#include "archive/SqliteRowInserter.h"

namespace {

// The key of PostgreSQL's advisory lock under which the schema is built or upgraded.
constexpr qlonglong SchemaLockKey = 0x4B616C7665784172;  // "KalvexAr"

// An empty optional becomes a null that still has an integer type, so it is bound as SQL NULL.
// Values are widened to signed 64 bits, which keeps a uint32_t such as 4294967295 positive.
template <typename T>
QVariant Optional(const std::optional<T>& value)
{
    return value ? QVariant::fromValue(static_cast<qlonglong>(*value)) : QVariant(QMetaType(QMetaType::LongLong));
}

// Reads through 64 bits, since times above 2147483647 do not fit a signed 32-bit integer. The
// value must lie within 0 to 4294967295; the cast would wrap anything else.
uint32_t U32(const QVariant& value)
{
    return static_cast<uint32_t>(value.toLongLong());
}

}  // namespace

QSqlQuery Archive::Prepare(const QString& sql)
{
    // Answers still due to the pipeline must be read before Qt's driver uses the same connection.
    // This throws if that wait is cut short.
    Settle();
    QSqlQuery query(Database());
    // Qt needs this set before the statement is prepared. Rows can then be read once, in order,
    // and callers must not step back.
    query.setForwardOnly(true);
    if (!Waiting("an answer", [&] { return query.prepare(sql); }))
        Fail("use", query.lastError());
    return query;
}

void Archive::Exec(QSqlQuery& query, const char* what)
{
    if (!Waiting("an answer", [&] { return query.exec(); }))
        Fail(what, query.lastError());
}

// Calls do not nest: each one begins and ends a transaction of its own, so `work` must not call
// InTransaction again. Results leave through captured variables, as `work` returns nothing.
void Archive::InTransaction(const std::function<void()>& work)
{
    Transaction();
    try {
        work();
    } catch (...) {
        Rollback();
        throw;
    }
    Commit();
}

// The values must match the question marks in number and order. The query comes back executed but
// standing before its first row, so callers call next() before reading a value.
QSqlQuery Archive::Run(const QString& sql, const QList<QVariant>& values, const char* what)
{
    QSqlQuery query = Prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    Exec(query, what);
    return query;
}

void Archive::PrepareSchema()
{
    std::optional<int> version = ReadSchemaVersion();
    // Reading out accepts an older schema as it is. foundVersion_ then tells readers such as
    // ArchiveChannels which tables they can expect.
    if (opening_.readOnly) {
        if (!version)
            throw ArchiveError("There is no archive at " + target_.DisplayName() + ".");
        foundVersion_ = *version;
        return;
    }
    // Only now, with the file known to be empty or this program's, may anything change.
    if (Sqlite())
        UseWal();
    // The usual case, which takes no lock. ReadSchemaVersion has already thrown for a newer
    // schema, so the version here equals SchemaVersion.
    if (version && *version >= SchemaVersion) {
        foundVersion_ = *version;
        return;
    }
    // Several programs may open a fresh or older archive at once: it is built or upgraded
    // once, under a lock, with the version read again inside it (SQLite's write lock is
    // taken at the transaction's start).
    InTransaction([&] {
        // The lock lasts until the transaction ends, so nothing releases it explicitly. A second
        // program waits here and then reads the version the first one committed.
        if (!Sqlite())
            Run(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {SchemaLockKey}, "lock");
        version = ReadSchemaVersion();
        // Keeps the version from before the upgrade, with 0 for an empty database. An archive at 7
        // leaves 7 here and runs steps 8 and 9; if another program has just upgraded it, this
        // reads 9 and no step runs.
        foundVersion_ = version.value_or(0);
        if (foundVersion_ < SchemaVersion)
            Migrate(foundVersion_, SchemaVersion);
    });
}

// Has three outcomes: nothing for an empty database, a version from 1 to SchemaVersion for an
// archive of this program, and an exception for the rest. PrepareSchema relies on this check
// coming before its first change.
std::optional<int> Archive::ReadSchemaVersion()
{
    QSqlDatabase db = Database();
    QStringList tables;
    const auto readTables = [&] {
        Waiting("the list of tables", [&] {
            tables = db.tables(QSql::Tables);
            return true;
        });
    };
    readTables();
    // Built when thrown, not here, so the message fits the latest list of tables, including one
    // read a second time.
    const auto foreign = [&] {
        return ArchiveError(target_.DisplayName() + " is not an archive of this program: it holds " +
                            (tables.isEmpty() ? "another program's data." : "other tables."));
    };
    if (!tables.contains(QStringLiteral("archive_meta"))) {
        if (HoldsNothing(tables))
            return std::nullopt;
        // Found empty and then not: another program has built its archive in between (the
        // tables and the meta are committed together), which a second look shows.
        if (tables.isEmpty())
            readTables();
        if (!tables.contains(QStringLiteral("archive_meta")))
            throw foreign();
    }
    QSqlQuery meta = Run(QStringLiteral("SELECT name, value FROM archive_meta"), {}, "read");
    QString application;
    int version = 0;
    while (meta.next()) {
        if (meta.value(0).toString() == QLatin1String("application"))
            application = meta.value(1).toString();
        else if (meta.value(0).toString() == QLatin1String("schema_version"))
            version = meta.value(1).toInt();
    }
    // The version starts at 0 and toInt gives 0 for text that is no number, so a missing or
    // unreadable schema_version is refused just like another application's name.
    if (application != QLatin1String(ArchiveApplicationName) || version < 1)
        throw foreign();
    if (version > Archive::SchemaVersion)
        throw ArchiveError("The archive " + target_.DisplayName() + " has schema version " + std::to_string(version) +
                           ", newer than this program's " + std::to_string(Archive::SchemaVersion) +
                           ": use a newer " + ProgramTitle + ".");
    return version;
}

bool Archive::HoldsNothing(const QStringList& tables)
{
    if (!tables.isEmpty())
        return false;
    if (!Sqlite())
        return true;
    // A view or a trigger without tables, or the numbers other programs mark their files
    // with, belong to someone else as much as a table does.
    QSqlQuery anything = Run(QStringLiteral("SELECT (SELECT COUNT(*) FROM sqlite_master) + "
                                            "((SELECT user_version FROM pragma_user_version) <> 0) + "
                                            "((SELECT application_id FROM pragma_application_id) <> 0)"),
                             {}, "read");
    // The sum is 0 only when all three parts are: a file with one view and a user_version of 3
    // gives 1 + 1 + 0 = 2 and is refused. A missing row also counts as not empty.
    return anything.next() && anything.value(0).toLongLong() == 0;
}

// Must run inside the caller's transaction, so that a failing step undoes the earlier ones too.
// Steps run in order from the one after `from`; an empty database starts at 0 and passes through
// all of them.
void Archive::Migrate(int from, int to)
{
    const ArchiveDialect dialect =
        target_.kind == ArchiveTarget::Kind::SqliteFile ? ArchiveDialect::Sqlite : ArchiveDialect::Postgres;
    for (int version = from + 1; version <= to; ++version) {
        // Fixed text without values; PostgreSQL cannot prepare table definitions.
        for (const QString& statement : ArchiveSchemaStep(version, dialect)) {
            QSqlQuery step(Database());
            if (!Waiting("an answer", [&] { return step.exec(statement); }))
                Fail("upgrade", step.lastError());
        }
        // Runs straight after the step of that version and before any later step, so it works on
        // the schema as it stands at that point.
        if (version == LevelsSchemaVersion)
            FillLevels();
    }
    // Both entries are written afresh, which serves new and upgraded archives alike. As this
    // commits together with the tables, other programs never see a new version number over old
    // tables.
    Run(QStringLiteral("DELETE FROM archive_meta"), {}, "upgrade");
    const QString insert = QStringLiteral("INSERT INTO archive_meta (name, value) VALUES (?, ?)");
    Run(insert, {QStringLiteral("application"), QString::fromLatin1(ArchiveApplicationName)}, "upgrade");
    Run(insert, {QStringLiteral("schema_version"), QString::number(to)}, "upgrade");
}

std::optional<int64_t> Archive::FindDevice(const std::string& name)
{
    Ready();
    QSqlQuery find = Run(QStringLiteral("SELECT id FROM devices WHERE name = ?"), {QString::fromStdString(name)}, "read");
    if (!find.next())
        return std::nullopt;
    return find.value(0).toLongLong();
}

int64_t Archive::DeviceId(const std::string& name)
{
    // The same rule on both back ends: SQLite would store any bytes and any length.
    const std::string problem = DeviceNameProblem(name);
    if (!problem.empty())
        throw ArchiveError("Cannot store the device in the archive " + target_.DisplayName() + ": " + problem + ".");
    Ready();
    std::optional<int64_t> id;
    InTransaction([&] {
        // A known name is not an error but inserts nothing, so the insert cannot be relied on for
        // an id. The lookup that follows, in the same transaction, finds new and existing devices
        // alike.
        Run(QStringLiteral("INSERT INTO devices (name) VALUES (?) ON CONFLICT DO NOTHING"),
            {QString::fromStdString(name)}, "write to");
        id = FindDevice(name);
    });
    if (!id)
        throw ArchiveError("Cannot write to the archive " + target_.DisplayName() + ": the device was not stored.");
    return *id;
}

int64_t Archive::BeginDownload(int64_t deviceId, const DownloadRequest& request)
{
    Ready();
    std::optional<int64_t> id;
    // The order must match the column list of the INSERT below. Fields the request lacks are
    // stored as NULL, and the collector's name is cut to 256 characters.
    QList<QVariant> values{static_cast<qlonglong>(deviceId), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                           Optional(request.rangeStart), Optional(request.rangeStop), Optional(request.utcOffset),
                           QStringLiteral("incomplete"),
                           (opening_.collector.isEmpty() ? QSysInfo::machineHostName() : opening_.collector)
                               .left(MaxDeviceNameLength)};
    // The query lives only inside the lambda, so the statement returning the id is finished before
    // the commit.
    InTransaction([&] {
        QSqlQuery insert = Run(QStringLiteral("INSERT INTO downloads (device_id, started_at, range_start, range_stop, "
                                              "utc_offset, ending, collector) VALUES (?, ?, ?, ?, ?, ?, ?) "
                                              "RETURNING id"),
                               values, "write to");
        if (insert.next())
            id = insert.value(0).toLongLong();
    });
    if (!id)
        throw ArchiveError("Cannot write to the archive " + target_.DisplayName() + ": the download was not stored.");
    return *id;
}

// Used by Store for SQLite, inside its transaction. The inserter is kept only once it was prepared
// without error, so a failed attempt is made again at the next call. `levels` gathers across
// batches what WriteLevels then writes.
size_t Archive::InsertRows(int64_t deviceId, int64_t downloadId, const DataSetRecord* rows, size_t count,
                           LevelAccumulator& levels)
{
    if (!insert_) {
        std::unique_ptr<RowInserter> insert = std::make_unique<SqliteRowInserter>(SqliteHandle(Database()));
        if (insert->Error().isValid())
            Fail("use", insert->Error());
        insert_ = std::move(insert);
    }
    size_t added = 0;
    if (!insert_->Insert(deviceId, downloadId, rows, count, added, levels))
        Fail("write to", insert_->Error());
    return added;
}

void Archive::WriteLevels(int64_t deviceId, const LevelAccumulator& levels)
{
    if (!levels_) {
        auto writer = std::make_unique<SqliteLevelWriter>(SqliteHandle(Database()));
        if (writer->Error().isValid())
            Fail("use", writer->Error());
        levels_ = std::move(writer);
    }
    if (!levels_->Write(deviceId, levels))
        Fail("write to", levels_->Error());
}

// pipeline_ is set only after the preparation succeeded; a failed pipeline is dropped and the next
// call builds another.
PostgresPipeline& Archive::Pipeline()
{
    if (!pipeline_) {
        Settle();
        std::unique_ptr<PostgresPipeline> pipeline;
        Waiting("the insert of data sets to be prepared", [&] {
            pipeline = std::make_unique<PostgresPipeline>(PostgresHandle(Database()), LimitMs());
            return !pipeline->Error().isValid();
        });
        if (pipeline->Error().isValid())
            Fail("use", pipeline->Error());
        pipeline_ = std::move(pipeline);
    }
    return *pipeline_;
}

// Throws only when the wait itself was cut short. A commit the server refused is reported to that
// commit's callback instead, so callers who need the outcome must look there.
void Archive::Settle()
{
    if (!pipeline_)
        return;
    pipeline_->Wait();
    const WaitCut cut = pipeline_->Cut();
    if (cut != WaitCut::None) {
        // Marks the connection as unusable before throwing, so that the next Ready does not go on
        // with it.
        lost_ = true;
        stopped_ = cut == WaitCut::Stopped;
        throw CutError(cut, "the commit of data sets");
    }
}

void Archive::Send(int64_t deviceId, int64_t downloadId, const DataSetRecord* rows, size_t count)
{
    Ready();
    PostgresPipeline& pipeline = Pipeline();
    // Splits the rows into batches: 2500 rows go out as 1000, 1000 and 500, and a count of 0 sends
    // nothing.
    for (size_t first = 0; first < count; first += BatchRows)
        if (!pipeline.Send(deviceId, downloadId, rows + first, std::min(BatchRows, count - first)))
            Fail("write to", pipeline.Error());
}

void Archive::SendCommit(int64_t downloadId, int64_t received, Committed committed)
{
    Ready();
    PostgresPipeline& pipeline = Pipeline();
    // The callback uses this archive, which must therefore still exist when the answer arrives.
    const bool sent = pipeline.Commit(downloadId, received, [this, committed](size_t added, const QSqlError& error) {
        if (error.isValid()) {
            // The answer came from this connection's pipeline, which is the current one.
            const WaitCut cut = pipeline_ ? pipeline_->Cut() : WaitCut::None;
            if (cut != WaitCut::None) {
                lost_ = true;
                stopped_ = cut == WaitCut::Stopped;
            }
            const ArchiveError failure =
                cut != WaitCut::None ? CutError(cut, "the commit of data sets") : Failure("write to", error);
            // The error lives only for the length of this call; a callback that needs it later
            // must copy it, as Store does.
            committed(0, &failure);
        } else {
            committed(added, nullptr);
        }
    });
    if (!sent)
        Fail("write to", pipeline.Error());
}

void Archive::Wait()
{
    Ready();
    Settle();
}

size_t Archive::Store(int64_t deviceId, int64_t downloadId, const std::vector<DataSetRecord>& rows, int64_t received)
{
    Ready();
    if (Pipelined()) {
        std::optional<size_t> added;
        std::optional<ArchiveError> failure;
        Send(deviceId, downloadId, rows.data(), rows.size());
        SendCommit(downloadId, received, [&](size_t count, const ArchiveError* error) {
            if (error)
                failure = *error;
            else
                added = count;
        });
        // The callback writes to this function's locals, so its answer has to be in before they
        // are read.
        Settle();
        if (failure)
            throw *failure;
        if (!added)
            throw ArchiveError("Cannot write to the archive " + target_.DisplayName() + ": no answer to a commit.");
        return *added;
    }
    size_t added = 0;
    // Each bucket the rows touch is merged into the levels once, with the rows it summarises.
    LevelAccumulator levels;
    // Rows, levels and the download's counts are committed together or not at all, so the levels
    // cannot run ahead of the rows they summarise.
    InTransaction([&] {
        for (size_t first = 0; first < rows.size(); first += BatchRows)
            added += InsertRows(deviceId, downloadId, rows.data() + first, std::min(BatchRows, rows.size() - first),
                                levels);
        WriteLevels(deviceId, levels);
        // The received count is replaced by the caller's running total, while the added count
        // grows: two calls adding 1000 and 400 rows leave 1400.
        Run(QStringLiteral(
                "UPDATE downloads SET data_sets_received = ?, data_sets_added = data_sets_added + ? WHERE id = ?"),
            {static_cast<qlonglong>(received), static_cast<qlonglong>(added), static_cast<qlonglong>(downloadId)},
            "write to");
    });
    return added;
}

void Archive::FinishDownload(int64_t downloadId, const std::string& ending, int64_t received, DownloadEnding endedBy,
                             const std::string& reason)
{
    // Recorded after a stop too, within a grace of its own: on a new connection where the
    // stop cut the last one short.
    const EndRecordGrace grace;
    // A stop would otherwise keep Ready from connecting again. Trading stopped_ for lost_ makes it
    // open a new connection for this last record.
    if (stopped_ && RequestedStop() != 0) {
        stopped_ = false;
        lost_ = true;
    }
    Ready();
    InTransaction([&] {
        // Without a key for the ending, both ended_by and end_reason stay NULL, even if a reason
        // was given.
        const std::string key = DownloadEndingKey(endedBy);
        const QVariant none(QMetaType::fromType<QString>());
        Run(QStringLiteral("UPDATE downloads SET ending = ?, data_sets_received = ?, ended_by = ?, end_reason = ? "
                           "WHERE id = ?"),
            {QString::fromStdString(ending).left(256), static_cast<qlonglong>(received),
             key.empty() ? none : QVariant(QString::fromStdString(key)),
             key.empty() || reason.empty() ? none : QVariant(QString::fromStdString(reason).left(256)),
             static_cast<qlonglong>(downloadId)},
            "write to");
    });
}

std::optional<uint32_t> Archive::LastRecordSecs(int64_t deviceId, std::optional<uint32_t> upTo)
{
    Ready();
    // Without `upTo` the bound is the largest 32-bit time, so one statement serves both cases. MAX
    // over no rows still returns one row, holding NULL, hence the isNull check below.
    QSqlQuery last = Run(QStringLiteral("SELECT MAX(time_secs) FROM data_sets WHERE device_id = ? AND time_secs <= ?"),
                         {static_cast<qlonglong>(deviceId), static_cast<qlonglong>(upTo.value_or(0xFFFFFFFFu))},
                         "read");
    if (!last.next() || last.value(0).isNull())
        return std::nullopt;
    return U32(last.value(0));
}

// Strictly later: a data set at exactly `secs` is not counted, so the result of LastRecordSecs can
// be passed in directly. With nothing later, both fields stay 0.
LaterDataSets Archive::DataSetsAfter(int64_t deviceId, uint32_t secs)
{
    Ready();
    QSqlQuery later = Run(QStringLiteral("SELECT COUNT(*), MAX(time_secs) FROM data_sets WHERE device_id = ? AND "
                                         "time_secs > ?"),
                          {static_cast<qlonglong>(deviceId), static_cast<qlonglong>(secs)}, "read");
    LaterDataSets result;
    if (later.next() && !later.value(1).isNull()) {
        result.count = later.value(0).toLongLong();
        result.newestSecs = U32(later.value(1));
    }
    return result;
}

// `visit` runs while the statement is still open and must take what it needs from the row before
// returning. An exception it throws ends the reading and reaches the caller.
void Archive::ForEachRow(const QString& sql, const QList<QVariant>& values,
                         const std::function<void(const QSqlQuery& row)>& visit)
{
    Ready();
    QSqlQuery select = Prepare(sql);
    for (const QVariant& value : values)
        select.addBindValue(value);
    Exec(select, "read");
    // next() gives false both at the end and on an error. The inner call therefore reports success
    // either way, and lastError after the loop tells the two apart.
    const auto next = [&] {
        bool more = false;
        Waiting("an answer", [&] {
            more = select.next();
            return true;
        });
        return more;
    };
    while (next())
        visit(select);
    if (select.lastError().isValid())
        Fail("read", select.lastError());
}

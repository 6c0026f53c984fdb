#include "archive/Archive.h"

#include <array>

#include <QAtomicInt>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include "archive/ArchiveSchema.h"
#include "archive/PostgresPipeline.h"
#include "archive/SqliteRowInserter.h"

namespace {

QAtomicInt connectionCount;

// SQLite's primary result codes (the low byte of an extended code).
constexpr int SqliteBusy = 5;
constexpr int SqliteLocked = 6;
constexpr int SqliteNotADatabase = 26;

int SqlitePrimaryCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xFF) : -1;
}

QString ErrorText(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("the database gave no reason");
    return text;
}

template <typename T>
QVariant Optional(const std::optional<T>& value)
{
    return value ? QVariant::fromValue(static_cast<qlonglong>(*value)) : QVariant(QMetaType(QMetaType::LongLong));
}

uint32_t U32(const QVariant& value)
{
    return static_cast<uint32_t>(value.toLongLong());
}

}  // namespace

Archive::Archive(const ArchiveTarget& target, int busyTimeoutMs, int schemaVersion)
    : target_(target),
      connectionName_(QStringLiteral("kalvex-archive-%1").arg(connectionCount.fetchAndAddRelaxed(1))),
      busyTimeoutMs_(busyTimeoutMs)
{
    try {
        OpenConnection(busyTimeoutMs);
        PrepareSchema(schemaVersion);
    } catch (...) {
        insert_.reset();
        pipeline_.reset();
        QSqlDatabase::removeDatabase(connectionName_);
        throw;
    }
}

Archive::~Archive()
{
    insert_.reset();
    pipeline_.reset();
    {
        QSqlDatabase db = Database();
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

QSqlDatabase Archive::Database() const
{
    return QSqlDatabase::database(connectionName_, false);
}

void Archive::OpenConnection(int busyTimeoutMs)
{
    const bool sqlite = target_.kind == ArchiveTarget::Kind::SqliteFile;
    const QString driver = sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw ArchiveError("The archive needs Qt's " + driver.toStdString() +
                           " database driver, which is not installed.");
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, connectionName_);
    if (sqlite) {
        db.setDatabaseName(target_.path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    } else {
        // The password comes from PGPASSWORD or ~/.pgpass, which libpq reads itself.
        db.setHostName(target_.host);
        db.setPort(target_.port);
        db.setUserName(target_.user);
        db.setDatabaseName(target_.database);
        db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(std::max(1, busyTimeoutMs / 1000)));
    }
    if (!db.open())
        throw ArchiveError(std::string(sqlite ? "Cannot open the archive " : "Cannot connect to the archive ") +
                           target_.DisplayName() + ": " + ErrorText(db.lastError()).toStdString());
    if (sqlite) {
        // WAL lets readers (a dashboard, an export) go on while a download writes.
        QSqlQuery wal(db);
        if (!wal.exec(QStringLiteral("PRAGMA journal_mode=WAL"))) {
            if (SqlitePrimaryCode(wal.lastError()) == SqliteNotADatabase)
                throw ArchiveError(target_.DisplayName() + " is not an archive of this program (" +
                                   ErrorText(wal.lastError()).toStdString() + ").");
            Fail("open", wal.lastError());
        }
        // In WAL mode NORMAL keeps the archive consistent through a crash of the program or
        // the system; only a power cut may lose the last commits.
        for (const char* pragma : {"PRAGMA foreign_keys=ON", "PRAGMA synchronous=NORMAL"}) {
            QSqlQuery setting(db);
            if (!setting.exec(QString::fromLatin1(pragma)))
                Fail("open", setting.lastError());
        }
    }
}

ArchiveError Archive::Failure(const std::string& what, const QSqlError& error) const
{
    if (IsLocked(error))
        return ArchiveError("The archive " + target_.DisplayName() + " is locked by another process (waited " +
                            std::to_string(busyTimeoutMs_) + " ms): " + ErrorText(error).toStdString() + ".");
    return ArchiveError("Cannot " + what + " the archive " + target_.DisplayName() + ": " +
                        ErrorText(error).toStdString() + ".");
}

void Archive::Fail(const std::string& what, const QSqlError& error)
{
    throw Failure(what, error);
}

bool Archive::IsLocked(const QSqlError& error) const
{
    if (target_.kind != ArchiveTarget::Kind::SqliteFile)
        return false;
    const int code = SqlitePrimaryCode(error);
    return code == SqliteBusy || code == SqliteLocked;
}

QSqlQuery Archive::Prepare(const QString& sql)
{
    Settle();
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        Fail("use", query.lastError());
    return query;
}

void Archive::Exec(QSqlQuery& query, const char* what)
{
    if (!query.exec())
        Fail(what, query.lastError());
}

void Archive::Transaction()
{
    Settle();
    QSqlDatabase db = Database();
    if (target_.kind == ArchiveTarget::Kind::SqliteFile) {
        // Take the write lock at once, so that a busy archive waits here, not half-way.
        QSqlQuery begin(db);
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
            Fail("write to", begin.lastError());
        return;
    }
    if (!db.transaction())
        Fail("write to", db.lastError());
}

void Archive::Commit()
{
    QSqlDatabase db = Database();
    if (target_.kind == ArchiveTarget::Kind::SqliteFile) {
        QSqlQuery commit(db);
        if (!commit.exec(QStringLiteral("COMMIT"))) {
            const QSqlError error = commit.lastError();
            Rollback();
            Fail("write to", error);
        }
        return;
    }
    if (!db.commit()) {
        const QSqlError error = db.lastError();
        Rollback();
        Fail("write to", error);
    }
}

void Archive::Rollback()
{
    QSqlDatabase db = Database();
    if (target_.kind == ArchiveTarget::Kind::SqliteFile) {
        QSqlQuery rollback(db);
        rollback.exec(QStringLiteral("ROLLBACK"));
    } else {
        db.rollback();
    }
}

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

QSqlQuery Archive::Run(const QString& sql, const QList<QVariant>& values, const char* what)
{
    QSqlQuery query = Prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    Exec(query, what);
    return query;
}

void Archive::PrepareSchema(int schemaVersion)
{
    QSqlDatabase db = Database();
    // Reading the table list also tells a foreign SQLite file by its error.
    const QStringList tables = db.tables(QSql::Tables);
    if (tables.isEmpty()) {
        InTransaction([&] { Migrate(0, schemaVersion); });
        foundVersion_ = 0;
        return;
    }
    const auto foreign = [this] {
        return ArchiveError(target_.DisplayName() + " is not an archive of this program: it holds other tables.");
    };
    if (!tables.contains(QStringLiteral("archive_meta")))
        throw foreign();
    QSqlQuery meta = Run(QStringLiteral("SELECT name, value FROM archive_meta"), {}, "read");
    QString application;
    int version = 0;
    while (meta.next()) {
        if (meta.value(0).toString() == QLatin1String("application"))
            application = meta.value(1).toString();
        else if (meta.value(0).toString() == QLatin1String("schema_version"))
            version = meta.value(1).toInt();
    }
    if (application != QLatin1String(ArchiveApplicationName) || version < 1)
        throw foreign();
    foundVersion_ = version;
    if (version > Archive::SchemaVersion)
        throw ArchiveError("The archive " + target_.DisplayName() + " has schema version " + std::to_string(version) +
                           ", newer than this program's " + std::to_string(Archive::SchemaVersion) +
                           ": use a newer Kalvex Digital Logger Client.");
    if (version < schemaVersion)
        InTransaction([&] { Migrate(version, schemaVersion); });
}

void Archive::Migrate(int from, int to)
{
    const ArchiveDialect dialect =
        target_.kind == ArchiveTarget::Kind::SqliteFile ? ArchiveDialect::Sqlite : ArchiveDialect::Postgres;
    for (int version = from + 1; version <= to; ++version) {
        // Fixed text without values; PostgreSQL cannot prepare table definitions.
        for (const QString& statement : ArchiveSchemaStep(version, dialect)) {
            QSqlQuery step(Database());
            if (!step.exec(statement))
                Fail("upgrade", step.lastError());
        }
    }
    Run(QStringLiteral("DELETE FROM archive_meta"), {}, "upgrade");
    const QString insert = QStringLiteral("INSERT INTO archive_meta (name, value) VALUES (?, ?)");
    Run(insert, {QStringLiteral("application"), QString::fromLatin1(ArchiveApplicationName)}, "upgrade");
    Run(insert, {QStringLiteral("schema_version"), QString::number(to)}, "upgrade");
}

std::optional<int64_t> Archive::FindDevice(const std::string& name)
{
    QSqlQuery find = Run(QStringLiteral("SELECT id FROM devices WHERE name = ?"), {QString::fromStdString(name)}, "read");
    if (!find.next())
        return std::nullopt;
    return find.value(0).toLongLong();
}

int64_t Archive::DeviceId(const std::string& name)
{
    std::optional<int64_t> id;
    InTransaction([&] {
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
    std::optional<int64_t> id;
    InTransaction([&] {
        QSqlQuery insert = Run(
            QStringLiteral("INSERT INTO downloads (device_id, started_at, range_start, range_stop, utc_offset, ending) "
                           "VALUES (?, ?, ?, ?, ?, ?) RETURNING id"),
            {static_cast<qlonglong>(deviceId), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
             Optional(request.rangeStart), Optional(request.rangeStop), Optional(request.utcOffset),
             QStringLiteral("incomplete")},
            "write to");
        if (insert.next())
            id = insert.value(0).toLongLong();
    });
    if (!id)
        throw ArchiveError("Cannot write to the archive " + target_.DisplayName() + ": the download was not stored.");
    return *id;
}

size_t Archive::InsertRows(int64_t deviceId, int64_t downloadId, const DataSetRecord* rows, size_t count)
{
    if (!insert_) {
        std::unique_ptr<RowInserter> insert = std::make_unique<SqliteRowInserter>(Database());
        if (insert->Error().isValid())
            Fail("use", insert->Error());
        insert_ = std::move(insert);
    }
    size_t added = 0;
    if (!insert_->Insert(deviceId, downloadId, rows, count, added))
        Fail("write to", insert_->Error());
    return added;
}

PostgresPipeline& Archive::Pipeline()
{
    if (!pipeline_) {
        Settle();
        auto pipeline = std::make_unique<PostgresPipeline>(Database());
        if (pipeline->Error().isValid())
            Fail("use", pipeline->Error());
        pipeline_ = std::move(pipeline);
    }
    return *pipeline_;
}

void Archive::Settle()
{
    if (pipeline_)
        pipeline_->Wait();
}

void Archive::Send(int64_t deviceId, int64_t downloadId, const DataSetRecord* rows, size_t count)
{
    PostgresPipeline& pipeline = Pipeline();
    for (size_t first = 0; first < count; first += BatchRows)
        if (!pipeline.Send(deviceId, downloadId, rows + first, std::min(BatchRows, count - first)))
            Fail("write to", pipeline.Error());
}

void Archive::SendCommit(int64_t downloadId, int64_t received, Committed committed)
{
    PostgresPipeline& pipeline = Pipeline();
    const bool sent = pipeline.Commit(downloadId, received, [this, committed](size_t added, const QSqlError& error) {
        if (error.isValid()) {
            const ArchiveError failure = Failure("write to", error);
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
    Settle();
}

size_t Archive::Store(int64_t deviceId, int64_t downloadId, const std::vector<DataSetRecord>& rows, int64_t received)
{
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
        Settle();
        if (failure)
            throw *failure;
        if (!added)
            throw ArchiveError("Cannot write to the archive " + target_.DisplayName() + ": no answer to a commit.");
        return *added;
    }
    size_t added = 0;
    InTransaction([&] {
        for (size_t first = 0; first < rows.size(); first += BatchRows)
            added += InsertRows(deviceId, downloadId, rows.data() + first, std::min(BatchRows, rows.size() - first));
        Run(QStringLiteral(
                "UPDATE downloads SET data_sets_received = ?, data_sets_added = data_sets_added + ? WHERE id = ?"),
            {static_cast<qlonglong>(received), static_cast<qlonglong>(added), static_cast<qlonglong>(downloadId)},
            "write to");
    });
    return added;
}

void Archive::FinishDownload(int64_t downloadId, const std::string& ending, int64_t received)
{
    InTransaction([&] {
        Run(QStringLiteral("UPDATE downloads SET ending = ?, data_sets_received = ? WHERE id = ?"),
            {QString::fromStdString(ending).left(256), static_cast<qlonglong>(received),
             static_cast<qlonglong>(downloadId)},
            "write to");
    });
}

std::optional<uint32_t> Archive::LastRecordSecs(int64_t deviceId)
{
    QSqlQuery last = Run(QStringLiteral("SELECT MAX(time_secs) FROM data_sets WHERE device_id = ?"),
                         {static_cast<qlonglong>(deviceId)}, "read");
    if (!last.next() || last.value(0).isNull())
        return std::nullopt;
    return U32(last.value(0));
}

void Archive::ForEachDataSet(int64_t deviceId, uint32_t from, uint32_t to,
                             const std::function<void(const DataSetRecord& record, int32_t utcOffset)>& visit)
{
    QStringList columns;
    for (const QString& column : DataSetValueColumns())
        columns << QStringLiteral("d.") + column;
    QSqlQuery select = Prepare(
        QStringLiteral("SELECT %1, COALESCE(w.utc_offset, 0) FROM data_sets d JOIN downloads w ON w.id = d.download_id "
                       "WHERE d.device_id = ? AND d.time_secs BETWEEN ? AND ? "
                       "ORDER BY d.time_secs, d.time_msecs, d.download_id, d.process_count")
            .arg(columns.join(QStringLiteral(", "))));
    for (qlonglong value : {static_cast<qlonglong>(deviceId), static_cast<qlonglong>(from), static_cast<qlonglong>(to)})
        select.addBindValue(value);
    Exec(select, "read");
    while (select.next()) {
        DataSetRecord r;
        int at = 0;
        uint32_t* const fields[] = {&r.MaxCount, &r.ProcessCount, &r.TimeSecs, &r.TimeMSecs};
        for (uint32_t* field : fields)
            *field = U32(select.value(at++));
        r.Outputs = static_cast<uint16_t>(select.value(at++).toLongLong());
        r.Inputs = static_cast<uint16_t>(select.value(at++).toLongLong());
        r.Alarms = U32(select.value(at++));
        for (uint32_t& value : r.CounterValue)
            value = U32(select.value(at++));
        for (uint32_t& value : r.ErrorCounter)
            value = U32(select.value(at++));
        visit(r, static_cast<int32_t>(select.value(at).toInt()));
    }
    if (select.lastError().isValid())
        Fail("read", select.lastError());
}

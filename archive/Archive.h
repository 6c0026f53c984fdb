#pragma once
// The archive: every data set once per device, the devices, and the downloads that brought
// them, in one SQLite file or PostgreSQL database. One named Qt SQL connection per
// archive object; every statement is prepared with bound values.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QList>
#include <QString>
#include <QVariant>

#include "archive/ArchiveError.h"
#include "archive/ArchiveTarget.h"
#include "records/DataSetTable.h"

class QSqlDatabase;
class QSqlError;
class QSqlQuery;
class PostgresPipeline;
class RowInserter;

// What a download asked for, as far as its fields could be read.
struct DownloadRequest {
    std::optional<uint32_t> rangeStart, rangeStop;  // logger seconds (UTC)
    std::optional<int32_t> utcOffset;               // hours
};

class Archive {
public:
    // The version this program writes. Older archives are brought up to it when opened.
    static constexpr int SchemaVersion = 4;
    static constexpr int DefaultBusyTimeoutMs = 5000;

    // Opens the archive, creating the tables in an empty database and upgrading an older
    // schema in place. Throws ArchiveError: unreachable or refused, not an archive, newer
    // than this program, locked past the busy timeout (SQLite), not writable.
    // `schemaVersion` lower than SchemaVersion builds an old archive (for upgrade tests).
    explicit Archive(const ArchiveTarget& target, int busyTimeoutMs = DefaultBusyTimeoutMs,
                     int schemaVersion = SchemaVersion);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    const ArchiveTarget& Target() const { return target_; }
    int FoundSchemaVersion() const { return foundVersion_; }

    // The device's id, registering the name when it is new.
    int64_t DeviceId(const std::string& name);
    // The device's id when the name is known, without writing.
    std::optional<int64_t> FindDevice(const std::string& name);

    // A new download of the device, ending "incomplete" until FinishDownload.
    int64_t BeginDownload(int64_t deviceId, const DownloadRequest& request);
    // Stores the rows in one transaction (a row the device already has is skipped) and sets
    // the download's count of data sets received to `received`. Returns the rows added.
    size_t Store(int64_t deviceId, int64_t downloadId, const std::vector<DataSetRecord>& rows, int64_t received);
    // PostgreSQL's data sets go to the server without waiting for it (Send, SendCommit); every
    // other call first waits until the server has answered all that was sent.
    bool Pipelined() const { return target_.kind == ArchiveTarget::Kind::Postgres; }
    // Answers a commit sent: the rows its transaction added, or why it was rolled back.
    using Committed = std::function<void(size_t added, const ArchiveError* error)>;
    // Sends the rows into the transaction being built (a row the device has is skipped).
    // Throws ArchiveError when the connection cannot take them. Pipelined() only.
    void Send(int64_t deviceId, int64_t downloadId, const DataSetRecord* rows, size_t count);
    // Ends that transaction, setting the download's count of data sets received; `committed`
    // runs on the event loop, or in Wait, when the server has answered. Throws ArchiveError
    // when the commit cannot be sent. Pipelined() only.
    void SendCommit(int64_t downloadId, int64_t received, Committed committed);
    // Blocks until every commit sent has been answered.
    void Wait();

    // How the download ended (the status line's last text, or a reason) and what it received.
    void FinishDownload(int64_t downloadId, const std::string& ending, int64_t received);

    // The time of the device's latest archived data set.
    std::optional<uint32_t> LastRecordSecs(int64_t deviceId);
    // The device's data sets with from <= TimeSecs <= to, in time order, each with the UTC
    // offset of the download that first brought it.
    void ForEachDataSet(int64_t deviceId, uint32_t from, uint32_t to,
                        const std::function<void(const DataSetRecord& record, int32_t utcOffset)>& visit);

private:
    QSqlDatabase Database() const;
    void OpenConnection(int busyTimeoutMs);
    void PrepareSchema(int schemaVersion);
    void Migrate(int from, int to);
    QSqlQuery Prepare(const QString& sql);
    // Prepares, binds the values in order and runs a statement.
    QSqlQuery Run(const QString& sql, const QList<QVariant>& values, const char* what);
    // Runs `work` in a transaction: committed when it returns, rolled back when it throws.
    void InTransaction(const std::function<void()>& work);
    void Exec(QSqlQuery& query, const char* what);
    void Transaction();
    void Commit();
    void Rollback();
    // Inserts the rows, skipping those the device has; returns how many were added.
    size_t InsertRows(int64_t deviceId, int64_t downloadId, const DataSetRecord* rows, size_t count);
    PostgresPipeline& Pipeline();
    // Gives the connection back to Qt's driver once the server has answered what was sent.
    void Settle();
    ArchiveError Failure(const std::string& what, const QSqlError& error) const;
    [[noreturn]] void Fail(const std::string& what, const QSqlError& error);
    bool IsLocked(const QSqlError& error) const;

    ArchiveTarget target_;
    QString connectionName_;
    int busyTimeoutMs_ = DefaultBusyTimeoutMs;
    int foundVersion_ = 0;
    // The insert of data sets, prepared at its first use and kept.
    std::unique_ptr<RowInserter> insert_;
    std::unique_ptr<PostgresPipeline> pipeline_;
    // Rows to a statement: one round trip to a server for each batch, not each row.
    static constexpr size_t BatchRows = 1000;
};

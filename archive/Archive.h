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
#include <QStringList>
#include <QVariant>

#include "archive/ArchiveError.h"
#include "archive/ArchiveTarget.h"
#include "archive/ArchiveWaits.h"
#include "platform/runtime/ProgramSettings.h"
#include "records/DataSetTable.h"
#include "records/DownloadEnding.h"

class QSqlDatabase;
class QSqlError;
class QSqlQuery;
class PostgresPipeline;
class RowInserter;

// The database's reason for a failure, as users may read it.
QString ArchiveErrorText(const QSqlError& error);

// What a download asked for, as far as its fields could be read.
struct DownloadRequest {
    std::optional<uint32_t> rangeStart, rangeStop;  // logger seconds (UTC)
    std::optional<int32_t> utcOffset;               // hours
};

// How an archive is opened.
struct ArchiveOpening {
    // SQLite: how long to wait for another process's lock. PostgreSQL: the time to connect,
    // in whole seconds, at least 2 (libpq's least), and never more than timeoutMs allows.
    int busyTimeoutMs = DefaultArchiveBusyTimeoutMs;
    // Every wait for the archive: connecting, each answer of the server, each commit.
    int timeoutMs = DefaultArchiveTimeoutSeconds * 1000;
    // Reading out: the archive must exist and is neither upgraded nor written.
    bool readOnly = false;
    // Who makes the downloads, as their rows record it; empty: this machine's host name.
    QString collector;
    // PostgreSQL: the password, when not from PGPASSWORD or ~/.pgpass. Never shown.
    QString password;
};

// Why a device's name cannot be stored ("" when it can): not UTF-8, or too long.
std::string DeviceNameProblem(const std::string& name);
// The name as the archive stores it, and so tells one device from another: the text of its
// UTF-8, which leaves out a byte-order mark before it.
std::string StoredDeviceName(const std::string& name);

// What lies in the archive after a moment: how many data sets, and the newest's time.
struct LaterDataSets {
    int64_t count = 0;
    uint32_t newestSecs = 0;
};

class Archive {
public:
    // The version this program writes. Older archives are brought up to it when opened.
    static constexpr int SchemaVersion = 9;
    // The longest device name, in characters, on every back end.
    static constexpr int MaxDeviceNameLength = 256;

    // Opens the archive, creating the tables in an empty database and upgrading an older
    // schema in place (once, under a lock, whoever else opens it at the same time). Throws
    // ArchiveError: unreachable or refused, not an archive, newer than this program, locked
    // past the busy timeout (SQLite), not writable, no answer within the time limit; read-only,
    // also a missing archive.
    explicit Archive(const ArchiveTarget& target, const ArchiveOpening& opening = {});
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    const ArchiveTarget& Target() const { return target_; }
    const ArchiveOpening& Opening() const { return opening_; }
    int FoundSchemaVersion() const { return foundVersion_; }

    // The device's id, registering the name when it is new. Throws ArchiveError for a
    // name that DeviceNameProblem refuses.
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
    // runs on the event loop, or in Wait, when the server has answered, or with a time-out
    // error when it has not within the limit. Throws ArchiveError when the commit cannot be
    // sent. Pipelined() only.
    void SendCommit(int64_t downloadId, int64_t received, Committed committed);
    // Blocks until every commit sent has been answered, at most for the time limit.
    void Wait();

    // How the download ended (the status line's last text, or a reason) and what it received,
    // with the ending's key and reason where it is known (None: left NULL). After a
    // connection was lost or given up, a new one records it.
    void FinishDownload(int64_t downloadId, const std::string& ending, int64_t received,
                        DownloadEnding endedBy = DownloadEnding::None, const std::string& reason = {});

    // The time of the device's latest archived data set (not later than `upTo` when given).
    std::optional<uint32_t> LastRecordSecs(int64_t deviceId, std::optional<uint32_t> upTo = std::nullopt);
    // The device's archived data sets later than `secs`.
    LaterDataSets DataSetsAfter(int64_t deviceId, uint32_t secs);
    // Runs a statement that only reads, binding `values` in order, and hands each row to
    // `visit`; every row may wait for the server. Throws ArchiveError.
    void ForEachRow(const QString& sql, const QList<QVariant>& values, const std::function<void(const QSqlQuery& row)>& visit);
    // Reading data sets back: ArchiveReader; the devices as a list: ArchiveDevices; the
    // channels' names, units and scale: ArchiveChannels; the users' markers: ArchiveMarkers.

private:
    // They read through the drivers' own libraries, on this archive's connection and within
    // its limits on waiting.
    friend class ArchiveReader;
    friend class ArchiveDevices;
    friend class ArchiveChannels;
    friend class ArchiveMarkers;

    QSqlDatabase Database() const;
    bool Sqlite() const { return target_.kind == ArchiveTarget::Kind::SqliteFile; }
    // archive/ArchiveConnection.cpp: opening, waiting, errors, a new connection after a lost one.
    void Open();
    void Close();
    void OpenConnection();
    void OpenSqlite(QSqlDatabase& db);
    // Switches an SQLite file known to be empty or this program's to WAL.
    void UseWal();
    // Runs an SQLite statement, tried again while another connection holds a lock.
    bool ExecWhileLocked(QSqlQuery& query, const QString& sql);
    // Makes sure there is a connection to use: a new one after one was lost or given up.
    void Ready();
    // Runs a call that waits for the server, within the time limit; throws when cut short.
    bool Waiting(const char* what, const std::function<bool()>& call);
    ArchiveError CutError(WaitCut cut, const std::string& what) const;
    // The longest a wait for a lock or an answer may take.
    int LimitMs() const;
    void NoteLost();
    ArchiveError Failure(const std::string& what, const QSqlError& error);
    [[noreturn]] void Fail(const std::string& what, const QSqlError& error);
    bool IsLocked(const QSqlError& error) const;

    // archive/Archive.cpp: the schema and the statements.
    void PrepareSchema();
    // The schema version found (nothing: an empty database). Throws for a foreign or newer
    // one. Writes nothing.
    std::optional<int> ReadSchemaVersion();
    // Whether a database without the archive's tables holds nothing at all (`tables`: its tables).
    bool HoldsNothing(const QStringList& tables);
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

    ArchiveTarget target_;
    ArchiveOpening opening_;
    QString connectionName_;
    int foundVersion_ = 0;
    // The connection was lost, or given up in a wait that took too long: the next call
    // opens a new one (after a stop, none).
    bool lost_ = false;
    bool stopped_ = false;
    int backend_ = 0;  // PostgreSQL: the server process of the connection
    std::unique_ptr<SqliteWaitState> sqliteWaits_;
    // The insert of data sets, prepared at its first use and kept.
    std::unique_ptr<RowInserter> insert_;
    std::unique_ptr<PostgresPipeline> pipeline_;
    // Connections lost or given up, and their pipelines, closed with the archive.
    std::vector<std::unique_ptr<PostgresPipeline>> retiredPipelines_;
    QStringList retiredConnections_;
    // Rows to a statement: one round trip to a server for each batch, not each row.
    static constexpr size_t BatchRows = 1000;
};

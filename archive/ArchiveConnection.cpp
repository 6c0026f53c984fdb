// The archive's connection: opening it, limiting every wait on it, telling its failures,
// and a new one after it was lost or given up.
#include "archive/Archive.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QThread>

#include <algorithm>
#include <chrono>

#include "archive/DriverHandles.h"
#include "archive/PostgresPipeline.h"
#include "archive/RowInserter.h"
#include "archive/SqliteLevelWriter.h"
#include "platform/runtime/StopRequest.h"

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

QString NewConnectionName()
{
    return QStringLiteral("kalvex-archive-%1").arg(connectionCount.fetchAndAddRelaxed(1));
}

std::string Duration(int ms)
{
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

}  // namespace

QString ArchiveErrorText(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("the database gave no reason");
    return text;
}

std::string DeviceNameProblem(const std::string& name)
{
    if (name.empty())
        return "a device needs a name";
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(QByteArrayView(name.data(), static_cast<qsizetype>(name.size())));
    if (utf8.hasError())
        return "a device's name must be UTF-8 text";
    const auto characters = decoded.toUcs4().size();
    if (characters > Archive::MaxDeviceNameLength)
        return "a device's name has at most " + std::to_string(Archive::MaxDeviceNameLength) + " characters, not " +
               std::to_string(characters);
    return {};
}

std::string StoredDeviceName(const std::string& name)
{
    return QString::fromStdString(name).toStdString();
}

Archive::Archive(const ArchiveTarget& target, const ArchiveOpening& opening)
    : target_(target), opening_(opening), connectionName_(NewConnectionName())
{
    try {
        Open();
    } catch (...) {
        Close();
        throw;
    }
}

Archive::~Archive()
{
    Close();
}

void Archive::Close()
{
    insert_.reset();
    levels_.reset();
    pipeline_.reset();
    retiredPipelines_.clear();
    retiredConnections_ << connectionName_;
    for (const QString& name : retiredConnections_) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    retiredConnections_.clear();
}

QSqlDatabase Archive::Database() const
{
    return QSqlDatabase::database(connectionName_, false);
}

void Archive::Open()
{
    if (opening_.readOnly && Sqlite() && !QFileInfo(target_.path).isFile())
        throw ArchiveError("There is no archive at " + target_.DisplayName() + ".");
    OpenConnection();
    PrepareSchema();
}

int Archive::LimitMs() const
{
    return Sqlite() ? std::min(opening_.busyTimeoutMs, opening_.timeoutMs) : opening_.timeoutMs;
}

void Archive::OpenConnection()
{
    if (RequestedStop() != 0 && !EndRecordGraceInForce()) {
        stopped_ = true;
        throw CutError(WaitCut::Stopped, "connecting");
    }
    const QString driver = Sqlite() ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw ArchiveError("The archive needs Qt's " + driver.toStdString() +
                           " database driver, which is not installed.");
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, connectionName_);
    if (Sqlite()) {
        db.setDatabaseName(target_.path);
        db.setConnectOptions(opening_.readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY") : QString());
        if (!db.open())
            throw ArchiveError("Cannot open the archive " + target_.DisplayName() + ": " +
                               ArchiveErrorText(db.lastError()).toStdString());
        OpenSqlite(db);
        return;
    }
    // The password comes from a password file when one was given, else from PGPASSWORD or
    // ~/.pgpass, which libpq reads itself. libpq takes whole seconds and no fewer than 2.
    db.setHostName(target_.host);
    db.setPort(target_.port);
    db.setUserName(target_.user);
    if (!opening_.password.isEmpty())
        db.setPassword(opening_.password);
    db.setDatabaseName(target_.database);
    const int connectMs = std::min(opening_.busyTimeoutMs, opening_.timeoutMs);
    db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(std::max(2, (connectMs + 999) / 1000)));
    bool opened = false;
    {
        // Connecting cannot be cut short; nothing is half written while it goes on.
        const ExitAtOnceOnStop exitAtOnce;
        opened = db.open();
    }
    if (!opened) {
        const QString reason = ArchiveErrorText(db.lastError());
        if (reason.contains(QLatin1String("timeout expired")))
            throw ArchiveError("No answer from the archive " + target_.DisplayName() + " within " +
                                   std::to_string(std::max(2, (connectMs + 999) / 1000)) +
                                   " s: waited for a connection.",
                               ArchiveError::Kind::TimedOut);
        throw ArchiveError("Cannot connect to the archive " + target_.DisplayName() + ": " + reason.toStdString());
    }
    backend_ = PostgresBackend(PostgresHandle(db));
    DropPostgresNotices(PostgresHandle(db));
    if (opening_.readOnly) {
        QSqlQuery readOnly(db);
        Waiting("an answer", [&] { return readOnly.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")); });
    }
}

void Archive::OpenSqlite(QSqlDatabase& db)
{
    sqliteWaits_ = std::make_unique<SqliteWaitState>();
    sqliteWaits_->limitMs = LimitMs();
    if (sqlite3* handle = SqliteHandle(db))
        LimitSqliteWaits(handle, *sqliteWaits_);
    // The first read tells a foreign file by its error. It writes nothing: the file is
    // switched to WAL only once it is known to be empty or an archive (UseWal).
    QSqlQuery first(db);
    if (!ExecWhileLocked(first, QStringLiteral("SELECT COUNT(*) FROM sqlite_master"))) {
        if (SqlitePrimaryCode(first.lastError()) == SqliteNotADatabase)
            throw ArchiveError(target_.DisplayName() + " is not an archive of this program (" +
                               ArchiveErrorText(first.lastError()).toStdString() + ").");
        Fail("open", first.lastError());
    }
    if (opening_.readOnly)
        return;
    // Settings of this connection, not of the file. In WAL mode NORMAL keeps the archive
    // consistent through a crash of the program or the system; only a power cut may lose
    // the last commits.
    for (const char* pragma : {"PRAGMA foreign_keys=ON", "PRAGMA synchronous=NORMAL"}) {
        QSqlQuery setting(db);
        if (!setting.exec(QString::fromLatin1(pragma)))
            Fail("open", setting.lastError());
    }
}

void Archive::UseWal()
{
    // WAL lets readers (a dashboard, an export) go on while a download writes.
    QSqlQuery wal(Database());
    if (!ExecWhileLocked(wal, QStringLiteral("PRAGMA journal_mode=WAL")))
        Fail("open", wal.lastError());
}

bool Archive::ExecWhileLocked(QSqlQuery& query, const QString& sql)
{
    // Switching a fresh file to WAL reads it first and then asks for the write lock; while
    // another program switches it too, SQLite answers busy at once instead of calling the
    // busy handler (it would otherwise wait on a reader that waits on it). So the statement
    // is tried again here, within the same limit as any other wait for a lock.
    const auto start = std::chrono::steady_clock::now();
    bool done = query.exec(sql);
    while (!done && IsLocked(query.lastError())) {
        sqliteWaits_->cut = WaitCutNow(start, LimitMs());
        if (sqliteWaits_->cut != WaitCut::None)
            break;
        QThread::msleep(10);
        done = query.exec(sql);
    }
    return done;
}

void Archive::Ready()
{
    if (stopped_)
        throw CutError(WaitCut::Stopped, "a new connection");
    if (!lost_)
        return;
    // Callers up the stack may still be inside the old connection's pipeline: it and the
    // connection are put aside, not closed, until the archive is.
    insert_.reset();
    levels_.reset();
    if (pipeline_)
        retiredPipelines_.push_back(std::move(pipeline_));
    retiredConnections_ << connectionName_;
    connectionName_ = NewConnectionName();
    const int abandoned = backend_;
    OpenConnection();
    lost_ = false;
    if (!Sqlite() && abandoned != 0) {
        // The server process of a connection given up may still commit what it was sent
        // once it goes on; ending it keeps the download's row and its data sets in step.
        QSqlQuery end(Database());
        Waiting("an answer", [&] {
            if (!end.prepare(QStringLiteral("SELECT pg_terminate_backend(?)")))
                return false;
            end.addBindValue(abandoned);
            return end.exec();
        });
    }
}

bool Archive::Waiting(const char* what, const std::function<bool()>& call)
{
    if (Sqlite())
        return call();  // SQLite's own waits are limited by its busy handler
    pg_conn* connection = PostgresHandle(Database());
    bool done = false;
    WaitCut cut = WaitCut::None;
    {
        const SocketWaitLimit limit(PostgresSocket(connection), LimitMs());
        done = call();
        cut = limit.Cut();
    }
    if (cut != WaitCut::None) {
        lost_ = true;
        stopped_ = cut == WaitCut::Stopped;
        throw CutError(cut, what);
    }
    if (!done)
        NoteLost();
    return done;
}

ArchiveError Archive::CutError(WaitCut cut, const std::string& what) const
{
    if (cut == WaitCut::Stopped)
        return ArchiveError("Stopped by a signal while waiting for the archive " + target_.DisplayName() + " (" +
                                what + ").",
                            ArchiveError::Kind::Stopped);
    return ArchiveError("No answer from the archive " + target_.DisplayName() + " within " + Duration(LimitMs()) +
                            ": waited for " + what + ".",
                        ArchiveError::Kind::TimedOut);
}

void Archive::NoteLost()
{
    if (!Sqlite() && PostgresLost(PostgresHandle(Database())))
        lost_ = true;
}

ArchiveError Archive::Failure(const std::string& what, const QSqlError& error)
{
    NoteLost();
    if (IsLocked(error)) {
        if (sqliteWaits_ && sqliteWaits_->cut == WaitCut::Stopped)
            return CutError(WaitCut::Stopped, "a lock held by another connection");
        return ArchiveError("The archive " + target_.DisplayName() + " is locked by another process (waited " +
                                std::to_string(LimitMs()) + " ms): " + ArchiveErrorText(error).toStdString() + ".",
                            ArchiveError::Kind::TimedOut);
    }
    return ArchiveError("Cannot " + what + " the archive " + target_.DisplayName() + ": " +
                        ArchiveErrorText(error).toStdString() + ".");
}

void Archive::Fail(const std::string& what, const QSqlError& error)
{
    throw Failure(what, error);
}

bool Archive::IsLocked(const QSqlError& error) const
{
    if (!Sqlite())
        return false;
    const int code = SqlitePrimaryCode(error);
    return code == SqliteBusy || code == SqliteLocked;
}

void Archive::Transaction()
{
    Settle();
    QSqlDatabase db = Database();
    if (Sqlite()) {
        // Take the write lock at once, so that a busy archive waits here, not half-way.
        QSqlQuery begin(db);
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
            Fail("write to", begin.lastError());
        return;
    }
    if (!Waiting("the start of a transaction", [&] { return db.transaction(); }))
        Fail("write to", db.lastError());
}

void Archive::Commit()
{
    QSqlDatabase db = Database();
    if (Sqlite()) {
        QSqlQuery commit(db);
        if (!commit.exec(QStringLiteral("COMMIT"))) {
            const QSqlError error = commit.lastError();
            Rollback();
            Fail("write to", error);
        }
        return;
    }
    if (!Waiting("a commit", [&] { return db.commit(); })) {
        const QSqlError error = db.lastError();
        Rollback();
        Fail("write to", error);
    }
}

void Archive::Rollback()
{
    QSqlDatabase db = Database();
    if (Sqlite()) {
        QSqlQuery rollback(db);
        rollback.exec(QStringLiteral("ROLLBACK"));
        return;
    }
    // A connection lost or given up has rolled back on the server's side already.
    if (lost_)
        return;
    try {
        Waiting("a rollback", [&] { return db.rollback(); });
    } catch (const ArchiveError&) {
        // The failure that led here is the one to tell.
    }
}

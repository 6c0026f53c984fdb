#include "archive/PostgresPipeline.h"

#include <libpq-fe.h>

#include <QSocketNotifier>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/ArchiveSchema.h"
#include "archive/PostgresBinaryArray.h"
#include "archive/DataLevels.h"
#include "records/DataSetLayout.h"

namespace {

constexpr const char* InsertName = "kalvex_pipeline_insert";
constexpr const char* ReceivedName = "kalvex_pipeline_received";
constexpr int Columns = 2 + static_cast<int>(DataSetValueCount);  // device, download, the data set's values
// The buckets the client summed from a batch: one array for each column of the levels, after
// the data sets' arrays and the download.
constexpr int LevelArrays = LevelKeyColumns + static_cast<int>(LevelValueCount);
constexpr int Parameters = Columns + 1 + LevelArrays;
constexpr Oid Int8ArrayType = 1016;
// A timer that fires this much later than due says the event loop was held up.
constexpr std::chrono::milliseconds HeldUp(100);
constexpr int MaxExcused = 2;

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

std::string Int8(int64_t value)
{
    const uint64_t big = qToBigEndian(static_cast<uint64_t>(value));
    return std::string(reinterpret_cast<const char*>(&big), sizeof big);
}

QSqlError ResultError(const PGresult* result, pg_conn* connection)
{
    const char* code = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    QString message = QString::fromUtf8(result ? PQresultErrorMessage(result) : "").trimmed();
    // A statement skipped after an error, or a lost connection, has no message of its own.
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
    if (message.isEmpty())
        message = QStringLiteral("the server did not store the data sets");
    return QSqlError(QStringLiteral("insert"), message, QSqlError::StatementError, QString::fromLatin1(code ? code : ""));
}

}  // namespace

PostgresPipeline::PostgresPipeline(pg_conn* connection, int limitMs) : connection_(connection), limitMs_(limitMs)
{
    answerLimit_.setSingleShot(true);
    QObject::connect(&answerLimit_, &QTimer::timeout, [this] { CheckAnswers(); });
    if (!connection_) {
        error_ = QSqlError(QStringLiteral("The PostgreSQL driver gave no connection"), QString(),
                           QSqlError::ConnectionError);
        return;
    }
    // A batch adds its rows and counts them in its download's row, in the same statement, so
    // that what a transaction committed and the count agree without a round trip.
    // unnest() in the select list takes the arrays in step, row by row; in FROM it first
    // copied every row into a store of its own, which took the server about a third longer.
    const QStringList columns = DataSetInsertColumns();
    QStringList arrays;
    for (int i = 1; i <= Columns; ++i)
        arrays << QStringLiteral("unnest($%1)").arg(i);
    // The rows added, and only those, are merged into the levels in the same statement. A
    // batch nearly always adds all its rows: then the buckets the client summed from them are
    // merged. Otherwise the server sums the rows that were added (a row the device had counts
    // once); each sum runs only when its condition holds.
    const QString returned =
        QStringLiteral("device_id, ") + DataSetValueColumns().mid(LevelKeyFirst).join(QStringLiteral(", "));
    QStringList sent;
    for (int i = 0; i < LevelArrays; ++i)
        sent << QStringLiteral("unnest($%1) AS %2").arg(Columns + 2 + i).arg(LevelColumns()[i]);
    const QString allAdded = QStringLiteral("(SELECT COUNT(*) FROM added) = cardinality($1)");
    const QString buckets = QStringLiteral("SELECT * FROM (SELECT * FROM (SELECT ") + sent.join(QStringLiteral(", ")) +
                            QStringLiteral(") sent WHERE ") + allAdded + QStringLiteral(" UNION ALL SELECT * FROM (") +
                            LevelSelectSql(QStringLiteral("added")) + QStringLiteral(") summed WHERE NOT ") + allAdded +
                            QStringLiteral(") buckets ORDER BY device_id, span_secs, bucket_secs");
    const QByteArray insert =
        (QStringLiteral("WITH added AS (INSERT INTO data_sets (%1) SELECT %2 ON CONFLICT DO NOTHING RETURNING %3), ")
             .arg(columns.join(QStringLiteral(", ")), arrays.join(QStringLiteral(", ")), returned) +
         QStringLiteral("levels AS (") + LevelUpsertSql(ArchiveDialect::Postgres, buckets) +
         QStringLiteral(") UPDATE downloads SET data_sets_added = data_sets_added + (SELECT COUNT(*) FROM added) "
                        "WHERE id = $%1 RETURNING (SELECT COUNT(*) FROM added)")
             .arg(Columns + 1))
            .toUtf8();
    std::vector<Oid> types(Columns, Int8ArrayType);
    types.push_back(Int8Type);
    types.insert(types.end(), LevelArrays, Int8ArrayType);
    const Oid receivedTypes[] = {Int8Type, Int8Type};
    const Result prepared(PQprepare(connection_, InsertName, insert.constData(), Parameters, types.data()),
                          &PQclear);
    if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) {
        error_ = ResultError(prepared.get(), connection_);
        return;
    }
    const Result received(PQprepare(connection_, ReceivedName,
                                    "UPDATE downloads SET data_sets_received = $1 WHERE id = $2", 2, receivedTypes),
                          &PQclear);
    if (PQresultStatus(received.get()) != PGRES_COMMAND_OK)
        error_ = ResultError(received.get(), connection_);
}

PostgresPipeline::~PostgresPipeline()
{
    // Answers still owed are waited for: the connection goes back to Qt's driver as it came.
    if (connection_ && Busy())
        Wait();
}

bool PostgresPipeline::SetError(const char* what)
{
    error_ = QSqlError(QString::fromLatin1(what), QString::fromUtf8(PQerrorMessage(connection_)).trimmed(),
                       QSqlError::ConnectionError);
    return false;
}

bool PostgresPipeline::Enter()
{
    if (PQpipelineStatus(connection_) != PQ_PIPELINE_OFF)
        return true;
    if (!PQenterPipelineMode(connection_) || PQsetnonblocking(connection_, 1) != 0)
        return SetError("pipeline");
    const int socket = PQsocket(connection_);
    readable_ = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    writable_ = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
    writable_->setEnabled(false);
    QObject::connect(readable_.get(), &QSocketNotifier::activated, [this] {
        heard_ = std::chrono::steady_clock::now();
        if (!PQconsumeInput(connection_)) {
            Broken();
            return;
        }
        Take(false);
        Flush();
    });
    QObject::connect(writable_.get(), &QSocketNotifier::activated, [this] {
        heard_ = std::chrono::steady_clock::now();  // the server took what waited
        Flush();
    });
    return true;
}

bool PostgresPipeline::Flush()
{
    const int flushed = PQflush(connection_);
    if (flushed < 0) {
        Broken();
        return false;
    }
    if (writable_)
        writable_->setEnabled(flushed == 1);
    return true;
}

bool PostgresPipeline::Send(int64_t deviceId, int64_t downloadId, const DataSetRecord* rows, size_t count)
{
    if (count == 0)
        return true;
    if (!Enter())
        return false;
    std::vector<BinaryArray> arrays(Columns, BinaryArray(count));
    LevelAccumulator levels;
    for (size_t i = 0; i < count; ++i) {
        arrays[0].Add(deviceId);
        arrays[1].Add(downloadId);
        size_t at = 2;
        ForEachDataSetValue(rows[i], [&](uint32_t value) { arrays[at++].Add(value); });
        levels.Add(rows[i]);
    }
    std::vector<BinaryArray> buckets(LevelArrays, BinaryArray(levels.Buckets().size()));
    for (const auto& [key, bucket] : levels.Buckets()) {
        buckets[0].Add(deviceId);
        buckets[1].Add(key.first);
        buckets[2].Add(key.second);
        size_t at = LevelKeyColumns;
        for (const int64_t value : LevelBucketValues(bucket))
            buckets[at++].Add(value);
    }
    const std::string download = Int8(downloadId);
    const char* values[Parameters];
    int lengths[Parameters];
    int formats[Parameters];
    for (int c = 0; c < Parameters; ++c) {
        const BinaryArray* array = c < Columns ? &arrays[static_cast<size_t>(c)]
                                   : c > Columns ? &buckets[static_cast<size_t>(c - Columns - 1)]
                                                 : nullptr;
        values[c] = array ? array->Data() : download.data();
        lengths[c] = array ? array->Size() : static_cast<int>(download.size());
        formats[c] = 1;
    }
    if (!PQsendQueryPrepared(connection_, InsertName, Parameters, values, lengths, formats, 0))
        return SetError("insert");
    expected_.push_back({Answer::Statement, {}, {}});
    // The server sends each batch's answer as it is done instead of keeping it for the sync:
    // a server at work on a long transaction is heard from, not taken for a silent one.
    if (!PQsendFlushRequest(connection_))
        return SetError("insert");
    open_ = true;
    return Flush() || SetError("insert");
}

bool PostgresPipeline::Commit(int64_t downloadId, int64_t received, Done done)
{
    if (!Enter())
        return false;
    const std::string values[] = {Int8(received), Int8(downloadId)};
    const char* data[] = {values[0].data(), values[1].data()};
    const int lengths[] = {8, 8};
    const int formats[] = {1, 1};
    if (!PQsendQueryPrepared(connection_, ReceivedName, 2, data, lengths, formats, 0))
        return SetError("commit");
    expected_.push_back({Answer::Statement, {}, {}});
    if (!PQpipelineSync(connection_))
        return SetError("commit");
    expected_.push_back({Answer::Sync, std::move(done), std::chrono::steady_clock::now()});
    open_ = false;
    WatchAnswers();
    return Flush() || SetError("commit");
}

void PostgresPipeline::Take(bool block)
{
    // A `done` may send the next transaction; it runs after this pass, never inside it.
    std::vector<std::pair<Done, std::pair<size_t, QSqlError>>> answered;
    int nulls = 0;
    while (!expected_.empty() && PQstatus(connection_) == CONNECTION_OK) {
        if (!block && PQisBusy(connection_))
            break;
        Result result(PQgetResult(connection_), &PQclear);
        Expected& next = expected_.front();
        if (next.answer == Answer::Sync) {
            if (!result) {
                if (++nulls > 1)
                    break;  // nothing more will come for it
                continue;
            }
            nulls = 0;
            if (PQresultStatus(result.get()) != PGRES_PIPELINE_SYNC && !failure_.isValid())
                failure_ = ResultError(result.get(), connection_);
            // A sync without an answer to give (Wait's) hands its count and error to the next.
            if (next.done) {
                answered.push_back({std::move(next.done), {failure_.isValid() ? 0 : added_, failure_}});
                added_ = 0;
                failure_ = QSqlError();
            }
            expected_.pop_front();
            ++taken_;
            excused_ = 0;
            WatchAnswers();
            continue;
        }
        nulls = 0;
        if (!result) {
            expected_.pop_front();  // the statement's results are complete
            ++taken_;
            continue;
        }
        switch (PQresultStatus(result.get())) {
        case PGRES_TUPLES_OK:
            if (PQntuples(result.get()) == 1)
                added_ += std::strtoull(PQgetvalue(result.get(), 0, 0), nullptr, 10);
            break;
        case PGRES_COMMAND_OK:
            break;
        case PGRES_PIPELINE_ABORTED:
            // Skipped after an earlier error of the same transaction, which tells the reason.
            if (!failure_.isValid())
                failure_ = ResultError(result.get(), connection_);
            break;
        default:
            if (!failure_.isValid())
                failure_ = ResultError(result.get(), connection_);
            break;
        }
    }
    if (PQstatus(connection_) != CONNECTION_OK)
        Broken();
    for (auto& [done, answer] : answered)
        if (done)
            done(answer.first, answer.second);
}

std::chrono::steady_clock::time_point PostgresPipeline::SilentSince(const Expected& oldest) const
{
    return std::max(oldest.sent, heard_);
}

void PostgresPipeline::WatchAnswers()
{
    answerLimit_.stop();
    for (const Expected& expected : expected_)
        if (expected.answer == Answer::Sync) {
            const int64_t left = std::max<int64_t>(WaitRemainingMs(SilentSince(expected), limitMs_), 1);
            due_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(left);
            answerLimit_.start(static_cast<int>(left));
            return;
        }
}

void PostgresPipeline::CheckAnswers()
{
    const auto now = std::chrono::steady_clock::now();
    const auto late = now - due_;
    // What the server said while the event loop was held up elsewhere is read before it is
    // judged silent.
    const uint64_t before = taken_;
    if (!PQconsumeInput(connection_)) {
        Broken();
        return;
    }
    Take(false);
    if (taken_ != before)
        heard_ = now;
    if (!Flush())
        return;
    for (const Expected& expected : expected_)
        if (expected.answer == Answer::Sync) {
            // A hold-up of the program's own is not the server's silence: it may have answered,
            // or waited for what the program had not sent yet. Its silence counts from now,
            // but twice at most, so that a server that never answers is given up all the same.
            if (late > HeldUp && excused_ < MaxExcused) {
                ++excused_;
                heard_ = now;
                WatchAnswers();
                return;
            }
            const WaitCut cut = WaitCutNow(SilentSince(expected), limitMs_);
            if (cut != WaitCut::None)
                GiveUp(cut);
            else
                WatchAnswers();
            return;
        }
}

void PostgresPipeline::GiveUp(WaitCut cut)
{
    if (cut_ == WaitCut::None)
        cut_ = cut;
    // What was sent can no longer be taken back; the server rolls back a transaction whose
    // connection is gone.
    ShutDownSocket(PQsocket(connection_));
    Broken();
}

void PostgresPipeline::Broken()
{
    // The connection is gone: every transaction not yet answered was rolled back by the server.
    answerLimit_.stop();
    if (waitLimit_ && cut_ == WaitCut::None)
        cut_ = waitLimit_->Cut();
    QString message = QString::fromUtf8(PQerrorMessage(connection_)).trimmed();
    if (cut_ == WaitCut::TimedOut)
        message = QStringLiteral("no answer in time");
    else if (cut_ == WaitCut::Stopped)
        message = QStringLiteral("stopped by a signal");
    if (message.isEmpty())
        message = QStringLiteral("the connection to the server was lost");
    const QSqlError lost(QStringLiteral("connection"), message, QSqlError::ConnectionError);
    std::vector<Done> owed;
    for (Expected& expected : expected_)
        if (expected.answer == Answer::Sync)
            owed.push_back(std::move(expected.done));
    expected_.clear();
    open_ = false;
    added_ = 0;
    failure_ = QSqlError();
    Unwatch();
    for (Done& done : owed)
        if (done)
            done(0, lost);
}

void PostgresPipeline::Unwatch()
{
    // Possibly called from one of the notifiers' own signals.
    for (auto* notifier : {&readable_, &writable_})
        if (*notifier) {
            (*notifier)->setEnabled(false);
            notifier->release()->deleteLater();
        }
}

void PostgresPipeline::Wait()
{
    if (PQpipelineStatus(connection_) == PQ_PIPELINE_OFF)
        return;
    {
        // PQgetResult sends what the socket has not taken yet, waiting as it must; a server
        // that does not answer in time has the socket shut under it.
        const SocketWaitLimit limit(PQsocket(connection_), limitMs_);
        waitLimit_ = &limit;
        while (Busy() && PQstatus(connection_) == CONNECTION_OK) {
            // The server answers at a sync: rows sent without a commit (here, or by an answer's
            // `done` below) are committed now and counted with the next commit.
            if (open_) {
                if (!PQpipelineSync(connection_)) {
                    Broken();
                    break;
                }
                expected_.push_back({Answer::Sync, {}, std::chrono::steady_clock::now()});
                open_ = false;
            }
            const uint64_t before = taken_;
            Take(true);
            if (limit.Cut() != WaitCut::None && cut_ == WaitCut::None)
                cut_ = limit.Cut();
            if (taken_ == before && Busy()) {
                Broken();  // no answer where one was owed
                break;
            }
        }
        if (limit.Cut() != WaitCut::None && cut_ == WaitCut::None)
            cut_ = limit.Cut();
        waitLimit_ = nullptr;
    }
    if (Busy())
        Broken();
    Unwatch();
    answerLimit_.stop();
    if (PQpipelineStatus(connection_) != PQ_PIPELINE_OFF)
        PQexitPipelineMode(connection_);
    // Qt's driver waits for each answer; all was sent, so this need not flush.
    PQsetnonblocking(connection_, 0);
}

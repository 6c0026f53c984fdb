#pragma once
// Data sets into a PostgreSQL archive without waiting for the server: libpq's pipeline mode
// on the connection Qt's QPSQL driver opened, its socket watched on the event loop. Rows go
// out as they are sent, one statement of binary BIGINT arrays per batch, and a commit is a
// sync point: the server commits what came since the last one as one transaction, or rolls
// all of it back. While a pipeline is open the connection is not Qt's: Wait() gives it back.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include <chrono>

#include <QSqlError>
#include <QTimer>

#include "archive/ArchiveWaits.h"
#include "records/DataSetTable.h"

class QSocketNotifier;
struct pg_conn;

class PostgresPipeline {
public:
    // A commit's answer: the rows its transaction added, or the error that rolled it back.
    using Done = std::function<void(size_t added, const QSqlError& error)>;

    // Prepares the statements on the connection of Qt's driver (see DriverHandles.h); Error()
    // tells a failure. A commit not answered within `limitMs` (or soon after a stop) ends the
    // connection, failing every transaction not yet answered, and Cut() tells why.
    PostgresPipeline(pg_conn* connection, int limitMs);
    ~PostgresPipeline();
    PostgresPipeline(const PostgresPipeline&) = delete;
    PostgresPipeline& operator=(const PostgresPipeline&) = delete;

    const QSqlError& Error() const { return error_; }

    // Sends the rows into the transaction being built (a row the device has is skipped).
    // False with Error() set when the connection cannot take them.
    bool Send(int64_t deviceId, int64_t downloadId, const DataSetRecord* rows, size_t count);
    // Ends the transaction with the download's count of data sets received; `done` runs on
    // the event loop (or in Wait) once the server has committed or rolled it back.
    bool Commit(int64_t downloadId, int64_t received, Done done);
    // Transactions sent and not yet answered, or rows sent without a commit.
    bool Busy() const { return !expected_.empty(); }
    // Blocks until every commit sent has been answered (their `done` have run) and leaves
    // pipeline mode, so that Qt's driver can use the connection again. Rows sent without a
    // commit are committed first.
    void Wait();
    // Why the connection was given up: no answer in time, or a stop; None while it is used.
    WaitCut Cut() const { return cut_; }

private:
    enum class Answer { Statement, Sync };
    struct Expected {
        Answer answer;
        Done done;  // Sync
        std::chrono::steady_clock::time_point sent;  // Sync
    };

    bool Enter();
    bool Flush();
    // Takes the answers that have arrived; `block` waits for all of them.
    void Take(bool block);
    void Broken();
    void Unwatch();
    bool SetError(const char* what);
    // Runs the timer for the oldest commit not yet answered.
    void WatchAnswers();
    // The timer ran out: gives the connection up when that commit is still unanswered and
    // the server has been silent for the limit while the program listened.
    void CheckAnswers();
    // From when the server's silence over the oldest commit counts.
    std::chrono::steady_clock::time_point SilentSince(const Expected& oldest) const;
    // Gives the connection up: its socket is shut, and every answer owed fails.
    void GiveUp(WaitCut cut);

    pg_conn* connection_ = nullptr;
    QSqlError error_;
    std::deque<Expected> expected_;
    uint64_t taken_ = 0;  // answers taken, to tell a wait that gets none
    bool open_ = false;  // statements sent since the last sync
    // The transaction being answered: rows added so far, its first error.
    size_t added_ = 0;
    QSqlError failure_;
    std::unique_ptr<QSocketNotifier> readable_, writable_;
    const int limitMs_;
    WaitCut cut_ = WaitCut::None;
    QTimer answerLimit_;
    // The server's last sign of life: bytes from it, or room made by it for ours.
    std::chrono::steady_clock::time_point heard_;
    // When the timer is due, and how often the oldest commit's wait was found to be the
    // program's own (its event loop held up elsewhere, say by another connection's wait).
    std::chrono::steady_clock::time_point due_;
    int excused_ = 0;    const SocketWaitLimit* waitLimit_ = nullptr;  // while Wait blocks
};

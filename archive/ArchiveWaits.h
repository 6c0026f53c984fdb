#pragma once
// Limits on waiting for an archive. A server that stops answering (a lock held elsewhere,
// a stopped server process) must not hold the program up for ever, nor keep a stop signal
// from ending it: a wait gives up past its limit, and half a second after a stop.
#include <chrono>
#include <cstdint>

struct sqlite3;

enum class WaitCut { None, TimedOut, Stopped };

// How long waits may still go on after a stop was asked for, all of them together.
constexpr int StopGraceMs = 500;
// How long recording a download's end may take after that, on a new connection if need be.
constexpr int EndRecordGraceMs = 1000;

// While one exists, waits may go on for EndRecordGraceMs from its making even after a stop's
// grace has run out: a stop that cut the commits short still has the download's end recorded.
class EndRecordGrace {
public:
    EndRecordGrace();
    ~EndRecordGrace();
    EndRecordGrace(const EndRecordGrace&) = delete;
    EndRecordGrace& operator=(const EndRecordGrace&) = delete;
};
// Whether an EndRecordGrace is in force now.
bool EndRecordGraceInForce();

// Why a wait that began at `start` with `limitMs` must give up now; None while it may go on.
WaitCut WaitCutNow(std::chrono::steady_clock::time_point start, int limitMs);

// Milliseconds a wait that began at `start` may still go on (0: none), for a timer.
int64_t WaitRemainingMs(std::chrono::steady_clock::time_point start, int limitMs);

// Ends every wait on a socket at once: whatever waits on it returns with an error.
void ShutDownSocket(intptr_t socket);

// Bounds one blocking call on a server's socket: past `limitMs`, or soon after a stop, a
// watching thread shuts the socket down, so the call returns with an error and the
// connection is lost.
class SocketWaitLimit {
public:
    SocketWaitLimit(intptr_t socket, int limitMs);
    ~SocketWaitLimit();
    SocketWaitLimit(const SocketWaitLimit&) = delete;
    SocketWaitLimit& operator=(const SocketWaitLimit&) = delete;
    // Whether, and why, the call was cut short; read after it returned.
    WaitCut Cut() const;

private:
    uint64_t ticket_;
};

// SQLite's waits for a lock held by another connection: at most `limitMs`, and not beyond
// a stop. `state` is kept by the caller for as long as the connection is open.
struct SqliteWaitState {
    int limitMs = 0;
    std::chrono::steady_clock::time_point start;
    WaitCut cut = WaitCut::None;  // why the last wait gave up
};
void LimitSqliteWaits(sqlite3* connection, SqliteWaitState& state);

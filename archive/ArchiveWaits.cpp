/*
 * Decides when a wait for the archive has lasted too long, and cuts it short. WaitCutNow and
 * WaitRemainingMs weigh a wait's own limit against one stop deadline that all waits share through
 * two atomics. Blocking socket calls are watched from a second thread, which SocketWaitLimit arms
 * and disarms by ticket; SQLite's lock waits ask WaitCutNow from their busy handler.
 */
#include "archive/ArchiveWaits.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

#include "platform/runtime/StopRequest.h"

namespace {

using Clock = std::chrono::steady_clock;

// When a stop was first seen, in the steady clock's ticks; 0 before.
std::atomic<Clock::rep> stopSeen{0};
// Until when an EndRecordGrace lets waits go on after a stop, in ticks; 0 while there is none.
std::atomic<Clock::rep> endRecordUntil{0};

// The moment every wait must have ended by after a stop, or nothing when none was asked for.
bool StopDeadline(Clock::time_point& deadline)
{
    if (RequestedStop() == 0)
        return false;
    Clock::rep seen = stopSeen.load();
    if (seen == 0) {
        // At least 1, because 0 stands for "no stop seen yet".
        const Clock::rep now = std::max<Clock::rep>(Clock::now().time_since_epoch().count(), 1);
        // Only the first thread to see the stop sets the moment; a later one loads that value, so
        // the grace is not started afresh for each wait.
        stopSeen.compare_exchange_strong(seen, now);
        seen = stopSeen.load();
    }
    deadline = Clock::time_point(Clock::duration(seen)) + std::chrono::milliseconds(StopGraceMs);
    const Clock::rep until = endRecordUntil.load();
    // A grace can only move the deadline later. With a stop seen at 1000 ms and a grace made at
    // 1400 ms, waits end at 2400 ms instead of 1500 ms.
    if (until != 0)
        deadline = std::max(deadline, Clock::time_point(Clock::duration(until)));
    return true;
}

// The one thread that watches the blocking call in progress (there is one at a time: the
// program's event loop runs on one thread).
class Watchdog {
public:
    static Watchdog& Instance()
    {
        static Watchdog watchdog;
        return watchdog;
    }

    uint64_t Arm(intptr_t socket, int limitMs)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!thread_.joinable())
            thread_ = std::thread([this] { Watch(); });
        armed_ = true;
        socket_ = socket;
        start_ = Clock::now();
        limitMs_ = limitMs;
        cut_ = WaitCut::None;
        woken_.notify_all();
        // A new ticket makes those handed out before it stale: their Disarm does nothing and their
        // Cut reads None.
        return ++ticket_;
    }

    void Disarm(uint64_t ticket)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ticket == ticket_)
            armed_ = false;
    }

    WaitCut Cut(uint64_t ticket)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return ticket == ticket_ ? cut_ : WaitCut::None;
    }

    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
            woken_.notify_all();
        }
        // Joined after the lock is released, since Watch needs the mutex to wake, see quit_ and
        // return.
        if (thread_.joinable())
            thread_.join();
    }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!quit_) {
            if (!armed_) {
                woken_.wait(lock);
                continue;
            }
            // A stop is a flag set by a signal handler, which cannot wake this thread.
            woken_.wait_for(lock, std::chrono::milliseconds(20));
            // The wait gave up the mutex, so the call may have returned and been disarmed
            // meanwhile; its socket must then be left alone.
            if (!armed_ || quit_)
                continue;
            const WaitCut cut = WaitCutNow(start_, limitMs_);
            if (cut != WaitCut::None) {
                // Done with the mutex held, so once Disarm has returned this thread no longer
                // touches that socket. Disarming here makes the shutdown happen once.
                cut_ = cut;
                armed_ = false;
                ShutDownSocket(socket_);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable woken_;
    std::thread thread_;
    bool quit_ = false;
    bool armed_ = false;
    intptr_t socket_ = -1;
    Clock::time_point start_;
    int limitMs_ = 0;
    WaitCut cut_ = WaitCut::None;
    uint64_t ticket_ = 0;
};

int SqliteBusy(void* argument, int count)
{
    auto& state = *static_cast<SqliteWaitState*>(argument);
    // SQLite passes 0 on the first call for a lock, which starts the clock for a new wait.
    // Returning 0 makes SQLite give up with a busy error; 1 makes it try again.
    if (count == 0) {
        state.start = Clock::now();
        state.cut = WaitCut::None;
    }
    state.cut = WaitCutNow(state.start, state.limitMs);
    if (state.cut != WaitCut::None)
        return 0;
    sqlite3_sleep(10);
    return 1;
}

}  // namespace

WaitCut WaitCutNow(Clock::time_point start, int limitMs)
{
    const Clock::time_point now = Clock::now();
    Clock::time_point stopDeadline;
    // Asked before the limit, so a wait that is past both reports Stopped.
    if (StopDeadline(stopDeadline) && now >= stopDeadline)
        return WaitCut::Stopped;
    if (now - start >= std::chrono::milliseconds(limitMs))
        return WaitCut::TimedOut;
    return WaitCut::None;
}

int64_t WaitRemainingMs(Clock::time_point start, int limitMs)
{
    Clock::time_point deadline = start + std::chrono::milliseconds(limitMs);
    Clock::time_point stopDeadline;
    if (StopDeadline(stopDeadline))
        deadline = std::min(deadline, stopDeadline);
    // Begun 300 ms ago with a limit of 1000, a wait has 700 ms left, or 100 if a stop was seen 400
    // ms ago. Parts of a millisecond are dropped.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return std::max<int64_t>(left, 0);
}

void ShutDownSocket(intptr_t socket)
{
#ifdef _WIN32
    ::shutdown(static_cast<SOCKET>(socket), SD_BOTH);
#else
    ::shutdown(static_cast<int>(socket), SHUT_RDWR);
#endif
}

EndRecordGrace::EndRecordGrace()
{
    endRecordUntil.store((Clock::now() + std::chrono::milliseconds(EndRecordGraceMs)).time_since_epoch().count());
}

EndRecordGrace::~EndRecordGrace()
{
    // Clears the one shared moment, so graces must not overlap: the first to end would end the
    // other too.
    endRecordUntil.store(0);
}

bool EndRecordGraceInForce()
{
    const Clock::rep until = endRecordUntil.load();
    return until != 0 && Clock::now().time_since_epoch().count() < until;
}

SocketWaitLimit::SocketWaitLimit(intptr_t socket, int limitMs) : ticket_(Watchdog::Instance().Arm(socket, limitMs)) {}

SocketWaitLimit::~SocketWaitLimit()
{
    Watchdog::Instance().Disarm(ticket_);
}

WaitCut SocketWaitLimit::Cut() const
{
    return Watchdog::Instance().Cut(ticket_);
}

void LimitSqliteWaits(sqlite3* connection, SqliteWaitState& state)
{
    sqlite3_busy_handler(connection, SqliteBusy, &state);
}

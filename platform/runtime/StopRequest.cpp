/*
 * Keeps two process-wide atomics: the exit status of the stop, 0 for none, and the number of live
 * ExitAtOnceOnStop objects.
 */
#include "platform/runtime/StopRequest.h"

#include <atomic>

namespace {

// Lock-free atomics are the shared state a signal handler may touch.
std::atomic<int> requested{0};
std::atomic<int> exitAtOnce{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void RequestStop(int exitStatus) noexcept
{
    int none = 0;
    // Stores only while the value is still 0.
    requested.compare_exchange_strong(none, exitStatus);
}

int RequestedStop() noexcept
{
    return requested.load();
}

void ClearStopRequest() noexcept
{
    requested.store(0);
}

ExitAtOnceOnStop::ExitAtOnceOnStop() noexcept
{
    // A count, so that nested objects work.
    ++exitAtOnce;
}

ExitAtOnceOnStop::~ExitAtOnceOnStop()
{
    --exitAtOnce;
}

bool ExitsAtOnceOnStop() noexcept
{
    return exitAtOnce.load() > 0;
}

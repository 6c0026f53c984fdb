#pragma once
// This thread's processor time in milliseconds: on a machine that others share, the wall time
// also counts the time the thread waited for a core.
#include <ctime>

inline double ThreadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

#include "platform/runtime/Clock.h"

#include <chrono>
#include <ctime>
#include <utility>

namespace {

TClockSource& ClockSource()
{
    static TClockSource source;
    return source;
}

TSystemTime ReadLocalClock()
{
    using namespace std::chrono;
    const system_clock::time_point now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto sinceEpoch = duration_cast<milliseconds>(now.time_since_epoch()).count();

    TSystemTime result;
    // The client runs on one thread, so the shared buffer of std::localtime is safe here.
    if (const std::tm* local = std::localtime(&seconds)) {
        result.Year = local->tm_year + 1900;
        result.Month = local->tm_mon + 1;
        result.Day = local->tm_mday;
        result.Hour = local->tm_hour;
        result.Minute = local->tm_min;
        // A leap second shows as 60; the date-time routines know only 0..59.
        result.Second = local->tm_sec > 59 ? 59 : local->tm_sec;
    }
    result.Milliseconds = static_cast<int>(((sinceEpoch % 1000) + 1000) % 1000);
    return result;
}

} // namespace

TSystemTime Now()
{
    const TClockSource& source = ClockSource();
    return source ? source() : ReadLocalClock();
}

void SetClockSource(TClockSource source)
{
    ClockSource() = std::move(source);
}

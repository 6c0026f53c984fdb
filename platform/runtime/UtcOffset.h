#pragma once
// A moment in logger seconds at a UTC offset in whole hours: its local seconds, and the
// texts of the offset, the zone and an ISO 8601 date-time. The logger's clock and the
// window's fields count local time in the same unsigned 32 bits as the logger's seconds,
// so the log, the request and the chart wrap around with them.
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr uint32_t SecondsPerHour = 3600;

// offsetHours * 3600 with 32-bit wrap-around, done unsigned so that it is defined for every offset.
constexpr uint32_t OffsetSeconds(int32_t offsetHours)
{
    return static_cast<uint32_t>(offsetHours) * SecondsPerHour;
}

// Local seconds of logger seconds (UTC): loggerSecs + offsetHours * 3600, wrapping around.
constexpr uint32_t LocalSecs(uint32_t loggerSecs, int32_t offsetHours)
{
    return loggerSecs + OffsetSeconds(offsetHours);
}

// Logger seconds (UTC) of local seconds: localSecs - offsetHours * 3600, wrapping around.
constexpr uint32_t UtcSecs(uint32_t localSecs, int32_t offsetHours)
{
    return localSecs - OffsetSeconds(offsetHours);
}

// The same local time without wrapping: before 1970 or after 2106 where the offset takes it.
constexpr int64_t ExactLocalSecs(uint32_t loggerSecs, int32_t offsetHours)
{
    return int64_t{loggerSecs} + int64_t{offsetHours} * SecondsPerHour;
}

// The hours of an offset without their sign, for every offset.
constexpr uint32_t OffsetMagnitude(int32_t offsetHours)
{
    return offsetHours < 0 ? 0u - static_cast<uint32_t>(offsetHours) : static_cast<uint32_t>(offsetHours);
}

// "+02:00", "-05:00", "+00:00": an offset in whole hours as ISO 8601 writes it.
std::string IsoOffsetText(int32_t offsetHours);
// "UTC+02:00", "UTC-05:00".
std::string ZoneText(int32_t offsetHours);
// ISO 8601 text (no zone) of a moment in logger seconds, 1970-01-01T00:00:00 to 2106-02-07T06:28:15.
std::string IsoDateTimeText(uint32_t secs);

// The same texts written from `out` on, which must have room for them; each returns where
// its text ends. A CSV writes them for every data set.
// Seconds since 1970 UTC, a day around the logger's years 1970 to 2106 included
// (1969-12-31T19:00:00): always four digits of the year.
inline constexpr size_t IsoDateTimeLength = 19;
char* WriteIsoDateTime(int64_t secs, char* out);
// At most a sign, ten digits and ":00".
inline constexpr size_t MaxIsoOffsetLength = 1 + 10 + 3;
char* WriteIsoOffset(int32_t offsetHours, char* out);

/*
 * Turns typed date-time text into the logger's 32-bit seconds and back, by way of a stamp of day
 * number and milliseconds. A request parses first and then shifts by the UTC offset; display
 * shifts first and then formats.
 */
#include "protocol/LoggerTime.h"

#include "platform/runtime/DateTimeReader.h"
#include "platform/runtime/DateTimeWriter.h"
#include "platform/runtime/TimeStamp.h"
#include "platform/runtime/UtcOffset.h"

namespace {

constexpr uint32_t SecondsPerDay = 86400;

} // namespace

std::string JoinDateTimeText(const std::string& day, const std::string& month, const std::string& year,
                             const std::string& hour, const std::string& minute, const std::string& second)
{
    return day + "." + month + "." + year + " " + hour + ":" + minute + ":" + second;
}

uint32_t StrToLoggerSecs(const std::string& text)
{
    const TTimeStamp stamp = StrToDateTime(text);
    // Widened to 64 bits before multiplying, so only the final cast cuts the count: 2 January 1970
    // 00:00:01 gives 1 * 86400 + 1 = 86401. Milliseconds below a full second are dropped.
    const int64_t exact = (static_cast<int64_t>(stamp.Date) - UnixDateDelta) * SecondsPerDay + stamp.Time / 1000;
    // The logger gets the low 32 bits: moments before 1970 or after early 2106 wrap around.
    return static_cast<uint32_t>(exact);
}

std::string LoggerSecsToStr(uint32_t secs)
{
    TTimeStamp stamp;
    stamp.Date = static_cast<int32_t>(secs / SecondsPerDay) + UnixDateDelta;
    stamp.Time = static_cast<int32_t>(secs % SecondsPerDay) * 1000;
    return DateTimeToStr(stamp);
}

uint32_t RequestSecs(const std::string& text, int32_t offsetHours)
{
    return UtcSecs(StrToLoggerSecs(text), offsetHours);
}

std::string DisplayTime(uint32_t timeSecs, int32_t offsetHours)
{
    return LoggerSecsToStr(LocalSecs(timeSecs, offsetHours));
}

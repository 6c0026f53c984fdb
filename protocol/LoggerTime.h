#pragma once
// Conversion between the window's date-time fields and the logger's seconds since
// 1 January 1970 UTC, an unsigned 32-bit count that wraps around.
#include <cstdint>
#include <string>

// The six fields joined as day.month.year hour:minute:second, exactly as typed.
std::string JoinDateTimeText(const std::string& day, const std::string& month, const std::string& year,
                             const std::string& hour, const std::string& minute, const std::string& second);

// Logger seconds of the date-time the text names, taken as UTC; low 32 bits of the exact count.
// Throws EConvertError for a text that is not a date-time.
uint32_t StrToLoggerSecs(const std::string& text);

// Display text of a moment in logger seconds, in the default date-time form.
std::string LoggerSecsToStr(uint32_t secs);

// StrToLoggerSecs(text) - offsetHours * 3600, in 32-bit arithmetic that wraps around.
uint32_t RequestSecs(const std::string& text, int32_t offsetHours);

// LoggerSecsToStr(timeSecs + offsetHours * 3600), the sum wrapping around in 32 bits.
std::string DisplayTime(uint32_t timeSecs, int32_t offsetHours);

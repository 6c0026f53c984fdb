#pragma once
// What the command line and a devices file accept for an address, a port, a start or stop
// and a UTC offset. Stricter than the window's fields, which keep their designed readings:
// a text typed into a script must not reach another host, port or hour than it says.
#include <cstdint>
#include <optional>
#include <string>

// One date-time as the six texts of its fields, exactly as the user would type them.
struct DateTimeFields {
    std::string day, month, year, hour, minute, second;
};

// "D.M.Y h:m:s" split on the first blank into date and time, and those on '.' and ':'
// into exactly three parts each. The parts are not checked: the window's own conversion
// reports what it cannot read. Nothing when the text does not split so.
std::optional<DateTimeFields> SplitDateTimeText(const std::string& text);

// Empty when `text` is a plain dotted-decimal IPv4 address: four numbers 0 to 255 without
// leading zeros. Otherwise why not, where the classic reading would connect instead, and
// what to write: for "127.0.0.010", a part with a leading zero, read as octal 127.0.0.8;
// write ... such as 127.0.0.10.
std::string DottedDecimalProblem(const std::string& text);

// A decimal port 1..65535; nothing for any other text.
std::optional<int> ReadTcpPort(const std::string& text);

enum class RangeEnd { Start, Stop };

// A start or stop as the window's fields: "D.M.Y h:m:s" split as typed (see
// SplitDateTimeText), or local time as ReadWallTime reads it: ISO 8601 2010-05-01T08:00:00,
// "2010-05-01 08:00", or a date alone, 2010-05-01 or 1.5.2010 (0:00:00 for a start,
// 23:59:59 for a stop). Nothing, and `problem` set, when it is none of these, names no date
// or time, or has a fraction of a second.
std::optional<DateTimeFields> ReadRangeTime(const std::string& text, RangeEnd end, std::string& problem);

// The UTC offset of a command line: `local`, or a whole number of hours.
struct UtcOffsetChoice {
    bool local = false;
    int32_t hours = 0;  // when not local
};
// Nothing, and `problem` set, for any other text; a fraction is told that the logger's
// time is shifted by whole hours.
std::optional<UtcOffsetChoice> ReadUtcOffset(const std::string& text, std::string& problem);

// The machine's offset from UTC, in whole hours, at the local time the fields name (the
// start of the range). Nothing, and `problem` set, where the zone's offset then is not whole
// hours (Asia/Kolkata, +05:30): the message names the zone and its offset.
std::optional<int32_t> LocalUtcOffsetAt(const DateTimeFields& localTime, std::string& problem);

// "+2", "-5", "+0": an offset as the summary line states it.
std::string SignedHours(int32_t hours);

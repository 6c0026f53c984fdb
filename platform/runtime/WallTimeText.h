#pragma once
// A wall-clock time as people type it, read into its fields without any zone: the caller
// applies the zone (or the logger's UTC offset) after. One reading for the command line's
// range and the data window's Go to Time.
#include <optional>
#include <string_view>

struct WallTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, msec = 0;
    bool dateOnly = false;  // no time was typed: 0:00:00 of the day
    bool fraction = false;  // the seconds had decimals
};

enum class WallTimeProblem { None, Form, NoSuchTime };

// ISO 8601 "2010-05-01T08:00:00", "2010-05-01 08:00", "2010-05-01", or the window's
// "1.5.2010 8:00:00", "1.5.2010 8:00", "1.5.2010": the ISO form with two digits for every
// part of the time, the window's with one or two for the day, month and hour; one 'T' or
// blank between date and time; seconds may carry up to three decimals (08:00:00.250).
// Nothing when the text is none of these (`why` Form) or names a day or time that does
// not exist, 2010-02-30 or 24:00 (NoSuchTime).
std::optional<WallTime> ReadWallTime(std::string_view text, WallTimeProblem* why = nullptr);

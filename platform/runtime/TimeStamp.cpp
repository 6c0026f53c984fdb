/*
 * Converts between Gregorian dates and day numbers. Encoding adds the days of the whole years
 * before, their leap days and the day of the year; decoding takes off spans of 400, 100, 4 and 1
 * years, then walks the months.
 */
#include "platform/runtime/TimeStamp.h"

namespace {

constexpr int64_t DaysPer400Years = 146097;
constexpr int64_t DaysPer100Years = 36524;
constexpr int64_t DaysPer4Years = 1461;

const int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Rounds down where C++ division rounds towards zero: -1 by 146097 gives -1, which keeps the rest
// of a decoded day number from 0 to 146096.
int64_t FloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

} // namespace

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDaysInMonth[month - 1];
}

int32_t EncodeDayNumber(int year, int month, int day)
{
    int32_t dayOfYear = day;
    for (int m = 1; m < month; ++m)
        dayOfYear += DaysInMonth(year, m);
    const int32_t y = year - 1;
    // For 1 January 1970, y is 1969: 718685 + 492 - 19 + 4 + 1 = 719163, the value of
    // UnixDateDelta.
    return y * 365 + y / 4 - y / 100 + y / 400 + dayOfYear;
}

void DecodeDayNumber(int32_t dayNumber, int& year, int& month, int& day)
{
    // Work in whole 400-year cycles from 1 January of year 1, so that any day number decodes.
    int64_t rest = static_cast<int64_t>(dayNumber) - 1;
    const int64_t cycles = FloorDiv(rest, DaysPer400Years);
    rest -= cycles * DaysPer400Years;

    int64_t centuries = rest / DaysPer100Years;
    if (centuries == 4)  // the last day of a leap 400th year
        centuries = 3;
    rest -= centuries * DaysPer100Years;
    const int64_t quads = rest / DaysPer4Years;
    rest -= quads * DaysPer4Years;
    int64_t years = rest / 365;
    if (years == 4)  // the last day of a leap 4th year
        years = 3;
    rest -= years * 365;

    year = static_cast<int>(cycles * 400 + centuries * 100 + quads * 4 + years + 1);
    month = 1;
    while (rest >= DaysInMonth(year, month)) {
        rest -= DaysInMonth(year, month);
        ++month;
    }
    day = static_cast<int>(rest) + 1;
}

/*
 * Writes moments and hour offsets as ISO 8601 text. WriteIsoDateTime splits the seconds into days
 * and a time of day, and CivilFromDays turns the days into a date. The writers put characters
 * straight into the caller's buffer without a closing NUL, so the returned end is what gives the
 * string versions their length.
 */
#include "platform/runtime/UtcOffset.h"

#include <cstring>

namespace {

struct CivilDate {
    int64_t year;
    unsigned month;
    unsigned day;
};

// Gregorian date of a count of days since 1970-01-01 (from the year 1 on).
CivilDate CivilFromDays(int64_t days)
{
    // Years are counted from 1 March here, which puts the leap day at the end of a year and leaves
    // the other months at fixed places.
    days += 719468;  // days from 0000-03-01 to 1970-01-01
    const int64_t era = days / 146097;  // days stay positive from the year 1 on
    const int64_t dayOfEra = days - era * 146097;
    // Takes the leap days out before dividing by 365: day 1460, a 29 February, gives 1459 / 365 =
    // 3 and so stays in its own year.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Five months from March on have 153 days. Day 31 gives 157 / 153 = 1, April, and the next
    // line makes it the 1st.
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 = March
    const unsigned day = static_cast<unsigned>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const unsigned month = static_cast<unsigned>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

char* WriteTwoDigits(unsigned value, char* out)
{
    out[0] = static_cast<char>('0' + value / 10 % 10);
    out[1] = static_cast<char>('0' + value % 10);
    return out + 2;
}

}  // namespace

char* WriteIsoDateTime(int64_t secs, char* out)
{
    // Rounds down, so that the time of day is not negative: -1 second gives day -1 and 86399
    // seconds, 23:59:59.
    const int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    const CivilDate date = CivilFromDays(days);
    const auto time = static_cast<uint32_t>(secs - days * 86400);
    out = WriteTwoDigits(static_cast<unsigned>(date.year / 100), out);
    out = WriteTwoDigits(static_cast<unsigned>(date.year % 100), out);
    *out++ = '-';
    out = WriteTwoDigits(date.month, out);
    *out++ = '-';
    out = WriteTwoDigits(date.day, out);
    *out++ = 'T';
    out = WriteTwoDigits(time / SecondsPerHour, out);
    *out++ = ':';
    out = WriteTwoDigits(time / 60 % 60, out);
    *out++ = ':';
    return WriteTwoDigits(time % 60, out);
}

char* WriteIsoOffset(int32_t offsetHours, char* out)
{
    *out++ = offsetHours < 0 ? '-' : '+';
    uint32_t hours = OffsetMagnitude(offsetHours);
    // At least two digits, written from the last.
    char digits[10];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + hours % 10);
        hours /= 10;
    } while (hours != 0 || count < 2);
    while (count > 0)
        *out++ = digits[--count];
    std::memcpy(out, ":00", 3);
    return out + 3;
}

std::string IsoDateTimeText(uint32_t secs)
{
    char text[IsoDateTimeLength];
    return std::string(text, WriteIsoDateTime(secs, text));
}

std::string IsoOffsetText(int32_t offsetHours)
{
    char text[MaxIsoOffsetLength];
    return std::string(text, WriteIsoOffset(offsetHours, text));
}

std::string ZoneText(int32_t offsetHours)
{
    return "UTC" + IsoOffsetText(offsetHours);
}

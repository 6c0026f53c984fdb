/*
 * Reads a typed date and time by moving one index through the text: ReadDate first, then ReadTime
 * if anything is left. Which date form matched decides what may follow it. Only when the whole
 * text has a valid form does ReadWallTime check that the day and time exist, so a text wrong in
 * both ways reports Form.
 */
#include "platform/runtime/WallTimeText.h"

namespace {

// Reads a number of `least` to `most` digits at `at`; -1 when there are fewer or more.
int Digits(std::string_view text, size_t& at, size_t least, size_t most)
{
    size_t end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    // The digits are counted before they are read, so a failure leaves `at` where it was.
    if (end - at < least || end - at > most)
        return -1;
    int value = 0;
    for (; at < end; ++at)
        value = value * 10 + (text[at] - '0');
    return value;
}

bool Take(std::string_view text, size_t& at, char c)
{
    if (at >= text.size() || text[at] != c)
        return false;
    ++at;
    return true;
}

bool DayExists(int year, int month, int day)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= days[month - 1] + (month == 2 && leap ? 1 : 0);
}

// "2010-05-01" or "1.5.2010"; `iso` says which it was.
bool ReadDate(std::string_view text, size_t& at, WallTime& time, bool& iso)
{
    const size_t start = at;
    time.year = Digits(text, at, 4, 4);
    if (time.year >= 0 && Take(text, at, '-')) {
        iso = true;
        time.month = Digits(text, at, 2, 2);
        return time.month >= 0 && Take(text, at, '-') && (time.day = Digits(text, at, 2, 2)) >= 0;
    }
    // The ISO attempt may have passed four digits before it missed the '-', so the second form
    // starts over. It also overwrites the year left by that attempt.
    at = start;
    iso = false;
    time.day = Digits(text, at, 1, 2);
    if (time.day < 0 || !Take(text, at, '.'))
        return false;
    time.month = Digits(text, at, 1, 2);
    return time.month >= 0 && Take(text, at, '.') && (time.year = Digits(text, at, 4, 4)) >= 0;
}

// "08:00", "08:00:00.25"; the window's form takes one digit for the hour too.
bool ReadTime(std::string_view text, size_t& at, WallTime& time, bool iso)
{
    time.hour = Digits(text, at, iso ? 2 : 1, 2);
    if (time.hour < 0 || !Take(text, at, ':') || (time.minute = Digits(text, at, 2, 2)) < 0)
        return false;
    // Seconds are optional. Whatever stands here instead of ':' is left for ReadWallTime, which
    // refuses text after the time.
    if (!Take(text, at, ':'))
        return true;
    if ((time.second = Digits(text, at, 2, 2)) < 0)
        return false;
    if (!Take(text, at, '.'))
        return true;
    const size_t first = at;
    const int fraction = Digits(text, at, 1, 3);
    if (fraction < 0)
        return false;
    time.fraction = true;
    // Scales by the number of digits typed: ".5" is 500, ".25" is 250 and ".025" is 25
    // milliseconds.
    time.msec = fraction * (at - first == 1 ? 100 : at - first == 2 ? 10 : 1);
    return true;
}

}  // namespace

std::optional<WallTime> ReadWallTime(std::string_view text, WallTimeProblem* why)
{
    const auto refuse = [why](WallTimeProblem problem) -> std::optional<WallTime> {
        if (why)
            *why = problem;
        return std::nullopt;
    };
    WallTime time;
    size_t at = 0;
    bool iso = false;
    if (!ReadDate(text, at, time, iso))
        return refuse(WallTimeProblem::Form);
    if (at == text.size()) {
        // 'T' is taken after an ISO date only, a blank after both forms: "1.5.2010T8:00" is
        // refused.
        time.dateOnly = true;
    } else if (!((iso && Take(text, at, 'T')) || Take(text, at, ' ')) || !ReadTime(text, at, time, iso) ||
               at != text.size()) {
        return refuse(WallTimeProblem::Form);
    }
    // A date alone passes with its time fields at 0. No lower bounds are needed for the time, as a
    // -1 from Digits has already been refused.
    if (!DayExists(time.year, time.month, time.day) || time.hour > 23 || time.minute > 59 || time.second > 59)
        return refuse(WallTimeProblem::NoSuchTime);
    if (why)
        *why = WallTimeProblem::None;
    return time;
}

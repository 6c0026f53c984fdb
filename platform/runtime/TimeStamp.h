#pragma once
// A date-time split into day number and milliseconds since midnight.
#include <cstdint>

struct TTimeStamp {
    int32_t Time = 0;  // milliseconds since midnight
    int32_t Date = 0;  // days since 1 January of year 1, plus one
};

// Day number of 1 January 1970.
constexpr int32_t UnixDateDelta = 719163;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// Day number of an existing Gregorian date (year 1..9999).
int32_t EncodeDayNumber(int year, int month, int day);
void DecodeDayNumber(int32_t dayNumber, int& year, int& month, int& day);

#pragma once
// The local clock, replaceable so that tests can fix the date and time.
#include <functional>

struct TSystemTime {
    int Year = 1970;
    int Month = 1;
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Milliseconds = 0;
};

using TClockSource = std::function<TSystemTime()>;

// Reads the local clock (or the source set for tests).
TSystemTime Now();

// Replaces the clock; an empty function restores the real one.
void SetClockSource(TClockSource source);

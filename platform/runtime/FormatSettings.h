#pragma once
// The user's regional date, time and number settings. The defaults are German-style;
// tests pass other settings to show the rules that depend on them.
#include <string>

struct TFormatSettings {
    char DateSeparator = '.';
    char TimeSeparator = ':';
    char DecimalSeparator = ',';
    // Tokens: d, dd, m, mm, yy, yyyy; any other character stands for itself,
    // '/' for DateSeparator.
    std::string ShortDateFormat = "dd.mm.yyyy";
    bool TwelveHour = false;        // hours 1..12 with TimeAMString / TimePMString
    bool HourLeadingZero = true;    // "07:05:09" rather than "7:05:09"
    bool MarkerBeforeTime = false;  // "PM 7:05:09" rather than "7:05:09 PM"
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
};

// The process-wide settings that the readers and writers use by default.
TFormatSettings& FormatSettings();

#include "records/DataSetCsvFormat.h"

#include <cstdio>
#include <cstdlib>

#include "protocol/ValueFormat.h"

namespace {

// Every field is digits, letters, '-', '+', ':' or 'T': none needs quoting.
void AddField(std::string& row, const std::string& field, char separator)
{
    if (!row.empty())
        row += separator;
    row += field;
}

struct CivilDate {
    int64_t year;
    unsigned month;
    unsigned day;
};

// Gregorian date of a count of days since 1970-01-01 (days >= 0).
CivilDate CivilFromDays(int64_t days)
{
    days += 719468;  // days from 0000-03-01 to 1970-01-01
    const int64_t era = days / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 = March
    const unsigned day = static_cast<unsigned>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const unsigned month = static_cast<unsigned>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

}  // namespace

std::string IsoDateTimeText(uint32_t secs)
{
    const CivilDate date = CivilFromDays(secs / 86400);
    const uint32_t time = secs % 86400;
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02u:%02u:%02u", static_cast<long long>(date.year),
                  date.month, date.day, time / 3600, time / 60 % 60, time % 60);
    return text;
}

std::string IsoOffsetText(int32_t utcOffset)
{
    char text[24];
    std::snprintf(text, sizeof text, "%c%02lld:00", utcOffset < 0 ? '-' : '+',
                  std::llabs(static_cast<long long>(utcOffset)));
    return text;
}

std::string DataSetCsvHeader(char separator)
{
    std::string row;
    for (const char* name : {"MaxCount", "ProcessCount", "TimeSecs", "TimeUtc", "TimeLocal", "UtcOffset",
                             "TimeMSecs", "Outputs", "OutputsHex", "Inputs", "InputsHex", "Alarms", "AlarmsHex"})
        AddField(row, name, separator);
    for (int i = 0; i < 6; ++i)
        AddField(row, "CounterValue" + std::to_string(i), separator);
    for (int i = 0; i < 3; ++i)
        AddField(row, "ErrorCounter" + std::to_string(i), separator);
    return row + "\r\n";
}

std::string DataSetCsvRow(const LoggerDataSet& dataSet, int32_t utcOffset, char separator)
{
    std::string row;
    row.reserve(200);
    const auto number = [&](uint32_t value) { AddField(row, FormatDecimal(value), separator); };
    number(dataSet.MaxCount);
    number(dataSet.ProcessCount);
    number(dataSet.TimeSecs);
    AddField(row, IsoDateTimeText(dataSet.TimeSecs) + "Z", separator);
    // The same wrap-around as the log's time text, so that both show the same moment.
    AddField(row, IsoDateTimeText(dataSet.TimeSecs + static_cast<uint32_t>(utcOffset) * 3600u) + IsoOffsetText(utcOffset),
             separator);
    AddField(row, std::to_string(utcOffset), separator);
    number(dataSet.TimeMSecs);
    for (uint32_t bits : {uint32_t{dataSet.Outputs}, uint32_t{dataSet.Inputs}, dataSet.Alarms}) {
        number(bits);
        AddField(row, FormatHex(bits), separator);
    }
    for (uint32_t value : dataSet.CounterValue)
        number(value);
    for (uint32_t value : dataSet.ErrorCounter)
        number(value);
    return row + "\r\n";
}

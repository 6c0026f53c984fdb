#include "records/DataSetCsvFormat.h"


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

// Gregorian date of a count of days since 1970-01-01 (from the year 1 on).
CivilDate CivilFromDays(int64_t days)
{
    days += 719468;  // days from 0000-03-01 to 1970-01-01
    const int64_t era = days / 146097;  // days stay positive from the year 1 on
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

namespace {

void AppendTwoDigits(unsigned value, std::string& out)
{
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

// 1970-01-01T00:00:00 for seconds since 1970 UTC; a local time a day around the logger's
// years 1970 to 2106 included (1969-12-31T19:00:00), always four digits.
void AppendIsoDateTime(int64_t secs, std::string& out)
{
    const int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    const CivilDate date = CivilFromDays(days);
    const auto time = static_cast<uint32_t>(secs - days * 86400);
    AppendTwoDigits(static_cast<unsigned>(date.year / 100), out);
    AppendTwoDigits(static_cast<unsigned>(date.year % 100), out);
    out += '-';
    AppendTwoDigits(date.month, out);
    out += '-';
    AppendTwoDigits(date.day, out);
    out += 'T';
    AppendTwoDigits(time / 3600, out);
    out += ':';
    AppendTwoDigits(time / 60 % 60, out);
    out += ':';
    AppendTwoDigits(time % 60, out);
}

uint32_t Magnitude(int32_t value)
{
    return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

void AppendIsoOffset(int32_t utcOffset, std::string& out)
{
    out += utcOffset < 0 ? '-' : '+';
    if (Magnitude(utcOffset) < 10)
        out += '0';
    AppendDecimal(Magnitude(utcOffset), out);
    out += ":00";
}

}  // namespace

std::string IsoDateTimeText(uint32_t secs)
{
    std::string text;
    AppendIsoDateTime(secs, text);
    return text;
}

std::string IsoOffsetText(int32_t utcOffset)
{
    std::string text;
    AppendIsoOffset(utcOffset, text);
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

void AppendDataSetCsvRow(const LoggerDataSet& dataSet, int32_t utcOffset, std::string& out, char separator)
{
    const auto number = [&](uint32_t value) {
        AppendDecimal(value, out);
        out += separator;
    };
    number(dataSet.MaxCount);
    number(dataSet.ProcessCount);
    number(dataSet.TimeSecs);
    AppendIsoDateTime(dataSet.TimeSecs, out);
    out += 'Z';
    out += separator;
    // The same instant as TimeUtc, in the local time of the offset; an offset that no
    // place on earth has leaves the column empty rather than name another day.
    if (utcOffset >= -MaxCsvUtcOffset && utcOffset <= MaxCsvUtcOffset) {
        AppendIsoDateTime(int64_t{dataSet.TimeSecs} + int64_t{utcOffset} * 3600, out);
        AppendIsoOffset(utcOffset, out);
    }
    out += separator;
    if (utcOffset < 0)
        out += '-';
    number(Magnitude(utcOffset));
    number(dataSet.TimeMSecs);
    for (uint32_t bits : {uint32_t{dataSet.Outputs}, uint32_t{dataSet.Inputs}, dataSet.Alarms}) {
        number(bits);
        AppendHex(bits, out);
        out += separator;
    }
    for (uint32_t value : dataSet.CounterValue)
        number(value);
    for (uint32_t value : dataSet.ErrorCounter)
        number(value);
    out.back() = '\r';  // the last field's separator
    out += '\n';
}

std::string DataSetCsvRow(const LoggerDataSet& dataSet, int32_t utcOffset, char separator)
{
    std::string row;
    AppendDataSetCsvRow(dataSet, utcOffset, row, separator);
    return row;
}

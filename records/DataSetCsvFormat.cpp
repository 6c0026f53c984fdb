#include "records/DataSetCsvFormat.h"

#include <cstring>

#include "protocol/ValueFormat.h"
#include "records/DataSetCsvColumns.h"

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

char* WriteTwoDigits(unsigned value, char* out)
{
    out[0] = static_cast<char>('0' + value / 10 % 10);
    out[1] = static_cast<char>('0' + value % 10);
    return out + 2;
}

// 1970-01-01T00:00:00 for seconds since 1970 UTC; a local time a day around the logger's
// years 1970 to 2106 included (1969-12-31T19:00:00), always four digits.
constexpr size_t IsoDateTimeLength = 19;
char* WriteIsoDateTime(int64_t secs, char* out)
{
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
    out = WriteTwoDigits(time / 3600, out);
    *out++ = ':';
    out = WriteTwoDigits(time / 60 % 60, out);
    *out++ = ':';
    return WriteTwoDigits(time % 60, out);
}

uint32_t Magnitude(int32_t value)
{
    return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

// "+02:00": at most a sign, ten digits and ":00".
constexpr size_t MaxIsoOffsetLength = 1 + MaxDecimalDigits + 3;
char* WriteIsoOffset(int32_t utcOffset, char* out)
{
    *out++ = utcOffset < 0 ? '-' : '+';
    if (Magnitude(utcOffset) < 10)
        *out++ = '0';
    out = WriteDecimal(Magnitude(utcOffset), out);
    std::memcpy(out, ":00", 3);
    return out + 3;
}

constexpr size_t MaxColumnLength(CsvColumnKind kind)
{
    switch (kind) {
    case CsvColumnKind::Value:
        return MaxDecimalDigits;
    case CsvColumnKind::TimeUtc:
        return IsoDateTimeLength + 1;
    case CsvColumnKind::TimeLocal:
        return IsoDateTimeLength + MaxIsoOffsetLength;
    case CsvColumnKind::UtcOffset:
        return 1 + MaxDecimalDigits;
    case CsvColumnKind::Hex:
        return MaxHexDigits;
    }
    return 0;
}

// The longest row: every column at its longest, each with its separator, and CRLF.
constexpr size_t LongestRow()
{
    size_t length = 1;  // the last column's separator is the CR
    for (const CsvColumn& column : CsvColumns)
        length += MaxColumnLength(column.kind) + 1;
    return length;
}
constexpr size_t MaxRowLength = LongestRow();

}  // namespace

std::string IsoDateTimeText(uint32_t secs)
{
    char text[IsoDateTimeLength];
    return std::string(text, WriteIsoDateTime(secs, text));
}

std::string IsoOffsetText(int32_t utcOffset)
{
    char text[MaxIsoOffsetLength];
    return std::string(text, WriteIsoOffset(utcOffset, text));
}

std::string DataSetCsvHeader(char separator)
{
    std::string row;
    for (const CsvColumn& column : CsvColumns)
        AddField(row, CsvColumnName(column), separator);
    return row + "\r\n";
}

void AppendDataSetCsvRow(const DataSetValues& values, int32_t utcOffset, std::string& out, char separator)
{
    // Made in a buffer and appended once: a million rows are an export's usual size. The
    // columns are walked unrolled, so each compiles to the code for its own kind.
    char row[MaxRowLength];
    char* at = row;
    ForEachIndex<CsvColumnCount>([&](auto index) {
        const CsvColumn& column = CsvColumns[index];
        switch (column.kind) {
        case CsvColumnKind::Value:
            at = WriteDecimal(DataSetValueOf(values, DataSetLayout[column.field]), at);
            break;
        case CsvColumnKind::TimeUtc:
            at = WriteIsoDateTime(values.TimeSecs, at);
            *at++ = 'Z';
            break;
        case CsvColumnKind::TimeLocal:
            // The same instant as TimeUtc, in the local time of the offset; an offset that no
            // place on earth has leaves the column empty rather than name another day.
            if (utcOffset >= -MaxCsvUtcOffset && utcOffset <= MaxCsvUtcOffset) {
                at = WriteIsoDateTime(int64_t{values.TimeSecs} + int64_t{utcOffset} * 3600, at);
                at = WriteIsoOffset(utcOffset, at);
            }
            break;
        case CsvColumnKind::UtcOffset:
            if (utcOffset < 0)
                *at++ = '-';
            at = WriteDecimal(Magnitude(utcOffset), at);
            break;
        case CsvColumnKind::Hex:
            at = WriteHex(DataSetValueOf(values, DataSetLayout[column.field]), at);
            break;
        }
        *at++ = separator;
    });
    at[-1] = '\r';  // the last field's separator
    *at++ = '\n';
    out.append(row, at);
}

std::string DataSetCsvRow(const DataSetValues& values, int32_t utcOffset, char separator)
{
    std::string row;
    AppendDataSetCsvRow(values, utcOffset, row, separator);
    return row;
}

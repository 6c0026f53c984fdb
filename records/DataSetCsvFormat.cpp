#include "records/DataSetCsvFormat.h"

#include "platform/runtime/UtcOffset.h"
#include "protocol/ValueFormat.h"

namespace {

// Every field is digits, letters, '-', '+', ':' or 'T': none needs quoting.
void AddField(std::string& row, const std::string& field, char separator)
{
    if (!row.empty())
        row += separator;
    row += field;
}

// The longest row: 17 numbers, 3 in hexadecimal too, the two times with the offset, a
// sign, the separators and CRLF.
constexpr size_t MaxRowLength = 17 * MaxDecimalDigits + 3 * MaxHexDigits + 2 * IsoDateTimeLength + 1 +
                                MaxIsoOffsetLength + 1 + 22 + 2;

}  // namespace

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
    // Made in a buffer and appended once: a million rows are an export's usual size.
    char row[MaxRowLength];
    char* at = row;
    const auto number = [&](uint32_t value) {
        at = WriteDecimal(value, at);
        *at++ = separator;
    };
    number(dataSet.MaxCount);
    number(dataSet.ProcessCount);
    number(dataSet.TimeSecs);
    at = WriteIsoDateTime(dataSet.TimeSecs, at);
    *at++ = 'Z';
    *at++ = separator;
    // The same instant as TimeUtc, in the local time of the offset; an offset that no
    // place on earth has leaves the column empty rather than name another day.
    if (utcOffset >= -MaxCsvUtcOffset && utcOffset <= MaxCsvUtcOffset) {
        at = WriteIsoDateTime(ExactLocalSecs(dataSet.TimeSecs, utcOffset), at);
        at = WriteIsoOffset(utcOffset, at);
    }
    *at++ = separator;
    if (utcOffset < 0)
        *at++ = '-';
    number(OffsetMagnitude(utcOffset));
    number(dataSet.TimeMSecs);
    for (uint32_t bits : {uint32_t{dataSet.Outputs}, uint32_t{dataSet.Inputs}, dataSet.Alarms}) {
        number(bits);
        at = WriteHex(bits, at);
        *at++ = separator;
    }
    for (uint32_t value : dataSet.CounterValue)
        number(value);
    for (uint32_t value : dataSet.ErrorCounter)
        number(value);
    at[-1] = '\r';  // the last field's separator
    *at++ = '\n';
    out.append(row, at);
}

std::string DataSetCsvRow(const LoggerDataSet& dataSet, int32_t utcOffset, char separator)
{
    std::string row;
    AppendDataSetCsvRow(dataSet, utcOffset, row, separator);
    return row;
}

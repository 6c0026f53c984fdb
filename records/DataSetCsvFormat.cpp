#include "records/DataSetCsvFormat.h"

#include "platform/runtime/UtcOffset.h"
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
                at = WriteIsoDateTime(ExactLocalSecs(values.TimeSecs, utcOffset), at);
                at = WriteIsoOffset(utcOffset, at);
            }
            break;
        case CsvColumnKind::UtcOffset:
            if (utcOffset < 0)
                *at++ = '-';
            at = WriteDecimal(OffsetMagnitude(utcOffset), at);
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

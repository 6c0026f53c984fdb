#pragma once
// Data sets as CSV text: the header and one row per data set, the same for the file written
// while a download runs and for the export of the table afterwards.
#include <cstdint>
#include <string>

#include "protocol/Packets.h"

// RFC 4180 uses ','; a spreadsheet set up for a decimal comma expects ';'.
constexpr char CsvComma = ',';

// The header row, CRLF included: the columns of records/DataSetCsvColumns, one per value of a
// data set, the time stamp as logger seconds, as UTC and as local time, the UTC offset the
// local time uses, and the bit fields once more in hexadecimal as the log shows them.
std::string DataSetCsvHeader(char separator = CsvComma);

// The largest UTC offset, in hours either way, whose local time the CSV writes.
constexpr int32_t MaxCsvUtcOffset = 23;

// One row, CRLF included. Numbers in decimal; TimeUtc as ISO 8601 with a "Z"
// (2010-05-01T01:00:00Z); TimeLocal as the same instant in ISO 8601 local time with the
// offset stated (2010-05-01T03:00:00+02:00; 1969-12-31T19:00:00-05:00 for TimeSecs 0 at
// -5), empty for an offset beyond MaxCsvUtcOffset hours; OutputsHex, InputsHex, AlarmsHex
// as the log's hexadecimal text (00A5).
// A packet's values and a table's row are both DataSetValues.
std::string DataSetCsvRow(const DataSetValues& values, int32_t utcOffset, char separator = CsvComma);
// The same row appended to `out`.
void AppendDataSetCsvRow(const DataSetValues& values, int32_t utcOffset, std::string& out,
                         char separator = CsvComma);


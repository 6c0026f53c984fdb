/*
 * Maps a column to its header name; column.field must be a valid layout index even for the time
 * columns, since it is looked up first.
 */
#include "records/DataSetCsvColumns.h"

std::string CsvColumnName(const CsvColumn& column)
{
    const std::string value(DataSetLayout[column.field].name);
    switch (column.kind) {
    case CsvColumnKind::Value:
        return value;
    case CsvColumnKind::TimeUtc:
        return "TimeUtc";
    case CsvColumnKind::TimeLocal:
        return "TimeLocal";
    case CsvColumnKind::UtcOffset:
        return "UtcOffset";
    case CsvColumnKind::Hex:
        return value + "Hex";
    }
    return value;
}

#pragma once
// What the data window does with the rows selected in its table: copy them as tab-separated
// text for a spreadsheet, write them as CSV with the same columns as --csv, and find the row
// of a time the user typed.
#include <QIODevice>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "records/DataSetTable.h"
#include "records/DisplayZone.h"

// Runs of selected rows, first and last included, in table order.
using RowRuns = std::vector<std::pair<size_t, size_t>>;

size_t RowCount(const RowRuns& runs);
// The header line and a line per row, as the table shows them, tab-separated, "\n" after each.
QString RowsAsTsv(const DataSetTable& table, const RowRuns& runs, const DisplayZone& zone);
// The CSV header and a row per data set; false when the device refused bytes.
bool WriteRowsCsv(const DataSetTable& table, const RowRuns& runs, QIODevice& device);

// A wall time in `zone` typed in a form ReadWallTime reads ("2010-05-01 03:00:20",
// "2010-05-01T03:00", "1.5.2010 3:00:20", a date alone as its 0:00:00), blanks around
// ignored, as the chart's UTC seconds (DisplayZone::MomentOf: the first of a repeated hour);
// nothing when it does not read so.
std::optional<double> ReadZoneTime(const QString& text, const DisplayZone& zone);
// The first and last row of the runs; nothing without any.
std::optional<std::pair<size_t, size_t>> RowsOfRuns(const RowRuns& runs);
// The row to show for `time` among the first `rows`: the last at or before it, or the first.
std::optional<size_t> RowForTime(const DataSetTable& table, double time, size_t rows);

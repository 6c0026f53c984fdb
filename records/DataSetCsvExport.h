#pragma once
// The table of data sets as a CSV file: the same header and rows as the file written while
// a download runs, in plain RFC 4180 or with the separator a spreadsheet of the user's
// locale expects.
#include <QIODevice>
#include <QLocale>

#include "records/DataSetCsvFormat.h"
#include "records/DataSetTable.h"

// ';' where the locale writes decimals with a comma (a spreadsheet there splits on ';'),
// otherwise ','.
char LocaleCsvSeparator(const QLocale& locale);

// Writes the header and every row of `table` in arrival order; false when the device
// refused bytes.
bool WriteDataSetsCsv(const DataSetTable& table, QIODevice& device, char separator = CsvComma);

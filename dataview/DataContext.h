#pragma once
// What a data window, an export or a print says about the data it shows: the device, the
// range in local time with its offset, the number of data sets. Also the names file dialogs
// suggest, made of the same parts.
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "platform/runtime/UtcOffset.h"  // ZoneText
#include "records/DataSetTable.h"

struct DataRange {
    size_t count = 0;
    uint32_t firstLocal = 0;  // local seconds of the first and last data set (valid when count > 0)
    uint32_t lastLocal = 0;
    int32_t utcOffset = 0;    // of the last data set
};

// The range of the table's first `rows` rows.
DataRange RangeOf(const DataSetTable& table, size_t rows);
// The range of rows `first` to `last` (both within the table), counting the rows between.
DataRange RangeOf(const DataSetTable& table, size_t first, size_t last);

// "12,345": thousands grouped with commas, whatever the locale, like the rest of the texts.
QString CountText(size_t count);
// "2010-05-01 00:00:00" of local seconds.
QString LocalTimeText(uint32_t localSecs);

// "12,345 data sets, 2010-05-01 00:00:00 to 2010-05-31 23:59:59, UTC+02:00"; "No data sets."
QString StatusText(const DataRange& range);
// "press-1, 2010-05-01 00:00 to 2010-05-31 23:59": the window's title before the program's name.
QString WindowTitleText(const QString& device, const DataRange& range);
// "press-1, 2010-05-01 00:00:00 to 2010-05-31 23:59:59 (UTC+02:00), 12,345 data sets,
// exported 2026-12-16 18:40": the title of an export or a print.
QString ExportTitleText(const QString& device, const DataRange& range, const QDateTime& exported);
// "press-1_2010-05-01_0000_2010-05-31_2359.csv"; characters a file name cannot hold in the
// device's name become '-'.
QString SuggestedFileName(const QString& device, const DataRange& range, const QString& suffix);

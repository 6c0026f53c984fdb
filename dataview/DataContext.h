#pragma once
// What a data window, an export or a print says about the data it shows: the device, the
// range in the zone shown, each time with its offset, the number of data sets. Also the
// names file dialogs suggest, made of the same parts.
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "records/DataSetTable.h"
#include "records/DisplayZone.h"

struct DataRange {
    size_t count = 0;
    uint32_t firstSecs = 0;  // UTC moments of the first and last data set (valid when count > 0)
    uint32_t lastSecs = 0;
    DisplayZone zone;        // the zone they are shown in
};

// The range of the table's first `rows` rows, shown in `zone`.
DataRange RangeOf(const DataSetTable& table, size_t rows, const DisplayZone& zone);
// The range of rows `first` to `last` (both within the table), counting the rows between.
DataRange RangeOf(const DataSetTable& table, size_t first, size_t last, const DisplayZone& zone);

// "12,345": thousands grouped with commas, whatever the locale, like the rest of the texts.
QString CountText(size_t count);
// "2010-05-01 00:00:00 +02:00": a moment in the zone, with the offset it has then.
QString ZoneTimeText(const DisplayZone& zone, uint32_t secs);

// "2010-05-01 00:00 +02:00 to 2010-05-31 23:59 +02:00": the range to the minute.
QString MinuteRangeText(const DataRange& range);
// "12,345 data sets, 2010-05-01 00:00:00 +02:00 to 2010-05-31 23:59:59 +02:00, Europe/Berlin";
// "No data sets."
QString StatusText(const DataRange& range);
// "press-1, 2010-05-01 00:00 +02:00 to 2010-05-31 23:59 +02:00": the window's title before the
// program's name.
QString WindowTitleText(const QString& device, const DataRange& range);
// "press-1, 2010-05-01 00:00:00 +02:00 to 2010-05-31 23:59:59 +02:00 (Europe/Berlin), 12,345
// data sets, exported 2026-12-16 18:40 +01:00": the title of an export or a print.
QString ExportTitleText(const QString& device, const DataRange& range, const QDateTime& exported);
// As above when `shown` is less than `whole`: "press-1, shown 2010-05-01 03:00:00 +02:00 to
// 05:00:00 +02:00 of 2010-05-01 00:00:00 +02:00 to 2010-05-31 23:59:59 +02:00 (Europe/Berlin),
// 1,234 of 12,345 data sets, exported ...".
QString ExportTitleText(const QString& device, const DataRange& shown, const DataRange& whole,
                        const QDateTime& exported);
// The rows of the first `rows` whose times lie within `from`..`to` (UTC seconds), the range
// clipped to theirs: what a zoomed chart shows. Without any, the count is 0 and the range the
// zoom's, within the download's.
DataRange ShownRangeOf(const DataSetTable& table, size_t rows, double from, double to, const DisplayZone& zone);
// "press-1_2010-05-01_0000+0200_2010-05-31_2359+0200.csv"; characters a file name cannot hold
// in the device's name become '-'.
QString SuggestedFileName(const QString& device, const DataRange& range, const QString& suffix);

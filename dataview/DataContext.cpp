/*
 * Reduces rows of the table to a DataRange, a count with two UTC seconds and a zone, and turns
 * that into the words of titles, status lines and file names. The text functions work from the
 * range alone and do not read the table. A count of 0 marks an empty range, which the status line,
 * the window title, the plain export title and the file name test before they use the times.
 */
#include "dataview/DataContext.h"

#include <algorithm>

#include "plot/TraceSource.h"

namespace {

QString RangeText(const DataRange& range, const QString& format)
{
    // Each end gets the offset of its own moment, so a range across a clock change shows two
    // different offsets. The seconds are widened first because their milliseconds do not fit in 32
    // bits.
    const auto text = [&](uint32_t secs) {
        return range.zone.WallText(int64_t{secs} * 1000, format) + QLatin1Char(' ') + range.zone.OffsetText(secs);
    };
    return text(range.firstSecs) + QStringLiteral(" to ") + text(range.lastSecs);
}

}  // namespace

DataRange RangeOf(const DataSetTable& table, size_t rows, const DisplayZone& zone)
{
    // Asking for more rows than there are means the whole table. Zero rows must return before the
    // call below, where rows - 1 would wrap to a huge row number.
    rows = std::min(rows, table.Size());
    if (rows == 0) {
        DataRange range;
        range.zone = zone;
        return range;
    }
    return RangeOf(table, 0, rows - 1, zone);
}

DataRange RangeOf(const DataSetTable& table, size_t first, size_t last, const DisplayZone& zone)
{
    DataRange range;
    range.zone = zone;
    // Both ends count: rows 3 to 7 are 5 data sets. `first` must not lie above `last`, or the
    // unsigned subtraction wraps.
    range.count = last - first + 1;
    range.firstSecs = table.Row(first).TimeSecs;
    range.lastSecs = table.Row(last).TimeSecs;
    return range;
}

QString CountText(size_t count)
{
    QString digits = QString::number(count);
    // Works from the right, so an inserted comma does not shift the places still to come: 1234567
    // gets one at 4, then at 1, and reads 1,234,567. With three digits or fewer the signed
    // position starts at 0 or below and nothing is inserted.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}

QString ZoneTimeText(const DisplayZone& zone, uint32_t secs)
{
    return zone.WallText(int64_t{secs} * 1000, QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(' ') +
           zone.OffsetText(secs);
}

QString MinuteRangeText(const DataRange& range)
{
    return RangeText(range, QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString StatusText(const DataRange& range)
{
    if (range.count == 0)
        return QStringLiteral("No data sets.");
    return QStringLiteral("%1 data set%2, %3, %4")
        .arg(CountText(range.count), range.count == 1 ? QString() : QStringLiteral("s"),
             RangeText(range, QStringLiteral("yyyy-MM-dd HH:mm:ss")), range.zone.Name());
}

QString WindowTitleText(const QString& device, const DataRange& range)
{
    if (range.count == 0)
        return device;
    return device + QStringLiteral(", ") + MinuteRangeText(range);
}

QString ExportTitleText(const QString& device, const DataRange& range, const QDateTime& exported)
{
    // The moment of the export is written in the zone of the data, so it can be compared with the
    // range beside it.
    const int64_t exportedSecs = exported.toSecsSinceEpoch();
    const QString when = range.zone.WallText(exportedSecs * 1000, QStringLiteral("yyyy-MM-dd HH:mm")) +
                         QLatin1Char(' ') + range.zone.OffsetText(exportedSecs);
    if (range.count == 0)
        return QStringLiteral("%1, no data sets, exported %2").arg(device, when);
    // One arg call replaces all markers in a single pass, so a percent sign followed by a digit in
    // the device name stays as it is.
    return QStringLiteral("%1, %2 (%3), %4 data set%5, exported %6")
        .arg(device, RangeText(range, QStringLiteral("yyyy-MM-dd HH:mm:ss")), range.zone.Name(),
             CountText(range.count), range.count == 1 ? QString() : QStringLiteral("s"), when);
}

QString ExportTitleText(const QString& device, const DataRange& shown, const DataRange& whole,
                        const QDateTime& exported)
{
    // Equal counts and equal end times are taken as the whole range being shown; the zones are not
    // compared.
    if (shown.count == whole.count && shown.firstSecs == whole.firstSecs && shown.lastSecs == whole.lastSecs)
        return ExportTitleText(device, whole, exported);
    const int64_t exportedSecs = exported.toSecsSinceEpoch();
    const QString when = whole.zone.WallText(exportedSecs * 1000, QStringLiteral("yyyy-MM-dd HH:mm")) +
                         QLatin1Char(' ') + whole.zone.OffsetText(exportedSecs);
    const QString full = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const auto at = [&](uint32_t secs, const QString& format) {
        return whole.zone.WallText(int64_t{secs} * 1000, format) + QLatin1Char(' ') + whole.zone.OffsetText(secs);
    };
    // The end of the shown range without its date when it is the start's.
    const bool sameDay = at(shown.firstSecs, QStringLiteral("yyyy-MM-dd")).left(10) ==
                         at(shown.lastSecs, QStringLiteral("yyyy-MM-dd")).left(10);
    // The day is compared as written in the zone, by the ten characters of yyyy-MM-dd. Within one
    // day the end is only a clock time with its offset; over midnight it carries its date.
    return QStringLiteral("%1, shown %2 to %3 of %4 (%5), %6 of %7 data sets, exported %8")
        .arg(device, at(shown.firstSecs, full), at(shown.lastSecs, sameDay ? QStringLiteral("HH:mm:ss") : full),
             RangeText(whole, full), whole.zone.Name(), CountText(shown.count), CountText(whole.count), when);
}

DataRange ShownRangeOf(const DataSetTable& table, size_t rows, double from, double to, const DisplayZone& zone)
{
    DataRange range;
    range.zone = zone;
    rows = std::min(rows, table.Size());
    // Rows are in time order: the first at or after `from`, the last at or before `to`.
    const auto timeOf = [&](size_t row) { return ChartTime(table.Row(row)); };
    // Rows below `low` are before `from`, rows from `high` on are not. With times 10, 20, 30, 40
    // and `from` 15, `low` ends at 1.
    size_t low = 0, high = rows;
    while (low < high) {
        const size_t middle = (low + high) / 2;
        if (timeOf(middle) < from)
            low = middle + 1;
        else
            high = middle;
    }
    const size_t first = low;
    // Goes on from the first match and ends one past the last row at or before `to`: with `to` 30
    // in the same example `low` becomes 3, so rows 1 to 2 are the result.
    high = rows;
    while (low < high) {
        const size_t middle = (low + high) / 2;
        if (timeOf(middle) <= to)
            low = middle + 1;
        else
            high = middle;
    }
    // Both searches end on the same row when nothing lies between the limits, as for 22 to 28 in
    // that example.
    if (low > first)
        return RangeOf(table, first, low - 1, zone);
    // No data set within: the times of the zoom itself, within the download's.
    if (rows > 0) {
        const auto within = [&](double time) {
            // Clamped before the cast, because converting a double outside the range of uint32_t
            // is undefined. The fraction is dropped, so 25.7 becomes 25.
            return static_cast<uint32_t>(std::clamp(time, static_cast<double>(table.Row(0).TimeSecs),
                                                    static_cast<double>(table.Row(rows - 1).TimeSecs)));
        };
        range.firstSecs = within(from);
        range.lastSecs = within(to);
    }
    return range;
}

QString SuggestedFileName(const QString& device, const DataRange& range, const QString& suffix)
{
    QString name;
    // Letters of every script pass, so accented ones are kept. Each other character becomes one
    // hyphen: "press 1/a" gives "press-1-a".
    for (const QChar c : device)
        name += (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-'))
                    ? c
                    : QLatin1Char('-');
    // A leading dot would hide the file on Unix-like systems, so ".x" becomes "data.x"; an empty
    // name becomes "data".
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("data"));
    if (range.count > 0) {
        const auto part = [&](uint32_t secs) {
            // The offset loses its colon, which Windows does not allow in file names.
            return range.zone.WallText(int64_t{secs} * 1000, QStringLiteral("yyyy-MM-dd_HHmm")) +
                   range.zone.OffsetText(secs).remove(QLatin1Char(':'));
        };
        name += QLatin1Char('_') + part(range.firstSecs) + QLatin1Char('_') + part(range.lastSecs);
    }
    return name + QLatin1Char('.') + suffix;
}

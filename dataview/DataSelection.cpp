/*
 * Turns runs of table rows into a count, tab-separated text or CSV, and leads from a typed wall
 * time to a moment and from a moment to a row. Runs include both ends and are expected in table
 * order, since their overall span is read from the first and the last run alone. Both writers stop
 * a run at the end of the table, while the count takes the runs as they stand.
 */
#include "dataview/DataSelection.h"

#include <QStringList>

#include <string>

#include "dataview/DataSetModel.h"
#include "plot/CursorPair.h"
#include "platform/runtime/WallTimeText.h"
#include "records/DataSetCsvFormat.h"

size_t RowCount(const RowRuns& runs)
{
    size_t count = 0;
    // A run from 4 to 4 is one row, from 2 to 5 four.
    for (const auto& run : runs)
        count += run.second - run.first + 1;
    return count;
}

QString RowsAsTsv(const DataSetTable& table, const RowRuns& runs, const DisplayZone& zone)
{
    QString text;
    for (int column = 0; column < DataSetModel::ColumnCount; ++column)
        text += DataSetModel::HeaderText(column) + (column + 1 < DataSetModel::ColumnCount ? QLatin1Char('\t') : QLatin1Char('\n'));
    for (const auto& run : runs)
        for (size_t row = run.first; row <= run.second && row < table.Size(); ++row)
            for (int column = 0; column < DataSetModel::ColumnCount; ++column)
                text += DataSetModel::CellText(table, row, column, zone) +
                        (column + 1 < DataSetModel::ColumnCount ? QLatin1Char('\t') : QLatin1Char('\n'));
    return text;
}

bool WriteRowsCsv(const DataSetTable& table, const RowRuns& runs, QIODevice& device)
{
    std::string text = DataSetCsvHeader();
    for (const auto& run : runs)
        for (size_t row = run.first; row <= run.second && row < table.Size(); ++row) {
            AppendDataSetCsvRow(table.Row(row).ToDataSet(), table.UtcOffset(row), text);
            // Written in pieces of about 1 MiB, so a large selection is not built up as one text.
            // A short write counts as failure, and the pieces written before it stay in the
            // device.
            if (text.size() >= (1u << 20)) {
                if (device.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
                    return false;
                text.clear();
            }
        }
    // Writes what is left since the last piece; without any runs that is the header alone.
    return device.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

std::optional<double> ReadZoneTime(const QString& typed, const DisplayZone& zone)
{
    // The wall time's fields as typed, then placed in the zone shown.
    const std::optional<WallTime> time = ReadWallTime(typed.trimmed().toStdString());
    if (!time)
        return std::nullopt;
    // The fields may form a date or time that does not exist, such as 30 February; it is rejected
    // here, before the zone is asked.
    const QDate date(time->year, time->month, time->day);
    const QTime clock(time->hour, time->minute, time->second, time->msec);
    if (!date.isValid() || !clock.isValid())
        return std::nullopt;
    // MomentOf gives milliseconds, and dividing as double keeps the fraction: 1500 becomes 1.5.
    return static_cast<double>(zone.MomentOf(date, clock)) / 1000.0;
}

std::optional<std::pair<size_t, size_t>> RowsOfRuns(const RowRuns& runs)
{
    // Rows between the runs are covered too: 2 to 4 and 8 to 9 give 2 to 9.
    if (runs.empty())
        return std::nullopt;
    return std::make_pair(runs.front().first, runs.back().second);
}

std::optional<size_t> RowForTime(const DataSetTable& table, double time, size_t rows)
{
    if (rows == 0 || table.Empty())
        return std::nullopt;
    // No row at or before the time means it lies ahead of the first data set, so row 0 is taken.
    const std::optional<size_t> row = RowAtOrBefore(table, time, rows);
    return row ? row : std::optional<size_t>(0);
}

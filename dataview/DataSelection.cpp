#include "dataview/DataSelection.h"

#include <QRegularExpression>
#include <QStringList>

#include <string>

#include "dataview/DataSetModel.h"
#include "plot/CursorPair.h"
#include "records/DataSetCsvFormat.h"

size_t RowCount(const RowRuns& runs)
{
    size_t count = 0;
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
            if (text.size() >= (1u << 20)) {
                if (device.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
                    return false;
                text.clear();
            }
        }
    return device.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

std::optional<double> ReadZoneTime(const QString& typed, const DisplayZone& zone)
{
    // Date and time read apart, then placed in the zone shown.
    const QStringList parts = typed.trimmed().split(QRegularExpression(QStringLiteral("[ T]+")));
    if (parts.isEmpty() || parts.size() > 2)
        return std::nullopt;
    const QDate date = QDate::fromString(parts[0], QStringLiteral("yyyy-MM-dd"));
    QTime time(0, 0);
    if (parts.size() == 2) {
        time = QTime();
        for (const char* format : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm"})
            if (!time.isValid())
                time = QTime::fromString(parts[1], QLatin1String(format));
    }
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return static_cast<double>(zone.MomentOf(date, time)) / 1000.0;
}

std::optional<size_t> RowForTime(const DataSetTable& table, double time, size_t rows)
{
    if (rows == 0 || table.Empty())
        return std::nullopt;
    const std::optional<size_t> row = RowAtOrBefore(table, time, rows);
    return row ? row : std::optional<size_t>(0);
}

#include "dataview/DataContext.h"

#include "platform/runtime/UtcOffset.h"
#include "plot/TraceSource.h"

namespace {

QString LocalText(uint32_t localSecs, const QString& format)
{
    return QDateTime::fromSecsSinceEpoch(localSecs, Qt::UTC).toString(format);
}

}  // namespace

DataRange RangeOf(const DataSetTable& table, size_t rows)
{
    rows = std::min(rows, table.Size());
    return rows == 0 ? DataRange() : RangeOf(table, 0, rows - 1);
}

DataRange RangeOf(const DataSetTable& table, size_t first, size_t last)
{
    DataRange range;
    range.count = last - first + 1;
    range.firstLocal = static_cast<uint32_t>(ChartTime(table.Row(first), table.UtcOffset(first)));
    range.lastLocal = static_cast<uint32_t>(ChartTime(table.Row(last), table.UtcOffset(last)));
    range.utcOffset = table.UtcOffset(last);
    return range;
}

QString CountText(size_t count)
{
    QString digits = QString::number(count);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}

QString LocalTimeText(uint32_t localSecs)
{
    return LocalText(localSecs, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString StatusText(const DataRange& range)
{
    if (range.count == 0)
        return QStringLiteral("No data sets.");
    return QStringLiteral("%1 data set%2, %3 to %4, %5")
        .arg(CountText(range.count), range.count == 1 ? QString() : QStringLiteral("s"), LocalTimeText(range.firstLocal),
             LocalTimeText(range.lastLocal), QString::fromStdString(ZoneText(range.utcOffset)));
}

QString WindowTitleText(const QString& device, const DataRange& range)
{
    if (range.count == 0)
        return device;
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm");
    return QStringLiteral("%1, %2 to %3").arg(device, LocalText(range.firstLocal, format), LocalText(range.lastLocal, format));
}

QString ExportTitleText(const QString& device, const DataRange& range, const QDateTime& exported)
{
    const QString when = exported.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    if (range.count == 0)
        return QStringLiteral("%1, no data sets, exported %2").arg(device, when);
    return QStringLiteral("%1, %2 to %3 (%4), %5 data set%6, exported %7")
        .arg(device, LocalTimeText(range.firstLocal), LocalTimeText(range.lastLocal),
             QString::fromStdString(ZoneText(range.utcOffset)),
             CountText(range.count), range.count == 1 ? QString() : QStringLiteral("s"), when);
}

QString SuggestedFileName(const QString& device, const DataRange& range, const QString& suffix)
{
    QString name;
    for (const QChar c : device)
        name += (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-'))
                    ? c
                    : QLatin1Char('-');
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("data"));
    if (range.count > 0) {
        const QString format = QStringLiteral("yyyy-MM-dd_HHmm");
        name += QLatin1Char('_') + LocalText(range.firstLocal, format) + QLatin1Char('_') + LocalText(range.lastLocal, format);
    }
    return name + QLatin1Char('.') + suffix;
}

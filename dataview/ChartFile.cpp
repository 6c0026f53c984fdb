/*
 * Draws a table's chart into a file through a ChartView that is never shown, and checks the file
 * name and size text for it.
 */
#include "dataview/ChartFile.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "dataview/ChartView.h"

bool IsChartFileName(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("png") || suffix == QLatin1String("svg") || suffix == QLatin1String("pdf");
}

std::optional<QSize> ReadChartSize(const std::string& text)
{
    // At most five digits a side, enough for 10000 and too few to overflow toInt().
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,5})x([0-9]{1,5})$"));
    const QRegularExpressionMatch match = form.match(QString::fromStdString(text));
    if (!match.hasMatch())
        return std::nullopt;
    const int width = match.captured(1).toInt();
    const int height = match.captured(2).toInt();
    if (width < 16 || height < 16 || width > 10000 || height > 10000)
        return std::nullopt;
    return QSize(width, height);
}

void WriteChartFile(const DataSetTable& table, const QString& path, QSize size, bool allBits, const QString& device,
                    const ChannelSettings& channels, const std::optional<DisplayZone>& zone,
                    const std::vector<Marker>& markers)
{
    ChartView chart(table);
    // The caller's zone comes first, then the one in the channels; if that gives no zone, a
    // default DisplayZone is used.
    chart.SetZone(zone ? *zone : DisplayZone::OfSetting(channels.TimeZone()).value_or(DisplayZone()));
    chart.SetDevice(device);
    chart.SetChannels(channels);
    chart.resize(size);
    if (allBits)
        chart.SetFoldConstantBits(false);
    std::vector<ChartMarker> shown;
    // The chart takes seconds: 1500 ms becomes 1.5.
    for (const Marker& marker : markers)
        shown.push_back({static_cast<double>(marker.timeMs) / 1000.0, marker.name});
    chart.SetMarkers(std::move(shown));
    // Fitted after the size, channels and markers are set, then written at that same size.
    chart.FitAll();
    chart.Export(path, size.width(), size.height());
}

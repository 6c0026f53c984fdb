#pragma once
// The data window's chart: the plot (plot/PlotView) in the user's names, units and scales
// of the channels, with the cursors' text as the table writes the values, and export as PNG,
// SVG or PDF with a title that says what is shown.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "plot/PlotView.h"
#include "records/ChannelSettings.h"

class CursorPanel;

class ChartView : public PlotView {
    Q_OBJECT
public:
    // Shows every row of `table` and follows it until destroyed; the table must outlive it.
    explicit ChartView(const DataSetTable& table, QWidget* parent = nullptr);

    // The device the data came from ("press-1", "192.168.0.10:49153"), for titles and names.
    void SetDevice(const QString& device) { device_ = device; }
    const QString& Device() const { return device_; }
    // Names the traces in the legend, the lanes, the lane tooltips, the Series menu and the
    // cursors' text as the channels' settings do; the traces keep their ids as names.
    void SetChannels(const ChannelSettings& channels);
    const ChannelSettings& Channels() const { return channels_; }
    // Times in `zone`: the axis, the cursors' text and panel.
    void SetZone(const DisplayZone& zone);
    // The cursors' panel under the plot.
    CursorPanel& Panel() const { return *panel_; }
    // "press-1, 2010-05-01 00:00:00 +02:00 to ... (Europe/Berlin), 12,345 data sets, exported ...",
    // or of the range shown when the chart is zoomed: "press-1, shown ... of ..., 1,234 of 12,345 ...".
    QString ExportTitle() const;
    // Lines printed under the title of every export and page ("Site: North hall"); none by default.
    void SetReportHeader(const QStringList& lines) { header_ = lines; }
    // The title and the header's lines, one a line.
    QString PageTitle() const;

    // Writes what is shown, `width` x `height` pixels, as PNG, SVG or PDF by the file's
    // suffix, all or nothing, with the title and without the cursors. Throws
    // std::runtime_error naming the file and the cause.
    void Export(const QString& path, int width, int height);

    // The export's file dialog, given a name to suggest: a path, or nothing when cancelled.
    // Tests replace it.
    std::function<std::optional<QString>(const QString& suggested)> ExportDialog;
    // Told after a file was written: its path.
    std::function<void(const QString& path)> Saved;

private:
    void ExportShown();

    CursorPanel* panel_;
    QString device_;
    QStringList header_;
    // Read by the cursors' words, which the plot asks only once it is built.
    ChannelSettings channels_;
};

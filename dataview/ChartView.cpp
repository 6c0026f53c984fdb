/*
 * Adds to the plot what the data window needs: a cursor panel, titles that say which range is
 * shown, and export to a file. The Export... action asks for a path in ExportShown(), which calls
 * Export() and then tells Saved. The cursor texts are produced by callbacks given to PlotView,
 * which read the zone and channels when called, so later changes show up without new callbacks.
 */
#include "dataview/ChartView.h"

#include <QAction>
#include <QDateTime>
#include <QFileDialog>
#include <QToolBar>

#include <qcustomplot.h>

#include "dataview/CursorPanel.h"
#include "dataview/CursorText.h"
#include "dataview/DataContext.h"
#include "dataview/PlotFile.h"
#include "platform/components/Application.h"

// The callbacks are handed to the base class before panel_ is set, so PlotView must not call them
// while it is being constructed.
ChartView::ChartView(const DataSetTable& table, QWidget* parent)
    : PlotView(table,
               CursorWords{[this](size_t row) { return CursorValuesText(Table(), row, Zone(), channels_); },
                           [this](size_t rowA, size_t rowB) {
                               return CursorDifferenceText(Table(), rowA, rowB, Zone(), channels_);
                           },
                           [this](std::optional<size_t> rowA, std::optional<size_t> rowB) {
                               panel_->ShowRows(rowA, rowB);
                           }},
               parent),
      panel_(new CursorPanel(Table(), this))
{
    AddPanel(panel_);
    ExportDialog = [this](const QString& suggested) -> std::optional<QString> {
        const QString path = QFileDialog::getSaveFileName(
            this, QStringLiteral("Export Chart"), suggested,
            QStringLiteral("PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)"));
        if (path.isEmpty())
            return std::nullopt;
        return path;
    };
    QAction* save = ToolBar()->addAction(QStringLiteral("Export..."), this, [this] {
        Application().Deliver([this] { ExportShown(); });
    });
    save->setObjectName(QStringLiteral("export-chart"));
    save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
}

QString ChartView::ExportTitle() const
{
    const DataRange whole = RangeOf(Table(), Table().Size(), Zone());
    const auto [from, to] = ShownRange();
    // A chart that follows the table is titled with the whole range; otherwise the title gives the
    // shown part beside the whole.
    return ExportTitleText(device_, Following() ? whole : ShownRangeOf(Table(), Table().Size(), from, to, Zone()),
                           whole, QDateTime::currentDateTime());
}

QString ChartView::PageTitle() const
{
    return (QStringList{ExportTitle()} + header_).join(QLatin1Char('\n'));
}

void ChartView::ExportShown()
{
    const QString suffix = QStringLiteral("png");
    // The suggested name carries the range of the whole table, even when the chart is zoomed in.
    const std::optional<QString> path =
        ExportDialog(SuggestedFileName(device_, RangeOf(Table(), Table().Size(), Zone()), suffix));
    if (!path)
        return;
    Export(*path, Plot()->width(), Plot()->height());
    if (Saved)
        Saved(*path);
}

void ChartView::Export(const QString& path, int width, int height)
{
    // Brings the plot up to date first, so the file does not get an older drawing.
    ReplotNow();
    try {
        WritePlotFile(*this, path, width, height, PageTitle());
    } catch (...) {
        // EndOutput() has to run on both ways out; the exception then goes on to the caller, and
        // Saved is not told.
        EndOutput();
        throw;
    }
    EndOutput();
}

void ChartView::SetZone(const DisplayZone& zone)
{
    // The panel keeps a zone of its own, so setting the plot's alone would leave the two showing
    // different times.
    PlotView::SetZone(zone);
    panel_->SetZone(zone);
}

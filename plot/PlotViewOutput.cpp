// The chart's files and paper: exports titled with what they show, without the cursors, and
// the drawing a print puts on its first page.
#include "chart/ChartView.h"

#include <QDateTime>

#include <qcustomplot.h>

#include "chart/ChartCursor.h"
#include "chart/ChartPage.h"
#include "chart/ChartPlot.h"
#include "chart/DataContext.h"

QString ChartView::ExportTitle() const
{
    return ExportTitleText(device_, RangeOf(table_, table_.Size()), QDateTime::currentDateTime());
}

void ChartView::ExportShown()
{
    const QString suffix = QStringLiteral("png");
    const std::optional<QString> path = ExportDialog(SuggestedFileName(device_, RangeOf(table_, table_.Size()), suffix));
    if (!path)
        return;
    Export(*path, plot_->width(), plot_->height());
    if (Saved)
        Saved(*path);
}

void ChartView::BeginOutput(int pixels)
{
    // The file may have more pixels than the window: its traces are drawn in that detail.
    exportPixels_ = pixels;
    FitLanes();  // every lane: a file cannot scroll
    cursor_->SetLinesShown(false);
    PrepareDrawing(pixels);
    WrapLegend(*legend_, pixels);
}

void ChartView::EndOutput()
{
    exportPixels_ = 0;
    bitRect_->axis(QCPAxis::atLeft)->setTickLabelFont(laneFont_);
    cursor_->SetLinesShown(true);
    WrapLegend(*legend_, plot_->width());
    plot_->replot();
}

void ChartView::PaintInto(QCPPainter& painter, const QRect& area)
{
    ReplotNow();
    BeginOutput(area.width());
    PaintPlot(*plot_, painter, area);
    EndOutput();
}

void ChartView::Export(const QString& path, int width, int height)
{
    ReplotNow();
    BeginOutput(width);
    try {
        WritePlotFile(*plot_, path, width, height, ExportTitle(), [this](int pixels) {
            if (pixels != exportPixels_)
                BeginOutput(pixels);
        });
    } catch (...) {
        EndOutput();
        throw;
    }
    EndOutput();
}

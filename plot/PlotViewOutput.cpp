// The plot on paper and in files: drawn in the detail of the file's or the page's pixels,
// every lane shown, without the cursors; and the names and scales the owner gives the traces.
#include "plot/PlotView.h"

#include <qcustomplot.h>

#include "plot/ChartPage.h"
#include "plot/ChartPlot.h"
#include "plot/SeriesMenu.h"
#include "plot/ValueAxes.h"

void PlotView::BeginOutput(int pixels)
{
    // The file may have more pixels than the window: its traces are drawn in that detail.
    exportPixels_ = pixels;
    FitLanes();  // every lane: a file cannot scroll
    cursor_->SetLinesShown(false);
    PrepareDrawing(pixels);
    WrapLegend(*legend_, pixels);
}

void PlotView::EndOutput()
{
    exportPixels_ = 0;
    bitRect_->axis(QCPAxis::atLeft)->setTickLabelFont(laneFont_);
    cursor_->SetLinesShown(true);
    WrapLegend(*legend_, plot_->width());
    plot_->replot();
}

void PlotView::PaintInto(QCPPainter& painter, const QRect& area)
{
    ReplotNow();
    BeginOutput(area.width());
    PaintPlot(*plot_, painter, area);
    EndOutput();
}

void PlotView::SetLooks(const std::function<TraceLook(const TraceSource& source)>& look)
{
    std::vector<QString> names(traces_.size()), axes(traces_.size());
    for (size_t i = 0; i < traces_.size(); ++i) {
        Trace& trace = traces_[i];
        const TraceLook given = look(trace.Source());
        names[i] = given.name;
        axes[i] = given.axis;
        trace.Graph()->setName(given.label);
        // A value axis the user set was set in the units before: it fits the new ones.
        if (given.scale != trace.Source().scale || given.offset != trace.Source().offset)
            valueAxes_->Release();
        if (!trace.Source().IsBit())
            trace.SetScale(given.scale, given.offset);
    }
    series_->SetLabels([this, &names](const std::string& trace) {
        const Trace* named = TraceNamed(trace);
        return named ? names[static_cast<size_t>(named - traces_.data())] : QString::fromStdString(trace);
    });
    valueAxes_->Group(axes);
    cursor_->Refresh(rowsShown_);
    Relayout();
    plot_->replot();
}

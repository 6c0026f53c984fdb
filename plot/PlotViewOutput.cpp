// The plot on paper and in files: drawn in the detail of the file's or the page's pixels,
// every lane shown with labels of their window size (further lanes on further pages, a taller
// picture), without the cursors; and the names and scales the owner gives the traces.
#include "plot/PlotView.h"

#include "plot/PlotLimits.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

#include "plot/ChartPage.h"
#include "plot/ChartPlot.h"
#include "plot/SeriesMenu.h"
#include "plot/ValueAxes.h"

namespace {
constexpr double Lane = Trace::BitHeight + 0.3;  // a lane and the gap under it, in the bits' axis units
}

void PlotView::BeginOutput(int pixels)
{
    // The file may have more pixels than the window: its traces are drawn in that detail.
    exportPixels_ = pixels;
    outputFrom_ = -1;
    cursor_->SetLinesShown(false);
    PrepareDrawing(pixels);
    WrapLegend(*legend_, pixels);
}

void PlotView::EndOutput()
{
    exportPixels_ = 0;
    outputFrom_ = -1;
    ShowCounters(true);
    cursor_->SetLinesShown(true);
    WrapLegend(*legend_, plot_->width());
    // Laid out at the window's size again now: the file's layout must not show there.
    plot_->replot(QCustomPlot::rpImmediateRefresh);
}

bool PlotView::FitOutputLanes()
{
    outputRoom_ = static_cast<double>(bitRect_->height()) / LanePixels(*bitRect_);
    if (outputFrom_ < 0 || (outputFrom_ == 0 && laneHeight_ <= outputRoom_ * Lane))
        return ShowLanes(*bitRect_, laneHeight_, 0, true);
    // A page: as many whole lanes as it has room for, at their labels' size.
    const double top = laneHeight_ - outputFrom_;
    const double room = std::max(1.0, std::floor(outputRoom_)) * Lane;
    bitRect_->axis(QCPAxis::atLeft)->setRange(top - room, top);
    return true;
}

void PlotView::LayOutAt(const QSize& size)
{
    const QRect window = plot_->viewport();
    plot_->setViewport(QRect(QPoint(0, 0), size));
    plot_->plotLayout()->update(QCPLayoutElement::upPreparation);
    plot_->plotLayout()->update(QCPLayoutElement::upMargins);
    plot_->plotLayout()->update(QCPLayoutElement::upLayout);
    FitLanes();
    plot_->setViewport(window);
}

void PlotView::ShowCounters(bool shown)
{
    QCPLayoutGrid& layout = *plot_->plotLayout();
    const bool in = layout.hasElement(1, 0);
    if (shown == in)
        return;
    if (shown) {
        layout.addElement(0, 0, legend_);
        layout.addElement(1, 0, counterRect_);
        layout.setRowStretchFactors({0.001, 1.0, 1.6});
        legend_->setVisible(true);
        counterRect_->setVisible(true);
    } else {
        layout.take(legend_);
        layout.take(counterRect_);
        counterRect_->setOuterRect(QRect());  // what is drawn in it (gaps' bands) goes with it
        layout.setRowStretchFactors({0.0001, 0.0001, 1.0});
        legend_->setVisible(false);
        counterRect_->setVisible(false);
    }
}

int PlotView::PageCount(const QSize& body)
{
    const double total = laneHeight_ / Lane;
    outputFrom_ = 0;
    LayOutAt(body);
    firstPageRoom_ = std::max(1.0, std::floor(outputRoom_));
    if (total <= outputRoom_)
        return 1;
    ShowCounters(false);
    outputFrom_ = firstPageRoom_ * Lane;
    LayOutAt(body);
    laterPageRoom_ = std::max(1.0, std::floor(outputRoom_));
    ShowCounters(true);
    return 1 + static_cast<int>(std::ceil((total - firstPageRoom_) / laterPageRoom_));
}

void PlotView::PaintPage(QCPPainter& painter, const QRect& body, int page)
{
    ShowCounters(page == 0);
    outputFrom_ = page == 0 ? 0 : (firstPageRoom_ + (page - 1) * laterPageRoom_) * Lane;
    PaintPlot(*plot_, painter, body);
}

int PlotView::PictureHeight(int width, int height)
{
    outputFrom_ = -1;
    LayOutAt(QSize(width, height));
    // Taller by what the lanes lack at their labels' size; nothing dropped, nothing shrunk.
    const double lanes = laneHeight_ / Lane;
    const int lacking = static_cast<int>(std::ceil((lanes - outputRoom_) * LanePixels(*bitRect_)));
    return height + std::max(0, lacking);
}

std::pair<double, double> PlotView::ShownRange() const
{
    const QCPRange range = counterRect_->axis(QCPAxis::atBottom)->range();
    return {range.lower, range.upper};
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
        if (!trace.Source().IsBit()) {
            trace.SetScale(given.scale, given.offset);
            limits_->SetLimits(i, given.low, given.high);
        }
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

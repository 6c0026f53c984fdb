/*
 * Keeps the markers sorted by time and draws a dashed line for each one in view across both plots.
 * The names go over one plot only, stacked on up to three lines where they would collide. Drawing
 * goes through Shown, so it follows the counter plot's time range.
 */
#include "plot/PlotMarkers.h"

#include <algorithm>

namespace {

const QColor MarkerColor(150, 30, 140);

}  // namespace

PlotMarkers::PlotMarkers(QCPAxisRect* counters, QCPAxisRect* bits)
    : QCPLayerable(counters->parentPlot(), QStringLiteral("main")), counters_(counters), bits_(bits)
{
}

void PlotMarkers::Set(std::vector<ChartMarker> markers)
{
    markers_ = std::move(markers);
    // Markers at the same time keep the order they were given in. Placing the names from left to
    // right depends on this sorting.
    std::stable_sort(markers_.begin(), markers_.end(),
                     [](const ChartMarker& a, const ChartMarker& b) { return a.time < b.time; });
}

std::vector<ChartMarker> PlotMarkers::Shown() const
{
    const QCPRange keys = counters_->axis(QCPAxis::atBottom)->range();
    std::vector<ChartMarker> shown;
    for (const ChartMarker& marker : markers_)
        if (marker.time >= keys.lower && marker.time <= keys.upper)
            shown.push_back(marker);
    return shown;
}

void PlotMarkers::applyDefaultAntialiasingHint(QCPPainter* painter) const
{
    applyAntialiasingHint(painter, false, QCP::aeItems);
}

void PlotMarkers::draw(QCPPainter* painter)
{
    const std::vector<ChartMarker> shown = Shown();
    if (shown.empty())
        return;
    // A page of further lanes has no counters: the names go over the lanes there.
    QCPAxisRect* named = counters_->visible() && counters_->height() > 0 ? counters_ : bits_;
    for (QCPAxisRect* rect : {counters_, bits_}) {
        if (!rect->visible() || rect->height() <= 0)
            continue;
        const QCPAxis* keys = rect->axis(QCPAxis::atBottom);
        painter->save();
        painter->setClipRect(rect->rect());
        painter->setPen(QPen(MarkerColor, 1, Qt::DashLine));
        for (const ChartMarker& marker : shown) {
            const double x = keys->coordToPixel(marker.time);
            painter->drawLine(QLineF(x, rect->top(), x, rect->bottom()));
        }
        if (rect == named) {
            // Names that would run into the one before go a line lower, three lines deep.
            const QFontMetrics metrics = painter->fontMetrics();
            // The right edge of the last name on each line, in pixels; the start value lies far
            // left of the plot, so each line begins free.
            std::vector<double> ends(3, -1e9);
            for (const ChartMarker& marker : shown) {
                const double x = keys->coordToPixel(marker.time) + 3;
                size_t line = 0;
                while (line + 1 < ends.size() && ends[line] > x)
                    ++line;
                const double width = metrics.horizontalAdvance(marker.name) + 4;
                ends[line] = x + width;
                const QRectF box(x, rect->top() + 2 + line * (metrics.height() + 1), width, metrics.height());
                painter->fillRect(box, QColor(255, 255, 255, 210));
                painter->setPen(MarkerColor);
                painter->drawText(box, Qt::AlignCenter, marker.name);
            }
        }
        painter->restore();
    }
}

QRect PlotMarkers::clipRect() const
{
    // The whole viewport, since one layerable paints in both plots; draw narrows the clip to each
    // plot in turn.
    return parentPlot()->viewport();
}

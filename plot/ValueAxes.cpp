#include "plot/ValueAxes.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// One wheel step (120 eighths of a degree) narrows the range to this fraction.
constexpr double WheelStepZoom = 0.85;

bool OnSide(const TraceSource& source, QCPAxis::AxisType side)
{
    return (source.kind == TraceSource::Kind::ErrorCounter) == (side == QCPAxis::atRight);
}

}  // namespace

ValueAxes::ValueAxes(QCustomPlot* plot, QCPAxisRect* rect, const std::vector<Trace>& traces)
    : QObject(plot), plot_(plot), rect_(rect), traces_(traces)
{
    plot_->installEventFilter(this);
}

void ValueAxes::Fit()
{
    const QCPRange shown = rect_->axis(QCPAxis::atBottom)->range();
    for (QCPAxis::AxisType side : {QCPAxis::atLeft, QCPAxis::atRight}) {
        if (UserSet(side))
            continue;
        bool any = false;
        double low = 0, high = 1;
        // The smallest step a trace on the axis takes: one raw count, scaled.
        double step = 1;
        bool anyStep = false;
        for (const Trace& trace : traces_) {
            if (trace.Source().IsBit() || !OnSide(trace.Source(), side) || !trace.Graph()->visible())
                continue;
            const double scale = std::fabs(trace.Source().scale);
            step = anyStep ? std::min(step, scale) : scale;
            anyStep = true;
            // The points drawn for the shown range, from the one before it (a step trace
            // carries that value into the range) to the last one inside it.
            const QSharedPointer<QCPGraphDataContainer> data = trace.Graph()->data();
            const auto end = data->findEnd(shown.upper, false);
            for (auto point = data->findBegin(shown.lower, true); point != end; ++point) {
                low = any ? std::min(low, point->value) : point->value;
                high = any ? std::max(high, point->value) : point->value;
                any = true;
            }
        }
        // A flat curve keeps a step of room on either side.
        const double margin = std::max(step, (high - low) * 0.05);
        rect_->axis(side)->setRange(low - margin, high + margin);
    }
}

void ValueAxes::Release()
{
    userLeft_ = userRight_ = false;
}

void ValueAxes::MarkUserSet(QCPAxis* axis)
{
    (axis->axisType() == QCPAxis::atLeft ? userLeft_ : userRight_) = true;
}

std::vector<QCPAxis*> ValueAxes::AxesAt(const QPointF& point) const
{
    const QRect outer = rect_->outerRect();
    const QRect inner = rect_->rect();
    if (!outer.contains(point.toPoint()) || point.y() < inner.top() || point.y() > inner.bottom())
        return {};
    if (point.x() < inner.left())
        return {rect_->axis(QCPAxis::atLeft)};
    if (point.x() > inner.right())
        return {rect_->axis(QCPAxis::atRight)};
    return {rect_->axis(QCPAxis::atLeft), rect_->axis(QCPAxis::atRight)};
}

bool ValueAxes::Wheel(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier))
        return false;  // the time axis zooms
    const std::vector<QCPAxis*> axes = AxesAt(event->position());
    if (axes.empty())
        return false;
    const double steps = event->angleDelta().y() / 120.0;
    for (QCPAxis* axis : axes) {
        axis->scaleRange(std::pow(WheelStepZoom, steps), axis->pixelToCoord(event->position().y()));
        MarkUserSet(axis);
    }
    plot_->replot();
    return true;
}

bool ValueAxes::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != plot_)
        return false;
    switch (event->type()) {
    case QEvent::Wheel:
        return Wheel(static_cast<QWheelEvent*>(event));
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const std::vector<QCPAxis*> axes = AxesAt(mouse->position());
        if (mouse->button() != Qt::LeftButton || axes.size() != 1)
            return false;  // over the plot: the time axis pans
        dragged_ = axes.front();
        dragFrom_ = mouse->position().y();
        return true;
    }
    case QEvent::MouseMove: {
        if (!dragged_)
            return false;
        const double y = static_cast<QMouseEvent*>(event)->position().y();
        dragged_->moveRange(dragged_->pixelToCoord(dragFrom_) - dragged_->pixelToCoord(y));
        dragFrom_ = y;
        MarkUserSet(dragged_);
        plot_->replot(QCustomPlot::rpQueuedReplot);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!dragged_)
            return false;
        dragged_ = nullptr;
        return true;
    default:
        return false;
    }
}

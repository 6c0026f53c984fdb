#include "plot/ValueAxes.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// One wheel step (120 eighths of a degree) narrows the range to this fraction.
constexpr double WheelStepZoom = 0.85;

QCPAxis::AxisType SideOf(const TraceSource& source)
{
    return source.kind == TraceSource::Kind::ErrorCounter ? QCPAxis::atRight : QCPAxis::atLeft;
}

QString RawTitle(QCPAxis::AxisType side)
{
    return side == QCPAxis::atLeft ? QStringLiteral("Counter values") : QStringLiteral("Error counters");
}

}  // namespace

ValueAxes::ValueAxes(QCustomPlot* plot, QCPAxisRect* rect, const std::vector<Trace>& traces)
    : QObject(plot), plot_(plot), rect_(rect), traces_(traces)
{
    plot_->installEventFilter(this);
}

void ValueAxes::Group(const std::vector<QString>& groups)
{
    for (QCPAxis::AxisType side : {QCPAxis::atLeft, QCPAxis::atRight}) {
        // The groups in the order of their first trace: the first takes the side's own axis.
        std::vector<QString> titles;
        for (size_t i = 0; i < traces_.size() && i < groups.size(); ++i) {
            const TraceSource& source = traces_[i].Source();
            if (source.IsBit() || SideOf(source) != side)
                continue;
            auto found = std::find(titles.begin(), titles.end(), groups[i]);
            if (found == titles.end())
                found = titles.insert(titles.end(), groups[i]);
            while (rect_->axes(side).size() <= found - titles.begin()) {
                QCPAxis* first = rect_->axis(side);
                QCPAxis* added = rect_->addAxis(side);
                added->grid()->setVisible(false);  // one grid, the first axis's
                added->setTickLabelFont(first->tickLabelFont());
                added->setLabelFont(first->labelFont());
                added->setVisible(false);
            }
            QCPAxis* axis = rect_->axes(side).at(static_cast<int>(found - titles.begin()));
            if (traces_[i].Graph()->valueAxis() != axis) {
                userSet_.erase(traces_[i].Graph()->valueAxis());
                userSet_.erase(axis);
                traces_[i].Graph()->setValueAxis(axis);
            }
        }
        const QList<QCPAxis*> axes = rect_->axes(side);
        for (int i = 0; i < axes.size(); ++i)
            axes[i]->setLabel(static_cast<size_t>(i) >= titles.size() ? QString()
                              : titles[i].isEmpty()                   ? RawTitle(side)
                                                                      : titles[i]);
    }
}

void ValueAxes::Fit()
{
    const QCPRange shown = rect_->axis(QCPAxis::atBottom)->range();
    for (QCPAxis::AxisType side : {QCPAxis::atLeft, QCPAxis::atRight}) {
        const QList<QCPAxis*> axes = rect_->axes(side);
        for (int i = 0; i < axes.size(); ++i) {
            QCPAxis* axis = axes[i];
            bool any = false, anyShown = false;
            double low = 0, high = 1;
            // The smallest step a trace on the axis takes: one raw count, scaled.
            double step = 1;
            for (const Trace& trace : traces_) {
                if (trace.Source().IsBit() || trace.Graph()->valueAxis() != axis || !trace.Graph()->visible())
                    continue;
                const double scale = std::fabs(trace.Source().scale);
                step = anyShown ? std::min(step, scale) : scale;
                anyShown = true;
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
            // An axis of hidden traces takes no room; the side's own one stays.
            axis->setVisible(i == 0 || anyShown);
            if (UserSet(axis))
                continue;
            // A flat curve keeps a step of room on either side.
            const double margin = std::max(step, (high - low) * 0.05);
            axis->setRange(low - margin, high + margin);
        }
    }
}

void ValueAxes::Release()
{
    userSet_.clear();
}

std::vector<QCPAxis*> ValueAxes::AxesAt(const QPointF& point) const
{
    const QRect outer = rect_->outerRect();
    const QRect inner = rect_->rect();
    if (!outer.contains(point.toPoint()) || point.y() < inner.top() || point.y() > inner.bottom())
        return {};
    std::vector<QCPAxis*> shown;
    for (QCPAxis* axis : rect_->axes(QCPAxis::atLeft | QCPAxis::atRight))
        if (axis->visible())
            shown.push_back(axis);
    if (point.x() >= inner.left() && point.x() <= inner.right())
        return shown;
    // Each axis of a side reaches from its offset to the next one's, the last to the margin.
    const QCPAxis::AxisType side = point.x() < inner.left() ? QCPAxis::atLeft : QCPAxis::atRight;
    const double distance = side == QCPAxis::atLeft ? inner.left() - point.x() : point.x() - inner.right();
    QCPAxis* under = nullptr;
    for (QCPAxis* axis : shown)
        if (axis->axisType() == side && distance >= axis->offset())
            under = axis;
    if (!under)
        return {};
    return {under};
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
        userSet_.insert(axis);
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
        userSet_.insert(dragged_);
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

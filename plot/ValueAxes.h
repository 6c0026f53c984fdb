#pragma once
// The value axes of the counter plot: counters on the left, error counters on the right, an
// axis for each group of traces in the same units (the first on each side for raw counts),
// laid out side by side so their labels never overlap. Before every drawing each fits the
// values its traces show in the time range shown, read from the points the traces draw (their
// coarse levels, about a few per pixel), never from every row, in the units they are drawn in
// (raw x scale + offset). An axis the user zoomed (Ctrl+wheel over it or the plot) or dragged
// stays as the user left it until Fit All.
#include <QObject>
#include <QString>

#include <set>
#include <vector>

#include <qcustomplot.h>

#include "plot/ChartTraces.h"

class ValueAxes : public QObject {
public:
    // Watches the plot's mouse for zooms and drags of the value axes.
    ValueAxes(QCustomPlot* plot, QCPAxisRect* rect, const std::vector<Trace>& traces);

    // Puts each counter and error counter trace on the axis of its group, `groups[i]` being
    // traces_[i]'s: its axis's title, empty for the raw counts ("Counter values", "Error
    // counters"). An axis whose traces change fits again.
    void Group(const std::vector<QString>& groups);
    // Fits each axis the user has not set to what its visible traces show now; an axis with
    // no visible trace is hidden (the first of each side stays).
    void Fit();
    // Every axis fits again.
    void Release();
    bool UserSet(const QCPAxis* axis) const { return userSet_.count(axis) > 0; }
    // The axes of a side, the first next to the plot.
    QList<QCPAxis*> Axes(QCPAxis::AxisType side) const { return rect_->axes(side); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The value axes under the point: the one it is over, or every shown one over the plot.
    std::vector<QCPAxis*> AxesAt(const QPointF& point) const;
    bool Wheel(QWheelEvent* event);

    QCustomPlot* plot_;
    QCPAxisRect* rect_;
    const std::vector<Trace>& traces_;
    std::set<const QCPAxis*> userSet_;
    QCPAxis* dragged_ = nullptr;  // while the user drags a value axis
    double dragFrom_ = 0;         // the pixel where the drag was at last
};

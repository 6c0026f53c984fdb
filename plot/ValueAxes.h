#pragma once
// The value axes of the counter plot (counters on the left, error counters on the right).
// Before every drawing each fits the values its traces show in the time range shown, read from
// the points the traces draw (their coarse levels, about a few per pixel), never from every
// row, in the units they are drawn in (raw x scale + offset). An axis the user zoomed
// (Ctrl+wheel over it or the plot) or dragged stays as the user left it until Fit All.
#include <QObject>

#include <vector>

#include <qcustomplot.h>

#include "plot/ChartTraces.h"

class ValueAxes : public QObject {
public:
    // Watches the plot's mouse for zooms and drags of the value axes.
    ValueAxes(QCustomPlot* plot, QCPAxisRect* rect, const std::vector<Trace>& traces);

    // Fits each axis the user has not set to what its visible traces show now.
    void Fit();
    // Both axes fit again.
    void Release();
    bool UserSet(QCPAxis::AxisType side) const { return side == QCPAxis::atLeft ? userLeft_ : userRight_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The value axes under the point: the one whose side it is on, or both over the plot.
    std::vector<QCPAxis*> AxesAt(const QPointF& point) const;
    void MarkUserSet(QCPAxis* axis);
    bool Wheel(QWheelEvent* event);

    QCustomPlot* plot_;
    QCPAxisRect* rect_;
    const std::vector<Trace>& traces_;
    bool userLeft_ = false;
    bool userRight_ = false;
    QCPAxis* dragged_ = nullptr;  // while the user drags a value axis
    double dragFrom_ = 0;         // the pixel where the drag was at last
};

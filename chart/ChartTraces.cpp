/*
 * Keeps a trace's points in levels_ and gives the graph only what a time range needs at a pixel
 * width. Extend moves the end time on and updates the levels; the graph itself changes in
 * ShowDetailFor, which replaces all its points, and in Clear.
 */
#include "chart/ChartTraces.h"

#include <qcustomplot.h>

#include <algorithm>

Trace::Trace(TraceSource source, QCPGraph* graph, const DataSetTable& table)
    : source_(source), graph_(graph), table_(&table), levels_(table, source, !source.IsBit())
{
}

void Trace::Extend(double time)
{
    if (empty_)
        return;
    // The end never moves back, even when a later call brings an earlier time.
    end_ = std::max(end_, time);
    levels_.Update();
}

void Trace::ShowDetailFor(double from, double to, int pixels)
{
    QVector<QCPGraphData> points;
    if (!empty_) {
        bool reachesEnd = false;
        points = levels_.PointsToDraw(from, to, pixels, reachesEnd);
        // Carries the last value on to the newest data set. It is appended raw, before the loop
        // below turns every value into its plotted height.
        if (reachesEnd && end_ > points.constLast().key)
            points.append(QCPGraphData(end_, last_));
        for (QCPGraphData& point : points)
            point.value = Plotted(point.value);
    }
    // `true` tells the graph that the points are already sorted by time, which spares it a sort.
    graph_->data()->set(points, true);
}

void Trace::Clear()
{
    levels_.Clear();
    graph_->data()->clear();
    empty_ = true;
    end_ = 0;
    changes_ = 0;
}

void Trace::SetLane(double lane)
{
    lane_ = lane;  // drawn from the next ShowDetailFor on
}

std::vector<std::pair<double, double>> Trace::Transitions() const
{
    std::vector<std::pair<double, double>> points;
    if (!levels_.TakesEveryRow()) {
        points.reserve(levels_.Size());
        for (size_t i = 0; i < levels_.Size(); ++i) {
            const uint32_t row = levels_.RowAt(i);
            points.emplace_back(levels_.TimeOf(row), levels_.ValueOf(row));
        }
        return points;
    }
    // Level 0 holds every row: the changes are found in the table's order, then put in time
    // order as the bit traces' transitions are.
    for (size_t row = 0; row < levels_.Size(); ++row) {
        const double value = source_.ValueOf(table_->Row(row));
        // Row 0 always counts: the values 5, 5, 7, 7 give points for rows 0 and 2.
        if (row == 0 || value != source_.ValueOf(table_->Row(row - 1)))
            points.emplace_back(levels_.TimeOf(static_cast<uint32_t>(row)), value);
    }
    // Stable, so changes with equal times stay in the table's order.
    std::stable_sort(points.begin(), points.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return points;
}

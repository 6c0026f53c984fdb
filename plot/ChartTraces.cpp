/*
 * Turns one trace's data into the points of its graph. A counter reads its own levels, while a bit
 * trace reads the BitChanges it shares with the other bits; bits_ tells the two apart. Extend
 * moves the end time on, and ShowDetailFor or ShowBitDetail then replaces all of the graph's
 * points for the range shown. The columns given to ShowBitDetail must come from the same
 * BitChanges in its present state, since their edges are positions in it.
 */
#include "plot/ChartTraces.h"

#include <qcustomplot.h>

#include <algorithm>

Trace::Trace(TraceSource source, QCPGraph* graph, const DataSetTable& table, const BitChanges* bits)
    : source_(source), graph_(graph), table_(&table), levels_(table, source, !source.IsBit()),
      bits_(source.IsBit() ? bits : nullptr), bit_(source.IsBit() ? BitChanges::BitOf(source) : -1)
{
}

double Trace::FirstTime() const
{
    // The table's first row counts as a change of every bit, so the search finds one once a row
    // has been taken; it must not be called before that.
    if (bits_)
        return bits_->TimeAt(bits_->FirstChange(0, bits_->Size(), bit_));
    return levels_.TimeOf(levels_.RowAt(0));
}

size_t Trace::ChangesBetween(double from, double to) const
{
    // Both ends look for the first position after the time, so a change exactly at `from` is left
    // out and one at `to` is counted. Ranges that meet at a time thus never count a change twice.
    if (bits_)
        return bits_->CountChanges(bits_->FindTime(from, true), bits_->FindTime(to, true), bit_);
    return levels_.CountBetween(from, to);
}

void Trace::Extend(double time)
{
    if (empty_)
        return;
    // A row with an earlier time must not pull the end back.
    end_ = std::max(end_, time);
    if (!bits_)
        levels_.Update();
}

void Trace::ShowDetailFor(double from, double to, int pixels, const std::vector<TimeGap>& gaps)
{
    QVector<QCPGraphData> points;
    if (!empty_) {
        bool reachesEnd = false;
        points = levels_.PointsToDraw(from, to, pixels, reachesEnd);
        // Only when the points reach the newest data is the last value drawn on to the end time.
        // It is added before the loop below, which converts it together with the others.
        if (reachesEnd && end_ > points.constLast().key)
            points.append(QCPGraphData(end_, last_));
        for (QCPGraphData& point : points)
            point.value = Plotted(point.value);
        BreakAtGaps(points, gaps);
    }
    // True promises that the points are already sorted by time, so the graph does not sort them
    // again.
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

void Trace::ShowBitDetail(const BitColumns& columns, const std::vector<TimeGap>& gaps)
{
    QVector<QCPGraphData> points;
    if (!empty_ && bits_) {
        const BitChanges& bits = *bits_;
        const uint64_t mask = uint64_t{1} << bit_;
        const auto add = [&](size_t position, double value) {
            points.append(QCPGraphData(bits.TimeAt(position), Plotted(value)));
        };
        const auto valueAt = [&](size_t position) { return (bits.BitsAt(position) & mask) ? 1.0 : 0.0; };
        // The change before the first column, so the trace enters the plot.
        const size_t first = columns.edges.front(), last = columns.edges.back();
        const size_t before = first > 0 ? bits.LastChange(0, first, bit_) : first;
        if (before < first)
            add(before, valueAt(before));
        for (size_t c = 0; c < columns.Columns(); ++c) {
            const BitChanges::Counts& counts = columns.counts[c];
            if (!(counts.ones & mask))
                continue;
            const size_t from = columns.edges[c], to = columns.edges[c + 1];
            if (counts.twos & mask) {
                // More changes than the pixel shows (a band covers it): both values, ending
                // with the one its last data set holds; no change needs to be looked up.
                const double end = valueAt(to - 1);
                // With positions 40 to 47 in the column and the bit 1 at 47, this adds 0 at 40 and
                // 1 at 47. Two changes need two positions, so the points never fall on the same
                // one.
                add(from, 1 - end);
                add(to - 1, end);
                continue;
            }
            const size_t change = bits.FirstChange(from, to, bit_);
            add(change, valueAt(change));
        }
        // And the change after the last, so it leaves the plot; else the last value runs on.
        const size_t after = bits.FirstChange(last, bits.Size(), bit_);
        if (after < bits.Size())
            add(after, valueAt(after));
        else if (points.isEmpty() || end_ > points.constLast().key)
            points.append(QCPGraphData(end_, Plotted(last_)));
        BreakAtGaps(points, gaps);
    }
    graph_->data()->set(points, true);
}

std::vector<std::pair<double, double>> Trace::Transitions() const
{
    std::vector<std::pair<double, double>> points;
    if (bits_) {
        for (size_t position = 0; position < bits_->Size(); ++position)
            if ((bits_->ChangesAt(position) >> bit_) & 1u)
                points.emplace_back(bits_->TimeAt(position), (bits_->BitsAt(position) >> bit_) & 1u);
        return points;
    }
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
        // Row 0 has no row before it and is taken as a change, so a trace that never changes still
        // gives one point.
        if (row == 0 || value != source_.ValueOf(table_->Row(row - 1)))
            points.emplace_back(levels_.TimeOf(static_cast<uint32_t>(row)), value);
    }
    // Stable, so rows with the same time keep the table's order.
    std::stable_sort(points.begin(), points.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return points;
}

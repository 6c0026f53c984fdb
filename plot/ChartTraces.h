#pragma once
// The curves of the chart: a counter trace reads every row of the table (a counter may change
// with every data set, and the table already holds its values) through its levels of detail.
// A bit trace reads where its bit changes from the blocks all bits share (BitChanges), and
// carries its last value on to the latest data set.
#include <cstddef>
#include <utility>
#include <vector>

#include "plot/BitChanges.h"
#include "plot/PlotGaps.h"
#include "plot/TraceLevels.h"
#include "plot/TraceSource.h"

class QCPGraph;

// One trace and its graph. Bit traces sit on a lane of the timing diagram: the graph holds
// lane + BitHeight for a set bit and lane for a clear one. The graph holds only the points
// of what is shown, at the detail its pixels can show (ShowDetailFor).
class Trace {
public:
    static constexpr double BitHeight = 0.7;

    // The transitions' times and values are read from `table`, a bit trace's through `bits`;
    // both must outlive the trace.
    Trace(TraceSource source, QCPGraph* graph, const DataSetTable& table, const BitChanges* bits = nullptr);

    const TraceSource& Source() const { return source_; }
    // The smallest and largest value taken (valid once a point is held).
    double Min() const { return min_; }
    double Max() const { return max_; }
    bool Empty() const { return empty_; }
    QCPGraph* Graph() const { return graph_; }
    // Transitions seen after the first point: 0 for a value that never changed.
    size_t Changes() const { return changes_; }

    // The time of the first point (valid once a point is held).
    double FirstTime() const;

    // The transitions in the times `from`..`to`: how often a bit changed in a pixel's time.
    size_t ChangesBetween(double from, double to) const;

    // Takes the value of the table's row `row` at `time`: a transition when it differs from
    // the last one. Rows are taken in the table's order. Drawn after the next Extend.
    void Add(uint32_t row, double time, double value)
    {
        if (!empty_ && value == last_) {
            if (!bits_)
                levels_.Add(row, time);
            return;
        }
        if (empty_) {
            min_ = max_ = value;
        } else {
            ++changes_;
            min_ = value < min_ ? value : min_;
            max_ = value > max_ ? value : max_;
        }
        if (!bits_)
            levels_.Add(row, time);
        empty_ = false;
        last_ = value;
    }
    // Carries the last value on to `time`, the latest data set's, and brings the levels of
    // detail up to date with the transitions taken.
    void Extend(double time);
    // Gives the graph the points of the times `from`..`to`, at the detail `pixels` pixels show,
    // broken at `gaps`.
    void ShowDetailFor(double from, double to, int pixels, const std::vector<TimeGap>& gaps = {});
    // A bit trace: gives the graph the points of what `columns` show, the change before and
    // after them, and in a column where the bit changes more than once both its values;
    // broken at `gaps`.
    void ShowBitDetail(const BitColumns& columns, const std::vector<TimeGap>& gaps = {});
    // A bit trace's bit among those BitChanges keeps; -1 for a counter.
    int Bit() const { return bit_; }
    void Clear();
    // Moves a bit trace to another lane of the timing diagram.
    void SetLane(double lane);
    double Lane() const { return lane_; }
    // A counter drawn as raw x scale + offset (from the next ShowDetailFor on); the
    // transitions, Min and Max stay raw.
    void SetScale(double scale, double offset)
    {
        source_.scale = scale;
        source_.offset = offset;
    }
    // The trace's transitions, as (time, value) pairs in time order, end point left out: the
    // counter's value, or 0/1 for a bit. A row whose value differs from the row before it in
    // the table is a transition.
    std::vector<std::pair<double, double>> Transitions() const;

private:
    double Plotted(double value) const { return source_.IsBit() ? lane_ + value * BitHeight : source_.Shown(value); }

    TraceSource source_;
    QCPGraph* graph_;
    const DataSetTable* table_;
    TraceLevels levels_;  // a counter's
    const BitChanges* bits_;  // a bit trace's
    int bit_;
    bool empty_ = true;
    double last_ = 0;       // the last value taken
    double min_ = 0, max_ = 0;
    double end_ = 0;        // the time the last value is carried on to
    size_t changes_ = 0;
    double lane_ = 0;
};

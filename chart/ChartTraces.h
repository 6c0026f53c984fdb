#pragma once
// The curves of the chart, kept as transitions: a point where a counter or a bit takes a new
// value, plus one end point that carries the last value to the latest data set. Counters
// and bits change rarely in real logs, so this stays far smaller than a point per data set.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "records/DataSetTable.h"

class QCPGraph;

// The time of a data set on the chart's time axis: seconds of the local time the log shows
// it with (TimeSecs + offset hours, wrapping as the log's time text does), plus TimeMSecs.
double ChartTime(const DataSetRecord& row, int32_t utcOffset);

// What one trace shows of a data set.
struct TraceSource {
    enum class Kind { Counter, ErrorCounter, Output, Input, Alarm } kind;
    int index;  // counter number, or bit number
    std::string Name() const;
    bool IsBit() const { return kind == Kind::Output || kind == Kind::Input || kind == Kind::Alarm; }
    double ValueOf(const DataSetRecord& row) const;
};

// The chart's traces in their fixed order: CounterValue0..5, ErrorCounter0..2, then the
// bits of Outputs (16), Inputs (16) and Alarms (32).
std::vector<TraceSource> ChartTraceSources();

// One trace's points in a graph. Bit traces sit on a lane of the timing diagram: the
// graph holds lane + BitHeight for a set bit and lane for a clear one.
class Trace {
public:
    static constexpr double BitHeight = 0.7;

    Trace(TraceSource source, QCPGraph* graph) : source_(source), graph_(graph) {}

    const TraceSource& Source() const { return source_; }
    // The smallest and largest value taken (valid once a point is held).
    double Min() const { return min_; }
    double Max() const { return max_; }
    bool Empty() const { return empty_; }
    QCPGraph* Graph() const { return graph_; }
    // Transitions seen after the first point: 0 for a value that never changed.
    size_t Changes() const { return changes_; }

    // Takes the data set's value at `time`: a point when it differs from the last one.
    void Add(double time, double value);
    // Carries the last value on to `time`, the latest data set's.
    void Extend(double time);
    void Clear();
    // Moves a bit trace to another lane of the timing diagram.
    void SetLane(double lane);
    double Lane() const { return lane_; }
    // The values the trace holds at its transitions, as (time, value) pairs, end point left out:
    // the counter's value, or 0/1 for a bit.
    std::vector<std::pair<double, double>> Transitions() const;

private:
    double Plotted(double value) const { return source_.IsBit() ? lane_ + value * BitHeight : value; }

    TraceSource source_;
    QCPGraph* graph_;
    bool empty_ = true;
    double last_ = 0;       // the last value taken
    double min_ = 0, max_ = 0;
    bool tailIsEnd_ = false;  // the graph's last point is the end point, not a transition
    size_t changes_ = 0;
    double lane_ = 0;
};

#include "chart/ChartTraces.h"

#include <qcustomplot.h>

#include <algorithm>

double ChartTime(const DataSetRecord& row, int32_t utcOffset)
{
    const uint32_t local = row.TimeSecs + static_cast<uint32_t>(utcOffset) * 3600u;
    return static_cast<double>(local) + row.TimeMSecs / 1000.0;
}

std::string TraceSource::Name() const
{
    switch (kind) {
    case Kind::Counter:
        return "CounterValue" + std::to_string(index);
    case Kind::ErrorCounter:
        return "ErrorCounter" + std::to_string(index);
    case Kind::Output:
        return "Outputs." + std::to_string(index);
    case Kind::Input:
        return "Inputs." + std::to_string(index);
    case Kind::Alarm:
        return "Alarms." + std::to_string(index);
    }
    return {};
}

double TraceSource::ValueOf(const DataSetRecord& row) const
{
    switch (kind) {
    case Kind::Counter:
        return row.CounterValue[index];
    case Kind::ErrorCounter:
        return row.ErrorCounter[index];
    case Kind::Output:
        return (row.Outputs >> index) & 1u;
    case Kind::Input:
        return (row.Inputs >> index) & 1u;
    case Kind::Alarm:
        return (row.Alarms >> index) & 1u;
    }
    return 0;
}

std::vector<TraceSource> ChartTraceSources()
{
    using Kind = TraceSource::Kind;
    std::vector<TraceSource> sources;
    for (int i = 0; i < 6; ++i)
        sources.push_back({Kind::Counter, i});
    for (int i = 0; i < 3; ++i)
        sources.push_back({Kind::ErrorCounter, i});
    for (int i = 0; i < 16; ++i)
        sources.push_back({Kind::Output, i});
    for (int i = 0; i < 16; ++i)
        sources.push_back({Kind::Input, i});
    for (int i = 0; i < 32; ++i)
        sources.push_back({Kind::Alarm, i});
    return sources;
}

void Trace::Add(double time, double value)
{
    if (!empty_ && value == last_)
        return;
    QCPGraphDataContainer& data = *graph_->data();
    if (empty_) {
        min_ = max_ = value;
    } else {
        ++changes_;
        min_ = std::min(min_, value);
        max_ = std::max(max_, value);
    }
    // The end point stood for the last value up to now: it becomes the transition.
    if (tailIsEnd_ && time >= (data.end() - 1)->key) {
        auto tail = data.end() - 1;
        tail->key = time;
        tail->value = Plotted(value);
    } else {
        data.add(QCPGraphData(time, Plotted(value)));
    }
    tailIsEnd_ = false;
    empty_ = false;
    last_ = value;
}

void Trace::Extend(double time)
{
    if (empty_)
        return;
    QCPGraphDataContainer& data = *graph_->data();
    auto tail = data.end() - 1;
    if (time <= tail->key)
        return;
    if (tailIsEnd_) {
        tail->key = time;
        return;
    }
    data.add(QCPGraphData(time, Plotted(last_)));
    tailIsEnd_ = true;
}

void Trace::Clear()
{
    graph_->data()->clear();
    empty_ = true;
    tailIsEnd_ = false;
    changes_ = 0;
}

void Trace::SetLane(double lane)
{
    const double shift = lane - lane_;
    lane_ = lane;
    if (shift == 0)
        return;
    for (auto point = graph_->data()->begin(); point != graph_->data()->end(); ++point)
        point->value += shift;
}

std::vector<std::pair<double, double>> Trace::Transitions() const
{
    std::vector<std::pair<double, double>> points;
    const QCPGraphDataContainer& data = *graph_->data();
    const int count = data.size() - (tailIsEnd_ ? 1 : 0);
    for (int i = 0; i < count; ++i) {
        const QCPGraphData& point = *(data.constBegin() + i);
        points.emplace_back(point.key, source_.IsBit() ? (point.value - lane_ > BitHeight / 2 ? 1 : 0) : point.value);
    }
    return points;
}

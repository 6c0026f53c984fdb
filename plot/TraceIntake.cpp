#include "plot/TraceIntake.h"

#include <QtAlgorithms>

#include <algorithm>
#include <array>

namespace {

// The bits of Outputs, Inputs and Alarms of `row` that differ from `before`'s; every bit for
// the first row.
std::array<uint32_t, 3> ChangedBits(const DataSetRecord& row, const DataSetRecord* before)
{
    if (!before)
        return {0xFFFFu, 0xFFFFu, 0xFFFFFFFFu};
    return {static_cast<uint32_t>(row.Outputs ^ before->Outputs), static_cast<uint32_t>(row.Inputs ^ before->Inputs),
            row.Alarms ^ before->Alarms};
}

constexpr size_t CounterTraces = 9;
constexpr size_t FieldBits[3] = {16, 16, 32};

// Calls `bit(trace)` for the trace of every set bit of `changed`, traces counted from the
// first bit trace.
template <class Bit>
void ForEachChangedBit(const std::array<uint32_t, 3>& changed, Bit bit)
{
    size_t first = CounterTraces;
    for (size_t field = 0; field < 3; ++field) {
        for (uint32_t mask = changed[field]; mask != 0; mask &= mask - 1)  // the lowest set bit cleared
            bit(first + qCountTrailingZeroBits(mask));
        first += FieldBits[field];
    }
}

}  // namespace

void AddRowsToTraces(std::vector<Trace>& traces, const DataSetTable& table, size_t from, size_t to, double& lastTime)
{
    for (size_t i = from; i < to; ++i) {
        const DataSetRecord& row = table.Row(i);
        const double time = ChartTime(row);
        const auto index = static_cast<uint32_t>(i);
        for (size_t k = 0; k < CounterTraces; ++k)
            traces[k].Add(index, time, traces[k].Source().ValueOf(row));
        // Only the bits that changed since the row before get a transition.
        ForEachChangedBit(ChangedBits(row, i > 0 ? &table.Row(i - 1) : nullptr), [&](size_t trace) {
            traces[trace].Add(index, time, traces[trace].Source().ValueOf(row));
        });
        lastTime = i == 0 ? time : std::max(lastTime, time);
    }
}

#include "records/DataGaps.h"

#include <algorithm>
#include <cmath>

uint64_t GapFinder::MedianStepMs(const DataSetTable& table)
{
    const size_t steps = table.Size() < 2 ? 0 : table.Size() - 1;
    // Every step of a small table; of a large one, one step from each stretch of `stride`
    // steps, at a place that varies from stretch to stretch so that a pattern repeating with
    // the stride cannot fill the sample with one kind of step.
    const size_t stride = steps <= MedianSample ? 1 : steps / MedianSample;
    std::vector<uint64_t> sample;
    sample.reserve(std::min(steps, MedianSample + 1));
    uint32_t scatter = 2463534242u;
    for (size_t start = 1; start + stride - 1 <= steps; start += stride) {
        scatter ^= scatter << 13;  // xorshift32: the same places every time
        scatter ^= scatter >> 17;
        scatter ^= scatter << 5;
        const size_t row = start + scatter % stride;
        const uint64_t step = StepMillis(table.Row(row - 1), table.Row(row));
        // Repeated time stamps and steps back say nothing of the interval.
        if (step != BackwardStep && step > 0)
            sample.push_back(step);
    }
    if (sample.empty())
        return 0;
    const auto middle = sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 2);
    std::nth_element(sample.begin(), middle, sample.end());
    return *middle;
}

GapFinder::GapFinder(const DataSetTable& table, uint32_t limitSecs) : table_(table)
{
    if (limitSecs > 0) {
        thresholdMs_ = uint64_t{limitSecs} * 1000u;
        return;
    }
    const uint64_t median = MedianStepMs(table);
    thresholdMs_ = median == 0 ? NoThreshold : median * MedianFactor;
}

bool GapFinder::IsGapBefore(size_t row) const
{
    if (row == 0 || row >= table_.Size())
        return false;
    return IsGap(StepMillis(table_.Row(row - 1), table_.Row(row)));
}

std::vector<size_t> GapFinder::GapsBetween(size_t first, size_t last) const
{
    std::vector<size_t> gaps;
    last = std::min(last, table_.Size() == 0 ? 0 : table_.Size() - 1);
    for (size_t row = first + 1; row <= last; ++row)
        if (IsGapBefore(row))
            gaps.push_back(row);
    return gaps;
}

bool FollowedGapThreshold::Follow(const DataSetTable& table)
{
    if (!due_ && (limitSecs_ > 0 || table.Size() < 2 * measuredAt_))
        return false;
    due_ = false;
    measuredAt_ = std::max<size_t>(table.Size(), 1);
    const uint64_t before = ms_;
    ms_ = GapFinder(table, limitSecs_).ThresholdMs();
    return ms_ != before;
}

void FollowedGapThreshold::SetLimitSecs(uint32_t limitSecs)
{
    due_ = due_ || limitSecs != limitSecs_;
    limitSecs_ = limitSecs;
}

void FollowedGapThreshold::Reset()
{
    measuredAt_ = 0;
    due_ = true;
    ms_ = GapFinder::NoThreshold;
}

uint32_t GapLimitSecs(double gapSeconds)
{
    if (!(gapSeconds > 0))
        return 0;
    // A part of a second still sets a limit of its own.
    return static_cast<uint32_t>(std::clamp(std::ceil(gapSeconds), 1.0, 4294967295.0));
}

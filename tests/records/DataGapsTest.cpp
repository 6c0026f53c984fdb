/*
 * Checks how the time between neighbouring rows is measured and when it counts as a gap. Tables
 * are built from chosen steps, a GapFinder is made over each, and its threshold and the rows it
 * reports are compared. The threshold is five times the median step unless a fixed limit in
 * seconds is given. A gap is named by the row after it, so the step at index i of a list belongs
 * to row i + 1.
 */
#include <gtest/gtest.h>

#include "records/DataGaps.h"
#include "records/StatisticsFixture.h"

namespace {

DataSetRecord At(uint32_t secs, uint32_t msecs)
{
    DataSetRecord row;
    row.TimeSecs = secs;
    row.TimeMSecs = msecs;
    return row;
}

// Appends one row at the start and one more per step, so the table has one row more than there are
// steps and is never empty. Time is summed in 64-bit milliseconds and split only when stored: a
// step of 1250 from second 1000 gives 1001 and 250.
void FillSteps(DataSetTable& table, uint32_t startSecs, const std::vector<uint64_t>& stepsMs)
{
    uint64_t at = uint64_t{startSecs} * 1000;
    table.Append(At(startSecs, 0), 0);
    for (const uint64_t step : stepsMs) {
        at += step;
        table.Append(At(static_cast<uint32_t>(at / 1000), static_cast<uint32_t>(at % 1000)), 0);
    }
}

TEST(DataGapsTest, StepsGoForwardRoundTheWrapOfTheSecondsAndBackwardStepsAreSaid)
{
    struct Case {
        const char* what;
        DataSetRecord from;
        DataSetRecord to;
        uint64_t step;
    };
    // Seconds are a 32-bit counter that starts again at 0. From 0xFFFFFFFF.500 to 0.250 is 750 ms,
    // and the four-day case is 100001 s up to the wrap plus 245599 s after it, 345600 s in all.
    // Going from 5 to 0xFFFFFFFF must be read as backward, not as a step of 4294967290 s forward.
    const Case cases[] = {
        {"a second and a quarter", At(1000, 0), At(1001, 250), 1250},
        {"milliseconds count with the seconds", At(1000, 900), At(1001, 100), 200},
        {"the same moment", At(1000, 500), At(1000, 500), 0},
        {"through the wrap of the seconds", At(0xFFFFFFFFu, 500), At(0, 250), 750},
        {"four days across the wrap", At(0xFFFFFFFFu - 100000, 0), At(245599, 0), 345600000},
        {"a second back", At(1001, 0), At(1000, 0), BackwardStep},
        {"a millisecond back", At(1000, 1), At(1000, 0), BackwardStep},
        {"back over the wrap", At(5, 0), At(0xFFFFFFFFu, 0), BackwardStep},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepMillis(c.from, c.to), c.step) << c.what;
}

TEST(DataGapsTest, TheMedianStepTimesFiveIsTheThresholdOfATable)
{
    DataSetTable table;
    statistics_fixture::Fill(table);
    // Six steps of 1 s, four of 1.25 s and the gap: the median is 1 s.
    EXPECT_EQ(GapFinder::MedianStepMs(table), 1000u);
    const GapFinder gaps(table);
    EXPECT_EQ(gaps.ThresholdMs(), 5000u);
    // Runs one past the last row on purpose: neither row 0, which has no row before it, nor the
    // index after the end may be reported.
    for (size_t row = 0; row <= table.Size(); ++row)
        EXPECT_EQ(gaps.IsGapBefore(row), row == 6) << row;
    EXPECT_EQ(gaps.GapsBetween(0, 11), std::vector<size_t>{6});
    // The last row of the range is included, so the step from row 5 to row 6 is found.
    EXPECT_EQ(gaps.GapsBetween(5, 6), std::vector<size_t>{6});
    EXPECT_TRUE(gaps.GapsBetween(6, 11).empty()) << "a gap before the first row is outside the range";
    EXPECT_EQ(gaps.GapsBetween(0, 1000), std::vector<size_t>{6}) << "last is taken back to the table's end";
}

TEST(DataGapsTest, AStepIsAGapOnlyWhenLongerThanTheThreshold)
{
    struct Case {
        const char* what;
        std::vector<uint64_t> steps;
        uint32_t limitSecs;
        std::vector<size_t> gaps;
    };
    // A limit of 0 selects the median. In the first case the median is 1000 and the threshold
    // 5000, so the step of 5000 passes and 5001 is a gap before row 5. In the fourth, five of nine
    // steps are 0: counted in, they would make the median 0 and every real step a gap, so they are
    // left out.
    const Case cases[] = {
        {"five times the median is not yet a gap", {1000, 1000, 1000, 5000, 5001}, 0, {5}},
        {"a fixed limit instead of the median", {1000, 1250, 1000, 2000, 1001}, 1, {2, 4, 5}},
        {"a fixed limit longer than every step", {1000, 60000, 1000}, 60, {}},
        {"repeated time stamps do not make the median 0", {0, 0, 0, 0, 0, 1000, 1000, 1000, 6000}, 0, {9}},
        {"one step of a two-row table is its own median", {86400000}, 0, {}},
        {"nothing but repeated time stamps: no gap", {0, 0, 0}, 0, {}},
    };
    for (const Case& c : cases) {
        DataSetTable table;
        FillSteps(table, 1272675600u, c.steps);
        const GapFinder gaps(table, c.limitSecs);
        EXPECT_EQ(gaps.GapsBetween(0, table.Size() - 1), c.gaps) << c.what;
    }
}

TEST(DataGapsTest, AClockSetBackIsAGap)
{
    DataSetTable table;
    // The step from 102 to 50 leads to row 3.
    for (const uint32_t secs : {100u, 101u, 102u, 50u, 51u, 52u})
        table.Append(At(secs, 0), 0);
    const GapFinder gaps(table);
    EXPECT_EQ(gaps.ThresholdMs(), 5000u);
    EXPECT_EQ(gaps.GapsBetween(0, 5), std::vector<size_t>{3});
    // Even a limit of an hour does not hide the clock being set back: a backward step is a gap
    // whatever the threshold.
    const GapFinder limited(table, 3600);
    EXPECT_EQ(limited.GapsBetween(0, 5), std::vector<size_t>{3});
}

TEST(DataGapsTest, TheWrapOfTheSecondsIsNoGap)
{
    DataSetTable table;
    // The unsigned sum wraps by itself: 0xFFFFFFFB + 5 is 0, so the rows are one second apart
    // throughout.
    for (uint32_t n = 0; n < 10; ++n)
        table.Append(At(0xFFFFFFFBu + n, 0), 0);  // ..., 0xFFFFFFFF, 0, 1, ...
    const GapFinder gaps(table);
    EXPECT_EQ(gaps.ThresholdMs(), 5000u);
    EXPECT_TRUE(gaps.GapsBetween(0, 9).empty());
}

TEST(DataGapsTest, TheMedianOfALargeTableIsTakenFromASampleOfItsSteps)
{
    // 200,000 steps: every third is 2 s, the rest 1 s, and every 10,000th an hour. The median
    // of a sample is 1 s as the median of all is, also where the sample's stride is a
    // multiple of the pattern's.
    std::vector<uint64_t> steps;
    for (size_t n = 0; n < 200000; ++n)
        steps.push_back(n % 10000 == 9999 ? 3600000 : n % 3 == 0 ? 2000 : 1000);
    DataSetTable table;
    FillSteps(table, 1272675600u, steps);
    EXPECT_EQ(GapFinder::MedianStepMs(table), 1000u);
    const GapFinder gaps(table);
    const std::vector<size_t> found = gaps.GapsBetween(0, table.Size() - 1);
    // One gap per hour-long step: index 9999 leads to row 10000 and index 199999 to row 200000.
    // The steps of 2 s stay below the threshold of 5 s.
    ASSERT_EQ(found.size(), 20u);
    EXPECT_EQ(found.front(), 10000u);
    EXPECT_EQ(found.back(), 200000u);
}

TEST(DataGapsTest, AnEmptyOrSingleRowTableHasNoGap)
{
    DataSetTable table;
    // Without two rows there is no step to take a median of. The range from 0 to 0 must still give
    // an empty answer though row 0 does not exist.
    EXPECT_EQ(GapFinder(table).ThresholdMs(), GapFinder::NoThreshold);
    EXPECT_TRUE(GapFinder(table).GapsBetween(0, 0).empty());
    table.Append(At(1, 0), 0);
    EXPECT_FALSE(GapFinder(table).IsGapBefore(0));
    EXPECT_TRUE(GapFinder(table).GapsBetween(0, 0).empty());
}

}  // namespace

#include <gtest/gtest.h>

#include "records/RangeStatistics.h"
#include "records/StatisticsFixture.h"

namespace {

namespace fx = statistics_fixture;

ChannelId Id(const char* text)
{
    return ChannelId::Parse(text).value();
}

RangeStatistics FixtureStatistics()
{
    static DataSetTable table;
    if (table.Empty())
        fx::Fill(table);
    return ComputeRangeStatistics(table);
}

TEST(RangeStatisticsTest, TheRangeItsDurationAndItsGap)
{
    const RangeStatistics stats = FixtureStatistics();
    EXPECT_EQ(stats.count, 12u);
    EXPECT_EQ(stats.firstRow, 0u);
    EXPECT_EQ(stats.lastRow, 11u);
    EXPECT_EQ(stats.firstMs, uint64_t{fx::StartSecs} * 1000);
    EXPECT_EQ(stats.lastMs, uint64_t{fx::StartSecs} * 1000 + 11000 + fx::GapMs);
    EXPECT_EQ(stats.durationMs, 11000 + fx::GapMs);
    EXPECT_EQ(stats.firstUtcOffset, 2);
    EXPECT_EQ(stats.lastUtcOffset, 2);
    EXPECT_EQ(stats.gaps, 1u);
    EXPECT_EQ(stats.gapMs, fx::GapMs);
    // Six steps of 1 s and four of 1.25 s.
    EXPECT_EQ(stats.coveredMs, 11000u);
}

TEST(RangeStatisticsTest, EachCounterFigureByFigure)
{
    struct Case {
        const char* channel;
        uint32_t min, max, first, last;
        uint64_t sum, delta;
        size_t wraps, resets;
        std::vector<std::pair<CounterFall::Kind, size_t>> falls;
    };
    using K = CounterFall::Kind;
    const Case cases[] = {
        // 3 + 2, then 3 through 2^32 at row 3, then 3 + 3 + 2 + 5 x 10; the sum passes 2^32.
        {"CounterValue0", 2, 4294967295u, 4294967290u, 60, 12884902103u, 66, 1, 0, {{K::Wrapped, 3}}},
        // 100..150, reset to 10 at row 6, 10..60: the two pieces' 50 each.
        {"CounterValue1", 10, 150, 100, 60, 960, 100, 0, 1, {{K::Reset, 6}}},
        {"CounterValue2", 7, 7, 7, 7, 84, 0, 0, 0, {}},
        {"CounterValue5", 0, 0, 0, 0, 0, 0, 0, 0, {}},
        {"ErrorCounter2", 0, 2, 0, 2, 13, 2, 0, 0, {}},
    };
    const RangeStatistics stats = FixtureStatistics();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        const CounterFigures& counter = stats.Counter(Id(c.channel));
        EXPECT_EQ(counter.id, Id(c.channel));
        EXPECT_EQ(counter.min, c.min);
        EXPECT_EQ(counter.max, c.max);
        EXPECT_EQ(counter.first, c.first);
        EXPECT_EQ(counter.last, c.last);
        EXPECT_EQ(counter.sum, c.sum);
        EXPECT_EQ(counter.delta, c.delta);
        EXPECT_EQ(counter.wraps, c.wraps);
        EXPECT_EQ(counter.resets, c.resets);
        ASSERT_EQ(counter.FallsKept(), c.falls.size());
        for (size_t i = 0; i < c.falls.size(); ++i) {
            EXPECT_EQ(counter.falls[i].kind, c.falls[i].first);
            EXPECT_EQ(counter.falls[i].row, c.falls[i].second);
        }
    }
    EXPECT_DOUBLE_EQ(stats.Counter(Id("CounterValue0")).Mean(stats.count), 12884902103.0 / 12);
}

TEST(RangeStatisticsTest, EachBitLaneFigureByFigure)
{
    struct Case {
        const char* channel;
        uint64_t onMs;
        size_t rising, falling;
        double share;
    };
    const Case cases[] = {
        // On throughout: all the time the data sets cover, the gap's time not.
        {"Inputs.3", 11000, 0, 0, 1.0},
        // On in rows 0, 2, ..., 10, each for the 1 s to the next row; it rises again across the gap.
        {"Outputs.0", 6000, 5, 6, 6000.0 / 11000},
        // Rows 4..7: 1 s, the gap (neither), 1 s, 1.25 s.
        {"Alarms.31", 3250, 1, 1, 3250.0 / 11000},
        {"Alarms.0", 0, 0, 0, 0.0},
        {"Inputs.2", 0, 0, 0, 0.0},
    };
    const RangeStatistics stats = FixtureStatistics();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        const BitFigures& bit = stats.Bit(Id(c.channel));
        EXPECT_EQ(bit.id, Id(c.channel));
        EXPECT_EQ(bit.onMs, c.onMs);
        EXPECT_EQ(bit.rising, c.rising);
        EXPECT_EQ(bit.falling, c.falling);
        ASSERT_TRUE(stats.Share(bit).has_value());
        EXPECT_DOUBLE_EQ(*stats.Share(bit), c.share);
    }
}

TEST(RangeStatisticsTest, APartOfTheTableCountsOnlyItsOwnRows)
{
    DataSetTable table;
    fx::Fill(table);
    const GapFinder gaps(table);
    // Rows 3..8: the step into row 3 and the rows outside are not counted.
    const RangeStatistics stats = ComputeRangeStatistics(table, gaps, 3, 8);
    EXPECT_EQ(stats.count, 6u);
    EXPECT_EQ(stats.durationMs, 7750 + fx::GapMs - 3250);
    EXPECT_EQ(stats.gaps, 1u);
    EXPECT_EQ(stats.coveredMs, 1250u + 1000 + 1000 + 1250);
    const CounterFigures& c0 = stats.Counter(Id("CounterValue0"));
    EXPECT_EQ(c0.wraps, 0u) << "the wrap lies before the range";
    EXPECT_EQ(c0.delta, 28u);
    EXPECT_EQ(c0.first, 2u);
    EXPECT_EQ(c0.last, 30u);
    EXPECT_EQ(stats.Bit(Id("Outputs.0")).onMs, 2000u);  // rows 4 and 6, 1 s each; the last row lasts no time
    EXPECT_EQ(stats.Bit(Id("Alarms.31")).rising, 1u);
    EXPECT_EQ(stats.Bit(Id("Alarms.31")).falling, 1u);

    // Without a gap inside, nothing is counted apart.
    const RangeStatistics before = ComputeRangeStatistics(table, gaps, 0, 5);
    EXPECT_EQ(before.gaps, 0u);
    EXPECT_EQ(before.coveredMs, before.durationMs);
    EXPECT_EQ(before.durationMs, 5500u);
}

TEST(RangeStatisticsTest, WrapOrResetIsToldByHowFarTheCounterWouldHaveToGoOn)
{
    struct Case {
        uint32_t before, after;
        CounterFall::Kind kind;
        uint64_t delta;
    };
    using K = CounterFall::Kind;
    const Case cases[] = {
        {0xFFFFFFFFu, 0, K::Wrapped, 1},
        {0xFFFFFFF0u, 0x10, K::Wrapped, 0x20},
        {0xC0000001u, 0, K::Wrapped, 0x3FFFFFFFu},  // just within a quarter of the count
        {0xC0000000u, 0, K::Reset, 0},              // a quarter of the count: a reset
        {1000, 0, K::Reset, 0},
        {1000, 999, K::Reset, 0},
        {0x80000000u, 5, K::Reset, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        DataSetTable table;
        DataSetRecord row;
        row.TimeSecs = 100;
        row.CounterValue[4] = c.before;
        table.Append(row, 0);
        row.TimeSecs = 101;
        row.CounterValue[4] = c.after;
        table.Append(row, 0);
        const RangeStatistics stats = ComputeRangeStatistics(table);
        const CounterFigures& counter = stats.Counter(Id("CounterValue4"));
        ASSERT_EQ(counter.FallsKept(), 1u);
        EXPECT_EQ(counter.falls[0].kind, c.kind);
        EXPECT_EQ(counter.falls[0].row, 1u);
        EXPECT_EQ(counter.delta, c.delta);
    }
}

TEST(RangeStatisticsTest, ManyFallsAreAllCountedAndTheFirstKept)
{
    DataSetTable table;
    DataSetRecord row;
    for (uint32_t n = 0; n < 40; ++n) {
        row.TimeSecs = 100 + n;
        row.ErrorCounter[0] = n % 2 == 0 ? 50 : 10;  // falls into every odd row
        table.Append(row, 0);
    }
    const RangeStatistics stats = ComputeRangeStatistics(table);
    const CounterFigures& counter = stats.Counter(Id("ErrorCounter0"));
    EXPECT_EQ(counter.resets, 20u);
    EXPECT_EQ(counter.FallsKept(), CounterFigures::KeptFalls);
    for (size_t i = 0; i < CounterFigures::KeptFalls; ++i)
        EXPECT_EQ(counter.falls[i].row, 1 + 2 * i);
    EXPECT_EQ(counter.delta, 19u * 40);
}

TEST(RangeStatisticsTest, TheSecondsWrappingInsideTheRangeKeepTheDurationExact)
{
    DataSetTable table;
    DataSetRecord row;
    for (uint32_t n = 0; n < 4; ++n) {
        row.TimeSecs = 0xFFFFFFFEu + n;  // 0xFFFFFFFE, 0xFFFFFFFF, 0, 1
        row.TimeMSecs = 250;
        row.Inputs = 1;
        table.Append(row, 0);
    }
    const RangeStatistics stats = ComputeRangeStatistics(table);
    EXPECT_EQ(stats.durationMs, 3000u);
    EXPECT_EQ(stats.gaps, 0u);
    EXPECT_EQ(stats.Bit(Id("Inputs.0")).onMs, 3000u);
}

TEST(RangeStatisticsTest, AnEmptyRangeHasNoFigures)
{
    DataSetTable table;
    EXPECT_EQ(ComputeRangeStatistics(table).count, 0u);
    fx::Fill(table);
    const GapFinder gaps(table);
    EXPECT_EQ(ComputeRangeStatistics(table, gaps, 12, 20).count, 0u);
    EXPECT_EQ(ComputeRangeStatistics(table, gaps, 5, 4).count, 0u);
    const RangeStatistics one = ComputeRangeStatistics(table, gaps, 4, 4);
    EXPECT_EQ(one.count, 1u);
    EXPECT_EQ(one.durationMs, 0u);
    EXPECT_FALSE(one.Share(one.Bit(Id("Inputs.3"))).has_value()) << "no time covered, no share";
    EXPECT_FALSE(InUnit(one.Counter(Id("CounterValue0")), one, 1, 0).ratePerHour.has_value());
}

TEST(RangeStatisticsTest, InTheChannelsUnitValuesAreScaledAndOffsetAndDeltaOnlyScaled)
{
    const RangeStatistics stats = FixtureStatistics();
    const CounterInUnit shown = InUnit(stats.Counter(Id("CounterValue1")), stats, 0.5, 10);
    EXPECT_DOUBLE_EQ(shown.min, 15);
    EXPECT_DOUBLE_EQ(shown.max, 85);
    EXPECT_DOUBLE_EQ(shown.first, 60);
    EXPECT_DOUBLE_EQ(shown.last, 40);
    EXPECT_DOUBLE_EQ(shown.mean, 960.0 / 12 * 0.5 + 10);
    EXPECT_DOUBLE_EQ(shown.delta, 50);
    ASSERT_TRUE(shown.ratePerHour.has_value());
    EXPECT_DOUBLE_EQ(*shown.ratePerHour, 50 * 3600000.0 / static_cast<double>(11000 + fx::GapMs));

    // A negative scale turns the least raw value into the greatest shown.
    const CounterInUnit negative = InUnit(stats.Counter(Id("CounterValue1")), stats, -2, 0);
    EXPECT_DOUBLE_EQ(negative.min, -300);
    EXPECT_DOUBLE_EQ(negative.max, -20);
    EXPECT_DOUBLE_EQ(negative.delta, -200);
}

}  // namespace

/*
 * Finds the stretches where a scaled counter lies beyond its limits and adds up the time spent
 * there, then follows the same figures into the statistics and their printed table. One table of
 * twelve rows with a long gap in the middle serves all the tests; it is filled on first use and
 * only read afterwards. Limits are compared with the scaled value, not the raw count. A gap adds
 * no time, yet it does not end an excursion either.
 */
#include <gtest/gtest.h>

#include "records/LimitExcursions.h"
#include "records/RangeStatistics.h"
#include "records/StatisticsFixture.h"
#include "records/StatisticsTable.h"

namespace {

namespace fx = statistics_fixture;

const ChannelId Pressure{ChannelId::Kind::Counter, 1};

const DataSetTable& Table()
{
    // Kept for the whole run and filled only while empty, as a second Fill would append the rows
    // again and shift every expected figure.
    static DataSetTable table;
    if (table.Empty())
        fx::Fill(table);
    return table;
}

// CounterValue1 at scale 0.5: 50, 55, 60, 65, 70, 75 | 4-day gap | 5, 10, 15, 20, 25, 30.
ChannelSetting Limited(std::optional<double> low, std::optional<double> high)
{
    ChannelSetting setting;
    setting.scale = 0.5;
    setting.low = low;
    setting.high = high;
    return setting;
}

// The end row is one past the last row beyond, so an excursion that reaches the last data set ends
// at 12. A row counts until the next one, and the last row of a range adds nothing: rows 3 to 4
// give 1250 ms and rows 4 to 5 give 1000. The side is that of the first row, while the time is
// split by the side of each row. A last row past the table is cut to its end.
TEST(LimitExcursionsTest, ExcursionsAndTheirTimeInTheChannelsUnit)
{
    const struct {
        const char* what;
        std::optional<double> low, high;
        size_t first, last;
        std::vector<Excursion> excursions;
        uint64_t aboveMs, belowMs;
    } cases[] = {
        // Above from row 3 until the first value within, after the gap: the gap's time is none.
        {"high only", std::nullopt, 62.5, 0, 11, {{3, 6, LimitSide::Above}}, 1250 + 1000, 0},
        // Straight from above to below across the gap is one excursion; 15 is within again.
        {"both", 12.5, 62.5, 0, 11, {{3, 8, LimitSide::Above}}, 2250, 1000 + 1250},
        {"a range that starts beyond", 12.5, 62.5, 4, 11, {{4, 8, LimitSide::Above}}, 1000, 2250},
        {"a range that ends beyond", std::nullopt, 62.5, 0, 4, {{3, 5, LimitSide::Above}}, 1250, 0},
        {"the value on the limit is within", 5, 75, 0, 11, {}, 0, 0},
        {"below only", 20, std::nullopt, 0, 11, {{6, 9, LimitSide::Below}}, 0, 2250 + 1000},
        {"from the first data set", std::nullopt, 49, 0, 11, {{0, 6, LimitSide::Above}}, 5500, 0},
        {"to the last data set", 30.5, std::nullopt, 0, 11, {{6, 12, LimitSide::Below}}, 0, 5500},
        {"a last row past the table", std::nullopt, 62.5, 5, 99, {{5, 6, LimitSide::Above}}, 0, 0},
    };
    const GapFinder gaps(Table());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ChannelSetting setting = Limited(c.low, c.high);
        const std::vector<Excursion> found = FindExcursions(Table(), Pressure, setting, c.first, c.last);
        ASSERT_EQ(found.size(), c.excursions.size());
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].firstRow, c.excursions[i].firstRow);
            EXPECT_EQ(found[i].endRow, c.excursions[i].endRow);
            EXPECT_EQ(found[i].side, c.excursions[i].side);
        }
        // Only the figures need the gaps. FindExcursions goes by the values alone, which is why
        // one excursion can run across the gap.
        const LimitFigures figures = ComputeLimitFigures(Table(), gaps, Pressure, setting, c.first, c.last);
        EXPECT_EQ(figures.excursions, c.excursions.size());
        EXPECT_EQ(figures.aboveMs, c.aboveMs);
        EXPECT_EQ(figures.belowMs, c.belowMs);
        EXPECT_EQ(figures.beyondMs, c.aboveMs + c.belowMs);
    }
}

// The statistics list each shown counter with limits in a table of its own, after the bits.
TEST(LimitExcursionsTest, TheStatisticsCountThemForTheCountersWithLimits)
{
    // The expected row follows from the case "both": one excursion, 2250 ms above and 2250 below,
    // which is 4.500 s. The recorded time without the gap is 5500 + 5500 ms, so the share is 4.5 /
    // 11 = 0.409090909091.
    ChannelSettings channels;
    ChannelSetting pressure = Limited(12.5, 62.5);
    pressure.name = "Pressure";
    pressure.unit = "bar";
    channels.Set(Pressure, pressure);
    ChannelSetting hidden;
    hidden.high = 1;
    hidden.shown = false;
    channels.Set({ChannelId::Kind::ErrorCounter, 2}, hidden);
    const RangeStatistics stats = ComputeRangeStatistics(Table(), GapFinder(Table()), 0, 11, channels);
    // Hidden channels are counted here and dropped only by LimitTable.
    ASSERT_EQ(stats.limits.size(), 2u) << "every counter with limits, shown or not";
    const StatisticsTable table = LimitTable(stats, channels);
    ASSERT_EQ(table.rows.size(), 1u) << "a hidden channel's limits are not listed";
    EXPECT_EQ(table.rows[0], (std::vector<std::string>{"CounterValue1", "Pressure", "12.5", "62.5", "1", "4.500",
                                                       "0.409090909091"}));
    const std::string readable = StatisticsReadable(stats, channels);
    EXPECT_NE(readable.find("\nLimits\nChannel"), std::string::npos) << readable;
    EXPECT_TRUE(ComputeRangeStatistics(Table(), GapFinder(Table()), 0, 11).limits.empty());
    // The rows come from the statistics, so settings with limits add none when the figures were
    // computed without them.
    EXPECT_TRUE(LimitTable(ComputeRangeStatistics(Table()), channels).rows.empty());
}

}  // namespace

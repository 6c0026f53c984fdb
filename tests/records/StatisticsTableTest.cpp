#include <gtest/gtest.h>

#include "records/StatisticsFixture.h"
#include "records/StatisticsTable.h"

namespace {

namespace fx = statistics_fixture;

ChannelId Id(const char* text)
{
    return ChannelId::Parse(text).value();
}

TEST(StatisticsTableTest, TimesAreLocalWithTheirOffsetAndMilliseconds)
{
    struct Case {
        uint64_t ms;
        int32_t offset;
        const char* text;
    };
    const Case cases[] = {
        {1272675600000u, 2, "2010-05-01T03:00:00.000+02:00"},
        {1272675600250u, 0, "2010-05-01T01:00:00.250+00:00"},
        {1272675600999u, -5, "2010-04-30T20:00:00.999-05:00"},
        {0, -5, "1969-12-31T19:00:00.000-05:00"},
        // The last logger second, and past it where the offset takes it: no wrap to 1970.
        {4294967295999u, 0, "2106-02-07T06:28:15.999+00:00"},
        {4294967295000u, 1, "2106-02-07T07:28:15.000+01:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatisticsTimeText(c.ms, c.offset), c.text) << c.ms;
    EXPECT_EQ(SecondsText(345611000), "345611.000");
    EXPECT_EQ(SecondsText(1250), "1.250");
    EXPECT_EQ(SecondsText(7), "0.007");
}

TEST(StatisticsTableTest, TheTablesShowOnlyShownChannelsInTheirNamesAndUnits)
{
    DataSetTable table;
    fx::Fill(table);
    const RangeStatistics stats = ComputeRangeStatistics(table);
    ChannelSettings channels;
    channels.Set(Id("CounterValue1"), {"Strokes", "kst", 0.5, 10, true});
    channels.Set(Id("CounterValue2"), {"", "", 1, 0, false});
    channels.Set(Id("Outputs.0"), {"Pump", "", 1, 0, true});
    channels.Set(Id("Alarms.5"), {"", "", 1, 0, false});

    const StatisticsTable counters = CounterTable(stats, channels);
    ASSERT_EQ(counters.rows.size(), 8u) << "nine counters less the hidden one";
    const std::vector<std::string> strokes = {"CounterValue1", "Strokes", "kst", "15", "85", "50", "60", "40",
                                              "50", FigureText(50 * 3600000.0 / (11000 + fx::GapMs)),
                                              "reset at data set 7 (delta and rate: the rises between the resets)"};
    EXPECT_EQ(counters.rows[1], strokes);
    // The channel's own decimals: every figure in its unit written in them.
    ChannelSetting twoDecimals = channels.Of(Id("CounterValue1"));
    twoDecimals.decimals = 2;
    channels.Set(Id("CounterValue1"), twoDecimals);
    const std::vector<std::string> fixed = {"15.00", "85.00", "50.00", "60.00", "40.00", "50.00"};
    const std::vector<std::string> row = CounterTable(stats, channels).rows[1];
    EXPECT_EQ(std::vector<std::string>(row.begin() + 3, row.begin() + 9), fixed);
    EXPECT_EQ(row[9].substr(row[9].find('.')).size(), 3u) << row[9];
    EXPECT_EQ(counters.rows[0][0], "CounterValue0");
    EXPECT_EQ(counters.rows[0][10], "wrapped at data set 4");
    EXPECT_EQ(counters.rows[0][4], "4294967295");
    EXPECT_EQ(counters.rows[2][0], "CounterValue3");
    for (size_t i = 0; i < counters.rows.size(); ++i)
        EXPECT_EQ(counters.channels[i].Text(), counters.rows[i][0]);

    const StatisticsTable bits = BitTable(stats, channels);
    ASSERT_EQ(bits.rows.size(), 63u);
    const std::vector<std::string> pump = {"Outputs.0", "Pump", "6.000", FigureText(6000.0 / 11000), "5", "6"};
    EXPECT_EQ(bits.rows[0], pump);
    const std::vector<std::string> alarm = {"Alarms.31", "Alarms.31", "3.250", FigureText(3250.0 / 11000), "1", "1"};
    EXPECT_EQ(bits.rows.back(), alarm);
}

TEST(StatisticsTableTest, FallsAreNamedWithTheirDataSetsAndTheRestCounted)
{
    CounterFigures counter;
    EXPECT_EQ(FallsText(counter), "");
    counter.wraps = 1;
    counter.falls[0] = {CounterFall::Kind::Wrapped, 0};
    EXPECT_EQ(FallsText(counter), "wrapped at data set 1");
    counter.resets = CounterFigures::KeptFalls + 2;
    for (size_t i = 1; i < CounterFigures::KeptFalls; ++i)
        counter.falls[i] = {CounterFall::Kind::Reset, 10 * i};
    EXPECT_EQ(FallsText(counter),
              "wrapped at data set 1; reset at data set 11; reset at data set 21; reset at data set 31; reset at "
              "data set 41; reset at data set 51; reset at data set 61; reset at data set 71; 3 more (delta and "
              "rate: the rises between the resets)");
}

TEST(StatisticsTableTest, TabSeparatedAndReadableTextHoldTheSameFigures)
{
    DataSetTable table;
    fx::Fill(table);
    const RangeStatistics stats = ComputeRangeStatistics(table);
    const ChannelSettings channels;
    const std::string tabs = StatisticsTabSeparated(stats, channels);
    EXPECT_EQ(tabs.substr(0, tabs.find("\n\n") + 2),
              "First\t2010-05-01T03:00:00.000+02:00\n"
              "Last\t2010-05-05T03:00:11.000+02:00\n"
              "Duration\t345611.000 s\n"
              "Data sets\t12\n"
              "Gaps\t1, 345600.000 s\n\n");
    EXPECT_NE(tabs.find("\nChannel\tName\tUnit\tMin\tMax\tMean\tFirst\tLast\tDelta\tRate/h\tNote\n"), std::string::npos);
    EXPECT_NE(tabs.find("\nInputs.3\tInputs.3\t11.000\t1\t0\t0\n"), std::string::npos);

    const std::string readable = StatisticsReadable(stats, channels);
    EXPECT_EQ(readable.find("\t"), std::string::npos);
    EXPECT_NE(readable.find("Data sets: 12\n"), std::string::npos);
    EXPECT_NE(readable.find("\nCounters\nChannel "), std::string::npos);
    EXPECT_NE(readable.find("\nBits\nChannel "), std::string::npos);
    // Columns start where the widest cell above or below them ends, two blanks on.
    const size_t line = readable.find("\nInputs.3 ");
    ASSERT_NE(line, std::string::npos);
    EXPECT_EQ(readable.substr(line + 1, readable.find('\n', line + 1) - line),
              "Inputs.3    Inputs.3    11.000  1               0       0\n");
    EXPECT_NE(readable.find("\nChannel     Name        On (s)  Share           Rising  Falling\n"), std::string::npos);

    const RangeStatistics empty = ComputeRangeStatistics(DataSetTable());
    EXPECT_EQ(StatisticsReadable(empty, channels), "Data sets: 0\n");
}

}  // namespace

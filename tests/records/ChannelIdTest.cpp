// Channel ids: one text per channel, read back exactly, and nothing else read as one.
#include <gtest/gtest.h>

#include <set>

#include "records/ChannelId.h"

namespace {

TEST(ChannelIdTest, EveryChannelHasOneTextThatReadsBackInChartOrder)
{
    // The order is part of the contract: six counters take positions 0 to 5, three error counters
    // 6 to 8, sixteen outputs 9 to 24, and the inputs start at 25.
    const auto& all = AllChannels();
    ASSERT_EQ(all.size(), static_cast<size_t>(ChannelCount));
    std::set<std::string> texts;
    for (size_t i = 0; i < all.size(); ++i) {
        const std::string text = all[i].Text();
        texts.insert(text);
        const auto parsed = ChannelId::Parse(text);
        // An assertion rather than an expectation, because the next line dereferences the parsed
        // value.
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(*parsed, all[i]) << text;
        EXPECT_EQ(all[i].Ordinal(), static_cast<int>(i)) << text;
    }
    // A set drops duplicates, so equal sizes prove that no two channels share a text.
    EXPECT_EQ(texts.size(), all.size());
    EXPECT_EQ(all.front().Text(), "CounterValue0");
    EXPECT_EQ(all[6].Text(), "ErrorCounter0");
    EXPECT_EQ(all[9].Text(), "Outputs.0");
    EXPECT_EQ(all[25].Text(), "Inputs.0");
    EXPECT_EQ(all.back().Text(), "Alarms.31");
}

TEST(ChannelIdTest, RefusesEveryOtherText)
{
    // Near misses of valid ids: one index past each range, a sign, a stray space, wrong case.
    // "CounterValue00" and "Outputs.03" are refused because a leading zero would give a channel a
    // second spelling.
    for (const char* text : {"", "CounterValue", "CounterValue6", "CounterValue00", "countervalue0", "ErrorCounter3",
                             "Outputs.16", "Outputs.03", "Outputs3", "Outputs.", "Outputs.-1", " Outputs.3",
                             "Outputs.3 ", "Inputs.1x", "Alarms.32", "Alarms.100", "Alarms.+1", "Output.3"})
        EXPECT_FALSE(ChannelId::Parse(text)) << text;
}

TEST(ChannelIdTest, RawValueIsTheCounterOrTheBit)
{
    DataSetRecord row;
    row.CounterValue[5] = 4294967295u;
    row.ErrorCounter[2] = 7;
    // 0x8008 has bits 3 and 15 set, counted from the lowest, so Outputs.3 and Outputs.15 read 1
    // and Outputs.14 reads 0.
    row.Outputs = 0x8008;
    row.Inputs = 0x0001;
    row.Alarms = 0x80000000u;
    EXPECT_EQ(ChannelId::Parse("CounterValue5")->RawValue(row), 4294967295u);
    EXPECT_EQ(ChannelId::Parse("ErrorCounter2")->RawValue(row), 7u);
    EXPECT_EQ(ChannelId::Parse("Outputs.3")->RawValue(row), 1u);
    EXPECT_EQ(ChannelId::Parse("Outputs.15")->RawValue(row), 1u);
    EXPECT_EQ(ChannelId::Parse("Outputs.14")->RawValue(row), 0u);
    EXPECT_EQ(ChannelId::Parse("Inputs.0")->RawValue(row), 1u);
    EXPECT_EQ(ChannelId::Parse("Alarms.31")->RawValue(row), 1u);
    EXPECT_EQ(ChannelId::Parse("Alarms.30")->RawValue(row), 0u);
}

}  // namespace

// The layout of a data set's values: each entry is the field it names, at its width, so that
// the CSV, the archive and the table's rows, which all walk the layout, keep each value in
// its own place. A write and a read through the same wrong entry would agree with each other:
// here every entry is held against the field as the code names it.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "records/DataSetLayout.h"
#include "records/DataSetTable.h"

namespace {

struct Expected {
    const char* name;
    const char* column;
    DataSetValueWidth width;
    bool bits;
    // A plain function pointer, to which the captureless lambdas below convert. Fields of 16 and
    // 32 bits both come back as uint32_t, so one comparison serves all entries.
    uint32_t (*member)(const DataSetValues&);  // the field as the code names it
};

using V = const DataSetValues&;
using W = DataSetValueWidth;
// The order matters: entry i is compared with DataSetLayout[i]. A field added to the layout needs
// its line at the same position here, or the size or name check fails.
const Expected ExpectedLayout[] = {
    {"MaxCount", "max_count", W::U32, false, [](V v) -> uint32_t { return v.MaxCount; }},
    {"ProcessCount", "process_count", W::U32, false, [](V v) -> uint32_t { return v.ProcessCount; }},
    {"TimeSecs", "time_secs", W::U32, false, [](V v) -> uint32_t { return v.TimeSecs; }},
    {"TimeMSecs", "time_msecs", W::U32, false, [](V v) -> uint32_t { return v.TimeMSecs; }},
    {"Outputs", "outputs", W::U16, true, [](V v) -> uint32_t { return v.Outputs; }},
    {"Inputs", "inputs", W::U16, true, [](V v) -> uint32_t { return v.Inputs; }},
    {"Alarms", "alarms", W::U32, true, [](V v) -> uint32_t { return v.Alarms; }},
    {"CounterValue0", "counter_value0", W::U32, false, [](V v) -> uint32_t { return v.CounterValue[0]; }},
    {"CounterValue1", "counter_value1", W::U32, false, [](V v) -> uint32_t { return v.CounterValue[1]; }},
    {"CounterValue2", "counter_value2", W::U32, false, [](V v) -> uint32_t { return v.CounterValue[2]; }},
    {"CounterValue3", "counter_value3", W::U32, false, [](V v) -> uint32_t { return v.CounterValue[3]; }},
    {"CounterValue4", "counter_value4", W::U32, false, [](V v) -> uint32_t { return v.CounterValue[4]; }},
    {"CounterValue5", "counter_value5", W::U32, false, [](V v) -> uint32_t { return v.CounterValue[5]; }},
    {"ErrorCounter0", "error_counter0", W::U32, false, [](V v) -> uint32_t { return v.ErrorCounter[0]; }},
    {"ErrorCounter1", "error_counter1", W::U32, false, [](V v) -> uint32_t { return v.ErrorCounter[1]; }},
    {"ErrorCounter2", "error_counter2", W::U32, false, [](V v) -> uint32_t { return v.ErrorCounter[2]; }},
};

TEST(DataSetLayoutTest, EachEntryIsTheFieldItNamesAtItsWidthAndNoOther)
{
    const auto& expected = ExpectedLayout;
    ASSERT_EQ(DataSetLayout.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const DataSetField& field = DataSetLayout[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(field.name, expected[i].name);
        EXPECT_EQ(field.column, expected[i].column);
        EXPECT_EQ(field.width, expected[i].width);
        EXPECT_EQ(field.bits, expected[i].bits);

        // Setting the entry sets that field alone, with every bit of its width.
        DataSetRecord record;
        // For a 16-bit field this is 0xFEFD, for a 32-bit one 0xFFFFFEFD. The high bytes are set,
        // so a field stored too narrow loses them, and the two low bytes differ, so swapping them
        // shows too.
        const uint32_t value = DataSetValueMaximum(field.width) - 0x0102;
        SetDataSetValue(record, field, value);
        EXPECT_EQ(expected[i].member(record), value);
        EXPECT_EQ(DataSetValueOf(record, field), value);
        // The record is new for each entry, so the others must still read 0; an entry overlapping
        // a neighbour would show up as a nonzero value.
        for (size_t other = 0; other < DataSetLayout.size(); ++other) {
            if (other != i) {
                EXPECT_EQ(DataSetValueOf(record, DataSetLayout[other]), 0u) << DataSetLayout[other].name;
            }
        }
    }
}

// 0x12345 needs 17 bits. Only the low 16 may reach Outputs, giving 0x2345, and the surplus bit
// must not spill into Inputs, which is preset to a pattern so that a change would show.
TEST(DataSetLayoutTest, ANarrowFieldTakesOnlyItsOwnBits)
{
    DataSetRecord record;
    record.Inputs = 0x5A5A;
    SetDataSetValue(record, DataSetLayout[DataSetFieldIndex("Outputs")], 0x12345u);
    EXPECT_EQ(record.Outputs, 0x2345u);
    EXPECT_EQ(record.Inputs, 0x5A5Au);
    EXPECT_EQ(DataSetValueMaximum(DataSetValueWidth::U16), 0xFFFFu);
    EXPECT_EQ(DataSetValueMaximum(DataSetValueWidth::U32), 0xFFFFFFFFu);
}

// Gives entry i the value 1000 + i, so two entries that trade places are noticed. The largest,
// 1015 for the 16th entry, fits the 16-bit fields, so none is cut short.
DataSetRecord Distinct()
{
    DataSetRecord record;
    for (size_t i = 0; i < DataSetLayout.size(); ++i)
        SetDataSetValue(record, DataSetLayout[i], static_cast<uint32_t>(1000 + i));
    return record;
}

TEST(DataSetLayoutTest, ValuesAreVisitedInTheLayoutsOrder)
{
    std::vector<uint32_t> visited;
    ForEachDataSetValue(Distinct(), [&](uint32_t value) { visited.push_back(value); });
    ASSERT_EQ(visited.size(), DataSetValueCount);
    for (size_t i = 0; i < visited.size(); ++i)
        EXPECT_EQ(visited[i], 1000 + i) << DataSetLayout[i].name;
    // These named positions have to move along when an entry is inserted ahead of them in the
    // layout.
    EXPECT_EQ(DataSetLayout[TimeSecsField].name, "TimeSecs");
    EXPECT_EQ(DataSetLayout[TimeMSecsField].name, "TimeMSecs");
    EXPECT_EQ(DataSetLayout[ProcessCountField].name, "ProcessCount");
}

TEST(DataSetLayoutTest, RowsDifferingInAnyOneValueDifferAndCrossToThePacketWhole)
{
    const DataSetRecord row = Distinct();
    for (const DataSetField& field : DataSetLayout) {
        // Each round starts from a fresh copy, so exactly one value differs. Adding 1 cannot wrap,
        // as the values lie between 1000 and 1015.
        DataSetRecord other = row;
        SetDataSetValue(other, field, DataSetValueOf(row, field) + 1);
        EXPECT_NE(other, row) << field.name;
        EXPECT_FALSE(other == row) << field.name;
    }
    // The packet is read through the same layout as the row, so the conversion is checked field by
    // field; From then has to lead back to an equal row.
    const LoggerDataSet packet = row.ToDataSet();
    for (const DataSetField& field : DataSetLayout)
        EXPECT_EQ(DataSetValueOf(packet, field), DataSetValueOf(row, field)) << field.name;
    EXPECT_EQ(DataSetRecord::From(packet), row);
}

}  // namespace

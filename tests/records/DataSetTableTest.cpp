/*
 * Fills DataSetTable with rows computed from their number, so that a row read back can be compared
 * with a newly computed one. Two tests derive their row counts from DataSetTable::ChunkRows,
 * because the edges between chunks are where rows or byte counts could go wrong. Others check the
 * UTC offset kept with each row, the size of a row, and the listeners told of appends and
 * clearing.
 */
#include <gtest/gtest.h>

#include "records/DataSetTable.h"

namespace {

// Outputs is cut to 16 bits: n = 9363 gives 65541, stored as 5. The same n yields the same values,
// which lets a test recompute the row it expects.
LoggerDataSet Sample(uint32_t n)
{
    LoggerDataSet dataSet;
    dataSet.MaxCount = 0xFFFFFFFFu;
    dataSet.ProcessCount = n;
    dataSet.TimeSecs = 1272672000u + n;
    dataSet.TimeMSecs = n % 1000;
    dataSet.Outputs = static_cast<uint16_t>(n * 7);
    dataSet.Inputs = 0xFFFF;
    dataSet.Alarms = 0x10000u + n;
    for (int i = 0; i < 6; ++i)
        dataSet.CounterValue[i] = n * 10 + static_cast<uint32_t>(i);
    for (int i = 0; i < 3; ++i)
        dataSet.ErrorCounter[i] = 0xFFFFFFF0u + static_cast<uint32_t>(i);
    return dataSet;
}

TEST(DataSetTableTest, RowsKeepEveryValueInArrivalOrderAcrossChunks)
{
    DataSetTable table;
    const uint32_t count = DataSetTable::ChunkRows * 2 + 3;
    for (uint32_t n = 0; n < count; ++n)
        EXPECT_EQ(table.Append(Sample(n), 2), n);
    ASSERT_EQ(table.Size(), count);
    // The rows picked lie at both ends of the table and on both sides of the first chunk edge. The
    // count is two full chunks plus three, so the last row is in a third.
    for (uint32_t n : {0u, 1u, uint32_t(DataSetTable::ChunkRows - 1), uint32_t(DataSetTable::ChunkRows), count - 1}) {
        const LoggerDataSet back = table.Row(n).ToDataSet();
        const LoggerDataSet want = Sample(n);
        EXPECT_EQ(DataSetRecord::From(back), DataSetRecord::From(want)) << n;
        EXPECT_EQ(back.Header.PacketType, 482);
        EXPECT_EQ(back.Header.PacketLength, 72);
    }
}

TEST(DataSetTableTest, EachRowKeepsTheOffsetItWasShownWith)
{
    DataSetTable table;
    table.Append(Sample(0), 2);
    table.Append(Sample(1), 2);
    table.Append(Sample(2), -5);
    // Going back to 2 after -5 shows that a change of offset neither sticks nor rewrites earlier
    // rows.
    table.Append(Sample(3), 2);
    EXPECT_EQ(table.UtcOffset(0), 2);
    EXPECT_EQ(table.UtcOffset(1), 2);
    EXPECT_EQ(table.UtcOffset(2), -5);
    EXPECT_EQ(table.UtcOffset(3), 2);
}

TEST(DataSetTableTest, ClearGivesMemoryBackAndListenersHearEveryChange)
{
    DataSetTable table;
    std::vector<size_t> appended;
    int cleared = 0;
    const int key = table.Subscribe([&](size_t i) { appended.push_back(i); }, [&] { ++cleared; });
    for (uint32_t n = 0; n < 5000; ++n)
        table.Append(Sample(n), 0);
    EXPECT_GE(table.MemoryBytes(), 5000 * sizeof(DataSetRecord));
    table.Clear();
    EXPECT_EQ(table.Size(), 0u);
    EXPECT_EQ(table.MemoryBytes(), 0u);
    EXPECT_EQ(appended.size(), 5000u);
    EXPECT_EQ(appended.back(), 4999u);
    EXPECT_EQ(cleared, 1);
    // From here on the append below must go unheard, so the count stays at 5000.
    table.Unsubscribe(key);
    table.Append(Sample(0), 0);
    EXPECT_EQ(appended.size(), 5000u);
}

TEST(DataSetTableTest, AMillionRowsStayFarBelowTheLogText)
{
    // The log shows a data set as about 360 bytes of text; a row is 60.
    EXPECT_EQ(sizeof(DataSetRecord), 60u);
}

}  // namespace

TEST(DataSetTableTest, TheBytesForRowsAreWhatATableOfThemHolds)
{
    // At and around the chunks' edges: what a window says before loading is what it takes.
    for (const size_t rows : {size_t{0}, size_t{1}, DataSetTable::ChunkRows, DataSetTable::ChunkRows + 1,
                              5 * DataSetTable::ChunkRows + 7}) {
        DataSetTable table;
        for (size_t i = 0; i < rows; ++i)
            table.Append(Sample(static_cast<uint32_t>(i)), 1);
        EXPECT_EQ(DataSetTable::BytesForRows(rows), table.MemoryBytes()) << rows << " rows";
    }
    // Asked without building a table: 5000000 rows of 60 bytes need at least 300000000 bytes.
    EXPECT_GE(DataSetTable::BytesForRows(5000000), 5000000 * sizeof(DataSetRecord));
}

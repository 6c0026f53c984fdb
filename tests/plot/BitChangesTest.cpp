// Where the bits change, read from the shared blocks, against the same read row by row from
// the table: in time order, with the logger's clock set back for some data sets, while the
// table grows in batches.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "plot/BitChanges.h"

namespace {

constexpr uint32_t T0 = 1272675600;  // 2010-05-01 01:00:00 UTC

class BitChangesTest : public ::testing::Test {
protected:
    // Bit 0 changes with every data set, bit 20 (Inputs.4) in bursts, bit 40 (Alarms.8) once,
    // bit 63 never.
    void Fill(size_t rows, bool setBack)
    {
        std::mt19937 random(7);
        for (size_t i = table.Size(); i < rows; ++i) {
            DataSetRecord row;
            row.TimeSecs = T0 + static_cast<uint32_t>(setBack && i % 997 == 500 ? i / 3 : i);
            row.Outputs = static_cast<uint16_t>(i & 1);
            row.Inputs = static_cast<uint16_t>((i / 300) % 4 == 1 && random() % 3 == 0 ? 0x10 : 0);
            row.Alarms = i >= rows / 2 ? 0x100u : 0;
            table.Append(row, 2);
        }
    }

    // Positions in time order, read from the table alone.
    std::vector<size_t> RowsByTime() const
    {
        std::vector<size_t> rows(table.Size());
        std::iota(rows.begin(), rows.end(), size_t{0});
        std::stable_sort(rows.begin(), rows.end(), [this](size_t a, size_t b) {
            return ChartTime(table.Row(a)) < ChartTime(table.Row(b));
        });
        return rows;
    }
    bool Changes(size_t row, int bit) const
    {
        return row == 0 || ((BitChanges::BitsOf(table.Row(row)) ^ BitChanges::BitsOf(table.Row(row - 1))) >> bit) & 1;
    }

    void ExpectAsTheTableSays(const BitChanges& changes)
    {
        const std::vector<size_t> rows = RowsByTime();
        ASSERT_EQ(changes.Size(), rows.size());
        for (size_t p = 0; p < rows.size(); ++p)
            ASSERT_EQ(changes.RowAt(p), rows[p]) << p;
        // Per bit, read once from the rows in time order: the changes before each position, and
        // the nearest change at or after it and before it.
        const int bits[] = {0, 20, 40, 63};
        const size_t n = rows.size();
        std::vector<std::vector<size_t>> before(4, std::vector<size_t>(n + 1)), next(4, std::vector<size_t>(n + 1)),
            previous(4, std::vector<size_t>(n + 1));
        for (int b = 0; b < 4; ++b) {
            for (size_t p = 0; p < n; ++p)
                before[b][p + 1] = before[b][p] + (Changes(rows[p], bits[b]) ? 1 : 0);
            next[b][n] = n;
            for (size_t p = n; p-- > 0;)
                next[b][p] = Changes(rows[p], bits[b]) ? p : next[b][p + 1];
            previous[b][0] = n;  // none
            for (size_t p = 0; p < n; ++p)
                previous[b][p + 1] = Changes(rows[p], bits[b]) ? p : previous[b][p];
        }
        std::mt19937 random(11);
        for (int round = 0; round < 300; ++round) {
            size_t from = random() % (rows.size() + 1), to = random() % (rows.size() + 1);
            if (round % 3 == 0)  // long ranges too, where whole blocks count
                from = std::min<size_t>(from, 3), to = std::max<size_t>(to, rows.size() - 3);
            if (from > to)
                std::swap(from, to);
            const BitChanges::Counts counts = changes.Between(from, to);
            for (int b = 0; b < 4; ++b) {
                const int bit = bits[b];
                SCOPED_TRACE(testing::Message() << "bit " << bit << " in " << from << ".." << to);
                const size_t count = before[b][to] - before[b][from];
                const size_t first = count > 0 ? next[b][from] : to;
                const size_t last = count > 0 ? previous[b][to] : to;
                // Counted one by one, for the tooltip of a pixel's few data sets.
                if (to - from <= 5000) {
                    EXPECT_EQ(changes.CountChanges(from, to, bit), count);
                }
                EXPECT_EQ((counts.ones >> bit) & 1, count >= 1 ? 1u : 0u);
                EXPECT_EQ((counts.twos >> bit) & 1, count >= 2 ? 1u : 0u);
                EXPECT_EQ(changes.FirstChange(from, to, bit), first);
                EXPECT_EQ(changes.LastChange(from, to, bit), last);
            }
        }
    }

    DataSetTable table;
};

TEST_F(BitChangesTest, BlocksSayWhatTheRowsSayInTimeOrder)
{
    for (const bool setBack : {false, true}) {
        SCOPED_TRACE(setBack ? "clock set back" : "in time order");
        table.Clear();
        BitChanges changes(table);
        // Taken in batches of different sizes, as a chart following a download does.
        for (const size_t rows : {1, 17, 300, 4096, 5000, 70001}) {
            Fill(rows, setBack);
            changes.Take(table.Size());
        }
        ExpectAsTheTableSays(changes);
        BitChanges atOnce(table);
        atOnce.Take(table.Size());
        ExpectAsTheTableSays(atOnce);
    }
}

TEST_F(BitChangesTest, ColumnsSplitTheTimesAtTheirEdges)
{
    Fill(1000, false);
    BitChanges changes(table);
    changes.Take(table.Size());
    // 1000 data sets a second apart over 10 columns: 100 each, bit 0 changes in every one,
    // Alarms.8 only in the column of the 500th.
    const double from = ChartTime(table.Row(0)), to = ChartTime(table.Row(999)) + 1;
    const BitColumns columns = ColumnsOf(changes, from, to, 10);
    ASSERT_EQ(columns.Columns(), 10u);
    for (size_t c = 0; c < 10; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(columns.edges[c], c * 100);
        EXPECT_TRUE(columns.counts[c].twos & 1u);
        EXPECT_EQ((columns.counts[c].ones >> 40) & 1, c == 0 || c == 5 ? 1u : 0u);
        EXPECT_EQ((columns.counts[c].twos >> 40) & 1, 0u);
    }
    EXPECT_EQ(columns.edges.back(), 1000u);
}

}  // namespace

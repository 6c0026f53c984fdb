// A chart over more transitions than it has pixels: it draws fewer points but loses no
// extreme, zoomed in it draws every transition, and following a download in batches ends
// where opening the chart over the whole download starts.
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <algorithm>

#include "dataview/ChartView.h"
#include "dataview/DataWindow.h"
#include "plot/LaneBands.h"

namespace {

using Points = std::vector<std::pair<double, double>>;

constexpr uint32_t T0 = 1272675600;  // 2010-05-01 01:00:00 UTC
constexpr size_t Rows = 30000;
constexpr size_t SetBack = 25000;  // the logger's clock was set back for this one data set

DataSetRecord RowAt(size_t i)
{
    DataSetRecord row;
    row.TimeSecs = T0 + static_cast<uint32_t>(i == SetBack ? 100 : i);
    row.TimeMSecs = 500;
    row.Outputs = static_cast<uint16_t>(i);                            // bit 0 changes every data set
    row.Alarms = (i / 3000) % 2 ? 0x80000000u : 0;
    row.CounterValue[0] = static_cast<uint32_t>((i * 7919) % 1009);    // up and down every data set
    row.CounterValue[1] = static_cast<uint32_t>(i / 50);
    return row;
}

// A trace's transitions read straight from the table: where a value differs from the data
// set before, in time order (a data set after those of the same time).
Points Expected(const DataSetTable& table, const TraceSource& source)
{
    Points points;
    for (size_t i = 0; i < table.Size(); ++i) {
        const double value = source.ValueOf(table.Row(i));
        if (i == 0 || value != source.ValueOf(table.Row(i - 1)))
            points.emplace_back(ChartTime(table.Row(i)), value);
    }
    std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return points;
}

// What a graph holds, as (time, value) pairs.
Points Drawn(const Trace& trace)
{
    Points points;
    for (auto point = trace.Graph()->data()->constBegin(); point != trace.Graph()->data()->constEnd(); ++point)
        points.emplace_back(point->key, point->value);
    return points;
}

class ChartDetailTest : public ::testing::Test {
protected:
    void Fill(size_t from, size_t to)
    {
        for (size_t i = from; i < to; ++i)
            table.Append(RowAt(i), 2);
    }

    // A chart that followed the table holds and draws what one opened over it now does.
    void ExpectSameAsOpened(const ChartView& following)
    {
        ChartView opened(table);
        if (following.isVisible()) {  // drawn at the same width
            opened.show();
            opened.ReplotNow();
        }
        for (const char* name :
             {"CounterValue0", "CounterValue1", "CounterValue2", "Outputs.0", "Outputs.9", "Alarms.31"}) {
            SCOPED_TRACE(name);
            const Trace& trace = *opened.TraceNamed(name);
            EXPECT_EQ(trace.Transitions(), Expected(table, trace.Source()));
            EXPECT_EQ(following.TraceNamed(name)->Transitions(), trace.Transitions());
            EXPECT_EQ(Drawn(*following.TraceNamed(name)), Drawn(trace));
        }
    }

    DataSetTable table;
};

TEST_F(ChartDetailTest, FollowingInBatchesEndsAsOpeningOverTheWholeDownload)
{
    ChartView following(table);
    for (size_t from = 0; from < Rows; from += 997) {
        Fill(from, std::min(Rows, from + 997));
        if (from % 3 == 0)  // some batches wait for the next replot
            following.ReplotNow();
    }
    following.ReplotNow();
    ExpectSameAsOpened(following);
}

TEST_F(ChartDetailTest, FollowingBehindAFastDownloadTakesSlicesAndCatchesUp)
{
    ChartView following(table);
    following.show();
    following.SetTurnIntakeMs(0);  // one slice a turn, however fast the machine
    Fill(0, Rows);
    following.FollowTurn();
    EXPECT_EQ(following.RowsTaken(), DataSetTable::ChunkRows);
    // Data sets still arriving between turns are taken too.
    Fill(Rows, Rows + 10);
    for (int turn = 0; turn < 100 && following.RowsTaken() < table.Size(); ++turn)
        following.FollowTurn();
    EXPECT_EQ(following.RowsTaken(), table.Size());
    ExpectSameAsOpened(following);
}

TEST_F(ChartDetailTest, DrawsFewerPointsThanTransitionsButEveryExtremeAndZoomedInEveryTransition)
{
    Fill(0, Rows);
    ChartView chart(table);
    const double end = ChartTime(table.Row(Rows - 1));
    for (const char* name : {"CounterValue0", "Outputs.0"}) {
        SCOPED_TRACE(name);
        const Trace& trace = *chart.TraceNamed(name);
        const Points all = trace.Transitions();
        const Points drawn = Drawn(trace);
        EXPECT_LT(drawn.size(), all.size() / 2);
        EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end(), [](const auto& a, const auto& b) { return a.first < b.first; }));
        // Every drawn point is a transition, the first is drawn, and the last value runs to the end.
        EXPECT_EQ(drawn.front().first, all.front().first);
        EXPECT_EQ(drawn.back().first, end);
        const auto [low, high] = std::minmax_element(drawn.begin(), drawn.end(),
                                                     [](const auto& a, const auto& b) { return a.second < b.second; });
        const double lane = trace.Lane();
        const double scale = trace.Source().IsBit() ? Trace::BitHeight : 1;
        EXPECT_EQ(low->second, lane + trace.Min() * scale);
        EXPECT_EQ(high->second, lane + trace.Max() * scale);
    }

    // Zoomed in on a hundred data sets: every transition there, and the one either side.
    QCPAxis* time = chart.Plot()->axisRect(0)->axis(QCPAxis::atBottom);
    const double from = ChartTime(table.Row(12000)), to = ChartTime(table.Row(12100));
    time->setRange(from, to);
    chart.Plot()->replot();
    const Trace& counter = *chart.TraceNamed("CounterValue0");
    const Points all = counter.Transitions();
    const auto first = std::lower_bound(all.begin(), all.end(), std::make_pair(from, -1.0)) - 1;
    const auto last = std::upper_bound(all.begin(), all.end(), std::make_pair(to, 2e9)) + 1;
    EXPECT_EQ(Drawn(counter), Points(first, last));
}

TEST(LaneBandsTest, ALaneDrawsABandWhereItChangesMoreOftenThanItsPixelsAndNoneWhereItDoesNot)
{
    // Outputs.0 changes with every data set for the first half, then once every 2,000 data
    // sets; Outputs.1 once in the middle.
    DataSetTable table;
    constexpr uint32_t Sets = 40000;
    for (uint32_t i = 0; i < Sets; ++i) {
        DataSetRecord row;
        row.TimeSecs = T0 + i;
        const bool bit0 = i < Sets / 2 ? (i & 1) != 0 : (i / 2000) % 2 != 0;
        row.Outputs = static_cast<uint16_t>((bit0 ? 1 : 0) | (i >= Sets / 2 ? 2 : 0));
        table.Append(row, 0);
    }
    ChartView chart(table);
    chart.resize(1000, 600);
    chart.show();
    chart.ReplotNow();
    const double middle = ChartTime(table.Row(Sets / 2)), end = ChartTime(table.Row(Sets - 1));
    const auto bandsOf = [&chart](const char* name) {
        std::vector<LaneBands::Band> bands;
        for (const LaneBands::Band& band : chart.DenseBands().Bands())
            if (band.trace == chart.TraceNamed(name))
                bands.push_back(band);
        return bands;
    };

    // Whole download: the dense half is one band (every column there holds many changes), the
    // sparse half and the other lane none.
    std::vector<LaneBands::Band> bands = bandsOf("Outputs.0");
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_LE(bands[0].from, ChartTime(table.Row(0)));
    EXPECT_GT(bands[0].to, middle - 100);
    EXPECT_LE(bands[0].to, middle + 100);
    EXPECT_TRUE(bandsOf("Outputs.1").empty());
    // Past the band, every change is drawn as its own step.
    const auto inSparseHalf = [&](const std::pair<double, double>& point) {
        return point.first > middle && point.first < end;
    };
    const Points all = chart.TraceNamed("Outputs.0")->Transitions();
    const Points drawn = Drawn(*chart.TraceNamed("Outputs.0"));
    EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(), inSparseHalf), 9);
    EXPECT_EQ(std::count_if(all.begin(), all.end(), inSparseHalf), 9);

    // Zoomed in to 500 data sets across 1000 pixels: no pixel holds two changes, no band.
    chart.ShowTimeRange(ChartTime(table.Row(100)), ChartTime(table.Row(600)));
    EXPECT_TRUE(bandsOf("Outputs.0").empty());
    // Over the border: a band up to the middle only.
    chart.ShowTimeRange(middle - 5000, end);
    bands = bandsOf("Outputs.0");
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_LE(bands[0].from, middle - 5000);
    EXPECT_NEAR(bands[0].to, middle, 100);
}

}  // namespace

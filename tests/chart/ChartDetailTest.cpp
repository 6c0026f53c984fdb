// A chart over more transitions than it has pixels: it draws fewer points but loses no
// extreme, zoomed in it draws every transition, and following a download in batches ends
// where opening the chart over the whole download starts.
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <algorithm>

#include "chart/ChartView.h"
#include "chart/DataWindow.h"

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
            points.emplace_back(ChartTime(table.Row(i), table.UtcOffset(i)), value);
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
    const double end = ChartTime(table.Row(Rows - 1), 2);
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
    const double from = ChartTime(table.Row(12000), 2), to = ChartTime(table.Row(12100), 2);
    time->setRange(from, to);
    chart.Plot()->replot();
    const Trace& counter = *chart.TraceNamed("CounterValue0");
    const Points all = counter.Transitions();
    const auto first = std::lower_bound(all.begin(), all.end(), std::make_pair(from, -1.0)) - 1;
    const auto last = std::upper_bound(all.begin(), all.end(), std::make_pair(to, 2e9)) + 1;
    EXPECT_EQ(Drawn(counter), Points(first, last));
}

}  // namespace

// A device that logged nothing for days is drawn as a time without data: the lines break,
// a band covers both plots with its length in the tooltip, and the table marks the data set
// after it. Steps that only vary a little are no gap.
#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>

#include <qcustomplot.h>

#include "dataview/ChartView.h"
#include "dataview/DataSetModel.h"
#include "plot/PlotGaps.h"
#include "plot/TraceSource.h"

namespace {

constexpr uint32_t T0 = 1272675600;

// 200 data sets, a pause of `pauseMs` after the last, 200 more; steps of 1 s, or 1 s and
// 1.25 s in turn (`uneven`).
std::unique_ptr<DataSetTable> Rows(int64_t pauseMs, bool uneven = false)
{
    auto table = std::make_unique<DataSetTable>();
    int64_t at = int64_t{T0} * 1000;
    for (int i = 0; i < 400; ++i) {
        if (i > 0)
            at += (uneven && i % 2 ? 1250 : 1000) + (i == 200 ? pauseMs : 0);
        DataSetRecord row;
        row.TimeSecs = static_cast<uint32_t>(at / 1000);
        row.TimeMSecs = static_cast<uint16_t>(at % 1000);
        row.CounterValue[0] = static_cast<uint32_t>(i);
        row.Inputs = (i / 10) % 2;
        table->Append(row, 2);
    }
    return table;
}

bool Broken(const ChartView& chart, const char* trace)
{
    for (const QCPGraphData& point : *chart.TraceNamed(trace)->Graph()->data())
        if (std::isnan(point.value))
            return true;
    return false;
}

TEST(GapsShownTest, FourDaysWithoutDataAreShownAsAGapAndSteadyStepsAreNot)
{
    const struct {
        const char* what;
        int64_t pauseMs;
        bool uneven;
        bool gap;
    } cases[] = {
        {"four days without data", 4LL * 86400000, false, true},
        {"steps of 1 s throughout", 0, false, false},
        {"steps of 1 s and 1.25 s in turn", 0, true, false},
        {"a pause of three steps", 2000, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto table = Rows(c.pauseMs, c.uneven);
        ChartView chart(*table);
        chart.resize(1000, 700);
        chart.show();
        chart.ReplotNow();
        const PlotGaps& gaps = chart.Gaps();
        ASSERT_EQ(gaps.All().size(), c.gap ? 1u : 0u);
        EXPECT_EQ(gaps.Shown().size(), c.gap ? 1u : 0u) << "a band over the plots";
        EXPECT_EQ(Broken(chart, "CounterValue0"), c.gap) << "the counter's line";
        EXPECT_EQ(Broken(chart, "Inputs.0"), c.gap) << "the lane";

        DataSetModel model(*table);
        EXPECT_EQ(model.GapBefore(200).has_value(), c.gap);
        EXPECT_FALSE(model.GapBefore(199));
        EXPECT_FALSE(model.GapBefore(0));
        if (!c.gap)
            continue;
        const TimeGap& gap = gaps.All()[0];
        EXPECT_EQ(gap.rowAfter, 200u);
        EXPECT_EQ(gap.from, ChartTime(table->Row(199)));
        EXPECT_EQ(gap.to, ChartTime(table->Row(200)));
        EXPECT_EQ(*model.GapBefore(200), 4LL * 86400000 + 1000);
        EXPECT_EQ(model.data(model.index(200, DataSetModel::NumberColumn), Qt::ToolTipRole).toString(),
                  "After 4 d 00:00:01.000 without data");
        EXPECT_TRUE(model.data(model.index(200, DataSetModel::NumberColumn), Qt::BackgroundRole).isValid());

        // The mouse over the band says how long no data came.
        QCPAxis* time = chart.Plot()->axisRect(0)->axis(QCPAxis::atBottom);
        const QPointF at(time->coordToPixel((gap.from + gap.to) / 2), chart.Plot()->axisRect(0)->center().y());
        QMouseEvent move(QEvent::MouseMove, at, chart.Plot()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(chart.Plot(), &move);
        EXPECT_TRUE(chart.Plot()->toolTip().startsWith("No data for 4 d 00:00:01.000: from "))
            << chart.Plot()->toolTip().toStdString();

        // Zoomed into the data before it: no band, no break.
        chart.ShowTimeRange(ChartTime(table->Row(10)), ChartTime(table->Row(150)));
        chart.ReplotNow();
        EXPECT_TRUE(gaps.Shown().empty());
        EXPECT_FALSE(Broken(chart, "CounterValue0"));
    }
}

TEST(GapsShownTest, TheDevicesOwnLimitDecides)
{
    const auto table = Rows(2000);  // a pause of three steps: no gap by the data
    ChartView chart(*table);
    chart.ReplotNow();
    EXPECT_TRUE(chart.Gaps().All().empty());
    chart.SetGapLimitSecs(2);
    EXPECT_EQ(chart.Gaps().All().size(), 1u);
    chart.SetGapLimitSecs(0);
    EXPECT_TRUE(chart.Gaps().All().empty());
}

}  // namespace

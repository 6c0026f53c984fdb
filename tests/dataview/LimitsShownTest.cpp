// A counter's limits on the chart: the time its value lay beyond them is shaded, found again
// as the download grows, and gone with the limits.
#include <gtest/gtest.h>

#include <qcustomplot.h>

#include "dataview/ChartView.h"
#include "plot/PlotLimits.h"
#include "plot/TraceSource.h"

namespace {

constexpr uint32_t T0 = 1272675600;

DataSetRecord Row(uint32_t i)
{
    DataSetRecord row;
    row.TimeSecs = T0 + i;
    row.CounterValue[0] = i;
    return row;
}

// CounterValue0 at scale 0.5 (0, 0.5, 1, ...): below 10 for its first 20 data sets, above 50
// from the 102nd on.
ChannelSettings Limited()
{
    ChannelSettings channels;
    ChannelSetting setting;
    setting.scale = 0.5;
    setting.low = 10;
    setting.high = 50;
    channels.Set({ChannelId::Kind::Counter, 0}, setting);
    return channels;
}

QColor PixelAt(ChartView& chart, uint32_t row)
{
    QCPAxisRect* rect = chart.Plot()->axisRect(0);
    const int x = static_cast<int>(rect->axis(QCPAxis::atBottom)->coordToPixel(T0 + row));
    const QImage image = chart.Plot()->toPixmap().toImage();
    return image.pixelColor(x, rect->top() + 3);
}

TEST(LimitsShownTest, TheTimeBeyondTheLimitsIsShadedAndFollowsTheDownload)
{
    DataSetTable table;
    for (uint32_t i = 0; i < 300; ++i)
        table.Append(Row(i), 0);
    ChartView chart(table);
    chart.resize(1000, 700);
    chart.show();
    chart.SetChannels(Limited());
    chart.ReplotNow();
    const std::vector<Excursion>& found = chart.Limits().ExcursionsOf(0);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].firstRow, 0u);
    EXPECT_EQ(found[0].endRow, 20u);
    EXPECT_EQ(found[0].side, LimitSide::Below);
    EXPECT_EQ(found[1].firstRow, 101u);
    EXPECT_EQ(found[1].endRow, 300u) << "beyond to the last data set";
    EXPECT_NE(PixelAt(chart, 200), PixelAt(chart, 60)) << "shaded beyond, not within";

    // The download goes on: the open excursion grows, none is counted twice.
    for (uint32_t i = 300; i < 400; ++i)
        table.Append(Row(i), 0);
    chart.ReplotNow();
    ASSERT_EQ(chart.Limits().ExcursionsOf(0).size(), 2u);
    EXPECT_EQ(chart.Limits().ExcursionsOf(0)[1].endRow, 400u);

    // Without limits nothing is shaded.
    chart.SetChannels(ChannelSettings());
    chart.ReplotNow();
    EXPECT_TRUE(chart.Limits().ExcursionsOf(0).empty());
    EXPECT_EQ(PixelAt(chart, 200), PixelAt(chart, 60));
}

}  // namespace

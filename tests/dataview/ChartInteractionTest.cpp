// What the user meets in the chart window: the cursor's text, which never widens the window;
// the legend beside the curves, not over them; value axes that fit what a zoom or pan shows
// unless the user set them; the Series menu's groups.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include "dataview/ChartView.h"
#include "dataview/CursorPanel.h"
#include "dataview/DataWindow.h"
#include "plot/SeriesMenu.h"
#include "plot/ValueAxes.h"

namespace {

constexpr uint32_t T0 = 1272675600;  // 2010-05-01 01:00:00 UTC

// Local time at offset 0, as the chart's time axis holds it.
double At(uint32_t second)
{
    return T0 + second + 0.5;
}

class ChartInteractionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A data set a second: CounterValue0 climbs 1000 to 1099 and CounterValue3 falls from
        // 5000, ErrorCounter2 counts every tenth second; the high counter values make the
        // cursor's text long.
        for (uint32_t i = 0; i < 100; ++i) {
            DataSetRecord row;
            row.TimeSecs = T0 + i;
            row.TimeMSecs = 500;
            row.CounterValue[0] = 1000 + i;
            row.CounterValue[3] = 5000 - i;
            for (int k : {1, 2, 4, 5})
                row.CounterValue[k] = 4000000000u;
            row.ErrorCounter[2] = i / 10;
            row.Outputs = static_cast<uint16_t>(i & 1);
            table.Append(row, 0);
        }
    }

    static void Show(ChartView& chart, int width, int height)
    {
        chart.resize(width, height);
        chart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
        chart.ReplotNow();
    }

    QCPAxis* Axis(ChartView& chart, QCPAxis::AxisType side) const
    {
        return chart.Plot()->axisRect(0)->axis(side);
    }

    // Shows the time range from second `from` to second `to` and draws it, as a zoom does.
    static void ShowTimes(ChartView& chart, uint32_t from, uint32_t to)
    {
        chart.ShowTimeRange(At(from), At(to));
    }

    DataSetTable table;
};

TEST_F(ChartInteractionTest, TheCursorPanelNeverWidensTheWindow)
{
    ChartView chart(table);
    Show(chart, 640, 480);
    const QSize before = chart.size();
    const QString text = chart.SetCursorTime(At(50));
    ASSERT_NE(text.indexOf(QStringLiteral("CounterValue5=4000000000")), -1) << text.toStdString();
    QApplication::processEvents();
    EXPECT_EQ(chart.size(), before);
    EXPECT_LT(chart.minimumSizeHint().width(), 640);
    EXPECT_LT(chart.minimumSize().width(), 640);
    // What the window cannot show at once the panel lists, to scroll to.
    const CursorPanel& panel = chart.Panel();
    EXPECT_EQ(panel.Cell(panel.RowOf("CounterValue5"), CursorPanel::AColumn), "4000000000");
}

TEST_F(ChartInteractionTest, TheLegendStaysOutsideThePlotsAtAnyWidth)
{
    ChartView chart(table);
    for (const int width : {1100, 640}) {
        SCOPED_TRACE(width);
        Show(chart, width, 700);
        QCPLegend* legend = chart.Legend();
        std::vector<QRect> entries;  // the legend's cells that hold an entry
        for (int i = 0; i < legend->itemCount(); ++i)
            if (legend->item(i))
                entries.push_back(legend->item(i)->outerRect());
        ASSERT_EQ(entries.size(), 9u);  // the counters and error counters
        const QRect legendRect = legend->outerRect();
        EXPECT_FALSE(legendRect.isEmpty());
        for (int rect = 0; rect < 2; ++rect)
            EXPECT_FALSE(legendRect.intersects(chart.Plot()->axisRect(rect)->rect())) << "over plot " << rect;
        // Every entry inside the window, none over another.
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_LE(entries[i].right(), chart.Plot()->width()) << i;
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE(entries[i].intersects(entries[j])) << i << " and " << j;
        }
    }
}

TEST_F(ChartInteractionTest, ValueAxesFitWhatAZoomShowsUntilTheUserSetsThem)
{
    ChartView chart(table);
    Show(chart, 900, 600);
    // The range holds low..high with a small margin, no more.
    const auto spans = [](const QCPRange& range, double low, double high) {
        return range.lower <= low && range.upper >= high && range.size() <= (high - low) * 1.2 + 2;
    };
    QCPAxis* left = Axis(chart, QCPAxis::atLeft);
    QCPAxis* right = Axis(chart, QCPAxis::atRight);
    // Hidden traces take no room: the left axis is for CounterValue0 and CounterValue3 alone.
    chart.SetTracesVisible({"CounterValue1", "CounterValue2", "CounterValue4", "CounterValue5"}, false);
    EXPECT_TRUE(spans(left->range(), 1000, 5000)) << left->range().lower << " " << left->range().upper;

    // Zoomed to seconds 20..30: CounterValue0 shows 1020..1030, CounterValue3 4970..4980 (and
    // the value each carries in from before the range); the error counters 0..3 (ErrorCounter0
    // and 1 stay 0, ErrorCounter2 goes from 2 to 3).
    ShowTimes(chart, 20, 30);
    EXPECT_TRUE(spans(left->range(), 1019, 4980)) << left->range().lower << " " << left->range().upper;
    chart.SetTraceVisible("CounterValue3", false);
    EXPECT_TRUE(spans(left->range(), 1019, 1030)) << left->range().lower << " " << left->range().upper;
    EXPECT_TRUE(spans(right->range(), 0, 3)) << right->range().lower << " " << right->range().upper;
    // A pan: they fit again.
    ShowTimes(chart, 60, 70);
    EXPECT_TRUE(spans(left->range(), 1059, 1070)) << left->range().lower << " " << left->range().upper;

    // Ctrl+wheel over the plot sets both value axes: a pan leaves them as they are.
    QCustomPlot* plot = chart.Plot();
    const QPointF middle = plot->axisRect(0)->rect().center();
    QWheelEvent wheel(middle, plot->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &wheel);
    const QCPRange userLeft = left->range(), userRight = right->range();
    EXPECT_LT(userLeft.size(), 12.0);
    EXPECT_TRUE(chart.ValueAxisFit().UserSet(left));
    EXPECT_DOUBLE_EQ(Axis(chart, QCPAxis::atBottom)->range().lower, At(60));  // time stays
    ShowTimes(chart, 10, 15);
    EXPECT_EQ(left->range(), userLeft);
    EXPECT_EQ(right->range(), userRight);

    // Fit All: they fit the whole download again.
    chart.FitAll();
    EXPECT_TRUE(spans(left->range(), 1000, 1099)) << left->range().lower << " " << left->range().upper;

    // A drag on the right axis moves that one alone; the left one still fits.
    const QRect inner = plot->axisRect(0)->rect();
    const QPoint onRightAxis(inner.right() + 10, inner.center().y());
    QTest::mousePress(plot, Qt::LeftButton, {}, onRightAxis);
    QTest::mouseMove(plot, onRightAxis + QPoint(0, 40));
    QTest::mouseRelease(plot, Qt::LeftButton, {}, onRightAxis + QPoint(0, 40));
    const QCPRange dragged = right->range();
    EXPECT_GT(dragged.lower, 0.0) << "dragged down, the range moves up";
    EXPECT_TRUE(chart.ValueAxisFit().UserSet(right));
    EXPECT_FALSE(chart.ValueAxisFit().UserSet(left));
    ShowTimes(chart, 20, 30);
    EXPECT_EQ(right->range(), dragged);
    EXPECT_TRUE(spans(left->range(), 1019, 1030)) << left->range().lower << " " << left->range().upper;
}

TEST_F(ChartInteractionTest, TheSeriesMenuHasAGroupPerKindThatStaysOpenWhileTicking)
{
    ChartView chart(table);
    Show(chart, 900, 600);
    SeriesMenu& series = *chart.Series();
    const struct {
        const char* title;
        int entries;
    } groups[] = {{"Counters", 6}, {"Error counters", 3}, {"Outputs", 16}, {"Inputs", 16}, {"Alarms", 32}};
    ASSERT_EQ(series.actions().size(), 5);
    for (const auto& group : groups) {
        SCOPED_TRACE(group.title);
        QMenu* menu = series.Group(QString::fromLatin1(group.title));
        ASSERT_NE(menu, nullptr);
        int entries = 0;
        for (QAction* action : menu->actions())
            entries += action->isCheckable();
        EXPECT_EQ(entries, group.entries);
        EXPECT_EQ(menu->actions().at(0)->text(), "Show All");
        EXPECT_EQ(menu->actions().at(1)->text(), "Hide All");
    }

    // Clicked in the open Alarms menu: Hide All, then one alarm ticked again; the menu stays.
    chart.SetFoldConstantBits(false);
    QMenu* alarms = series.Group(QStringLiteral("Alarms"));
    alarms->popup(chart.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alarms));
    const auto click = [alarms](const char* text) {
        for (QAction* action : alarms->actions())
            if (action->text() == QLatin1String(text)) {
                QTest::mouseClick(alarms, Qt::LeftButton, {}, alarms->actionGeometry(action).center());
                return action;
            }
        ADD_FAILURE() << "no entry " << text;
        return static_cast<QAction*>(nullptr);
    };
    const auto shownAlarms = [&chart] {
        int shown = 0;
        for (const Trace& trace : chart.Traces())
            shown += trace.Source().kind == TraceSource::Kind::Alarm && trace.Graph()->visible();
        return shown;
    };
    ASSERT_EQ(shownAlarms(), 32);
    click("Hide All");
    EXPECT_EQ(shownAlarms(), 0);
    EXPECT_TRUE(alarms->isVisible());
    QAction* alarm5 = click("Alarms.5");
    ASSERT_NE(alarm5, nullptr);
    EXPECT_TRUE(alarm5->isChecked());
    EXPECT_TRUE(chart.TraceNamed("Alarms.5")->Graph()->visible());
    EXPECT_EQ(shownAlarms(), 1);
    EXPECT_TRUE(alarms->isVisible());
    EXPECT_TRUE(chart.TraceNamed("Outputs.3")->Graph()->visible());  // other groups untouched
    click("Alarms.5");
    EXPECT_FALSE(alarm5->isChecked());
    EXPECT_EQ(shownAlarms(), 0);
    click("Show All");
    EXPECT_EQ(shownAlarms(), 32);
    EXPECT_TRUE(alarm5->isChecked());
    alarms->close();
}

}  // namespace

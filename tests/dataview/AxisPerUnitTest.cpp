// The counter plot's value axes in the channels' units: one axis for each unit, titled with
// it, fitted to its own traces and zoomed or dragged on its own; their labels never overlap.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include "dataview/ChartView.h"
#include "dataview/DataWindow.h"
#include "plot/ValueAxes.h"
#include "records/ChannelSettingsFile.h"

namespace {

constexpr uint32_t T0 = 1272675600;

// Two runtimes in hours, a temperature in degrees and one raw counter; the rest hidden.
const char* const Units = "[CounterValue0]\nname=Pump 1 runtime\nunit=h\nscale=0.000277777778\n"
                          "[CounterValue1]\nname=Pump 2 runtime\nunit=h\nscale=0.000277777778\n"
                          "[CounterValue2]\nunit=\xC2\xB0" "C\noffset=-40\n"
                          "[CounterValue4]\nshown=false\n[CounterValue5]\nshown=false\n"
                          "[ErrorCounter1]\nunit=h\nscale=0.000277777778\n";

// The painter's boxes of an axis's tick labels and title, as the last drawing placed them.
struct AxisBoxes : QCPAxis {
    // The painter is a protected member of QCPAxis. Naming it through this derived class is
    // allowed and gives a pointer to a member of QCPAxis, which then works on any axis; no
    // AxisBoxes object is ever made.
    static std::vector<QRect> Of(const QCPAxis* axis)
    {
        QCPAxisPainterPrivate* const painter = axis->*(&AxisBoxes::mAxisPainter);
        return {painter->tickLabelsSelectionBox(), painter->labelSelectionBox()};
    }
};

// Shows a window over three rows, ten seconds apart, with the units applied and drawn once. A test
// that changes channels, traces or fonts calls ReplotNow before it reads the axes again.
class AxisPerUnitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (uint32_t i = 0; i < 3; ++i) {
            DataSetRecord row;
            row.TimeSecs = T0 + i * 10;
            row.CounterValue[0] = 7200 * (i + 1);  // 2, 4, 6 h
            row.CounterValue[1] = 3600 * i;        // 0, 1, 2 h
            row.CounterValue[2] = 50;              // 10 °C
            // No section in Units names this counter, so it stays a raw count. It is too large for
            // a signed 32-bit number and lies far from the other values.
            row.CounterValue[3] = 4000000000u - i;
            row.ErrorCounter[0] = i;
            row.ErrorCounter[1] = 36000;  // 10 h
            table.Append(row, 0);
        }
        window = std::make_unique<DataWindow>(table);
        window->CatchUp();
        window->SetChannels(ReadChannelSettings(Units));
        window->resize(1200, 800);
        window->show();
        // A failed ASSERT in SetUp keeps the test body from running on a window that never
        // appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        Chart().ReplotNow();
    }

    ChartView& Chart() { return window->Chart(); }
    // The trace must exist, as the result is used at once. Ask again after SetChannels, which can
    // move a trace to another axis.
    QCPAxis* AxisOf(const char* trace) { return Chart().TraceNamed(trace)->Graph()->valueAxis(); }
    // The fit's list also holds axes that are not drawn at the moment, so only the visible ones
    // are counted.
    std::vector<QCPAxis*> Shown(QCPAxis::AxisType side)
    {
        std::vector<QCPAxis*> shown;
        for (QCPAxis* axis : Chart().ValueAxisFit().Axes(side))
            if (axis->visible())
                shown.push_back(axis);
        return shown;
    }

    // Declared before the window, so it is destroyed after the window that was built on it.
    DataSetTable table;
    std::unique_ptr<DataWindow> window;
};

TEST_F(AxisPerUnitTest, EachUnitHasItsOwnAxisTitledWithItAndFittedToItsTraces)
{
    const struct {
        const char* trace;
        const char* title;
        // Both pumps share 0 to 6 h, and 5 % of 6 is 0.3. Where 5 % is less than one raw count,
        // the room is that count in the axis's unit: one degree around the constant 10, one around
        // the raw counts, and 1/3600 h around the constant 10 h.
        double low, high;  // the axis's range: its traces' values and 5 % (or a step) of room
    } cases[] = {
        {"CounterValue0", "h", -0.3, 6.3},
        {"CounterValue1", "h", -0.3, 6.3},
        {"CounterValue2", "\xC2\xB0" "C", 9, 11},
        {"CounterValue3", "Counter values", 4000000000.0 - 3, 4000000000.0 + 1},
        {"ErrorCounter0", "Error counters", -1, 3},
        {"ErrorCounter2", "Error counters", -1, 3},
        {"ErrorCounter1", "h", 10 - 1 / 3600.0, 10 + 1 / 3600.0},
    };
    for (const auto& expected : cases) {
        const QCPAxis* axis = AxisOf(expected.trace);
        EXPECT_EQ(axis->label().toStdString(), expected.title) << expected.trace;
        // The scale in Units is 1/3600 rounded, so 6 h comes out about five billionths too high.
        // The tolerance allows for that and is still far below the smallest room, 1/3600 h.
        EXPECT_NEAR(axis->range().lower, expected.low, 1e-6) << expected.trace;
        EXPECT_NEAR(axis->range().upper, expected.high, 1e-6) << expected.trace;
        EXPECT_EQ(axis->axisType(),
                  expected.trace[0] == 'E' ? QCPAxis::atRight : QCPAxis::atLeft) << expected.trace;
    }
    EXPECT_EQ(AxisOf("CounterValue0"), AxisOf("CounterValue1"));
    EXPECT_NE(AxisOf("CounterValue0"), AxisOf("ErrorCounter1")) << "a side's axes are its own";
    // Left are hours, degrees and raw counts; right are raw error counts and hours.
    EXPECT_EQ(Shown(QCPAxis::atLeft).size(), 3u);
    EXPECT_EQ(Shown(QCPAxis::atRight).size(), 2u);

    // The temperature hidden in the Series menu: its axis goes, the others stay as they are.
    Chart().SetTraceVisible("CounterValue2", false);
    Chart().ReplotNow();
    // The hidden trace keeps its axis, which is only made invisible.
    EXPECT_FALSE(AxisOf("CounterValue2")->visible());
    EXPECT_EQ(Shown(QCPAxis::atLeft).size(), 2u);

    // Back to raw counts: one axis a side again, fitted to all counters.
    window->SetChannels(ChannelSettings());
    Chart().ReplotNow();
    EXPECT_EQ(AxisOf("CounterValue0"), AxisOf("CounterValue3"));
    EXPECT_EQ(AxisOf("CounterValue0")->label().toStdString(), "Counter values");
    // The raw values now run from 0 to 4000000000 on one axis, so the 5 % of room is 200 million
    // at either end, which also puts the lower end below zero.
    EXPECT_GT(AxisOf("CounterValue0")->range().upper, 4000000000.0);
    EXPECT_LT(AxisOf("CounterValue0")->range().lower, 0.0);
    EXPECT_EQ(Shown(QCPAxis::atLeft).size(), 1u);
    EXPECT_EQ(Shown(QCPAxis::atRight).size(), 1u);
}

TEST_F(AxisPerUnitTest, ADragMovesTheAxisUnderTheMouseAloneUntilFitAll)
{
    QCustomPlot* plot = Chart().Plot();
    QCPAxis* degrees = AxisOf("CounterValue2");
    QCPAxis* hours = AxisOf("CounterValue0");
    // Copies, since the drag changes the axis's own range.
    const QCPRange hoursBefore = hours->range(), degreesBefore = degrees->range();
    const QRect inner = plot->axisRect(0)->rect();
    // Just outside the offset where the degrees' axis begins, left of the hours' one.
    const QPoint on(inner.left() - degrees->offset() - 3, inner.center().y());
    QTest::mousePress(plot, Qt::LeftButton, {}, on);
    // Downward on the screen, as Qt's y grows that way. The scale moves along with the mouse, so
    // higher values come in at the top and the lower end rises.
    QTest::mouseMove(plot, on + QPoint(0, 40));
    QTest::mouseRelease(plot, Qt::LeftButton, {}, on + QPoint(0, 40));
    Chart().ReplotNow();
    EXPECT_GT(degrees->range().lower, degreesBefore.lower);
    EXPECT_TRUE(Chart().ValueAxisFit().UserSet(degrees));
    EXPECT_FALSE(Chart().ValueAxisFit().UserSet(hours));
    // Compared exactly: the other axis must be neither dragged along nor fitted anew.
    EXPECT_EQ(hours->range(), hoursBefore);

    Chart().FitAll();
    EXPECT_FALSE(Chart().ValueAxisFit().UserSet(degrees));
    EXPECT_NEAR(degrees->range().lower, degreesBefore.lower, 1e-9);
}

TEST_F(AxisPerUnitTest, TheAxesLabelsNeverOverlapAtAnyScale)
{
    QCustomPlot* plot = Chart().Plot();
    // Pixel ratio and font size in pixels grow together.
    for (const auto& scale : {std::pair{1.0, 12}, std::pair{2.0, 24}}) {
        plot->setBufferDevicePixelRatio(scale.first);
        // Takes the invisible axes along, so that each axis has the same font.
        for (QCPAxis* axis : plot->axisRect(0)->axes(QCPAxis::atLeft | QCPAxis::atRight)) {
            QFont font = axis->tickLabelFont();
            font.setPixelSize(scale.second);
            axis->setTickLabelFont(font);
            axis->setLabelFont(font);
        }
        Chart().ReplotNow();
        std::vector<std::pair<QCPAxis*, QRect>> boxes;
        for (auto side : {QCPAxis::atLeft, QCPAxis::atRight})
            for (QCPAxis* axis : Shown(side))
                for (const QRect& box : AxisBoxes::Of(axis)) {
                    // An unset box intersects nothing, so the overlap checks below would pass
                    // without having compared anything.
                    EXPECT_FALSE(box.isEmpty()) << axis->label().toStdString();
                    EXPECT_FALSE(box.intersects(plot->axisRect(0)->rect())) << axis->label().toStdString();
                    EXPECT_TRUE(plot->rect().contains(box)) << axis->label().toStdString();
                    boxes.emplace_back(axis, box);
                }
        // Three axes on the left and two on the right, each with a box for its tick labels and one
        // for its title.
        ASSERT_EQ(boxes.size(), 10u);
        // Each pair is taken once. Of the 45 pairs, the 5 within a single axis are skipped, which
        // leaves 40 between different axes.
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = 0; j < i; ++j) {
                if (boxes[i].first == boxes[j].first)
                    continue;
                EXPECT_FALSE(boxes[i].second.intersects(boxes[j].second))
                    << boxes[i].first->label().toStdString() << " and " << boxes[j].first->label().toStdString()
                    << " at " << scale.first;
            }
    }
}

}  // namespace

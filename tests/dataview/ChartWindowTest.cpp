// The chart's traces against the table they come from, the cursor, folding, and the files
// it writes.
#include <QAction>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include "dataview/ChartFile.h"
#include "dataview/ChartView.h"
#include "plot/CursorPair.h"
#include "dataview/DataWindow.h"
#include "plot/ChartCursor.h"
#include "support/FileText.h"
#include "support/FormFixture.h"
#include "ui/DataWindows.h"
#include "ui/LogMenu.h"

namespace {

using Points = std::vector<std::pair<double, double>>;

constexpr uint32_t T0 = 1272675600;  // 2010-05-01 01:00:00 UTC

DataSetRecord Row(uint32_t second, uint16_t outputs, uint16_t inputs, uint32_t alarms, uint32_t counter0,
                  uint32_t errors1)
{
    DataSetRecord row;
    row.TimeSecs = T0 + second;
    row.TimeMSecs = 250;
    row.Outputs = outputs;
    row.Inputs = inputs;
    row.Alarms = alarms;
    row.CounterValue[0] = counter0;
    row.ErrorCounter[1] = errors1;
    return row;
}

// The chart's key of a data set: its UTC moment.
double At(uint32_t second)
{
    return T0 + second + 0.25;
}

class ChartViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Bit 0 of Outputs falls at 30 s, bit 1 rises at 20 s; Inputs.15 never changes;
        // Alarms.31 is set from 20 s to 30 s; CounterValue0 steps at 20 s and 40 s.
        table.Append(Row(0, 0x0001, 0x8000, 0, 10, 0), 2);
        table.Append(Row(10, 0x0001, 0x8000, 0, 10, 0), 2);
        table.Append(Row(20, 0x0003, 0x8000, 0x80000000u, 11, 0), 2);
        table.Append(Row(30, 0x0002, 0x8000, 0, 11, 1), 2);
        table.Append(Row(40, 0x0002, 0x8000, 0, 12, 1), 2);
    }

    Points TransitionsOf(const ChartView& chart, const std::string& name)
    {
        const Trace* trace = chart.TraceNamed(name);
        EXPECT_NE(trace, nullptr) << name;
        return trace ? trace->Transitions() : Points{};
    }

    DataSetTable table;
};

TEST_F(ChartViewTest, TracesHoldTheTablesValuesAtTheirTransitions)
{
    ChartView chart(table);
    chart.SetFoldConstantBits(false);  // every lane drawn
    const struct {
        const char* name;
        Points points;
    } cases[] = {
        {"Outputs.0", {{At(0), 1}, {At(30), 0}}},
        {"Outputs.1", {{At(0), 0}, {At(20), 1}}},
        {"Outputs.2", {{At(0), 0}}},
        {"Inputs.15", {{At(0), 1}}},
        {"Alarms.31", {{At(0), 0}, {At(20), 1}, {At(30), 0}}},
        {"CounterValue0", {{At(0), 10}, {At(20), 11}, {At(40), 12}}},
        {"CounterValue5", {{At(0), 0}}},
        {"ErrorCounter1", {{At(0), 0}, {At(30), 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TransitionsOf(chart, c.name), c.points);
        // The step trace runs on to the latest data set.
        EXPECT_EQ((chart.TraceNamed(c.name)->Graph()->data()->constEnd() - 1)->key, At(40));
    }
    EXPECT_EQ(chart.Traces().size(), 9u + 16 + 16 + 32);

    // Following the table: a new row extends the traces, clearing empties them.
    table.Append(Row(50, 0x0000, 0x8000, 0, 12, 1), 2);
    chart.ReplotNow();
    EXPECT_EQ(TransitionsOf(chart, "Outputs.1"), (Points{{At(0), 0}, {At(20), 1}, {At(50), 0}}));
    EXPECT_EQ(TransitionsOf(chart, "CounterValue0"), (Points{{At(0), 10}, {At(20), 11}, {At(40), 12}}));
    EXPECT_EQ((chart.TraceNamed("CounterValue0")->Graph()->data()->constEnd() - 1)->key, At(50));
    table.Clear();
    chart.ReplotNow();
    EXPECT_TRUE(chart.TraceNamed("CounterValue0")->Graph()->data()->isEmpty());
}

TEST_F(ChartViewTest, FoldingHidesTheBitsThatNeverChangedAndClosesTheirLanes)
{
    ChartView chart(table);
    const auto lanes = [&chart] {
        int visible = 0;
        for (const Trace& trace : chart.Traces())
            visible += trace.Source().IsBit() && trace.Graph()->visible();
        return visible;
    };
    // Folded from the start: 64 lanes with their names cannot be read.
    QAction* fold = chart.findChild<QAction*>("fold-constant-bits");
    ASSERT_NE(fold, nullptr);
    EXPECT_TRUE(fold->isChecked());
    EXPECT_EQ(lanes(), 3);  // Outputs.0, Outputs.1, Alarms.31
    fold->trigger();
    EXPECT_EQ(lanes(), 64);
    fold->trigger();
    EXPECT_EQ(lanes(), 3);
    EXPECT_FALSE(chart.TraceNamed("Inputs.15")->Graph()->visible());
    // The folded lanes close: the three traces lie on the three lowest lanes, first on top,
    // and still read as the same bits.
    EXPECT_GT(chart.TraceNamed("Outputs.0")->Lane(), chart.TraceNamed("Outputs.1")->Lane());
    EXPECT_EQ(chart.TraceNamed("Alarms.31")->Lane(), 0);
    EXPECT_EQ(TransitionsOf(chart, "Alarms.31"), (Points{{At(0), 0}, {At(20), 1}, {At(30), 0}}));

    // A bit that starts changing opens its lane again.
    table.Append(Row(50, 0x0002, 0x0000, 0, 12, 1), 2);
    chart.ReplotNow();
    EXPECT_EQ(lanes(), 4);
    EXPECT_TRUE(chart.TraceNamed("Inputs.15")->Graph()->visible());

    // A series switched off in the Series menu.
    chart.SetTraceVisible("Outputs.0", false);
    EXPECT_EQ(lanes(), 3);
    chart.SetTraceVisible("CounterValue0", false);
    EXPECT_FALSE(chart.TraceNamed("CounterValue0")->Graph()->visible());
}

TEST_F(ChartViewTest, TheCursorShowsEveryValueOfTheDataSetAtItsTime)
{
    ChartView chart(table);
    const std::string text = chart.SetCursorTime(At(20) + 5).toStdString();
    for (const char* part : {"Data set 3: 2010-05-01T03:00:20+02:00 +250 ms", "CounterValue0=11", "CounterValue5=0",
                             "ErrorCounter1=0", "Outputs=0003", "Inputs=8000", "Alarms=80000000"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
    // Put down before the first data set, the cursor stands on it.
    EXPECT_TRUE(chart.SetCursorTime(At(0) - 1).startsWith("Data set 1: ")) << chart.CursorText().toStdString();
    EXPECT_DOUBLE_EQ(*chart.Cursors().First(), At(0));
}

TEST_F(ChartViewTest, ZoomAndPanMoveTheOneTimeAxisOfBothPlots)
{
    ChartView chart(table);
    chart.show();
    QCustomPlot& plot = *chart.Plot();
    QCPAxis* top = plot.axisRect(0)->axis(QCPAxis::atBottom);
    QCPAxis* bottom = plot.axisRect(1)->axis(QCPAxis::atBottom);
    const QCPRange all = top->range();
    EXPECT_DOUBLE_EQ(all.lower, At(0));
    EXPECT_DOUBLE_EQ(all.upper, At(40));
    QTest::keyClick(&chart, Qt::Key_Plus);
    EXPECT_NEAR(top->range().size(), all.size() * 0.8, 1e-6);
    QTest::keyClick(&chart, Qt::Key_Right);
    EXPECT_GT(top->range().lower, all.lower);
    EXPECT_EQ(bottom->range(), top->range());
    // Zoomed in, a new row does not move the view; Fit All follows again.
    const QCPRange zoomed = top->range();
    table.Append(Row(50, 0, 0, 0, 0, 0), 2);
    chart.ReplotNow();
    EXPECT_EQ(top->range(), zoomed);
    chart.findChild<QAction*>("fit-all")->trigger();
    EXPECT_DOUBLE_EQ(bottom->range().upper, At(50));
}

TEST_F(ChartViewTest, ExportedFilesOpenAsTheirType)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteChartFile(table, dir.filePath("chart.png"), QSize(640, 480));
    QImage image;
    ASSERT_TRUE(image.load(dir.filePath("chart.png"), "PNG"));
    EXPECT_EQ(image.size(), QSize(640, 480));
    EXPECT_EQ(ReadFileText(dir.filePath("chart.png")).substr(0, 8), "\x89PNG\r\n\x1a\n");

    WriteChartFile(table, dir.filePath("chart.svg"), QSize(640, 480));
    QXmlStreamReader svg(QByteArray::fromStdString(ReadFileText(dir.filePath("chart.svg"))));
    bool root = false;
    int paths = 0;
    while (!svg.atEnd()) {
        if (svg.readNext() == QXmlStreamReader::StartElement) {
            root = root || svg.name() == QLatin1String("svg");
            paths += svg.name() == QLatin1String("path") || svg.name() == QLatin1String("polyline");
        }
    }
    EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();
    EXPECT_TRUE(root);
    EXPECT_GT(paths, 10);

    WriteChartFile(table, dir.filePath("chart.pdf"), QSize(640, 480));
    const std::string pdf = ReadFileText(dir.filePath("chart.pdf"));
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("%%EOF"), std::string::npos);

    try {
        WriteChartFile(table, dir.filePath("chart.bmp"), QSize(640, 480));
        ADD_FAILURE() << "a .bmp was written";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("chart.bmp"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("chart.bmp")));
}

TEST(ChartSizeTest, ReadsWidthByHeightWithinBounds)
{
    EXPECT_EQ(ReadChartSize("1200x800"), QSize(1200, 800));
    EXPECT_EQ(ReadChartSize("16x10000"), QSize(16, 10000));
    for (const char* bad : {"", "1200", "1200x", "x800", "15x800", "1200x10001", "-5x100", "12 00x800", "1200X800"})
        EXPECT_FALSE(ReadChartSize(bad)) << bad;
}

// The chart opened from the window's menu after a download: every trace, read as a step
// function, gives each data set's value at its time.
class ChartFromWindowTest : public FormFixture {};

TEST_F(ChartFromWindowTest, EveryTraceGivesEachDataSetsValue)
{
    StartSimulator(Logger(300, 0));
    Download();
    ASSERT_EQ(form->DataSets.Size(), 300u);
    form->LogMenu1->ChartAction()->trigger();
    ChartView* chart = &form->DataWindows1->Chart()->Chart();
    EXPECT_TRUE(chart->isVisible());
    // Titled with the device, the window's address and port.
    const QString title = form->DataWindows1->Chart()->windowTitle();
    EXPECT_TRUE(title.startsWith(QStringLiteral("127.0.0.1:%1, ").arg(simulator->port()))) << title.toStdString();

    const DataSetTable& table = form->DataSets;
    for (const Trace& trace : chart->Traces()) {
        SCOPED_TRACE(trace.Source().Name());
        const Points points = trace.Transitions();
        size_t next = 0;
        double value = 0;
        for (size_t i = 0; i < table.Size(); ++i) {
            const double time = ChartTime(table.Row(i));
            while (next < points.size() && points[next].first <= time)
                value = points[next++].second;
            ASSERT_EQ(value, trace.Source().ValueOf(table.Row(i))) << "data set " << i;
        }
        EXPECT_EQ(next, points.size());
    }
    // Transitions only: Outputs.7 of the simulator changes every 128 data sets.
    EXPECT_EQ(chart->TraceNamed("Outputs.7")->Transitions().size(), 3u);
}

TEST_F(ChartFromWindowTest, ConnectTakesAwayTheCursorOfTheDownloadBefore)
{
    StartSimulator(Logger(300, 0));
    Download();
    form->LogMenu1->OpenChart();
    ChartView& chart = form->DataWindows1->Chart()->Chart();
    const DataSetTable& table = form->DataSets;
    const double last = ChartTime(table.Row(299));
    ASSERT_TRUE(chart.SetCursorTime(last + 1).startsWith("Data set 300:")) << chart.CursorText().toStdString();

    // A new download of two data sets: the cursor is gone as soon as Connect clears the table.
    StartSimulator(Logger(2, 0));
    form->bt_connect->Click();
    EXPECT_FALSE(chart.Cursor().Time());
    EXPECT_FALSE(chart.Cursor().Row());
    EXPECT_FALSE(chart.CursorText().contains("Data set")) << chart.CursorText().toStdString();
    ASSERT_TRUE(WaitUntil([this] { return DownloadEnded(); }));
    chart.ReplotNow();
    EXPECT_FALSE(chart.CursorText().contains("Data set")) << chart.CursorText().toStdString();
    for (QCPAbstractItem* item : {chart.Plot()->item(0), chart.Plot()->item(1)})
        EXPECT_FALSE(item->visible());
    // Placed again, it names a data set of this download.
    EXPECT_TRUE(chart.SetCursorTime(last + 1).startsWith("Data set 2:")) << chart.CursorText().toStdString();
    EXPECT_EQ(chart.Cursor().Row(), 1u);
}

}  // namespace

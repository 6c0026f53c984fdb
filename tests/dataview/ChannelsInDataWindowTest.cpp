// The user's names, units and scale of the channels in the data window: the table's headers,
// values and tooltips, the chart's legend, lanes and Series menu, the chart files and the
// prints; names shown literally however they look; the CSV as it always was.
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "dataview/ChartFile.h"
#include "dataview/ChartView.h"
#include "dataview/DataSetModel.h"
#include "dataview/DataWindow.h"
#include "plot/SeriesMenu.h"
#include "records/ChannelSettingsFile.h"
#include "records/DataSetCsvFormat.h"
#include "support/FileText.h"

#include <qcustomplot.h>

namespace {

// Puts one set of channel settings on a window of three data sets and checks the places where
// names, units and scaled values appear, and the CSV export, where they must not. SetUp applies
// PressChannels to the window; a test that needs other settings changes a copy and hands it over
// with SetChannels again. Table checks go through the model's headerData and data, chart checks
// through traces that are found by channel id. Names with markup in them run through the tests,
// since each place has its own way of showing them literally.
constexpr uint32_t T0 = 1272675600;

// Counters 2 to 4 have no section, so they show what a channel without settings looks like beside
// the changed ones. Names with angle brackets and an ampersand are there to catch a missing
// escape.
ChannelSettings PressChannels()
{
    return ReadChannelSettings("[CounterValue0]\n"
                               "name=Pump 1 runtime\n"
                               "unit=h\n"
                               "scale=0.000277777778\n"
                               "[CounterValue1]\n"
                               "offset=-40\n"
                               "[CounterValue5]\n"
                               "shown=false\n"
                               "[ErrorCounter2]\n"
                               "name=<b>x</b>\n"
                               "[Outputs.3]\n"
                               "name=Valve 3\n"
                               "[Alarms.0]\n"
                               "name=Door <i>open</i> & shut\n");
}

class ChannelsInDataWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (uint32_t i = 0; i < 3; ++i) {
            DataSetRecord row;
            row.TimeSecs = T0 + i * 10;
            row.CounterValue[0] = 7200 * (i + 1);
            row.CounterValue[1] = 50;
            row.ErrorCounter[2] = i;
            // 0x0009 sets bits 0 and 3, and 0x0001 bit 0 alone, so bit 3 goes on in the second row
            // and off again in the third.
            row.Outputs = static_cast<uint16_t>(i == 1 ? 0x0009 : 0x0001);  // Outputs.3 changes
            row.Alarms = 1u;
            table.Append(row, 0);
        }
        window = std::make_unique<DataWindow>(table);
        window->DeviceName = [] { return QStringLiteral("press-1"); };
        window->CatchUp();
        // Applied after CatchUp, so the settings reach a window that already has its rows.
        window->SetChannels(PressChannels());
    }

    QString Header(int column) const { return window->Model().headerData(column, Qt::Horizontal).toString(); }
    // Goes through the model, so it gives the text a view would show, or with another role the
    // tooltip.
    QString Cell(int row, int column, int role = Qt::DisplayRole) const
    {
        return window->Model().data(window->Model().index(row, column), role).toString();
    }

    // Must outlive the window built on it, hence declared first.
    DataSetTable table;
    std::unique_ptr<DataWindow> window;
};

TEST_F(ChannelsInDataWindowTest, TheTableNamesScalesAndShiftsCountersAndNamesBitsInTooltips)
{
    // The second row holds 14400 and 50: 14400 / 3600 is 4 and 50 - 40 is 10. The brackets appear
    // only where a unit is set.
    const struct {
        int column;
        const char* header;
        const char* value;  // of the second row
    } cases[] = {
        {DataSetModel::FirstCounterColumn, "Pump 1 runtime [h]", "4.0000"},  // the decimals of 1/3600
        {DataSetModel::FirstCounterColumn + 1, "CounterValue1", "10"},      // offset alone
        {DataSetModel::FirstCounterColumn + 2, "CounterValue2", "0"},       // no setting: raw
        {DataSetModel::FirstErrorColumn + 2, "<b>x</b>", "1"},              // markup as it is
        {DataSetModel::OutputsColumn, "Outputs", "0009"},                   // bits keep hex
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(Header(c.column).toStdString(), c.header);
        EXPECT_EQ(Cell(1, c.column).toStdString(), c.value);
    }
    // A channel not shown keeps its column, hidden, so the column numbers after it do not move.
    EXPECT_TRUE(window->Table().isColumnHidden(DataSetModel::FirstCounterColumn + 5));
    EXPECT_FALSE(window->Table().isColumnHidden(DataSetModel::FirstCounterColumn + 4));
    // The cell 0009 has bits 0 and 3 set. Bit 0 has no name and goes by its id.
    EXPECT_EQ(Cell(1, DataSetModel::OutputsColumn, Qt::ToolTipRole).toStdString(), "Outputs.0, Valve 3 set");
    // A name that looks like markup is escaped in a tooltip that would be read as rich text.
    const QString alarms = Cell(1, DataSetModel::AlarmsColumn, Qt::ToolTipRole);
    EXPECT_TRUE(alarms.contains(QLatin1String("Door &lt;i&gt;open&lt;/i&gt; &amp; shut set"))) << alarms.toStdString();
    // Rendering the tooltip as HTML and reading the plain text back shows what the user sees,
    // beyond the escaped source.
    QTextDocument shown;
    shown.setHtml(alarms);
    EXPECT_EQ(shown.toPlainText().toStdString(), "Door <i>open</i> & shut set");

    // The settings taken back: raw values under the ids again.
    window->SetChannels(ChannelSettings());
    EXPECT_EQ(Header(DataSetModel::FirstCounterColumn).toStdString(), "CounterValue0");
    EXPECT_EQ(Cell(1, DataSetModel::FirstCounterColumn).toStdString(), "14400");
    // The hidden column has to come back too, not just the names and values.
    EXPECT_FALSE(window->Table().isColumnHidden(DataSetModel::FirstCounterColumn + 5));
}

TEST_F(ChannelsInDataWindowTest, HeadersTellTheNameAndUnitInFullInTheirTooltipAndColumnsHoldThem)
{
    ChannelSettings channels = PressChannels();
    // A copy of one channel's setting: the window sees the change only after Set and SetChannels.
    ChannelSetting longName = channels.Of({ChannelId::Kind::Counter, 2});
    longName.name = "Main hydraulic pump north hall, stroke counter";
    longName.unit = "kst";
    channels.Set({ChannelId::Kind::Counter, 2}, longName);
    window->SetChannels(channels);
    const struct {
        int column;
        const char* tip;
    } cases[] = {
        {DataSetModel::FirstCounterColumn, "Pump 1 runtime [h]"},
        {DataSetModel::FirstCounterColumn + 2, "Main hydraulic pump north hall, stroke counter [kst]"},
        {DataSetModel::FirstErrorColumn + 2, "<b>x</b>"},  // as text, never bold
        {DataSetModel::TimeColumn, "Time"},
    };
    const QHeaderView* header = window->Table().horizontalHeader();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tip);
        const QString tip = window->Model().headerData(c.column, Qt::Horizontal, Qt::ToolTipRole).toString();
        // A plain text such as "Time" comes through setHtml unchanged, so one check serves all the
        // tips.
        QTextDocument shown;
        shown.setHtml(tip);
        EXPECT_EQ(shown.toPlainText().toStdString(), c.tip);
        // Compares the column's width with the header text measured in the header's own font.
        EXPECT_GE(header->sectionSize(c.column), header->fontMetrics().horizontalAdvance(Header(c.column)))
            << "the header in full";
    }
    // Qt decides by this test how to show a tooltip. A tip taken for plain text would show its
    // escapes, such as &lt;, as they are.
    EXPECT_TRUE(Qt::mightBeRichText(window->Model().headerData(DataSetModel::FirstErrorColumn + 2, Qt::Horizontal,
                                                               Qt::ToolTipRole).toString()));
}

TEST_F(ChannelsInDataWindowTest, TheTableWritesEachChannelInItsOwnDecimals)
{
    // 0 decimals is a setting of its own and differs from automatic, which falls back to the four
    // that the scale of 1/3600 needs.
    const struct {
        int counter;
        int decimals;
        const char* value;  // of the second row
    } cases[] = {
        {0, 1, "4.0"},     // 1/3600 would need four
        {0, 0, "4"},
        {1, 2, "10.00"},   // offset alone
        {2, 3, "0.000"},   // raw counts too
        {0, ChannelSetting::AutomaticDecimals, "4.0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Starts from the fixture's settings each time, so the decimals of one case do not carry
        // over to the next.
        ChannelSettings channels = PressChannels();
        ChannelSetting setting = channels.Of({ChannelId::Kind::Counter, c.counter});
        setting.decimals = c.decimals;
        channels.Set({ChannelId::Kind::Counter, c.counter}, setting);
        window->SetChannels(channels);
        EXPECT_EQ(Cell(1, DataSetModel::FirstCounterColumn + c.counter).toStdString(), c.value);
    }
}

TEST_F(ChannelsInDataWindowTest, TheChartsLegendLanesAndSeriesMenuUseTheNamesAsPlainText)
{
    const ChartView& chart = window->Chart();
    EXPECT_EQ(chart.TraceNamed("CounterValue0")->Graph()->name().toStdString(), "Pump 1 runtime [h]");
    EXPECT_EQ(chart.TraceNamed("ErrorCounter2")->Graph()->name().toStdString(), "<b>x</b>");
    EXPECT_FALSE(chart.TraceShown("CounterValue5"));
    EXPECT_TRUE(chart.TraceShown("CounterValue4"));
    // Groups and actions are looked up by the bit field and the channel id, which stay the same
    // when a channel is renamed.
    QMenu* outputs = chart.Series()->Group(QStringLiteral("Outputs"));
    ASSERT_NE(outputs, nullptr);
    const auto* valve = outputs->findChild<QAction*>(QStringLiteral("series-Outputs.3"));
    ASSERT_NE(valve, nullptr);
    EXPECT_EQ(valve->text().toStdString(), "Valve 3");
    const auto* door = chart.Series()->Group(QStringLiteral("Alarms"))->findChild<QAction*>(QStringLiteral("series-Alarms.0"));
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->text().toStdString(), "Door <i>open</i> && shut");  // && shows one '&'

    // The chart file: legend and lanes named, markup written as text, never as markup.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString svg = dir.filePath("press.svg");
    // The settings are passed to the file writer directly; it draws from the table and does not
    // use the window.
    WriteChartFile(table, svg, QSize(1000, 600), true, QStringLiteral("press-1"), PressChannels());
    const std::string text = ReadFileText(svg);
    // The closing and opening brackets around each text make it match a whole SVG text, not a part
    // of a longer one. Outputs.0 has no name and keeps its id.
    for (const char* expected : {">Pump 1 runtime [h]<", ">Valve 3<", ">&lt;b&gt;x&lt;/b&gt;<", ">Outputs.0<"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    EXPECT_EQ(text.find("<b>x"), std::string::npos);
    EXPECT_EQ(text.find(">CounterValue0<"), std::string::npos);

    // An axis is titled with the unit of its channels, the raw counts' as before.
    EXPECT_EQ(chart.TraceNamed("CounterValue0")->Graph()->valueAxis()->label().toStdString(), "h");
    // Counter 2 has no unit, so its axis keeps the general title while counter 0's is titled h.
    EXPECT_EQ(chart.TraceNamed("CounterValue2")->Graph()->valueAxis()->label().toStdString(), "Counter values");
    // Only the unit is set, for all six counters; their scale stays at the default.
    ChannelSettings hours;
    ChannelSetting inHours;
    inHours.unit = "h";
    for (int i = 0; i < 6; ++i)
        hours.Set({ChannelId::Kind::Counter, i}, inHours);
    window->SetChannels(hours);
    // All in hours: one axis for them all.
    EXPECT_EQ(chart.TraceNamed("CounterValue0")->Graph()->valueAxis()->label().toStdString(), "h");
    // Compares the axis objects themselves, since two separate axes could both be titled h.
    EXPECT_EQ(chart.TraceNamed("CounterValue2")->Graph()->valueAxis(), chart.TraceNamed("CounterValue0")->Graph()->valueAxis());
}

TEST_F(ChannelsInDataWindowTest, TheCsvKeepsItsColumnsAndRawValues)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Stands in for the file dialog: the name the window suggests is kept and placed in the
    // temporary folder.
    window->ExportSelectionDialog = [&](const QString& name) { return std::optional<QString>(dir.filePath(name)); };
    // No rows have been selected, and the file is still expected to hold all of them.
    window->findChild<QAction*>("export-selection")->trigger();
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    // The file's name is not known here, so it is found as the only one in the folder.
    ASSERT_EQ(files.size(), 1);
    // The expected text is built from the table's raw rows with the CSV format's own functions,
    // without the channel settings. A scaled value, a changed name or a dropped column for the
    // hidden counter 5 would make the comparison fail.
    std::string expected = DataSetCsvHeader();
    for (size_t row = 0; row < table.Size(); ++row)
        expected += DataSetCsvRow(table.Row(row).ToDataSet(), 0);
    EXPECT_EQ(ReadFileText(dir.filePath(files.first())), expected);
}

}  // namespace

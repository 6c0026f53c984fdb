// Every data window in its device's channels: the chart's curves, value axes and cursor text
// scaled, and the channels kept for the device shown in a window opened from a CSV, in an
// earlier download's window and in the window of a running download, --channels winning.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <qcustomplot.h>

#include "dataview/ChannelsDialog.h"
#include "dataview/ChannelsPlace.h"
#include "dataview/ChannelsStore.h"
#include "dataview/ChartView.h"
#include "dataview/CursorPanel.h"
#include "dataview/DataSetModel.h"
#include "dataview/DataWindow.h"
#include "dataview/DataWindow.h"
#include "dataview/EarlierDownloads.h"
#include "plot/ChartCursor.h"
#include "records/ChannelSettingsFile.h"
#include "records/DataSetCsvExport.h"
#include "support/FormFixture.h"
#include "ui/DataWindows.h"
#include "ui/LogMenu.h"

namespace {

// Follows channel settings from where they are given or kept to the windows that show a device's
// data. The chart tests hand settings to a window with SetChannels and read back drawn points,
// axis ranges and cursor texts; the file name test checks how a CSV's name leads to a device. The
// remaining tests save settings for a device first, then open a window by one of three ways and
// look at its headers. Most of them use the three data sets of Rows, 10 seconds apart from T0 on.
// Saved settings outlast a window, so the fixture clears them after each test.
constexpr uint32_t T0 = 1272675600;

// Takes the text of a channels file, so the tests state their settings in the format that users
// write.
ChannelSettings Channels(const char* text)
{
    return ReadChannelSettings(text);
}

// One channel for each kind of setting: a scale with a unit, an offset alone, one not shown, and a
// name that looks like markup. The scale is 1/3600 rounded, so 7200 becomes 2.0000000016 and
// comparisons need a tolerance. The degree sign's escape is split from the C, which is itself a
// hex digit.
const char* const PressText = "[CounterValue0]\nname=Pump 1 runtime\nunit=h\nscale=0.000277777778\n"
                              "[CounterValue1]\noffset=-40\nunit=\xC2\xB0" "C\n"
                              "[CounterValue5]\nshown=false\n"
                              "[ErrorCounter2]\nname=<b>x</b>\n";

// Counter 0 rises through 7200, 14400 and 21600, counter 1 stays flat at 50, and error counter 2
// counts 0, 1, 2. The caller owns the table and must keep it for as long as a window shows it.
std::unique_ptr<DataSetTable> Rows()
{
    auto table = std::make_unique<DataSetTable>();
    for (uint32_t i = 0; i < 3; ++i) {
        DataSetRecord row;
        row.TimeSecs = T0 + i * 10;
        row.CounterValue[0] = 7200 * (i + 1);
        row.CounterValue[1] = 50;
        row.ErrorCounter[2] = i;
        table->Append(row, 0);
    }
    return table;
}

// Reads the values the graph holds at the moment, so callers run ReplotNow after changing
// settings. The trace is found by the channel's id, whatever name is displayed, and must exist.
std::vector<double> Drawn(const ChartView& chart, const char* trace)
{
    std::vector<double> values;
    for (const QCPGraphData& point : *chart.TraceNamed(trace)->Graph()->data())
        values.push_back(point.value);
    return values;
}

TEST(ChannelsInTheChartTest, CurvesValueAxesAndCursorTextShowScaledValuesWithTheirUnits)
{
    const auto table = Rows();
    DataWindow window(*table);
    window.CatchUp();
    ChartView& chart = window.Chart();
    // The axis is taken before the settings change and looked at again after each change, so the
    // test also relies on the trace keeping this axis.
    QCPAxis* left = chart.TraceNamed("CounterValue0")->Graph()->valueAxis();
    EXPECT_GT(left->range().upper, 21600) << "raw before";

    window.SetChannels(Channels(PressText));
    chart.ReplotNow();
    const std::vector<double> hours = Drawn(chart, "CounterValue0");
    // Guards the indexes 0 and 2 used next.
    ASSERT_GE(hours.size(), 3u);
    EXPECT_NEAR(hours[0], 2, 1e-6);
    EXPECT_NEAR(hours[2], 6, 1e-6);
    // The flat 50 with an offset of -40.
    EXPECT_NEAR(Drawn(chart, "CounterValue1").front(), 10, 1e-9);
    // The hours' axis fits the hours (2..6 and 5 % of room), no longer the raw counts.
    EXPECT_NEAR(left->range().lower, 1.8, 1e-6);
    // The span of 4 hours gives 0.2 of room at each end: 2 - 0.2 and 6 + 0.2.
    EXPECT_NEAR(left->range().upper, 6.2, 1e-6);

    // T0 + 10.5 is nearest to the row at T0 + 10, the second one, and data sets are numbered from
    // 1. Its counter 0 is 14400, which gives 4.0000 h.
    const std::string text = chart.SetCursorTime(T0 + 10.5).toStdString();
    // A scale of 1/3600 is shown with the decimals that tell two counts apart, never its noise.
    for (const char* part : {"Data set 2: ", "  Pump 1 runtime=4.0000 h  CounterValue1=10 \xC2\xB0" "C  CounterValue2=0",
                             "<b>x</b>=1  Outputs=0000"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
    EXPECT_EQ(text.find("CounterValue5"), std::string::npos) << "a channel not shown is left out: " << text;
    // The difference runs from the row at T0 + 10 to the one at T0 + 20: 21600 - 14400 is 7200
    // counts, or 2 hours. An offset cancels out in a difference, so CounterValue1 shows 0 and not
    // -40.
    const std::string measured = chart.SetSecondCursorTime(T0 + 25).toStdString();
    // B stands on the data set nearest to where it was put down (T0 + 20).
    for (const char* part : {"B-A: 00:00:10.000", "  Pump 1 runtime +2.0000 h  CounterValue1 0 \xC2\xB0" "C",
                             "  <b>x</b> +1"})
        EXPECT_NE(measured.find(part), std::string::npos) << part << " in " << measured;
    // The panel names the channels in the same words, as the characters they are.
    const CursorPanel& panel = chart.Panel();
    // Rows are looked up by id even where the cell shows the user's name.
    EXPECT_EQ(panel.Cell(panel.RowOf("ErrorCounter2"), CursorPanel::ChannelColumn), "<b>x</b>");
    EXPECT_EQ(panel.Cell(panel.RowOf("CounterValue0"), CursorPanel::DifferenceColumn), "+2.0000 h");
    EXPECT_EQ(panel.RowOf("CounterValue5"), -1) << "a channel not shown is not listed";

    // Back to the defaults: raw counts under the ids again.
    window.SetChannels(ChannelSettings());
    chart.ReplotNow();
    EXPECT_EQ(Drawn(chart, "CounterValue0")[1], 14400);
    EXPECT_GT(left->range().upper, 21600);
    // The cursors are not put down again: both stay on their data sets, and their text is written
    // anew in raw counts.
    EXPECT_NE(chart.CursorText().toStdString().find("  CounterValue0=14400  "), std::string::npos)
        << chart.CursorText().toStdString();
    EXPECT_NE(chart.CursorText().toStdString().find("CounterValue0 +7200  "), std::string::npos)
        << chart.CursorText().toStdString();
}

TEST(ChannelsInTheChartTest, AFlatScaledCurveKeepsAStepOfRoomAndANegativeScaleTurnsItOver)
{
    const auto table = Rows();
    DataWindow window(*table);
    window.CatchUp();
    // The two scales differ only in sign, and a count is worth 0.001 in both. Counters 2 to 4 are
    // hidden to leave fewer raw curves beside them.
    window.SetChannels(Channels("[CounterValue0]\nscale=-0.001\n[CounterValue1]\nscale=0.001\n"
                                "[CounterValue2]\nshown=false\n[CounterValue3]\nshown=false\n"
                                "[CounterValue4]\nshown=false\n"));
    ChartView& chart = window.Chart();
    chart.ReplotNow();
    // 21600 times -0.001: the largest count becomes the lowest point.
    EXPECT_NEAR(Drawn(chart, "CounterValue0")[2], -21.6, 1e-9);
    const QCPRange range = chart.TraceNamed("CounterValue0")->Graph()->valueAxis()->range();
    // -21.6 .. -7.2 with 5 % of room: its axis is its own, not the raw counts' or the other scale's.
    EXPECT_NEAR(range.lower, -21.6 - 14.4 * 0.05, 1e-6);
    // The span is 14.4, so the room is 0.72 and the axis runs from -22.32 to -6.48.
    EXPECT_NEAR(range.upper, -7.2 + 14.4 * 0.05, 1e-6);

    // Only the flat counter 1 is left of the counters, so no other counter can widen its axis.
    window.SetChannels(Channels("[CounterValue0]\nshown=false\n[CounterValue1]\nscale=0.001\n"
                                "[CounterValue2]\nshown=false\n[CounterValue3]\nshown=false\n"
                                "[CounterValue4]\nshown=false\n[CounterValue5]\nshown=false\n"));
    chart.ReplotNow();
    const QCPRange flat = chart.TraceNamed("CounterValue1")->Graph()->valueAxis()->range();
    // 50 counts are drawn at 0.05. With no span to take 5 % of, the room is one count at this
    // scale, 0.001 on each side.
    EXPECT_NEAR(flat.lower, 0.049, 1e-9);
    EXPECT_NEAR(flat.upper, 0.051, 1e-9);
}

TEST(DeviceOfFileTest, AnExportsNameTellsItsDevice)
{
    // The folder, the last extension and an export's time range are cut off, and what is left is
    // matched with the known devices. A colon in a device's name stands as a dash in the file
    // name, so only a known device can bring the colon back. With no known device that fits, the
    // remaining text itself is the answer.
    const struct {
        const char* path;
        QStringList devices;
        const char* device;
    } cases[] = {
        {"/data/press-1_2010-05-01_0000_2010-05-31_2359.csv", {}, "press-1"},
        // Names with each end's offset, as exports are named now.
        {"/data/press-1_2010-05-01_0000+0200_2010-05-31_2359+0200.csv", {}, "press-1"},
        {"127.0.0.1-5000_2010-10-31_0230+0100_2010-11-07_0130-0500.csv", {"127.0.0.1:5000"}, "127.0.0.1:5000"},
        {"127.0.0.1-5000_2010-05-01_0000_2010-05-31_2359.csv", {"127.0.0.1:5000", "press-1"}, "127.0.0.1:5000"},
        {"press-1_2010-05-01_0000_2010-05-31_2359.csv", {"press 1", "press-1"}, "press-1"},  // the name itself first
        {"shift.csv", {"shift"}, "shift"},
        {"press-1_2010-05-01_0000.csv", {}, "press-1_2010-05-01_0000"},  // not an export's range
        {"my.data.csv", {}, "my.data"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceOfFile(QString::fromLatin1(c.path), c.devices).toStdString(), c.device) << c.path;
}

// Channels kept in the user's settings file (a folder of this test program's own).
class KeptChannelsTest : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    // Settings saved by one test would otherwise be found by the next; one test expects exactly
    // one device in the list. Saving the defaults for a device takes its kept settings back, and
    // the base fixture is torn down last.
    void TearDown() override
    {
        for (const QString& device : KeptChannelsDevices())
            SaveDeviceChannels(device, ChannelSettings());
        FormFixture::TearDown();
    }

    static QString Header(const DataWindow& window, int column)
    {
        return window.Model().headerData(column, Qt::Horizontal).toString();
    }

    QTemporaryDir dir;
};

TEST_F(KeptChannelsTest, AWindowOpenedFromACsvShowsItsDevicesChannelsAndKeepsItsEdits)
{
    const auto table = Rows();
    // The dash before the port stands for the colon in the name under which the settings are saved
    // below.
    const QString path = dir.filePath("127.0.0.1-49153_2010-05-01_0100_2010-05-01_0100.csv");
    {
        // The inner block closes the file, and so writes it out, before a window opens it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(WriteDataSetsCsv(*table, file));
    }
    // Saved before the window is opened, since the device is recognised among those with kept
    // settings.
    SaveDeviceChannels(QStringLiteral("127.0.0.1:49153"), Channels(PressText));

    DataSetTable empty;
    DataWindow opener(empty);
    // The caller owns the window that OpenFile returns, and a null one means the file could not be
    // opened.
    std::unique_ptr<DataWindow> opened(opener.OpenFile(path));
    ASSERT_NE(opened, nullptr) << opener.SavedText().toStdString();
    EXPECT_EQ(Header(*opened, DataSetModel::FirstCounterColumn).toStdString(), "Pump 1 runtime [h]");
    EXPECT_EQ(opened->Model().data(opened->Model().index(1, DataSetModel::FirstCounterColumn)).toString().toStdString(), "4.0000");
    EXPECT_EQ(opened->Chart().TraceNamed("CounterValue0")->Graph()->name().toStdString(), "Pump 1 runtime [h]");
    opened->Chart().ReplotNow();
    EXPECT_NEAR(Drawn(opened->Chart(), "CounterValue0")[0], 2, 1e-6);

    // Edited there: kept for the device, not for the file.
    ChannelsDialog* dialog = opened->OpenChannelsDialog();
    dialog->Table().item(0, ChannelsDialog::NameColumn)->setText(QStringLiteral("Pump 1"));
    dialog->accept();
    EXPECT_EQ(LoadDeviceChannels(QStringLiteral("127.0.0.1:49153")).Of({ChannelId::Kind::Counter, 0}).name, "Pump 1");
    // The edit replaced the device's entry and added none under the file's name.
    EXPECT_EQ(KeptChannelsDevices(), QStringList{QStringLiteral("127.0.0.1:49153")});

    // --channels wins over what is kept.
    const auto given = OpenCsvWindow(path, SettingsFileChannels(Channels("[CounterValue0]\nname=Given\n")));
    EXPECT_EQ(Header(*given, DataSetModel::FirstCounterColumn).toStdString(), "Given");
    // The message is built only on failure, so front is not called on an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(KeptChannelsTest, AnEarlierDownloadsWindowShowsTheChannelsOfItsDevice)
{
    SaveDeviceChannels(QStringLiteral("press-7"), Channels(PressText));
    EarlierDownloads earlier;
    // Each Add hands over a table of its own. Only press-7 has kept settings, so press-8 shows
    // that they do not spill over to another device.
    earlier.Add(Rows(), QStringLiteral("press-7"), QStringLiteral("Download complete"), QDateTime::currentDateTime());
    earlier.Add(Rows(), QStringLiteral("press-8"), QStringLiteral("Download complete"), QDateTime::currentDateTime());
    std::unique_ptr<DataWindow> named(earlier.Open(0));
    EXPECT_EQ(Header(*named, DataSetModel::FirstCounterColumn).toStdString(), "Pump 1 runtime [h]");
    EXPECT_TRUE(named->Table().isColumnHidden(DataSetModel::FirstCounterColumn + 5));
    named->Chart().ReplotNow();
    EXPECT_NE(named->Chart().SetCursorTime(T0).toStdString().find("Pump 1 runtime=2.0000 h"), std::string::npos)
        << named->Chart().CursorText().toStdString();
    std::unique_ptr<DataWindow> plain(earlier.Open(1));
    EXPECT_EQ(Header(*plain, DataSetModel::FirstCounterColumn).toStdString(), "CounterValue0");

    // With --channels, those.
    earlier.SetChannelsPlace(SettingsFileChannels(Channels("[CounterValue0]\nname=Given\n")));
    std::unique_ptr<DataWindow> given(earlier.Open(0));
    EXPECT_EQ(Header(*given, DataSetModel::FirstCounterColumn).toStdString(), "Given");
}

// One window stays open over two connections, and its header must change with the device without
// being opened again.
TEST_F(KeptChannelsTest, TheRunningDownloadsWindowFollowsTheDeviceFromConnectToConnect)
{
    StartSimulator(Logger(3, 0));
    // The device is known by host and port, and the port is known only once the simulator runs.
    // The settings must then be saved before the download starts.
    const QString first = QStringLiteral("127.0.0.1:%1").arg(simulator->port());
    SaveDeviceChannels(first, Channels("[CounterValue0]\nname=First press\n"));
    Download();
    form->LogMenu1->OpenChart();
    DataWindow* window = form->DataWindows1->Chart();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Header(*window, DataSetModel::FirstCounterColumn).toStdString(), "First press");

    StartSimulator(Logger(4, 0));
    const QString second = QStringLiteral("127.0.0.1:%1").arg(simulator->port());
    SaveDeviceChannels(second, Channels("[CounterValue0]\nname=Second press\n"));
    Download();
    EXPECT_EQ(Header(*window, DataSetModel::FirstCounterColumn).toStdString(), "Second press");
    // The earlier download, opened again, in the first device's names.
    std::unique_ptr<DataWindow> earlier(form->DataWindows1->Earlier().Open(0));
    // The first download keeps its own device's names although the form is now connected to the
    // second.
    EXPECT_EQ(Header(*earlier, DataSetModel::FirstCounterColumn).toStdString(), "First press");
}

}  // namespace

// The cursors stand on data sets: every figure between them comes from the two data sets,
// exact to the millisecond, and the panel under the chart lists every shown channel at A, at
// B and B-A.
#include <QApplication>
#include <QClipboard>

#include <gtest/gtest.h>

#include "dataview/ChartView.h"
#include "dataview/CursorPanel.h"
#include "dataview/CursorText.h"
#include "plot/CursorPair.h"
#include "plot/TraceSource.h"
#include "records/ChannelSettingsFile.h"

namespace {

constexpr uint32_t T0 = 1270085470;  // 2010-04-01 01:31:10 UTC

double TimeOf(const DataSetTable& table, size_t row)
{
    return ChartTime(table.Row(row));
}

// `count` data sets `stepMs` apart from T0 + `firstMs`, a gap of `gapMs` before the one
// numbered `gapBefore` (none when 0).
std::unique_ptr<DataSetTable> Rows(int count, int64_t stepMs, int64_t firstMs = 0, int gapBefore = 0, int64_t gapMs = 0)
{
    auto table = std::make_unique<DataSetTable>();
    int64_t at = int64_t{T0} * 1000 + firstMs;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            at += stepMs + (i == gapBefore ? gapMs : 0);
        DataSetRecord row;
        row.TimeSecs = static_cast<uint32_t>(at / 1000);
        row.TimeMSecs = static_cast<uint16_t>(at % 1000);
        row.CounterValue[0] = static_cast<uint32_t>(100 * i);
        row.CounterValue[3] = 7 + static_cast<uint32_t>(i);
        row.ErrorCounter[2] = static_cast<uint32_t>(i / 2);
        row.Inputs = i % 2 ? 0x0008 : 0;
        table->Append(row, 2);
    }
    return table;
}

TEST(CursorPanelTest, TheTimeBetweenTheCursorsIsTheTimeBetweenTheirDataSets)
{
    const struct {
        const char* what;
        std::unique_ptr<DataSetTable> table;
        size_t a, b;
        const char* gap;
    } cases[] = {
        {"1 s apart, twenty of them", Rows(21, 1000), 0, 20, "00:00:20.000"},
        {"1.25 s apart", Rows(21, 1250), 3, 11, "00:00:10.000"},
        {"1.25 s apart, B before A", Rows(21, 1250), 11, 2, "-00:00:11.250"},
        {"across a gap of four days", Rows(10, 1000, 0, 5, 4LL * 86400000), 4, 5, "4 d 00:00:01.000"},
        {"03:31:10.500 to 21:26:26.500", Rows(2, (17 * 3600 + 55 * 60 + 16) * 1000LL, 500), 0, 1, "17:55:16.000"},
    };
    for (const auto& c : cases) {
        const DataSetTable& table = *c.table;
        ChartView chart(table);
        chart.resize(900, 600);
        chart.ReplotNow();
        // Put down a little off the data sets, as a mouse does: each cursor stands on the nearest.
        const double offA = (c.a % 2 ? -0.3 : 0.3), offB = (c.b % 2 ? 0.2 : -0.2);
        chart.SetCursorTime(TimeOf(table, c.a) + offA * (c.a + 1 < table.Size() ? 1 : 0));
        chart.SetSecondCursorTime(TimeOf(table, c.b) + offB * (c.b + 1 < table.Size() ? 1 : 0));
        EXPECT_EQ(chart.Cursor().Row(), c.a) << c.what;
        EXPECT_EQ(chart.Cursor().SecondRow(), c.b) << c.what;
        const CursorPanel& panel = chart.Panel();
        EXPECT_EQ(panel.Cell(panel.RowOf("Time"), CursorPanel::DifferenceColumn), c.gap) << c.what;
        EXPECT_NE(chart.CursorText().indexOf(QStringLiteral("B-A: ") + c.gap), -1) << c.what << ": "
                                                                                      << chart.CursorText().toStdString();
        EXPECT_EQ(panel.Cell(panel.RowOf("Data set"), CursorPanel::DifferenceColumn).toStdString(),
                  (c.b > c.a ? "+" : "") + std::to_string(int64_t(c.b) - int64_t(c.a)))
            << c.what;
    }
}

TEST(CursorPanelTest, ThePanelListsEveryShownChannelAtABAndTheDifference)
{
    const auto table = Rows(6, 1000);
    ChartView chart(*table);
    chart.SetChannels(ReadChannelSettings("[CounterValue3]\nname=Pump 1 runtime\nunit=h\nscale=0.0025\n"
                                          "[Inputs.0]\nshown=false\n"));
    chart.ReplotNow();
    chart.SetCursorTime(TimeOf(*table, 2));
    chart.SetSecondCursorTime(TimeOf(*table, 5));
    const CursorPanel& panel = chart.Panel();
    // Every channel but the hidden one, the bit fields and the data set's number and time.
    for (const ChannelId& id : AllChannels())
        EXPECT_EQ(panel.RowOf(QString::fromStdString(id.Text())) >= 0, id.Text() != "Inputs.0") << id.Text();
    for (const char* key : {"Data set", "Time", "Outputs", "Inputs", "Alarms"})
        EXPECT_GE(panel.RowOf(key), 0) << key;

    const struct {
        const char* key;
        const char *name, *a, *b, *difference;
    } rows[] = {
        {"Data set", "Data set", "3", "6", "+3"},
        {"Time", "Time", "2010-04-01T03:31:12+02:00 +0 ms", "2010-04-01T03:31:15+02:00 +0 ms", "00:00:03.000"},
        {"CounterValue0", "CounterValue0", "200", "500", "+300"},
        {"CounterValue3", "Pump 1 runtime [h]", "0.0225 h", "0.0300 h", "+0.0075 h"},
        {"ErrorCounter2", "ErrorCounter2", "1", "2", "+1"},
        {"Inputs", "Inputs", "0000", "0008", ""},
        {"Inputs.3", "Inputs.3", "0", "1", "rose"},
        {"Outputs.3", "Outputs.3", "0", "0", ""},
    };
    for (const auto& row : rows) {
        const int at = panel.RowOf(row.key);
        ASSERT_GE(at, 0) << row.key;
        EXPECT_EQ(panel.Cell(at, CursorPanel::ChannelColumn), row.name) << row.key;
        EXPECT_EQ(panel.Cell(at, CursorPanel::AColumn), row.a) << row.key;
        EXPECT_EQ(panel.Cell(at, CursorPanel::BColumn), row.b) << row.key;
        EXPECT_EQ(panel.Cell(at, CursorPanel::DifferenceColumn), row.difference) << row.key;
    }

    // It copies as text, a line per row under a header.
    const_cast<CursorPanel&>(panel).CopyText();
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), panel.rowCount() + 1);
    EXPECT_EQ(lines[0], "Channel\tA\tB\tB-A");
    EXPECT_TRUE(lines.contains("Pump 1 runtime [h]\t0.0225 h\t0.0300 h\t+0.0075 h")) << lines.join('\n').toStdString();

    // The second cursor taken away: A stays, B and B-A are empty.
    chart.Cursors().ClearSecond();
    EXPECT_EQ(panel.Cell(panel.RowOf("CounterValue0"), CursorPanel::AColumn), "200");
    EXPECT_EQ(panel.Cell(panel.RowOf("CounterValue0"), CursorPanel::BColumn), "");
    EXPECT_EQ(panel.Cell(panel.RowOf("CounterValue0"), CursorPanel::DifferenceColumn), "");
}

}  // namespace

// Times shown in a zone with daylight-saving time: across the spring change the skipped hour
// never appears, across the autumn change the repeated hour appears twice with its two
// offsets, in time order, and the chart's time axis keeps running one way.
#include <QAction>

#include <gtest/gtest.h>

#include <qcustomplot.h>

#include "dataview/ChartView.h"
#include "dataview/DataContext.h"
#include "dataview/DataSelection.h"
#include "dataview/DataSetModel.h"
#include "dataview/DataWindow.h"
#include "dataview/OpenArchiveDialog.h"
#include "plot/ChartCursor.h"
#include "plot/TraceSource.h"
#include "records/DisplayZone.h"

namespace {

DisplayZone Zone(const char* name)
{
    const auto zone = DisplayZone::Named(QString::fromLatin1(name));
    EXPECT_TRUE(zone) << name;
    return zone ? *zone : DisplayZone::Utc();
}

// A data set every half hour from `first` (UTC seconds), with milliseconds.
void FillHalfHours(DataSetTable& table, uint32_t first, int count)
{
    for (int i = 0; i < count; ++i) {
        DataSetRecord row;
        row.TimeSecs = first + static_cast<uint32_t>(i) * 1800;
        row.TimeMSecs = 125;
        row.CounterValue[0] = static_cast<uint32_t>(i);
        table.Append(row, 1);  // the download's fixed offset plays no part in what is shown
    }
}

// The four changes of 2010: each from an hour and a half before it, a data set every half hour.
const struct Change {
    const char* zone;
    uint32_t from;                 // UTC seconds of the first data set
    std::vector<const char*> shown;  // the Time column, in table order
} Changes[] = {
    {"Europe/Berlin", 1269734400,  // 2010-03-28 00:00 UTC; at 01:00 UTC clocks go from 02:00 to 03:00
     {"2010-03-28 01:00:00.125 +01:00", "2010-03-28 01:30:00.125 +01:00", "2010-03-28 03:00:00.125 +02:00",
      "2010-03-28 03:30:00.125 +02:00", "2010-03-28 04:00:00.125 +02:00"}},
    {"Europe/Berlin", 1288483200,  // 2010-10-31 00:00 UTC; at 01:00 UTC clocks go from 03:00 back to 02:00
     {"2010-10-31 02:00:00.125 +02:00", "2010-10-31 02:30:00.125 +02:00", "2010-10-31 02:00:00.125 +01:00",
      "2010-10-31 02:30:00.125 +01:00", "2010-10-31 03:00:00.125 +01:00"}},
    {"America/New_York", 1268546400,  // 2010-03-14 06:00 UTC; at 07:00 UTC from 02:00 to 03:00
     {"2010-03-14 01:00:00.125 -05:00", "2010-03-14 01:30:00.125 -05:00", "2010-03-14 03:00:00.125 -04:00",
      "2010-03-14 03:30:00.125 -04:00", "2010-03-14 04:00:00.125 -04:00"}},
    {"America/New_York", 1289106000,  // 2010-11-07 05:00 UTC; at 06:00 UTC from 02:00 back to 01:00
     {"2010-11-07 01:00:00.125 -04:00", "2010-11-07 01:30:00.125 -04:00", "2010-11-07 01:00:00.125 -05:00",
      "2010-11-07 01:30:00.125 -05:00", "2010-11-07 02:00:00.125 -05:00"}},
};

TEST(DisplayZoneTest, EachDataSetIsShownWithTheOffsetOfItsMoment)
{
    for (const Change& change : Changes) {
        SCOPED_TRACE(std::string(change.zone) + " from " + std::to_string(change.from));
        DataSetTable table;
        FillHalfHours(table, change.from, static_cast<int>(change.shown.size()));
        const DisplayZone zone = Zone(change.zone);
        for (size_t row = 0; row < table.Size(); ++row)
            EXPECT_EQ(DataSetModel::CellText(table, row, DataSetModel::TimeColumn, zone).toStdString(),
                      change.shown[row])
                << "row " << row;
        // The status line names both ends with their own offsets.
        const QString status = StatusText(RangeOf(table, table.Size(), zone));
        EXPECT_TRUE(status.contains(QString::fromLatin1(change.shown.front()).left(19) + " " +
                                    QString::fromLatin1(change.shown.front()).right(6)))
            << status.toStdString();
        EXPECT_TRUE(status.endsWith(QString::fromLatin1(change.zone))) << status.toStdString();
    }
}

TEST(DisplayZoneTest, TheChartsKeysAreUtcMomentsThatStrictlyIncreaseAcrossEveryChange)
{
    for (const Change& change : Changes) {
        SCOPED_TRACE(change.zone);
        DataSetTable table;
        FillHalfHours(table, change.from, 5);
        ChartView chart(table);
        chart.SetZone(Zone(change.zone));
        chart.resize(800, 500);
        chart.ReplotNow();
        const Trace* trace = chart.TraceNamed("CounterValue0");
        ASSERT_NE(trace, nullptr);
        auto data = trace->Graph()->data();
        ASSERT_EQ(data->size(), 5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_DOUBLE_EQ((data->begin() + i)->key, change.from + i * 1800 + 0.125) << i;
            if (i > 0) {
                EXPECT_GT((data->begin() + i)->key, (data->begin() + i - 1)->key) << i;
            }
        }
        // The cursor finds each data set by its moment, the repeated hour's too.
        for (size_t row = 0; row < 5; ++row) {
            chart.SetCursorTime(ChartTime(table.Row(row)) + 1);
            EXPECT_EQ(chart.Cursor().Row(), row);
            EXPECT_NE(chart.CursorText().indexOf(QString::fromLatin1(change.shown[row]).left(10)), -1);
        }
    }
}

TEST(DisplayZoneTest, TheTimeAxisIsLabelledInTheZoneShown)
{
    DataSetTable table;
    FillHalfHours(table, 1288483200, 5);  // Berlin's autumn change
    ChartView chart(table);
    chart.resize(800, 500);
    const struct {
        const char* zone;
        const char* label;
        const char* tick;  // the wall time of the moment 2010-10-31 01:00 UTC
    } cases[] = {{"Europe/Berlin", "Time in Europe/Berlin", "2010-10-31\n02:00:00"},
                 {"UTC", "Time in UTC", "2010-10-31\n01:00:00"},
                 {"America/New_York", "Time in America/New_York", "2010-10-30\n21:00:00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        chart.SetZone(Zone(c.zone));
        chart.ReplotNow();
        QCPAxis* axis = chart.Plot()->axisRect(1)->axis(QCPAxis::atBottom);
        EXPECT_EQ(axis->label().toStdString(), c.label);
        auto ticker = qSharedPointerDynamicCast<QCPAxisTickerDateTime>(axis->ticker());
        ASSERT_TRUE(ticker);
        EXPECT_EQ(ticker->timeZone(), Zone(c.zone).Zone());
        EXPECT_EQ(QCPAxisTickerDateTime::keyToDateTime(1288486800).toTimeZone(ticker->timeZone())
                      .toString(ticker->dateTimeFormat())
                      .toStdString(),
                  c.tick);
    }
}

TEST(DisplayZoneTest, ATypedWallTimeIsTheMomentItNamesInTheZone)
{
    const struct {
        const char* zone;
        const char* typed;
        uint32_t moment;
    } cases[] = {
        {"Europe/Berlin", "2010-05-01 03:00", 1272675600},
        {"UTC", "2010-05-01 03:00", 1272682800},
        // The repeated hour: its first time, at the summer offset.
        {"Europe/Berlin", "2010-10-31 02:30", 1288485000},
        {"America/New_York", "2010-11-07 01:30", 1289107800},
        // The skipped hour: read with the offset before the change, 02:30 +01:00 = 03:30 +02:00.
        {"Europe/Berlin", "2010-03-28 02:30", 1269739800},
        {"America/New_York", "2010-03-14 02:30", 1268551800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.typed);
        const auto time = ReadZoneTime(QString::fromLatin1(c.typed), Zone(c.zone));
        ASSERT_TRUE(time);
        EXPECT_DOUBLE_EQ(*time, c.moment);
    }
    EXPECT_FALSE(ReadZoneTime(QStringLiteral("2010-03-28 24:30"), Zone("UTC")));
}

TEST(DisplayZoneTest, OnlyNamesTheSystemKnowsAreZones)
{
    for (const char* good : {"UTC", "utc", "Europe/Berlin", "America/New_York", "Asia/Kolkata"})
        EXPECT_TRUE(DisplayZone::Named(QString::fromLatin1(good))) << good;
    for (const char* bad : {"", "Europe/Nowhere", "UTC+02:00", "+02:00", "berlin", "local"})
        EXPECT_FALSE(DisplayZone::Named(QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(DisplayZone::Named(QStringLiteral("utc"))->Name().toStdString(), "UTC");
    // A device's setting: empty is the machine's zone.
    EXPECT_EQ(DisplayZone::OfSetting("")->Name().toStdString(), "Europe/Berlin");
    EXPECT_EQ(DisplayZone::SettingProblem(""), "");
    EXPECT_EQ(DisplayZone::SettingProblem("Europe/Berlin"), "");
    EXPECT_NE(DisplayZone::SettingProblem("Mars/Olympus").find("unknown time zone 'Mars/Olympus'"), std::string::npos);
}

TEST(DisplayZoneTest, TheUtcToggleShowsEveryTimeInUtcAndBackInTheDevicesZone)
{
    DataSetTable table;
    FillHalfHours(table, 1288483200, 5);  // Berlin's autumn change
    DataWindow window(table);
    window.DeviceName = [] { return QStringLiteral("press-1"); };
    window.SetZone(Zone("America/New_York"));
    window.CatchUp();
    const auto time = [&](int row) {
        return window.Model().data(window.Model().index(row, DataSetModel::TimeColumn)).toString().toStdString();
    };
    EXPECT_EQ(time(0), "2010-10-30 20:00:00.125 -04:00");
    QAction* utc = window.findChild<QAction*>(QStringLiteral("show-utc"));
    ASSERT_NE(utc, nullptr);
    EXPECT_TRUE(utc->isCheckable());
    EXPECT_FALSE(utc->isChecked());

    utc->trigger();
    EXPECT_EQ(time(0), "2010-10-31 00:00:00.125 +00:00");
    EXPECT_EQ(time(4), "2010-10-31 02:00:00.125 +00:00");
    EXPECT_TRUE(window.StatusLineText().endsWith(QStringLiteral(", UTC"))) << window.StatusLineText().toStdString();
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("press-1, 2010-10-31 00:00 +00:00 to")))
        << window.windowTitle().toStdString();
    EXPECT_EQ(window.Chart().Zone().Name().toStdString(), "UTC");
    window.SelectRow(2);
    EXPECT_NE(window.Chart().CursorText().indexOf(QStringLiteral("2010-10-31T01:00:00+00:00")), -1)
        << window.Chart().CursorText().toStdString();
    // Go to Time reads the typed time in the zone shown.
    EXPECT_TRUE(window.GoToTime(QStringLiteral("2010-10-31 01:30:01")));
    EXPECT_EQ(window.Table().currentIndex().row(), 3);
    // A device's zone set while UTC is on waits for the toggle.
    window.SetZone(Zone("Europe/Berlin"));
    EXPECT_EQ(time(0), "2010-10-31 00:00:00.125 +00:00");

    utc->trigger();
    EXPECT_EQ(time(0), "2010-10-31 02:00:00.125 +02:00");
    EXPECT_TRUE(window.StatusLineText().endsWith(QStringLiteral(", Europe/Berlin")));
    EXPECT_EQ(window.Chart().Zone().Name().toStdString(), "Europe/Berlin");
}

}  // namespace

// Views: a window opened on a CSV saves what it shows, and Open View opens the same data in
// a window of its own showing the same range, series, cursors' rows, zone and sides; a view
// that does not fit changes nothing; a download's window has no source to open again; the
// last view of a device is kept when its window closes and offered when one opens again.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "dataview/ChannelsPlace.h"
#include "dataview/ChartView.h"
#include "dataview/DataWindow.h"
#include "platform/runtime/ProgramSettings.h"
#include "plot/CursorPair.h"
#include "records/DataSetCsvExport.h"
#include "support/ViewState.h"

namespace {

constexpr uint32_t T0 = 1272675600;  // 2010-05-01 01:00:00 UTC

class ViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QSettings(SettingsOrganization, SettingsApplication).remove(QStringLiteral("DataWindow/lastViews"));
        for (uint32_t i = 0; i < 60; ++i) {
            DataSetRecord row;
            row.TimeSecs = T0 + 60 * i;
            row.TimeMSecs = 250;
            row.CounterValue[0] = i * 3;
            row.Outputs = static_cast<uint16_t>(i);
            table.Append(row, 2);
        }
        csv = dir.filePath(QStringLiteral("press-1_2010-05-01_0100+0200_2010-05-01_0159+0200.csv"));
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(WriteDataSetsCsv(table, file, ','));
    }

    void TearDown() override
    {
        // One at a time: a window takes the top-level widgets it owns with it.
        for (QWidget* opened = Opened(); opened; opened = Opened())
            delete opened;
    }

    static QWidget* Opened()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (dynamic_cast<DataWindow*>(widget) && widget->testAttribute(Qt::WA_DeleteOnClose))
                return widget;
        return nullptr;
    }

    // A window on the CSV, zoomed in, some series hidden, both cursors placed, another zone.
    std::unique_ptr<OwnedDataWindow> Changed()
    {
        auto window = OpenCsvWindow(csv);
        window->SetZone(*DisplayZone::Named(QStringLiteral("America/New_York")));
        window->ShowUtc(true);
        window->ShowTable(false);
        window->Chart().SetTracesVisible({"CounterValue1", "Outputs.0", "Outputs.1"}, false);
        window->Chart().SetCursorTime(T0 + 60 * 12 + 20);
        window->Chart().SetSecondCursorTime(T0 + 60 * 30);
        window->Chart().ShowTimeRange(T0 + 60 * 10.5, T0 + 60 * 40.25);
        return window;
    }

    QTemporaryDir dir;
    DataSetTable table;
    QString csv;
};

}  // namespace

TEST_F(ViewsTest, AViewSavedFromACsvWindowOpensTheSameWindowAgain)
{
    auto window = Changed();
    const WindowState saved = StateOf(*window);
    ASSERT_EQ(saved.firstRow, std::optional<size_t>(12));
    ASSERT_EQ(saved.secondRow, std::optional<size_t>(30));
    ASSERT_FALSE(saved.table);
    const QString path = dir.filePath(QStringLiteral("shift.view.json"));
    window->SaveViewDialog = [&](const QString& suggested) -> std::optional<QString> {
        EXPECT_TRUE(suggested.endsWith(QLatin1String(".view.json"))) << suggested.toStdString();
        return path;
    };
    window->findChild<QAction*>(QStringLiteral("save-view"))->trigger();
    ASSERT_TRUE(QFile::exists(path)) << window->SavedText().toStdString();
    EXPECT_TRUE(window->SavedText().contains(QLatin1String("shift.view.json")));
    EXPECT_EQ(LoadViewFile(path).sources.at(0).csvPath, csv);

    // Open View from any window: a window of its own over the CSV, as the view had it.
    DataSetTable none;
    DataWindow asking(none);
    asking.OpenViewDialog = [&] { return std::optional<QString>(path); };
    asking.findChild<QAction*>(QStringLiteral("open-view"))->trigger();
    DataWindow* opened = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* owned = dynamic_cast<OwnedDataWindow*>(widget); owned && owned != window.get())
            opened = owned;
    ASSERT_NE(opened, nullptr) << asking.SavedText().toStdString();
    EXPECT_TRUE(opened->isVisible());
    EXPECT_EQ(StateOf(*opened), saved);
    EXPECT_EQ(opened->Source(), window->Source());
    opened->ShowUtc(false);
    EXPECT_EQ(opened->Zone().Name(), "America/New_York");

    // The same file read by the path --view takes.
    const auto again = OpenViewWindow(LoadViewFile(path));
    EXPECT_EQ(StateOf(*again), saved);
}

TEST_F(ViewsTest, AViewThatDoesNotFitChangesNothingAndSaysWhy)
{
    auto window = OpenCsvWindow(csv);
    window->Chart().SetCursorTime(T0 + 60 * 5);
    window->Chart().ShowTimeRange(T0, T0 + 600);
    const WindowState before = StateOf(*window);
    SavedView fitting = Changed()->CurrentView();
    const struct {
        const char* name;
        void (*spoil)(SavedView& view);
        const char* why;
    } cases[] = {
        {"unknown zone", [](SavedView& v) { v.zone = QStringLiteral("Mars/Olympus_Mons"); },
         "the view's zone 'Mars/Olympus_Mons' is not known on this system"},
        {"unknown trace", [](SavedView& v) { v.series.push_back("CounterValue9"); }, "the view names no trace 'CounterValue9'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SavedView view = fitting;
        c.spoil(view);
        EXPECT_EQ(window->ApplyView(view).toStdString(), c.why);
        EXPECT_EQ(StateOf(*window), before);
        const QString path = dir.filePath(QStringLiteral("spoilt.view.json"));
        SaveViewFile(path, view);
        EXPECT_EQ(window->OpenView(path), nullptr);
        EXPECT_EQ(window->SavedText().toStdString(), std::string("View not opened: ") + c.why);
    }
    // A file that is no view is named with why, and no window opens.
    const QString damaged = dir.filePath(QStringLiteral("damaged.view.json"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"version\": 1}");
    file.close();
    EXPECT_EQ(window->OpenView(damaged), nullptr);
    EXPECT_TRUE(window->SavedText().startsWith(QStringLiteral("View not opened: '%1': no list \"sources\"").arg(damaged)))
        << window->SavedText().toStdString();
    // A view whose CSV is gone says so.
    SavedView gone = fitting;
    gone.sources[0].csvPath = dir.filePath(QStringLiteral("gone.csv"));
    SaveViewFile(damaged, gone);
    EXPECT_EQ(window->OpenView(damaged), nullptr);
    EXPECT_TRUE(window->SavedText().contains(QLatin1String("gone.csv"))) << window->SavedText().toStdString();
}

TEST_F(ViewsTest, ADownloadsWindowHasNoSourceToOpenAgainAndSaysSo)
{
    DataWindow live(table);
    live.DeviceName = [] { return QStringLiteral("press-1"); };
    live.CatchUp();
    EXPECT_FALSE(live.Source());
    // In the machine's zone: kept by no name, which the machine's own may not be opened by.
    EXPECT_EQ(live.CurrentView().zone, QString());
    const QString path = dir.filePath(QStringLiteral("live.view.json"));
    EXPECT_FALSE(live.SaveView(path));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(live.SavedText().startsWith(QLatin1String("View not saved: a download's window cannot be opened again")))
        << live.SavedText().toStdString();
}

TEST_F(ViewsTest, TheLastViewOfADeviceIsOfferedWhenItsWindowOpensAgainAndApplied)
{
    // No view kept yet: nothing offered.
    auto first = OpenCsvWindow(csv);
    QAction* restore = first->findChild<QAction*>(QStringLiteral("restore-last-view"));
    ASSERT_NE(restore, nullptr);
    EXPECT_FALSE(restore->isEnabled());
    EXPECT_FALSE(first->LastView());
    EXPECT_FALSE(first->RestoreLastView());
    first.reset();

    auto changed = Changed();
    WindowState kept = StateOf(*changed);
    changed->close();
    changed.reset();

    auto next = OpenCsvWindow(csv);
    restore = next->findChild<QAction*>(QStringLiteral("restore-last-view"));
    EXPECT_TRUE(restore->isEnabled());
    // The zone the new window shows its times in names the range offered.
    EXPECT_EQ(restore->text().toStdString(), "Restore Last View (2010-05-01 03:10 +02:00 to 2010-05-01 03:40 +02:00)");
    EXPECT_TRUE(next->SavedText().startsWith(QLatin1String("The last view of press-1 can be restored")))
        << next->SavedText().toStdString();
    const WindowState fresh = StateOf(*next);
    ASSERT_FALSE(fresh == kept);
    restore->trigger();
    // Range, series, cursors and zone; the sides stay as this window has them.
    kept.table = fresh.table;
    kept.chart = fresh.chart;
    EXPECT_EQ(StateOf(*next), kept);
    EXPECT_EQ(next->SavedText().toStdString(), "Restored the last view of press-1.");
    // Under the UTC toggle, the device's zone came back too.
    next->ShowUtc(false);
    EXPECT_EQ(next->Zone().Name(), "America/New_York");

    // Another device's window is offered nothing of it.
    auto other = std::make_shared<DataSetTable>();
    other->Append(table.Row(0), 2);
    OwnedDataWindow press2(other, QStringLiteral("press-2"));
    press2.UseChannels(SettingsFileChannels(), QStringLiteral("press-2"));
    EXPECT_FALSE(press2.findChild<QAction*>(QStringLiteral("restore-last-view"))->isEnabled());
}

// Nothing downloaded is lost by a click: the table Connect takes from the main window is
// kept, opens again as it was after later downloads, and the oldest go first when the
// memory budget is spent.
#include <QAction>
#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "dataview/DataSetModel.h"
#include "dataview/DataWindow.h"
#include "dataview/DataWindow.h"
#include "dataview/EarlierDownloads.h"
#include "support/FormFixture.h"
#include "ui/DataWindows.h"
#include "ui/LogMenu.h"

namespace {

using Rows = std::vector<std::pair<DataSetRecord, int32_t>>;

Rows RowsOf(const DataSetTable& table)
{
    Rows rows;
    for (size_t i = 0; i < table.Size(); ++i)
        rows.emplace_back(table.Row(i), table.UtcOffset(i));
    return rows;
}

class EarlierDownloadsFromWindowTest : public FormFixture {};

TEST_F(EarlierDownloadsFromWindowTest, AnEarlierDownloadReopensAsItWasAfterTwoMoreConnects)
{
    StartSimulator(Logger(300, 0));
    Download();
    const Rows first = RowsOf(form->DataSets);
    ASSERT_EQ(first.size(), 300u);
    // How it ended in words, not the window's status line, which says "no Connection" after any end.
    const std::string ended = "ended by the logger: 300 data sets";
    const QString device = QStringLiteral("127.0.0.1:%1").arg(simulator->port());
    form->LogMenu1->OpenChart();
    DataWindow* window = form->DataWindows1->Chart();
    EXPECT_TRUE(window->EarlierDownloadsMenu().menuAction()->isVisible());

    StartSimulator(Logger(5, 0));
    Download();
    StartSimulator(Logger(7, 0));
    Download();
    // The main window shows the last download only, as designed.
    EXPECT_EQ(form->DataSets.Size(), 7u);

    const EarlierDownloads& earlier = form->DataWindows1->Earlier();
    ASSERT_EQ(earlier.List().size(), 2u);
    EXPECT_EQ(earlier.List()[1].table->Size(), 5u);
    const EarlierDownload& kept = earlier.List()[0];
    EXPECT_EQ(kept.device, device);
    EXPECT_EQ(kept.ended.toStdString(), ended);
    const std::string entry = EarlierDownloads::EntryText(kept, DisplayZone::Utc()).toStdString();
    EXPECT_NE(entry.find(device.toStdString() + ", 2010-05-01 01:00 +00:00 to 2010-05-01 06:03 +00:00, " + ended),
              std::string::npos)
        << entry;

    // The list in the data window, newest first; its entry opens the download.
    QMenu& menu = window->EarlierDownloadsMenu();
    emit menu.aboutToShow();
    const QList<QAction*> entries = menu.actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[0]->text().contains(QStringLiteral("5 data sets"))) << entries[0]->text().toStdString();
    entries[1]->trigger();
    OwnedDataWindow* opened = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* owned = dynamic_cast<OwnedDataWindow*>(widget))
            opened = owned;
    ASSERT_NE(opened, nullptr);
    std::unique_ptr<DataWindow> owner(opened);
    EXPECT_EQ(RowsOf(opened->OwnTable()), first);
    EXPECT_EQ(opened->Model().rowCount(), 300);
    // In the machine's zone (Berlin's summer time here), not at the download's offset.
    EXPECT_TRUE(opened->windowTitle().startsWith(device + QStringLiteral(", 2010-05-01 03:00 +02:00 to ")))
        << opened->windowTitle().toStdString();
    EXPECT_TRUE(opened->StatusLineText().startsWith(QStringLiteral("300 data sets"))) << opened->StatusLineText().toStdString();

    // A Connect while it is shown changes nothing in it.
    StartSimulator(Logger(2, 0));
    Download();
    EXPECT_EQ(RowsOf(opened->OwnTable()), first);
    EXPECT_EQ(opened->Model().rowCount(), 300);
}

TEST(EarlierDownloadsTest, ASmallBudgetDropsTheOldestFirstAndSaysSo)
{
    const auto tableOf = [](uint32_t rows) {
        auto table = std::make_unique<DataSetTable>();
        DataSetRecord record;
        for (uint32_t i = 0; i < rows; ++i) {
            record.TimeSecs = 1272675600 + i;
            table->Append(record, 0);
        }
        return table;
    };
    // Room for two tables of one chunk each, not three.
    const size_t one = tableOf(1)->MemoryBytes();
    EarlierDownloads earlier(2 * one + one / 2);
    const QDateTime when = QDateTime::currentDateTime();
    earlier.Add(tableOf(1), QStringLiteral("a"), QStringLiteral("Done"), when);
    earlier.Add(tableOf(2), QStringLiteral("b"), QStringLiteral("Done"), when);
    EXPECT_EQ(earlier.List().size(), 2u);
    EXPECT_TRUE(earlier.DroppedText().isEmpty());
    earlier.Add(tableOf(3), QStringLiteral("c"), QStringLiteral("Done"), when);
    ASSERT_EQ(earlier.List().size(), 2u);
    EXPECT_EQ(earlier.List()[0].device, QStringLiteral("b"));
    EXPECT_EQ(earlier.List()[1].device, QStringLiteral("c"));
    EXPECT_EQ(earlier.Dropped(), 1u);
    EXPECT_EQ(earlier.DroppedText(), QStringLiteral("1 earlier download dropped to stay within 0 MB"));
    QMenu menu;
    earlier.FillMenu(menu, DisplayZone::Utc());
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_EQ(menu.actions()[2]->text(), earlier.DroppedText());
    EXPECT_FALSE(menu.actions()[2]->isEnabled());

    // Larger than the whole budget: not kept, and said.
    earlier.Add(tableOf(DataSetTable::ChunkRows * 3), QStringLiteral("d"), QStringLiteral("Done"), when);
    EXPECT_EQ(earlier.Dropped(), 4u);
    EXPECT_TRUE(earlier.List().empty());
}

TEST(EarlierDownloadsTest, ClearHandsTheRowsToTheKeeperWithoutCopyingThem)
{
    DataSetTable table;
    DataSetRecord record;
    for (uint32_t i = 0; i < 5000; ++i) {
        record.TimeSecs = 1272675600 + i;
        table.Append(record, i < 10 ? 2 : 3);
    }
    const DataSetRecord* firstRow = &table.Row(0);
    int cleared = 0;
    const int key = table.Subscribe({}, [&] { ++cleared; });
    std::unique_ptr<DataSetTable> kept;
    table.KeepRowsOnClear([&](std::unique_ptr<DataSetTable> rows) {
        EXPECT_EQ(cleared, 1);  // the listeners first: they let go of the rows
        kept = std::move(rows);
    });
    table.Clear();
    table.Unsubscribe(key);
    EXPECT_TRUE(table.Empty());
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->Size(), 5000u);
    EXPECT_EQ(&kept->Row(0), firstRow);
    EXPECT_EQ(kept->UtcOffset(9), 2);
    EXPECT_EQ(kept->UtcOffset(10), 3);
    // An empty table hands nothing over; the cleared table fills again as before.
    kept.reset();
    table.Clear();
    EXPECT_EQ(kept, nullptr);
    table.Append(record, 0);
    EXPECT_EQ(table.Size(), 1u);
}

// An entry says how its download ended once: with the ending's count where it has one,
// with the table's where it has none.
TEST(EarlierDownloadsTest, AnEntrySaysTheEndingAndTheCountOnce)
{
    auto table = std::make_shared<DataSetTable>();
    for (uint32_t i = 0; i < 5; ++i) {
        DataSetRecord record;
        record.TimeSecs = 1272675600u + 60u * i;
        table->Append(record, 0);
    }
    const QDateTime when(QDate(2026, 12, 16), QTime(20, 11, 5), Qt::UTC);
    const QString start = QStringLiteral("2026-12-16 20:11:05, press-1, 2010-05-01 01:00 +00:00 to 2010-05-01 01:04 +00:00, ");
    const struct {
        const char* ended;
        QString entry;
    } cases[] = {
        {"stopped by the user: 5 data sets", start + QStringLiteral("stopped by the user: 5 data sets")},
        {"error: the disk is full", start + QStringLiteral("5 data sets, error: the disk is full")},
        {"", start + QStringLiteral("5 data sets, ended")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ended);
        const EarlierDownload download{when, QStringLiteral("press-1"), QString::fromUtf8(c.ended), table};
        EXPECT_EQ(EarlierDownloads::EntryText(download, DisplayZone::Utc()).toStdString(), c.entry.toStdString());
    }
}

}  // namespace

// A CSV of this program opened in the data window: a window of its own over the same table
// it was written from, whichever separator; a damaged file refused with its line and column
// while the window that asked keeps what it showed.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "dataview/DataSetModel.h"
#include "dataview/DataWindow.h"
#include "dataview/DataWindow.h"
#include "records/DataSetCsvExport.h"
#include "support/FileText.h"

namespace {

// Takes a table through a CSV file and back by way of the data window. Record builds rows that
// differ from one another, the fixture appends six of them under two UTC offsets, and WriteCsv
// turns the table into the file a test opens. A good file must come back as a second window over a
// separate but equal table. A damaged or missing one must give null and a message in SavedText,
// with the first window unchanged.
DataSetRecord Record(uint32_t n)
{
    DataSetRecord record;
    record.MaxCount = 7;
    record.ProcessCount = n;
    record.TimeSecs = 1272675600 + 61 * n;
    record.TimeMSecs = 125 * n;
    record.Outputs = static_cast<uint16_t>(0x00A5 ^ n);
    record.Inputs = static_cast<uint16_t>(n << 11);
    // One bit walks down from the top: row 0 has bit 31, row 5 has bit 26. The shift needs n below
    // 32.
    record.Alarms = 0x80000000u >> n;
    record.CounterValue[0] = 3600 * n;
    record.CounterValue[5] = 4294967295u - n;
    record.ErrorCounter[2] = n;
    return record;
}

// A failed ASSERT leaves this helper but not the test that called it. QFile closes when it goes
// out of scope, so the caller can read the file straight away.
void WriteCsv(const DataSetTable& table, const QString& path, char separator)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(WriteDataSetsCsv(table, file, separator));
}

class OpenedTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (uint32_t n = 0; n < 6; ++n)
            table.Append(Record(n), n < 4 ? 2 : -5);  // the offset changes within the download
        window = std::make_unique<DataWindow>(table);
        window->DeviceName = [] { return QStringLiteral("press-1"); };
        window->CatchUp();
    }

    QTemporaryDir dir;
    DataSetTable table;
    std::unique_ptr<DataWindow> window;
};

TEST_F(OpenedTablesTest, AnExportOpenedAgainIsTheTableItCameFromWithEitherSeparator)
{
    for (const char separator : {',', ';'}) {
        SCOPED_TRACE(separator);
        const QString path = dir.filePath(separator == ',' ? "press-1.csv" : "press-1-semicolons.csv");
        WriteCsv(table, path, separator);
        window->OpenFileDialog = [&] { return std::optional<QString>(path); };
        window->findChild<QAction*>("open-file")->trigger();
        OwnedDataWindow* opened = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* owned = dynamic_cast<OwnedDataWindow*>(widget))
                opened = owned;
        ASSERT_NE(opened, nullptr) << window->SavedText().toStdString();
        // The test does not close the window, so WA_DeleteOnClose does not free it. This owner
        // does at the end of the pass, and the next pass then finds just its own window.
        std::unique_ptr<DataWindow> owner(opened);
        EXPECT_TRUE(opened->testAttribute(Qt::WA_DeleteOnClose));
        EXPECT_TRUE(opened->isVisible());
        const DataSetTable& read = opened->OwnTable();
        EXPECT_NE(&read, &table);
        ASSERT_EQ(read.Size(), table.Size());
        for (size_t row = 0; row < table.Size(); ++row) {
            EXPECT_EQ(read.Row(row), table.Row(row)) << row;
            EXPECT_EQ(read.UtcOffset(row), table.UtcOffset(row)) << row;
        }
        // The opened window says what it holds, and its exports write the same rows again.
        EXPECT_EQ(opened->StatusLineText(), window->StatusLineText());
        EXPECT_TRUE(opened->windowTitle().startsWith(QFileInfo(path).completeBaseName() + ", 2010-05-01"))
            << opened->windowTitle().toStdString();
        EXPECT_EQ(opened->Model().rowCount(), 6);
        const QString again = dir.filePath("again.csv");
        opened->ExportSelection(again);
        // Both passes compare with the comma file from the first pass, so the export must use
        // commas even when the opened file had semicolons.
        EXPECT_EQ(ReadFileText(again), ReadFileText(dir.filePath("press-1.csv")));
    }
}

TEST_F(OpenedTablesTest, ADamagedFileIsRefusedWithItsLineAndColumnAndTheWindowKeepsWhatItShowed)
{
    const QString path = dir.filePath("damaged.csv");
    WriteCsv(table, path, ',');
    std::string text = ReadFileText(path);
    // The third line's time no longer matches the logger seconds beside it.
    const size_t third = text.find('\n', text.find('\n') + 1) + 1;
    const size_t year = text.find("2010-", third);
    // npos is the largest size_t, so this also fails when no year was found.
    ASSERT_LT(year, text.find('\n', third));
    // 2010 becomes 2011, still a well-formed date of the same length, so only the comparison with
    // the seconds can expose it.
    text[year + 3] = '1';
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.close();

    const QString shown = window->StatusLineText();
    const QString title = window->windowTitle();
    EXPECT_EQ(window->OpenFile(path), nullptr);
    const std::string said = window->SavedText().toStdString();
    EXPECT_NE(said.find("damaged.csv': line 3, column 4 (TimeUtc): "), std::string::npos) << said;
    EXPECT_NE(said.find(", column "), std::string::npos) << said;
    EXPECT_EQ(window->StatusLineText(), shown);
    EXPECT_EQ(window->windowTitle(), title);
    EXPECT_EQ(window->Model().rowCount(), 6);

    EXPECT_EQ(window->OpenFile(dir.filePath("missing.csv")), nullptr);
    EXPECT_NE(window->SavedText().indexOf("Cannot open"), -1) << window->SavedText().toStdString();
}

}  // namespace

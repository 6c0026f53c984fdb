// The log's data-set lines rendered from the table: the same text as the line formatter
// gives, kept exactly through edits inside a block and through copies across blocks.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include <climits>

#include "download/DataSetLogLines.h"
#include "download/LogLines.h"
#include "platform/components/Form.h"
#include "platform/components/LogView.h"
#include "platform/components/Memo.h"
#include "protocol/LoggerTime.h"

namespace {

LoggerDataSet Filled(uint32_t value, uint32_t timeSecs)
{
    LoggerDataSet dataSet;
    dataSet.MaxCount = value;
    dataSet.ProcessCount = value;
    dataSet.TimeSecs = timeSecs;
    dataSet.TimeMSecs = value;
    dataSet.Outputs = static_cast<uint16_t>(value);
    dataSet.Inputs = static_cast<uint16_t>(value);
    dataSet.Alarms = value;
    for (uint32_t& counter : dataSet.CounterValue)
        counter = value;
    for (uint32_t& counter : dataSet.ErrorCounter)
        counter = value;
    return dataSet;
}

// The text the log held when it wrote a data set's lines one by one.
std::string FormatterText(const LoggerDataSet& dataSet, int32_t offset)
{
    std::vector<std::string> lines{"-> receive LoggerDataSet"};
    AppendDataSetValueLines(dataSet, DisplayTime(dataSet.TimeSecs, offset), lines);
    lines.emplace_back();
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

std::string BlockText(const DataSetLogLines& lines, size_t row)
{
    std::string text;
    lines.AppendBlockText(row, text);
    return text;
}

TEST(DataSetLogLinesTest, RowsRenderAsTheFormatterWritesThemForExtremeValues)
{
    struct Row {
        LoggerDataSet dataSet;
        int32_t offset;
    };
    const std::vector<Row> rows{
        {Filled(0, 0), 0},
        {Filled(0xFFFFFFFFu, 0xFFFFFFFFu), 0},
        {Filled(0xFFFFFFFFu, 0xFFFFFFFFu), 1},  // the time wraps to 1970
        {Filled(9, 0), -5},                     // and back to 2106
        {Filled(10, 86399), 0},                 // one second before midnight
        {Filled(65535, 86400), 0},              // midnight shows no time
        {Filled(65536, 0x80000000u), 14},
        {Filled(999999999, 1272672000u), -12},
        {Filled(1000000000, 1272672000u), INT32_MAX},
        {Filled(4095, 1272672000u), INT32_MIN},
    };
    DataSetTable table;
    for (const Row& row : rows)
        table.Append(row.dataSet, row.offset);
    const DataSetLogLines lines(table);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const std::string text = BlockText(lines, i);
        EXPECT_EQ(text, FormatterText(rows[i].dataSet, rows[i].offset));
        // The log relies on this bound to know the block's rows without reading it.
        size_t lineLength = 0;
        for (const char c : text) {
            if (c == '\n') {
                lineLength = 0;
                continue;
            }
            EXPECT_TRUE(c >= 0x20 && c < 0x7F);
            EXPECT_LE(++lineLength, lines.MaxLineLength());
        }
    }
}

class DataSetLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (uint32_t n = 0; n < 6; ++n)
            table.Append(Filled(n * 1000003u, 1272672000u + n * 3600u), 2);
    }
    void AddBlock(size_t row)
    {
        memo.AddLines(lines, row);
        model += FormatterText(table.Row(row).ToDataSet(), 2);
    }
    void AddLine(const std::string& line)
    {
        memo.AddLine(line);
        model += line + "\n";
    }

    DataSetTable table;
    const DataSetLogLines lines{table};
    TForm form;
    TMemo memo{&form};
    LogView* view = qobject_cast<LogView*>(memo.Widget());
    std::string model;
};

TEST_F(DataSetLogTest, EditsInsideABlockKeepItsText)
{
    AddLine("-> send LoggerDataRequest");
    AddLine("");
    for (size_t row = 0; row < 4; ++row)
        AddBlock(row);
    // Typed into the second block's time line, and a deletion from the third block into the fourth.
    const size_t typedAt = model.find("Time =", model.find("ProcessCount=1000003")) + 6;
    view->SetSelection(typedAt, typedAt);
    view->InsertText(QStringLiteral("typed "));
    model.insert(typedAt, "typed ");
    const size_t deleteFrom = model.find("CounterValue2=2000006");
    const size_t deleteTo = model.find("Alarms=", model.find("ProcessCount=3000009"));
    view->SetSelection(deleteFrom, deleteTo);
    view->InsertText(QString());
    model.erase(deleteFrom, deleteTo - deleteFrom);
    ASSERT_EQ(memo.Text(), model);

    // The log goes on behind the edits, block after block.
    AddBlock(4);
    AddBlock(5);
    ASSERT_EQ(memo.Text(), model);
    size_t start = 0;
    for (size_t line = 0; line < view->LineCount(); ++line) {
        const size_t end = std::min(model.find('\n', start), model.size());
        ASSERT_EQ(view->LineText(line), model.substr(start, end - start)) << "line " << line;
        start = end + 1;
    }
}

TEST_F(DataSetLogTest, CopiesOfRangesAcrossBlocksAndTypedTextAreExact)
{
    AddBlock(0);
    AddBlock(1);
    // The user types at the end: the next block's lines come after a line break.
    view->SetSelection(model.size(), model.size());
    view->InsertText(QStringLiteral("note: Größe\nsecond"));
    model += "note: Größe\nsecond";
    memo.AddLines(lines, 2);
    std::string third = FormatterText(table.Row(2).ToDataSet(), 2);
    third.pop_back();
    model += "\n" + third;
    AddBlock(3);
    ASSERT_EQ(memo.Text(), model);

    const std::vector<std::pair<size_t, size_t>> ranges{
        {model.find("ProcessCount=0"), model.find("TimeMSecs=3000009")},  // blocks, typed text, blocks
        {model.find("ErrorCounter2=1000003"), model.find("cond")},        // into the typed text
        {model.find("Größe"), model.find("Inputs=", model.find("ProcessCount=2000006"))},
        {0, model.size()},
    };
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const auto& [from, to] : ranges) {
        SCOPED_TRACE(std::to_string(from) + ".." + std::to_string(to));
        ASSERT_LT(from, to);
        EXPECT_EQ(view->TextBetween(from, to), model.substr(from, to - from));
        view->SetSelection(from, to);
        view->Copy();
        EXPECT_EQ(clipboard->text().toStdString(), model.substr(from, to - from));
    }
}

}  // namespace

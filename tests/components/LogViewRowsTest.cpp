// Rows of wrapped lines: first rows and the line at each row, held to a plain count of
// every line's rows while lines are added, changed, inserted and removed.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/components/LogViewRows.h"

namespace {

void ExpectMatches(const LogViewRows& rows, const std::vector<int>& model)
{
    ASSERT_EQ(rows.MeasuredLines(), model.size());
    uint64_t row = 0;
    for (size_t line = 0; line < model.size(); ++line) {
        SCOPED_TRACE("line " + std::to_string(line));
        ASSERT_EQ(rows.FirstRow(line), row);
        ASSERT_EQ(rows.Rows(line), model[line]);
        for (int r = 0; r < model[line]; ++r) {
            const LogViewRows::Position position = rows.LineAtRow(row + static_cast<uint64_t>(r));
            ASSERT_EQ(position.line, line);
            ASSERT_EQ(position.row, r);
        }
        row += static_cast<uint64_t>(model[line]);
    }
    EXPECT_EQ(rows.RowCount(), row);
    EXPECT_EQ(rows.FirstRow(model.size()), row);
    if (row > 0) {
        // Past the end: the last row.
        EXPECT_EQ(rows.LineAtRow(row + 10).line, model.size() - 1);
    }
}

TEST(LogViewRowsTest, OneRowLinesCostNothingAndTallLinesShiftTheRest)
{
    std::vector<int> model{1, 1, 3, 1, 2, 1, 1, 5, 1};
    LogViewRows rows;
    rows.Update(model.size(), [&](size_t line) { return model[line]; });
    ExpectMatches(rows, model);
}

TEST(LogViewRowsTest, LinesMeasuredAgainFromAnInvalidatedOne)
{
    std::vector<int> model{1, 4, 1, 2};
    LogViewRows rows;
    const auto measure = [&](size_t line) { return model[line]; };
    rows.Update(model.size(), measure);
    // The last line grows and new lines come, as when the log is appended to.
    model[3] = 6;
    model.push_back(1);
    model.push_back(3);
    rows.Invalidate(3);
    EXPECT_EQ(rows.MeasuredLines(), 3u);
    rows.Update(model.size(), measure);
    ExpectMatches(rows, model);
    // Fewer lines than measured (the text was replaced by a shorter one).
    model.resize(2);
    rows.Update(model.size(), measure);
    ExpectMatches(rows, model);
}

TEST(LogViewRowsTest, SplicedEditsMeasureOnlyTheEditedLines)
{
    std::mt19937 random(7);
    std::vector<int> model(50);
    for (int& rows : model)
        rows = random() % 4 == 0 ? 1 + static_cast<int>(random() % 5) : 1;
    LogViewRows rows;
    size_t measured = 0;
    const auto measure = [&](size_t line) {
        ++measured;
        return model[line];
    };
    rows.Update(model.size(), measure);
    for (int step = 0; step < 200; ++step) {
        const size_t line = random() % model.size();
        const size_t removed = std::min<size_t>(random() % 3, model.size() - 1 - line);
        const size_t inserted = random() % 3;
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(line),
                    model.begin() + static_cast<std::ptrdiff_t>(line + removed + 1));
        for (size_t i = 0; i <= inserted; ++i)
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(line),
                         random() % 3 == 0 ? 2 + static_cast<int>(random() % 4) : 1);
        measured = 0;
        rows.Splice(line, removed, inserted, measure);
        rows.Update(model.size(), measure);
        EXPECT_EQ(measured, inserted + 1);  // the edited lines, nothing else
        ASSERT_NO_FATAL_FAILURE(ExpectMatches(rows, model)) << "step " << step;
    }
}

}  // namespace

// The log's append rules, the caret after an append, the user's typing, and a log that
// follows its end and wraps its long lines.
#include <QScrollBar>
#include <QTest>

#include "EventLoopHelpers.h"
#include "platform/components/Form.h"
#include "platform/components/LogView.h"
#include "platform/components/LogViewBlockSource.h"
#include "platform/components/Memo.h"

namespace {

// Each block is the lines "head N", "value N" and an empty line.
class TwoLineBlocks : public LogViewBlockSource {
public:
    void AppendBlockText(size_t block, std::string& out) const override
    {
        out += "head " + std::to_string(block) + "\nvalue " + std::to_string(block) + "\n\n";
    }
    size_t MaxLineLength() const override { return 16; }
    std::vector<std::string> Lines(size_t block) const
    {
        return {"head " + std::to_string(block), "value " + std::to_string(block), ""};
    }
};

class MemoTest : public ::testing::Test {
protected:
    TForm form;
    TMemo memo{&form};
    LogView* view = qobject_cast<LogView*>(memo.Widget());
};

TEST_F(MemoTest, AppendRules)
{
    struct Row {
        const char* name;
        std::string before;
        std::vector<std::string> lines;
        std::string after;
    };
    const std::vector<Row> table{
        {"empty text", "", {"a", "b"}, "a\nb\n"},
        {"empty line on empty text", "", {""}, "\n"},
        {"exchange closed by an empty line", "", {"-> send LoggerRequest", ""}, "-> send LoggerRequest\n\n"},
        {"after a line break", "x\n", {"y"}, "x\ny\n"},
        {"user text without final break", "typed", {"b"}, "typed\nb"},
        {"lines after it go on that way", "typed", {"b", "c"}, "typed\nb\nc"},
        {"empty line ends the user's line", "typed", {""}, "typed\n"},
        {"empty line then more", "typed", {"", "c"}, "typed\nc\n"},
        {"several user lines", "one\ntwo", {"three"}, "one\ntwo\nthree"},
        {"non-ASCII and blanks kept", "", {"Größe = 5  ", "\xC2\xA0nbsp"}, "Größe = 5  \n\xC2\xA0nbsp\n"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        memo.SetText(row.before);
        for (const std::string& line : row.lines)
            memo.AddLine(line);
        EXPECT_EQ(memo.Text(), row.after);
    }
}

TEST_F(MemoTest, ABlockOfLinesFollowsTheAppendRulesOfItsLines)
{
    const TwoLineBlocks source;
    TMemo lineByLine(&form);
    std::string added;
    std::string addedLineByLine;
    memo.OnLinesAdded = [&added](const std::string& lines) { added += lines; };
    lineByLine.OnLinesAdded = [&addedLineByLine](const std::string& lines) { addedLineByLine += lines; };
    for (const std::string before : {"", "x\n", "typed", "one\ntwo"}) {
        SCOPED_TRACE(before);
        memo.SetText(before);
        lineByLine.SetText(before);
        for (size_t block : {0, 1, 2, 7}) {
            memo.AddLines(source, block);
            for (const std::string& line : source.Lines(block))
                lineByLine.AddLine(line);
            ASSERT_EQ(memo.Text(), lineByLine.Text());
            EXPECT_EQ(memo.SelStart(), lineByLine.SelStart());
        }
        EXPECT_EQ(added, addedLineByLine);
    }

    // A log that keeps no text still passes every line on.
    memo.Clear();
    added.clear();
    memo.SetKeepsText(false);
    memo.AddLine("first");
    memo.AddLines(source, 3);
    EXPECT_EQ(memo.Text(), "");
    EXPECT_EQ(added, "first\nhead 3\nvalue 3\n\n");
}

TEST_F(MemoTest, CaretEndsBehindTheAppendedText)
{
    memo.SetText("typed");
    // The user's caret somewhere in the middle does not decide where the line goes.
    memo.SetSelStart(2);
    EXPECT_EQ(memo.SelStart(), 2);
    memo.AddLine("line");
    EXPECT_EQ(memo.Text(), "typed\nline");
    EXPECT_EQ(memo.SelStart(), static_cast<int>(QString("typed\nline").size()));
    memo.AddLine("");
    EXPECT_EQ(memo.SelStart(), static_cast<int>(QString("typed\nline\n").size()));
    // Positions count characters, not bytes.
    memo.AddLine("Größe");
    EXPECT_EQ(memo.SelStart(), static_cast<int>(QString("typed\nline\nGröße\n").size()));
    EXPECT_EQ(memo.SelLength(), 0);
}

TEST_F(MemoTest, LogFollowsItsEnd)
{
    ASSERT_NE(view, nullptr);
    memo.SetBounds(0, 0, 200, 100);
    form.Show();
    // A selection the user left is replaced by the caret behind the new line.
    memo.SetText("typed\n");
    view->SelectAll();
    EXPECT_EQ(memo.SelLength(), 6);
    for (int i = 0; i < 200; ++i)
        memo.AddLine("line " + std::to_string(i));
    EXPECT_EQ(memo.SelLength(), 0);
    EXPECT_EQ(memo.SelStart(), static_cast<int>(memo.Text().size()));
    DrainEvents();
    // Scrolled down to the caret.
    EXPECT_GT(view->verticalScrollBar()->value(), 150);
    EXPECT_TRUE(view->viewport()->rect().contains(view->CursorRect()));
}

TEST_F(MemoTest, TypedTextJoinsTheLogButIsNoLineAdded)
{
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(memo.ReadOnly());
    std::string added;
    memo.OnLinesAdded = [&added](const std::string& lines) { added += lines; };
    memo.AddLine("a");
    form.Show();
    view->setFocus();
    QTest::keyClicks(view, "user");
    EXPECT_EQ(memo.Text(), "a\nuser");
    memo.AddLine("b");
    EXPECT_EQ(memo.Text(), "a\nuser\nb");
    EXPECT_EQ(added, "a\nb\n");
}

TEST(LinesHoldTest, FindsOnlyAWholeLine)
{
    const std::string line = "-> send LoggerDataRequest";
    const struct {
        std::string lines;
        bool held;
    } cases[] = {
        {line + "\n", true},
        {"Connected\n" + line + "\n\n", true},
        {"x" + line + "\n", false},
        {line + "s\n", false},
        {line, false},  // not a line until its break
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinesHold(c.lines, line), c.held) << c.lines;
}

TEST_F(MemoTest, ClearEmptiesAndLongLinesWrap)
{
    memo.AddLine("a");
    memo.Clear();
    EXPECT_EQ(memo.Text(), "");
    EXPECT_EQ(memo.SelStart(), 0);
    memo.AddLine("b");
    EXPECT_EQ(memo.Text(), "b\n");

    ASSERT_NE(view, nullptr);
    // Both scroll bars, as the memo always had; a long line without blanks wraps too, so
    // the horizontal one has nothing to scroll.
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    memo.SetBounds(0, 0, 200, 200);
    form.Show();
    memo.AddLine(std::string(500, 'x'));
    DrainEvents();
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(view->RowCount(), 3u);  // "b", the wrapped line, the empty last line
}

}  // namespace

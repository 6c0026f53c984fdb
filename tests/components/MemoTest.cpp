// The log's append rules, the caret after an append, and the text's line breaks.
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include "EventLoopHelpers.h"
#include "platform/components/Form.h"
#include "platform/components/Memo.h"

namespace {

class MemoTest : public ::testing::Test {
protected:
    TForm form;
    TMemo memo{&form};
    QPlainTextEdit* edit = qobject_cast<QPlainTextEdit*>(memo.Widget());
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

TEST_F(MemoTest, CaretEndsBehindTheAppendedText)
{
    ASSERT_NE(edit, nullptr);
    memo.SetText("typed");
    // The user's caret somewhere in the middle does not decide where the line goes.
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(2);
    edit->setTextCursor(cursor);
    memo.AddLine("line");
    EXPECT_EQ(memo.Text(), "typed\nline");
    EXPECT_EQ(edit->textCursor().position(), static_cast<int>(QString("typed\nline").size()));
    memo.AddLine("");
    EXPECT_EQ(edit->textCursor().position(), static_cast<int>(QString("typed\nline\n").size()));
    memo.AddLine("next");
    EXPECT_EQ(edit->textCursor().position(), static_cast<int>(QString("typed\nline\nnext\n").size()));
    EXPECT_FALSE(edit->textCursor().hasSelection());
}

TEST_F(MemoTest, LogFollowsItsEnd)
{
    ASSERT_NE(edit, nullptr);
    memo.SetBounds(0, 0, 200, 100);
    form.Show();
    // A selection the user left is replaced by the caret behind the new line.
    memo.SetText("typed\n");
    edit->selectAll();
    for (int i = 0; i < 200; ++i)
        memo.AddLine("line " + std::to_string(i));
    EXPECT_FALSE(edit->textCursor().hasSelection());
    EXPECT_TRUE(edit->textCursor().atEnd());
    QCoreApplication::processEvents();
    // Scrolled down to the caret.
    EXPECT_GT(edit->verticalScrollBar()->value(), 150);
    EXPECT_TRUE(edit->viewport()->rect().contains(edit->cursorRect()));
}

TEST_F(MemoTest, TypedTextJoinsTheLog)
{
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->isReadOnly());
    memo.AddLine("a");
    form.Show();
    edit->setFocus();
    QTest::keyClicks(edit, "user");
    EXPECT_EQ(memo.Text(), "a\nuser");
    memo.AddLine("b");
    EXPECT_EQ(memo.Text(), "a\nuser\nb");
}

TEST_F(MemoTest, ClearEmptiesAndWrapsLongLines)
{
    memo.AddLine("a");
    memo.Clear();
    EXPECT_EQ(memo.Text(), "");
    memo.AddLine("b");
    EXPECT_EQ(memo.Text(), "b\n");

    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // A long line without blanks wraps too, so nothing scrolls sideways.
    memo.SetBounds(0, 0, 200, 200);
    form.Show();
    memo.AddLine(std::string(500, 'x'));
    QCoreApplication::processEvents();
    EXPECT_EQ(edit->horizontalScrollBar()->maximum(), 0);
}

}  // namespace

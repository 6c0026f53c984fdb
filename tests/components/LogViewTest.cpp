// The log widget as the user meets it: typing and deleting at the caret, moving and
// selecting with keys and mouse, copy and paste, wrapping of very long lines, and a log
// of many lines that follows its end.
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "EventLoopHelpers.h"
#include "platform/components/LogView.h"

namespace {

// Texts with the caret written as "|" and, for a selection, its other end as "^".
void SetMarked(LogView& view, const std::string& marked)
{
    std::string text;
    size_t caret = 0;
    size_t anchor = std::string::npos;
    for (const char c : marked) {
        if (c == '|')
            caret = text.size();
        else if (c == '^')
            anchor = text.size();
        else
            text += c;
    }
    view.SetText(text);
    view.SetSelection(anchor == std::string::npos ? caret : anchor, caret);
}

std::string Marked(const LogView& view)
{
    std::string text = view.Text();
    const size_t caret = view.CaretOffset();
    const size_t anchor = view.AnchorOffset();
    if (anchor == caret)
        return text.insert(caret, "|");
    // Insert the later mark first so that the earlier offset stays right.
    if (anchor > caret)
        return text.insert(anchor, "^").insert(caret, "|");
    return text.insert(caret, "|").insert(anchor, "^");
}

class LogViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.resize(300, 200);
        view.show();
        view.activateWindow();
        view.setFocus();
        DrainEvents();
    }

    int RowHeight() const { return view.fontMetrics().lineSpacing(); }
    // A point in the middle of row `row` in sight, `x` pixels into the text.
    QPoint PointAt(int row, int x) const { return QPoint(4 + x, 4 + row * RowHeight() + RowHeight() / 2); }

    LogView view;
};

using Keys = std::function<void(QWidget*)>;

Keys Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return [=](QWidget* widget) { QTest::keyClick(widget, key, modifiers); };
}

// Typing, as a keyboard sends it: one key event per character with the character as its text.
Keys Type(const char* text)
{
    return [=](QWidget* widget) {
        for (const QChar c : QString::fromUtf8(text)) {
            QKeyEvent press(QEvent::KeyPress, c.isLetter() && c.unicode() < 0x80 ? Qt::Key_A + (c.toUpper().unicode() - 'A')
                                                                              : Qt::Key_unknown,
                            Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &press);
        }
    };
}

TEST_F(LogViewTest, TypingAndDeletingAtTheCaret)
{
    struct Row {
        const char* name;
        std::string before;
        std::vector<Keys> keys;
        std::string after;
    };
    const std::vector<Row> table{
        {"typing inserts at the caret", "ab|c", {Type("XY")}, "abXY|c"},
        {"Enter splits the line", "ab|c", {Press(Qt::Key_Return)}, "ab\n|c"},
        {"Backspace at a line's start joins it to the one before", "ab\n|c", {Press(Qt::Key_Backspace)}, "ab|c"},
        {"Delete at a line's end joins the next one", "ab|\nc", {Press(Qt::Key_Delete)}, "ab|c"},
        {"Backspace takes a whole character", "Gr\xC3\xB6|\xC3\x9F" "e", {Press(Qt::Key_Backspace)},
         "Gr|\xC3\x9F" "e"},
        {"Backspace takes a surrogate pair whole", "a\xF0\x9F\x98\x80|b", {Press(Qt::Key_Backspace)}, "a|b"},
        {"Delete takes the character after the caret", "a|\xC3\xB6z", {Press(Qt::Key_Delete)}, "a|z"},
        {"Backspace at the start does nothing", "|ab", {Press(Qt::Key_Backspace)}, "|ab"},
        {"typing replaces the selection", "a^bc|d", {Type("X")}, "aX|d"},
        {"Backspace deletes a selection across lines", "a^b\nc|d", {Press(Qt::Key_Backspace)}, "a|d"},
        {"typed non-ASCII is kept as UTF-8", "|", {Type("\xC3\xA4\xE2\x82\xAC")}, "\xC3\xA4\xE2\x82\xAC|"},
        {"Tab is no text", "a|", {Press(Qt::Key_Tab)}, "a|"},
        {"select all, then typing replaces everything", "ab\ncd|", {Press(Qt::Key_A, Qt::ControlModifier), Type("z")},
         "z|"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        SetMarked(view, row.before);
        view.setFocus();
        for (const Keys& keys : row.keys)
            keys(&view);
        EXPECT_EQ(Marked(view), row.after);
    }
}

TEST_F(LogViewTest, MovingAndSelectingWithKeys)
{
    struct Row {
        const char* name;
        std::string before;
        std::vector<Keys> keys;
        std::string after;
    };
    const std::vector<Row> table{
        {"Right and Left step over whole characters", "|\xC3\xB6x", {Press(Qt::Key_Right)}, "\xC3\xB6|x"},
        {"Right at a line's end goes to the next line", "ab|\ncd", {Press(Qt::Key_Right)}, "ab\n|cd"},
        {"Shift+Right selects", "a|bcd", {Press(Qt::Key_Right, Qt::ShiftModifier), Press(Qt::Key_Right, Qt::ShiftModifier)},
         "a^bc|d"},
        {"Left on a selection goes to its start", "a^bc|d", {Press(Qt::Key_Left)}, "a|bcd"},
        {"Right on a selection goes to its end", "a|bc^d", {Press(Qt::Key_Right)}, "abc|d"},
        {"Home and End go to the row's ends", "abc\nd|ef", {Press(Qt::Key_Home)}, "abc\n|def"},
        {"End", "abc\n|def\ng", {Press(Qt::Key_End)}, "abc\ndef|\ng"},
        {"Shift+End selects to the end", "a|bc", {Press(Qt::Key_End, Qt::ShiftModifier)}, "a^bc|"},
        {"Down keeps the column", "ab|c\ndefg", {Press(Qt::Key_Down)}, "abc\nde|fg"},
        {"Down to a shorter line, then further down, keeps the first column", "abc|d\nx\nabcdef",
         {Press(Qt::Key_Down), Press(Qt::Key_Down)}, "abcd\nx\nabc|def"},
        {"Up on the first row stays", "a|b\nc", {Press(Qt::Key_Up)}, "a|b\nc"},
        {"Shift+Down selects down to the next row", "a|b\ncd", {Press(Qt::Key_Down, Qt::ShiftModifier)}, "a^b\nc|d"},
        {"Ctrl+End and Ctrl+Home", "ab|\ncd", {Press(Qt::Key_End, Qt::ControlModifier)}, "ab\ncd|"},
        {"Ctrl+Home", "ab\nc|d", {Press(Qt::Key_Home, Qt::ControlModifier)}, "|ab\ncd"},
        {"Ctrl+A selects everything", "ab|\ncd", {Press(Qt::Key_A, Qt::ControlModifier)}, "^ab\ncd|"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        SetMarked(view, row.before);
        for (const Keys& keys : row.keys)
            keys(&view);
        EXPECT_EQ(Marked(view), row.after);
    }
}

TEST_F(LogViewTest, CopyCutAndPasteThroughKeysAndTheContextMenu)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    SetMarked(view, "o^ne\ntw|o");
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QString("ne\ntw"));
    EXPECT_EQ(Marked(view), "o^ne\ntw|o");  // copying leaves the text alone

    const auto menuAction = [this](const char* name) {
        std::unique_ptr<QMenu> menu(view.CreateContextMenu(nullptr));
        QAction* action = menu->findChild<QAction*>(QLatin1String(name));
        EXPECT_NE(action, nullptr) << name;
        // Taken out of the menu so that it outlives it.
        if (action)
            action->setParent(&view);
        return std::unique_ptr<QAction>(action);
    };

    clipboard->clear();
    SetMarked(view, "first ^line|\nsecond");
    auto copy = menuAction("edit-copy");
    ASSERT_TRUE(copy && copy->isEnabled());
    copy->trigger();
    EXPECT_EQ(clipboard->text(), QString("line"));

    auto cut = menuAction("edit-cut");
    ASSERT_TRUE(cut && cut->isEnabled());
    cut->trigger();
    EXPECT_EQ(Marked(view), "first |\nsecond");

    // Pasted line breaks of any platform become the log's own.
    clipboard->setText(QString("x\r\ny\rz"));
    auto paste = menuAction("edit-paste");
    ASSERT_TRUE(paste && paste->isEnabled());
    paste->trigger();
    EXPECT_EQ(Marked(view), "first x\ny\nz|\nsecond");

    // Nothing selected: nothing to copy or cut; everything can be selected.
    EXPECT_FALSE(menuAction("edit-copy")->isEnabled());
    EXPECT_FALSE(menuAction("edit-cut")->isEnabled());
    auto selectAll = menuAction("select-all");
    ASSERT_TRUE(selectAll && selectAll->isEnabled());
    selectAll->trigger();
    EXPECT_EQ(view.SelectedText(), "first x\ny\nz\nsecond");
}

TEST_F(LogViewTest, MouseSelectsAndPlacesTheCaret)
{
    view.SetText("alpha beta\nsecond line\nthird");
    QWidget* viewport = view.viewport();
    // A click left of the text puts the caret at the start of that row's line.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, PointAt(1, -2));
    EXPECT_EQ(Marked(view), "alpha beta\n|second line\nthird");

    // Dragging from the first line's start to past the second line's end selects both.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, PointAt(0, -2));
    QTest::mouseMove(viewport, PointAt(1, 250));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, PointAt(1, 250));
    EXPECT_EQ(view.SelectedText(), "alpha beta\nsecond line");

    // Shift+click extends from the caret.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, PointAt(2, -2));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, PointAt(2, 250));
    EXPECT_EQ(view.SelectedText(), "third");

    // A double click selects the word under the pointer.
    const int betaX = view.fontMetrics().horizontalAdvance("alpha b");
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, PointAt(0, betaX));
    EXPECT_EQ(view.SelectedText(), "beta");
}

TEST_F(LogViewTest, VeryLongLinesWrapAndNothingScrollsSideways)
{
    const std::string longWord(20000, 'x');
    view.SetText(longWord + "\nshort");
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);

    // Down walks the rows of the wrapped line, not to the next line; all rows of
    // the same character hold as many.
    QTest::keyClick(&view, Qt::Key_Down);
    const size_t perRow = view.CaretOffset();
    ASSERT_GT(perRow, 0u);
    ASSERT_LT(perRow, 20000u);
    EXPECT_LE(perRow * static_cast<size_t>(view.fontMetrics().horizontalAdvance('x')),
              static_cast<size_t>(view.viewport()->width()));
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.CaretOffset(), 2 * perRow);
    // Wrapped anywhere, as it has no blank: as many rows as the characters need, and one
    // for the short line.
    const quint64 rows = view.RowCount();
    EXPECT_EQ(rows, (20000 + perRow - 1) / perRow + 1);

    // The end of the text is reachable and brought into sight.
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(view.viewport()->rect().contains(view.CursorRect()));
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());

    // A narrower view needs more rows.
    view.resize(200, 200);
    DrainEvents();
    EXPECT_GT(view.RowCount(), rows);
}

TEST_F(LogViewTest, WordsWrapAtBlanks)
{
    std::string words;
    for (int i = 0; i < 40; ++i)
        words += "word" + std::to_string(i) + " ";
    view.SetText(words);
    ASSERT_GT(view.RowCount(), 2u);
    // End on the first row stops before the blank the row broke at, after a whole word.
    QTest::keyClick(&view, Qt::Key_End);
    const size_t rowEnd = view.CaretOffset();
    ASSERT_LT(rowEnd, words.size());
    EXPECT_EQ(words[rowEnd], ' ');
    EXPECT_NE(words[rowEnd - 1], ' ');
    // The second row starts with the next word.
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_EQ(view.CaretOffset(), rowEnd + 1);
    EXPECT_EQ(words.substr(rowEnd + 1, 4), "word");
}

TEST_F(LogViewTest, SelectionIsPaintedInTheHighlightColour)
{
    view.SetText(std::string(3000, 'm') + "\nnext");
    const QColor highlight = view.palette().color(QPalette::Active, QPalette::Highlight);
    const auto highlighted = [&] {
        const QImage image = view.viewport()->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) == highlight ? 1 : 0;
        return count;
    };
    EXPECT_EQ(highlighted(), 0);
    view.SelectAll();
    EXPECT_GT(highlighted(), view.viewport()->width() * view.viewport()->height() / 4);
}

TEST_F(LogViewTest, ReadOnlyRefusesTypingButNotSelecting)
{
    SetMarked(view, "ab|c");
    view.SetReadOnly(true);
    QTest::keyClicks(&view, "xy");
    QTest::keyClick(&view, Qt::Key_Backspace);
    QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(Marked(view), "a|b^c");
    view.SetReadOnly(false);
    QTest::keyClicks(&view, "x");
    EXPECT_EQ(Marked(view), "ax|c");
}

TEST_F(LogViewTest, InputMethodTextIsTyped)
{
    SetMarked(view, "a|b");
    QInputMethodEvent event;
    event.setCommitString(QString::fromUtf8("\xE6\x97\xA5"));
    QApplication::sendEvent(&view, &event);
    EXPECT_EQ(Marked(view), "a\xE6\x97\xA5|b");
}

TEST_F(LogViewTest, AManyLineLogFollowsItsEndAndClearsToNothing)
{
    const int lines = 100000;
    for (int i = 0; i < lines; ++i)
        view.AppendAtEnd("line " + std::to_string(i), "\n");
    DrainEvents();
    EXPECT_EQ(view.LineCount(), static_cast<size_t>(lines) + 1);
    EXPECT_EQ(view.RowCount(), static_cast<quint64>(lines) + 1);
    QScrollBar* bar = view.verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(static_cast<quint64>(bar->maximum() + bar->pageStep()), view.RowCount());
    EXPECT_TRUE(view.viewport()->rect().contains(view.CursorRect()));

    // Rows and lines still meet in the middle: a click there lands on the line shown there.
    bar->setValue(50000);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, PointAt(2, -2));
    EXPECT_EQ(view.TextBetween(view.CaretOffset(), view.CaretOffset() + 11), "line 50002\n");
    // Page Down moves the caret a page of rows further and keeps it in sight.
    const std::string pageLater = "line " + std::to_string(50002 + bar->pageStep()) + "\n";
    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_EQ(view.TextBetween(view.CaretOffset(), view.CaretOffset() + pageLater.size()), pageLater);
    EXPECT_TRUE(view.viewport()->rect().contains(view.CursorRect()));

    view.Clear();
    DrainEvents();
    EXPECT_EQ(view.Text(), "");
    EXPECT_EQ(view.LineCount(), 1u);
    EXPECT_EQ(view.RowCount(), 1u);
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_EQ(view.CaretOffset(), 0u);
}

TEST_F(LogViewTest, TheScrollBarOnScreenShowsItsRangeAndValueAfterEveryChange)
{
    // What the screen holds of the bar, against the bar drawn afresh from its state.
    QScrollBar* bar = view.verticalScrollBar();
    const auto onScreenMatches = [&] {
        DrainEvents();
        const QPoint at = bar->mapTo(bar->window(), QPoint(0, 0));
        const QImage shown =
            bar->screen()->grabWindow(bar->window()->winId(), at.x(), at.y(), bar->width(), bar->height()).toImage();
        return shown.convertToFormat(QImage::Format_RGB32) == bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const std::function<void()> steps[] = {
        [&] { view.AppendAtEnd("one line\n", {}); },  // the handle shrinks
        [&] {
            for (int i = 0; i < 2000; ++i)
                view.AppendAtEnd("line\n", {});
        },
        [&] { view.AppendAtEnd("more\n", {}); },  // smallest handle, at the end: the same picture
        [&] { bar->setValue(0); },                 // to the top
        [&] { bar->setValue(bar->maximum() / 2); },
        [&] { view.AppendAtEnd("back to the end\n", {}); },
        [&] { view.Clear(); },  // nothing to scroll
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i]();
        EXPECT_TRUE(onScreenMatches()) << "after step " << i;
    }
}

TEST(LogViewHiddenTest, ALogFilledWhileHiddenShowsItsEndOnceShown)
{
    LogView view;
    view.resize(300, 200);
    for (int i = 0; i < 500; ++i)
        view.AppendAtEnd("line " + std::to_string(i), "\n");
    DrainEvents();
    view.show();
    DrainEvents();
    QScrollBar* bar = view.verticalScrollBar();
    EXPECT_GT(bar->maximum(), 400);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(view.viewport()->rect().contains(view.CursorRect()));
}

}  // namespace

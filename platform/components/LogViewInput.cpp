// The log widget's answers to the user: moving the caret, selecting, the keys, the mouse and
// the context menu. What changes the text (typing, deleting, the clipboard, input methods)
// is in LogViewEditing.cpp.
#include "platform/components/LogView.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>

#include "platform/components/LogViewLineLayout.h"

namespace {

// Decides how far a double click reaches: an underscore joins, so "log_view" is one word, while
// "log-view" is two.
bool IsWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Qt menus show what follows a tab in the shortcut column. This is only a label: the key itself is
// handled in HandleStandardKey, not by the menu item.
QString WithShortcut(const QString& text, QKeySequence::StandardKey key)
{
    const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
    return shortcut.isEmpty() ? text : text + QLatin1Char('\t') + shortcut;
}

}  // namespace

// Which items are enabled is settled when the menu is built, from the selection, the read-only
// flag and the clipboard at that moment, so a menu should be built anew each time it is shown.
QMenu* LogView::CreateContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const bool selection = HasSelection();
    // The view is the context object of the connection, so the connection ends with the view even
    // if the menu lives longer.
    const auto add = [&](const QString& text, const char* name, bool enabled, auto action) {
        QAction* item = menu->addAction(text);
        item->setObjectName(QLatin1String(name));
        item->setEnabled(enabled);
        connect(item, &QAction::triggered, this, action);
    };
    add(WithShortcut(tr("Cu&t"), QKeySequence::Cut), "edit-cut", selection && !readOnly_, [this] { Cut(); });
    add(WithShortcut(tr("&Copy"), QKeySequence::Copy), "edit-copy", selection, [this] { Copy(); });
    add(WithShortcut(tr("&Paste"), QKeySequence::Paste), "edit-paste",
        !readOnly_ && !QGuiApplication::clipboard()->text().isEmpty(), [this] { Paste(); });
    add(tr("Delete"), "edit-delete", selection && !readOnly_, [this] { ReplaceSelection({}); });
    menu->addSeparator();
    add(WithShortcut(tr("Select All"), QKeySequence::SelectAll), "select-all", text_.Size() > 0,
        [this] { SelectAll(); });
    // The separator waits for the first extra action that still exists, so the menu does not end
    // in a bare separator when all of them are gone.
    bool separated = false;
    for (const QPointer<QAction>& action : extraActions_) {
        // The pointer turns null by itself once its action is destroyed; such entries stay in the
        // list and are passed over.
        if (!action)
            continue;
        if (!separated)
            menu->addSeparator();
        separated = true;
        // Adding an action to a menu does not hand over ownership, so the same action can appear
        // in the next menu after this one is deleted.
        menu->addAction(action);
    }
    return menu;
}

void LogView::AddContextMenuAction(QAction* action)
{
    extraActions_.emplace_back(action);
}

// Works out where a move from a byte offset would lead and leaves the caret alone, so that
// deletion can use it as well. Within a line the offset goes to UTF-16 units for the layout and
// back to bytes; a layout knows only its own line, so steps across a line break are handled apart.
size_t LogView::MovedOffset(size_t offset, Move move)
{
    const size_t line = text_.LineOf(offset);
    const size_t start = text_.LineStart(line);
    const size_t end = text_.LineEnd(line);
    switch (move) {
    case Move::Start:
        return 0;
    case Move::End:
        return text_.Size();
    case Move::NextChar:
    case Move::NextWord: {
        // From the end of a line a word move goes just to the start of the next line, the same as
        // a character move. On the last line the offset stays.
        if (offset >= end)
            return line + 1 < text_.LineCount() ? text_.LineStart(line + 1) : offset;
        const LineLayout& layout = LayoutOf(line);
        const int next = layout.layout.nextCursorPosition(
            layout.UnitOf(offset - start), move == Move::NextWord ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
        return start + layout.text.ByteOf(next);
    }
    case Move::PreviousChar:
    case Move::PreviousWord: {
        // The mirror case: from the start of a line both moves go to the end of the line before,
        // and on the first line the offset stays.
        if (offset <= start)
            return line > 0 ? text_.LineEnd(line - 1) : offset;
        const LineLayout& layout = LayoutOf(line);
        const int previous = layout.layout.previousCursorPosition(
            layout.UnitOf(offset - start),
            move == Move::PreviousWord ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
        return start + layout.text.ByteOf(previous);
    }
    // Home and End work on the row as shown, so in a wrapped line they stop at the wrap and not at
    // the ends of the whole line.
    case Move::RowStart: {
        const LineLayout& layout = LayoutOf(line);
        return start + layout.text.ByteOf(layout.RowOf(layout.UnitOf(offset - start)).textStart());
    }
    case Move::RowEnd: {
        const LineLayout& layout = LayoutOf(line);
        const QTextLine row = layout.RowOf(layout.UnitOf(offset - start));
        // If "hello world" wraps after the blank, the first row has start 0 and length 6. Position
        // 6 already belongs to the next row, so the blank at 5 is stepped over and the caret stops
        // at 5, still on this row.
        int rowEnd = row.textStart() + row.textLength();
        // A wrapped row ends before the blank it broke at.
        if (row.lineNumber() < layout.layout.lineCount() - 1 && rowEnd > row.textStart() &&
            layout.text.Text().at(rowEnd - 1).isSpace())
            --rowEnd;
        return start + layout.text.ByteOf(rowEnd);
    }
    }
    return offset;
}

// Keeping the anchor extends the selection to the new offset; otherwise the selection collapses
// there. The remembered x is not touched, so callers that move sideways must reset it themselves.
void LogView::MoveCaret(size_t offset, bool keepAnchor)
{
    caret_ = offset;
    if (!keepAnchor)
        anchor_ = offset;
    ShowCaret();
    ScrollToCaret();
    viewport()->update();
}

// Negative counts go up. Rows are those on screen, so a wrapped line takes several steps.
void LogView::MoveRows(qint64 rows, bool keepAnchor)
{
    EnsureRows();
    const quint64 row = RowOfOffset(caret_);
    // A negative value means that no x is remembered. Keeping the x of the first step lets the
    // caret pass through a short row and return to its old column on the next long one.
    const qreal x = preferredX_ >= 0 ? preferredX_ : XOfOffset(caret_);
    const qint64 last = static_cast<qint64>(rows_.RowCount()) - 1;
    // A move past either end stops at the first or last row: from row 3, 40 rows up gives row 0.
    const qint64 target = std::clamp<qint64>(static_cast<qint64>(row) + rows, 0, last);
    // If that leaves the row as it was, caret and selection stay untouched.
    if (static_cast<quint64>(target) != row)
        MoveCaret(OffsetAt(static_cast<quint64>(target), x), keepAnchor);
    preferredX_ = x;
}

// Returns true when the key belongs to the log, even if nothing changed, as with Paste in a
// read-only log. Only keys that return false go on to be treated as typing.
bool LogView::HandleStandardKey(QKeyEvent* event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return true;
    }
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        return true;
    }
    if (event->matches(QKeySequence::Cut)) {
        Cut();
        return true;
    }
    if (event->matches(QKeySequence::Paste)) {
        Paste();
        return true;
    }

    struct Step {
        QKeySequence::StandardKey key;
        Move move;
        bool select;
    };
    // Moves come in pairs that differ only in whether the anchor stays behind to select.
    static const Step steps[] = {
        {QKeySequence::MoveToNextChar, Move::NextChar, false},
        {QKeySequence::SelectNextChar, Move::NextChar, true},
        {QKeySequence::MoveToPreviousChar, Move::PreviousChar, false},
        {QKeySequence::SelectPreviousChar, Move::PreviousChar, true},
        {QKeySequence::MoveToNextWord, Move::NextWord, false},
        {QKeySequence::SelectNextWord, Move::NextWord, true},
        {QKeySequence::MoveToPreviousWord, Move::PreviousWord, false},
        {QKeySequence::SelectPreviousWord, Move::PreviousWord, true},
        {QKeySequence::MoveToStartOfLine, Move::RowStart, false},
        {QKeySequence::SelectStartOfLine, Move::RowStart, true},
        {QKeySequence::MoveToEndOfLine, Move::RowEnd, false},
        {QKeySequence::SelectEndOfLine, Move::RowEnd, true},
        {QKeySequence::MoveToStartOfDocument, Move::Start, false},
        {QKeySequence::SelectStartOfDocument, Move::Start, true},
        {QKeySequence::MoveToEndOfDocument, Move::End, false},
        {QKeySequence::SelectEndOfDocument, Move::End, true},
    };
    for (const Step& step : steps) {
        if (!event->matches(step.key))
            continue;
        EnsureRows();
        // With 5 to 9 selected, Right gives 9 and Left gives 5, whichever end the caret is on.
        // Word, row and document moves start from the caret even when there is a selection.
        size_t target = MovedOffset(caret_, step.move);
        // Left or right on a selection lands on its edge.
        if (!step.select && HasSelection() && step.move == Move::NextChar)
            target = std::max(anchor_, caret_);
        else if (!step.select && HasSelection() && step.move == Move::PreviousChar)
            target = std::min(anchor_, caret_);
        // A sideways move ends a run of vertical ones, so the next Up or Down takes its x from the
        // new caret.
        preferredX_ = -1;
        MoveCaret(target, step.select);
        return true;
    }

    struct RowStep {
        QKeySequence::StandardKey key;
        int direction;
        bool page;
        bool select;
    };
    static const RowStep rowSteps[] = {
        {QKeySequence::MoveToNextLine, 1, false, false},     {QKeySequence::SelectNextLine, 1, false, true},
        {QKeySequence::MoveToPreviousLine, -1, false, false}, {QKeySequence::SelectPreviousLine, -1, false, true},
        {QKeySequence::MoveToNextPage, 1, true, false},      {QKeySequence::SelectNextPage, 1, true, true},
        {QKeySequence::MoveToPreviousPage, -1, true, false},  {QKeySequence::SelectPreviousPage, -1, true, true},
    };
    for (const RowStep& step : rowSteps) {
        if (!event->matches(step.key))
            continue;
        EnsureRows();
        const int rows = step.page ? VisibleRows() : 1;
        // The view scrolls by as many rows as the caret then moves, so the caret keeps its height
        // in the view. At the ends of the range the scroll bar stops by itself.
        if (step.page)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + step.direction * rows);
        MoveRows(static_cast<qint64>(step.direction) * rows, step.select);
        return true;
    }

    if (event->matches(QKeySequence::Delete)) {
        DeleteForward();
        return true;
    }
    // Shift is allowed, so Shift+Backspace deletes one character too. With other modifiers the key
    // goes on to the checks below, where it may mean deleting a word.
    if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) {
        DeleteBackward();
        return true;
    }
    if (event->matches(QKeySequence::DeleteStartOfWord)) {
        // The anchor moves only if the deletion will really happen. In a read-only log
        // ReplaceSelection returns at once and would leave behind a selection the user never made.
        if (!HasSelection() && !readOnly_)
            anchor_ = MovedOffset(caret_, Move::PreviousWord);
        ReplaceSelection({});
        return true;
    }
    if (event->matches(QKeySequence::DeleteEndOfWord)) {
        // The same guard as for the word before. An existing selection is deleted as it is,
        // without being widened to a word.
        if (!HasSelection() && !readOnly_)
            anchor_ = MovedOffset(caret_, Move::NextWord);
        ReplaceSelection({});
        return true;
    }
    // Both kinds of separator become the one line break the log knows.
    if (event->matches(QKeySequence::InsertParagraphSeparator) || event->matches(QKeySequence::InsertLineSeparator)) {
        ReplaceSelection("\n");
        return true;
    }
    return false;
}

bool LogView::event(QEvent* event)
{
    // Qt sends this event before it looks for a matching shortcut. Accepting it makes the key
    // arrive as an ordinary key press instead of triggering an action of the window.
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys the text box handles itself are not shortcuts of the window.
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Printable keys are claimed in a read-only log too, so a single-letter shortcut does not
        // fire while the log has the focus.
        const bool typing = !text.isEmpty() && text.at(0).isPrint() &&
                            !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
        if (typing || key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) ||
            key->matches(QKeySequence::Paste) || key->matches(QKeySequence::SelectAll) ||
            key->matches(QKeySequence::Delete) || key->key() == Qt::Key_Backspace ||
            key->matches(QKeySequence::MoveToStartOfLine) || key->matches(QKeySequence::MoveToEndOfLine) ||
            key->matches(QKeySequence::MoveToStartOfDocument) || key->matches(QKeySequence::MoveToEndOfDocument)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void LogView::keyPressEvent(QKeyEvent* event)
{
    // Standard keys are tried before the event's text is looked at, so an editing key is not taken
    // for typing.
    if (HandleStandardKey(event)) {
        event->accept();
        return;
    }
    const QString text = event->text();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Ctrl with Alt is AltGr on some keyboards: that is typing.
    const bool control = (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) && !(modifiers & Qt::AltModifier);
    if (!control && !text.isEmpty() && text.at(0).isPrint()) {
        // In a read-only log the key is still accepted, so it is swallowed and not passed to the
        // parent widget.
        if (!readOnly_)
            InsertText(text);
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void LogView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // The column for Up and Down starts afresh from where the user clicked.
    preferredX_ = -1;
    // With Shift the anchor stays, so the click extends the selection that is already there.
    MoveCaret(OffsetAtPoint(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
    selectingWithMouse_ = true;
}

void LogView::mouseMoveEvent(QMouseEvent* event)
{
    // Both are checked: the press must have begun in the log, and the button must still be down.
    if (!selectingWithMouse_ || !(event->buttons() & Qt::LeftButton))
        return;
    // Above or below the rows in sight, the caret's row comes into sight: dragging scrolls.
    MoveCaret(OffsetAtPoint(event->position().toPoint()), true);
}

void LogView::mouseReleaseEvent(QMouseEvent* event)
{
    // The selection is handed over once, when the drag ends, and not at each move. The release
    // after a double click finds the flag unset and does nothing more.
    if (event->button() == Qt::LeftButton && selectingWithMouse_) {
        selectingWithMouse_ = false;
        CopyToSelectionClipboard();
    }
}

// Grows both ways from the clicked position. In "foo bar" a click at unit 5 selects units 4 to 7,
// "bar". A click at unit 3, between "foo" and the blank, still finds "foo" on its left.
void LogView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The word under the pointer, or the one character there when it is no word.
    const size_t offset = OffsetAtPoint(event->position().toPoint());
    const size_t line = text_.LineOf(offset);
    const size_t start = text_.LineStart(line);
    const LogViewLineText lineText(text_.Line(line));
    const QString& text = lineText.Text();
    const qsizetype unit = lineText.UnitOf(offset - start);
    qsizetype from = unit;
    qsizetype to = unit;
    while (from > 0 && IsWordCharacter(text.at(from - 1)))
        --from;
    while (to < text.size() && IsWordCharacter(text.at(to)))
        ++to;
    // Neither side was a word character, so the one unit to the right is taken: in "a + b" a click
    // at unit 2 selects the "+". At the end of the line nothing is left to take and the selection
    // is empty.
    if (from == to && to < text.size())
        ++to;
    anchor_ = start + lineText.ByteOf(from);
    caret_ = start + lineText.ByteOf(to);
    preferredX_ = -1;
    ShowCaret();
    viewport()->update();
    CopyToSelectionClipboard();
}

void LogView::contextMenuEvent(QContextMenuEvent* event)
{
    // The call to exec returns only when the menu has closed, so the menu can be freed at the end
    // of this scope.
    const std::unique_ptr<QMenu> menu(CreateContextMenu(this));
    menu->exec(event->globalPos());
}

#pragma once
// The log's widget: a multi-line text that stays quick with millions of lines. The text
// lives in one compact buffer; only the rows in sight are laid out and painted. Lines wrap
// at the widget's width, at word boundaries or, for a word too long for a row, anywhere.
// The user places the caret, selects with mouse and keys, types, deletes, pastes and
// copies as in any text box (LogViewInput.cpp, LogViewEditing.cpp).
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPointer>

#include <array>
#include <vector>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/components/LogViewRows.h"
#include "platform/components/LogViewText.h"

class QAction;
class QMenu;
struct LogViewLineLayout;

class LogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LogView(QWidget* parent = nullptr);
    ~LogView() override;

    // The whole text, lines separated by "\n" (UTF-8, as given), and its bytes [from, to).
    std::string Text() const { return text_.ToString(); }
    std::string TextBetween(size_t from, size_t to) const { return text_.Substring(from, to); }
    size_t TextSize() const { return text_.Size(); }
    size_t LineCount() const { return text_.LineCount(); }
    // Line access for searching and reading: a line's text without its "\n", the offset
    // where it starts, and the line that holds an offset.
    std::string LineText(size_t line) const { return std::string(text_.Line(line)); }
    size_t LineStart(size_t line) const { return text_.LineStart(line); }
    size_t LineOf(size_t offset) const { return text_.LineOf(offset); }
    // True while the text is empty or ends with a line break.
    bool AtLineStart() const { return text_.AtLineStart(); }

    // Replaces the text; the caret goes to its start.
    void SetText(std::string_view text);
    // Empties the text and gives its memory back.
    void Clear();
    // Appends `first` then `second` at the very end, leaves the caret behind them with
    // nothing selected, and brings the caret into sight once the event loop turns.
    void AppendAtEnd(std::string_view first, std::string_view second = {});
    // The same for the lines of `source`'s block `block`, each with its line break, kept as
    // a reference to the block while the text before it ends with a line break.
    void AppendBlockAtEnd(const LogViewBlockSource& source, size_t block);

    // Caret and selection as byte offsets into Text(); the selection lies between the two.
    size_t CaretOffset() const { return caret_; }
    size_t AnchorOffset() const { return anchor_; }
    bool HasSelection() const { return caret_ != anchor_; }
    // Moved back to the start of a character where they fall inside one.
    void SetSelection(size_t anchor, size_t caret);
    std::string SelectedText() const;
    void SelectAll();

    void Copy() const;
    void Cut();
    void Paste();
    // Replaces the selection, or inserts at the caret, as typing does ("\r\n" and "\r"
    // become "\n").
    void InsertText(const QString& text);

    bool IsReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);

    // Rows the whole text takes at the current width.
    quint64 RowCount();
    // Where the caret is drawn, in viewport coordinates.
    QRect CursorRect();
    // The standard edit menu (Cut, Copy, Paste, Delete, Select All) for the current state,
    // then the added actions; the caller owns it.
    QMenu* CreateContextMenu(QWidget* parent);
    // Appends an action (owned elsewhere, its shortcut shown) to every context menu after
    // the standard entries.
    void AddContextMenuAction(QAction* action);

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    using LineLayout = LogViewLineLayout;
    enum class Move { NextChar, PreviousChar, NextWord, PreviousWord, RowStart, RowEnd, Start, End };

    // Layout state
    void EnsureMetrics();
    void EnsureRows();
    void ScheduleSync();
    void Sync();
    void Appended(size_t lastLine);
    size_t FirstLineToMeasure(size_t line) const;
    float SingleRowWidth() const;  // a line of printable ASCII this wide surely fits one row
    void UpdateScrollBars();
    int VisibleRows() const;
    int RowsOf(size_t line);
    std::unique_ptr<LineLayout> BuildLayout(size_t line) const;
    LineLayout& LayoutOf(size_t line);

    // Caret geometry
    quint64 RowOfOffset(size_t offset);
    qreal XOfOffset(size_t offset);
    size_t OffsetAt(quint64 row, qreal x);
    size_t OffsetAtPoint(const QPoint& point);
    void ScrollToCaret();

    // Editing and moving
    size_t MovedOffset(size_t offset, Move move);
    void MoveCaret(size_t offset, bool keepAnchor);
    void MoveRows(qint64 rows, bool keepAnchor);
    void ReplaceSelection(std::string_view bytes);
    void DeleteBackward();
    void DeleteForward();
    bool HandleStandardKey(QKeyEvent* event);
    void ShowCaret();
    void CopyToSelectionClipboard() const;

    LogViewText text_;
    LogViewRows rows_;
    LogViewRows::Measure measure_;
    LogViewRows::Skip skip_;
    std::unordered_map<size_t, std::unique_ptr<LineLayout>> layouts_;

    size_t caret_ = 0;
    size_t anchor_ = 0;
    qreal preferredX_ = -1;  // kept while moving up and down
    bool readOnly_ = false;
    std::vector<QPointer<QAction>> extraActions_;

    bool metricsValid_ = false;
    int rowHeight_ = 1;
    int wrapWidth_ = 1;
    std::array<float, 256> advance_{};  // widths of the printable ASCII characters; others huge
    float widestAscii_ = 0;

    bool syncQueued_ = false;
    bool followCaret_ = false;
    bool selectingWithMouse_ = false;
    bool caretOn_ = false;
    QBasicTimer blinkTimer_;
};

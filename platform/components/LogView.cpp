// The log widget's state, layout and painting. What the user does with keys and mouse is
// in LogViewInput.cpp, what changes the text (typing, the clipboard) in LogViewEditing.cpp.
#include "platform/components/LogView.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/components/LogViewLineLayout.h"
#include "platform/components/LogViewScrollBar.h"

namespace {

constexpr int Margin = 4;  // between the frame and the text on every side
constexpr int CaretWidth = 1;
// On reaching this count LayoutOf drops the whole cache instead of choosing single entries.
constexpr size_t MaxCachedLayouts = 1024;
// The width given to characters that need a real layout to be measured (tabs, controls,
// anything beyond ASCII): far above any row, so such a line always takes the slow path.
constexpr float NeedsLayout = 1e9f;

}  // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // rows_.Update is given these two callbacks: one counts the rows of a line, the other names
    // the first line that really has to be measured.
    measure_ = [this](size_t line) { return RowsOf(line); };
    skip_ = [this](size_t line) { return FirstLineToMeasure(line); };
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setVerticalScrollBar(new LogViewScrollBar(Qt::Vertical));
    setHorizontalScrollBar(new LogViewScrollBar(Qt::Horizontal));
    // With both bars always shown, the viewport's width does not depend on the number of rows, so
    // wrapping cannot make a bar appear that would change the wrapping again.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
}

LogView::~LogView() = default;

void LogView::SetText(std::string_view text)
{
    text_.Assign(text);
    caret_ = anchor_ = 0;
    preferredX_ = -1;
    rows_.Invalidate(0);
    layouts_.clear();
    verticalScrollBar()->setValue(0);
    ScheduleSync();
}

void LogView::Clear()
{
    SetText({});
}

void LogView::AppendAtEnd(std::string_view first, std::string_view second)
{
    // Only the last line changes; the lines after it are new.
    const size_t lastLine = text_.LineCount() - 1;
    text_.Append(first);
    text_.Append(second);
    Appended(lastLine);
}

void LogView::AppendBlockAtEnd(const LogViewBlockSource& source, size_t block)
{
    const size_t lastLine = text_.LineCount() - 1;
    text_.AppendBlock(source, block);
    Appended(lastLine);
}

// Takes the index of the line that was last before the append. Rows are measured again from there
// on, while the layouts of earlier lines stay valid because their text and numbers are unchanged.
void LogView::Appended(size_t lastLine)
{
    rows_.Invalidate(lastLine);
    if (!layouts_.empty())
        layouts_.erase(lastLine);
    caret_ = anchor_ = text_.Size();
    preferredX_ = -1;
    // Only a request: Sync scrolls to the caret later, when the new rows are known.
    followCaret_ = true;
    ScheduleSync();
}

// Both ends are clamped to the text and aligned separately, so they may come in either order; the
// view then scrolls to the caret end, not the anchor.
void LogView::SetSelection(size_t anchor, size_t caret)
{
    const auto characterStart = [this](size_t offset) {
        offset = std::min(offset, text_.Size());
        const size_t line = text_.LineOf(offset);
        const size_t start = text_.LineStart(line);
        const LogViewLineText lineText(text_.Line(line));
        qsizetype unit = lineText.UnitOf(offset - start);
        // When the unit found begins past the offset, step back one. For offset 1 inside a leading
        // two-byte character, a unit starting at byte 2 is too far, and the one before it starts
        // at byte 0.
        if (lineText.ByteOf(unit) > offset - start)
            --unit;
        return start + lineText.ByteOf(unit);
    };
    anchor_ = characterStart(anchor);
    caret_ = characterStart(caret);
    preferredX_ = -1;
    ShowCaret();
    ScrollToCaret();
    viewport()->update();
}

std::string LogView::SelectedText() const
{
    return text_.Substring(std::min(anchor_, caret_), std::max(anchor_, caret_));
}

// The caret goes to the end without scrolling, so the rows in sight stay where they are.
void LogView::SelectAll()
{
    anchor_ = 0;
    caret_ = text_.Size();
    viewport()->update();
    CopyToSelectionClipboard();
}

void LogView::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    // Without the attribute, input methods do not compose text for a read-only log; paintEvent
    // hides the caret in that state.
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    viewport()->update();
}

quint64 LogView::RowCount()
{
    EnsureRows();
    return rows_.RowCount();
}

QRect LogView::CursorRect()
{
    EnsureRows();
    const size_t line = text_.LineOf(caret_);
    LineLayout& layout = LayoutOf(line);
    const int unit = layout.UnitOf(caret_ - text_.LineStart(line));
    const QTextLine row = layout.RowOf(unit);
    // Negative when the caret is above the view. If the line starts at row 100, the caret is in
    // its third row and the bar is at 95, this is 100 + 2 - 95 = 7.
    const qint64 rowInView = static_cast<qint64>(rows_.FirstRow(line)) + row.lineNumber() - verticalScrollBar()->value();
    const int x = Margin + static_cast<int>(std::floor(row.cursorToX(unit)));
    return QRect(x, Margin + static_cast<int>(rowInView * rowHeight_), CaretWidth, rowHeight_);
}

// ---- layout state ----

void LogView::EnsureMetrics()
{
    // A viewport narrower than its margins still gets a wrap width of 1, never zero or less.
    const int width = std::max(1, viewport()->width() - 2 * Margin);
    if (metricsValid_ && width == wrapWidth_)
        return;
    // A new width alone keeps the font's measurements; only a font change, which clears
    // metricsValid_, takes them again.
    if (!metricsValid_) {
        const QFontMetricsF metrics(font(), viewport());
        rowHeight_ = std::max(1, static_cast<int>(std::ceil(metrics.lineSpacing())));
        advance_.fill(NeedsLayout);
        widestAscii_ = 0;
        for (int c = 0x20; c < 0x7F; ++c) {
            advance_[static_cast<size_t>(c)] = static_cast<float>(metrics.horizontalAdvance(QChar(c)));
            widestAscii_ = std::max(widestAscii_, advance_[static_cast<size_t>(c)]);
        }
        metricsValid_ = true;
    }
    wrapWidth_ = width;
    // Row counts and cached layouts both depend on font and width, so either change discards them
    // all.
    rows_.Invalidate(0);
    layouts_.clear();
}

void LogView::EnsureRows()
{
    // This has to come first: it may invalidate the rows that the next line checks for
    // completeness.
    EnsureMetrics();
    if (rows_.MeasuredLines() == text_.LineCount())
        return;
    rows_.Update(text_.LineCount(), measure_, skip_);
    UpdateScrollBars();
}

// Appends only note what changed; the rows, scroll bars and the caret's place are brought
// up to date once per turn of the event loop, not once per line.
void LogView::ScheduleSync()
{
    if (syncQueued_)
        return;
    syncQueued_ = true;
    // The call is tied to this object, so Qt drops it if the widget is destroyed before the event
    // loop gets to it.
    QMetaObject::invokeMethod(this, [this] { Sync(); }, Qt::QueuedConnection);
}

void LogView::Sync()
{
    // Cleared before the visibility check, or a log hidden at this moment could never queue
    // another sync. followCaret_ stays set in that case, so the sync after showing still scrolls
    // to the caret.
    syncQueued_ = false;
    // Rows only matter on the screen: a log that is not shown (a run without the window)
    // just keeps its text, and is laid out once it is shown.
    if (!isVisible())
        return;
    EnsureRows();
    // EnsureRows returns early when no line needs measuring, so the bars are updated here in any
    // case.
    UpdateScrollBars();
    if (followCaret_) {
        followCaret_ = false;
        ScrollToCaret();
    }
    viewport()->update();
}

void LogView::UpdateScrollBars()
{
    const int visible = VisibleRows();
    const quint64 total = rows_.RowCount();
    // The range is the number of rows that do not fit: 1000 rows with 40 visible give 0 to 960.
    // The comparison prevents an unsigned wrap when all rows fit, and the bar's int range caps the
    // result.
    const quint64 hidden = total > static_cast<quint64>(visible) ? total - static_cast<quint64>(visible) : 0;
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, static_cast<int>(std::min<quint64>(hidden, INT_MAX)));
    bar->setPageStep(visible);
    bar->setSingleStep(1);
    // Lines wrap, so there is never anything to scroll sideways.
    horizontalScrollBar()->setRange(0, 0);
}

int LogView::VisibleRows() const
{
    // Counts whole rows only: a height of 500 with rows of 16 gives (500 - 4) / 16 = 31. At least
    // 1 is reported, so paging and scrolling work in a tiny view.
    return std::max(1, (viewport()->height() - Margin) / rowHeight_);
}

int LogView::RowsOf(size_t line)
{
    // A line of printable ASCII whose widths add up to well below the row fits in one row;
    // that is nearly every line of the log, measured without laying it out.
    const std::string_view bytes = text_.Line(line);
    const float limit = SingleRowWidth();
    float width = 0;
    // A single byte outside printable ASCII adds NeedsLayout and so pushes the sum over the limit.
    for (const char c : bytes)
        width += advance_[static_cast<unsigned char>(c)];
    if (width <= limit)
        return 1;
    const auto cached = layouts_.find(line);
    if (cached != layouts_.end())
        return cached->second->Rows();
    // This layout is discarded after counting. Caching it would fill memory with lines nobody
    // looks at and push out those on the screen.
    return BuildLayout(line)->Rows();
}

float LogView::SingleRowWidth() const
{
    // Summed advances can differ a little from a real layout's: keep a margin.
    return static_cast<float>(wrapWidth_ - 2) / 1.05f;
}

size_t LogView::FirstLineToMeasure(size_t line) const
{
    // Lines from a block source whose longest line fits a row take one row each, unread.
    const LogViewText::BoundedLines bounded = text_.BoundedLinesFrom(line);
    // Assumes the worst case, every character as wide as the widest: 80 characters of 7 pixels are
    // 560, within a limit of 600, so the lines up to `end` are skipped. Returning `line` itself
    // skips nothing.
    if (bounded.end > line && static_cast<float>(bounded.maxLength) * widestAscii_ <= SingleRowWidth())
        return bounded.end;
    return line;
}

std::unique_ptr<LogView::LineLayout> LogView::BuildLayout(size_t line) const
{
    return std::make_unique<LineLayout>(text_.Line(line), font(), viewport(), wrapWidth_, rowHeight_);
}

// The reference lasts only while the entry is cached. A call for another line may clear the cache,
// so finish with one line's layout before asking for the next.
LogView::LineLayout& LogView::LayoutOf(size_t line)
{
    const auto found = layouts_.find(line);
    if (found != layouts_.end())
        return *found->second;
    if (layouts_.size() >= MaxCachedLayouts)
        layouts_.clear();
    auto& slot = layouts_[line];
    slot = BuildLayout(line);
    return *slot;
}

// ---- caret geometry ----

quint64 LogView::RowOfOffset(size_t offset)
{
    // Needs up-to-date rows, which is why ScrollToCaret calls EnsureRows first. A line of one row
    // is answered without building its layout.
    const size_t line = text_.LineOf(offset);
    quint64 row = rows_.FirstRow(line);
    if (rows_.Rows(line) > 1) {
        const LineLayout& layout = LayoutOf(line);
        row += static_cast<quint64>(layout.RowOf(layout.UnitOf(offset - text_.LineStart(line))).lineNumber());
    }
    return row;
}

// The result is measured from the text's left edge, without Margin, as OffsetAt expects its x.
qreal LogView::XOfOffset(size_t offset)
{
    const size_t line = text_.LineOf(offset);
    const LineLayout& layout = LayoutOf(line);
    const int unit = layout.UnitOf(offset - text_.LineStart(line));
    return layout.RowOf(unit).cursorToX(unit);
}

size_t LogView::OffsetAt(quint64 row, qreal x)
{
    const LogViewRows::Position position = rows_.LineAtRow(row);
    const LineLayout& layout = LayoutOf(position.line);
    // The row is limited to those the layout really has, in case the row count and the layout
    // differ; an invalid row falls back to the line's start.
    const QTextLine line = layout.layout.lineAt(std::min(position.row, layout.layout.lineCount() - 1));
    const int unit = line.isValid() ? line.xToCursor(x) : 0;
    return text_.LineStart(position.line) + layout.text.ByteOf(unit);
}

size_t LogView::OffsetAtPoint(const QPoint& point)
{
    EnsureRows();
    // Floor, not integer division, so that points above the text give a negative row: y = 0 with
    // rows of 16 gives -4 / 16, row -1, where integer division would give 0. The clamp below then
    // keeps the result within the text.
    const qint64 rowInView = static_cast<qint64>(std::floor(static_cast<double>(point.y() - Margin) / rowHeight_));
    const qint64 last = static_cast<qint64>(rows_.RowCount()) - 1;
    const qint64 row = std::clamp<qint64>(verticalScrollBar()->value() + rowInView, 0, last);
    return OffsetAt(static_cast<quint64>(row), point.x() - Margin);
}

void LogView::ScrollToCaret()
{
    EnsureRows();
    const quint64 row = RowOfOffset(caret_);
    QScrollBar* bar = verticalScrollBar();
    const quint64 top = static_cast<quint64>(bar->value());
    const quint64 visible = static_cast<quint64>(VisibleRows());
    // Scrolls no further than needed and not at all if the row is in sight. With 30 visible rows
    // from 100, row 135 moves the top to 135 - 30 + 1 = 106, making it the last row.
    if (row < top)
        bar->setValue(static_cast<int>(row));
    else if (row >= top + visible)
        bar->setValue(static_cast<int>(std::min<quint64>(row - visible + 1, INT_MAX)));
}

// ---- caret ----

void LogView::ShowCaret()
{
    caretOn_ = true;
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    // Each tick toggles the caret, so a flash time of 1000 ms needs a 500 ms timer. Below 2 the
    // half would be 0 and the timer would fire without pause; the caret stays steady instead.
    if (hasFocus() && flashTime >= 2)
        blinkTimer_.start(flashTime / 2, this);
    else
        blinkTimer_.stop();
}

void LogView::CopyToSelectionClipboard() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // An empty selection leaves the selection clipboard's former content alone, and platforms
    // without such a clipboard are skipped.
    if (HasSelection() && clipboard->supportsSelection())
        clipboard->setText(QString::fromStdString(SelectedText()), QClipboard::Selection);
}

// ---- events ----

void LogView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // Makes EnsureMetrics measure the new font even though the width is the same.
        metricsValid_ = false;
        rows_.Invalidate(0);
        layouts_.clear();
        ScheduleSync();
    }
    QAbstractScrollArea::changeEvent(event);
}

void LogView::paintEvent(QPaintEvent* event)
{
    EnsureRows();
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const QRect area = event->rect();
    const qint64 top = verticalScrollBar()->value();
    // The maximum keeps an area starting in the top margin from counting as a row above the view.
    const qint64 firstRow = top + std::max(0, (area.top() - Margin) / rowHeight_);
    const qint64 lastRow = top + std::max(0, (area.bottom() - Margin) / rowHeight_);
    if (static_cast<quint64>(firstRow) >= rows_.RowCount())
        return;

    const size_t selectionStart = std::min(anchor_, caret_);
    const size_t selectionEnd = std::max(anchor_, caret_);
    const bool caretShown = hasFocus() && caretOn_ && !readOnly_;
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));

    // Starts with the line holding the first row to paint, which may itself begin above the area
    // when it wraps.
    for (size_t line = rows_.LineAtRow(static_cast<quint64>(firstRow)).line; line < text_.LineCount(); ++line) {
        const auto lineRow = static_cast<qint64>(rows_.FirstRow(line));
        if (lineRow > lastRow)
            break;
        // Negative offsets are normal here: a wrapped line starting 2 rows above the view is drawn
        // from there, and its upper rows fall outside the viewport.
        const QPointF origin(Margin, Margin + static_cast<double>(lineRow - top) * rowHeight_);
        const LineLayout& layout = LayoutOf(line);
        const size_t start = text_.LineStart(line);
        const size_t end = text_.LineEnd(line);
        // A selection starting exactly at the line's end counts, because it covers the line break;
        // one ending at the line's start does not, as it covers nothing of this line.
        const bool inSelection = selectionStart < selectionEnd && selectionStart <= end && selectionEnd > start;

        QVector<QTextLayout::FormatRange> selections;
        if (inSelection) {
            const int from = layout.UnitOf(std::max(selectionStart, start) - start);
            const int to = layout.UnitOf(std::min(selectionEnd, end) - start);
            if (to > from)
                selections.push_back({from, to - from, selected});
        }
        layout.layout.draw(&painter, origin, selections, area);
        if (inSelection && selectionEnd > end) {
            // The line break is selected too: a blank's width of highlight behind the line.
            const QTextLine lastRow = layout.layout.lineAt(layout.Rows() - 1);
            const qreal blank = QFontMetricsF(font(), viewport()).horizontalAdvance(QLatin1Char(' '));
            painter.fillRect(QRectF(origin.x() + lastRow.naturalTextWidth(), origin.y() + lastRow.y(), blank,
                                    rowHeight_),
                             palette().brush(QPalette::Highlight));
        }
        // Both bounds are inclusive, yet only one line matches, since the next one starts after
        // the line break.
        if (caretShown && caret_ >= start && caret_ <= end)
            layout.layout.drawCursor(&painter, origin, layout.UnitOf(caret_ - start), CaretWidth);
    }
}

void LogView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    // Catches up on the layout and scrolling that Sync left undone while the log was hidden.
    ScheduleSync();
}

void LogView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new width rewraps the text here. If only the height changed there is nothing to measure,
    // and the next call alone adapts the range and page step.
    EnsureRows();
    UpdateScrollBars();
}

void LogView::scrollContentsBy(int /*dx*/, int /*dy*/)
{
    // Rows are painted from the scroll bar's value: nothing to move, only to repaint.
    viewport()->update();
}

void LogView::focusInEvent(QFocusEvent* event)
{
    ShowCaret();
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void LogView::focusOutEvent(QFocusEvent* event)
{
    blinkTimer_.stop();
    // The caret disappears at once rather than staying in whatever blink phase it was in.
    caretOn_ = false;
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

void LogView::timerEvent(QTimerEvent* event)
{
    // Timers of the base class arrive here too and have to be passed on.
    if (event->timerId() != blinkTimer_.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    caretOn_ = !caretOn_;
    // Only the caret's surroundings are repainted; the extra pixel on each side covers the
    // rounding of x in CursorRect.
    viewport()->update(CursorRect().adjusted(-1, 0, 1, 0));
}

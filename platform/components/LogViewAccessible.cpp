/*
 * Lets Qt's accessibility layer read the log widget, and move its caret and selection, as a
 * multi-line text field. A factory registered with Qt builds an adapter for the widget; the
 * adapter keeps no copy of text, caret or selection and asks the view anew on each request.
 * Positions that come in from Qt pass through ByteOf before they reach the view, and positions the
 * view reports pass through UnitOf on the way out. Mixing the two kinds up goes unnoticed on pure
 * ASCII, where they are equal, and shows only with other text.
 */
#include "platform/components/LogViewAccessible.h"

#include <QAccessibleWidget>

#include <algorithm>

#include "platform/components/LogView.h"
#include "platform/components/LogViewUtf8.h"

namespace {

// Offsets here are UTF-16 units of the whole text, the log's are bytes of its UTF-8.
class LogViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LogViewAccessible(LogView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    // Qt finds the text methods through this cast. Without the first branch the object would count
    // as a plain widget with no text to read.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiLine = true;
        state.editable = !View()->IsReadOnly();
        state.readOnly = View()->IsReadOnly();
        state.selectableText = true;
        return state;
    }

    // Selection and caret
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // Both offsets are already zero here, which is the answer for an empty selection or an
        // index other than 0.
        if (selectionIndex != 0 || !View()->HasSelection())
            return;
        *startOffset = UnitOf(std::min(View()->AnchorOffset(), View()->CaretOffset()));
        *endOffset = UnitOf(std::max(View()->AnchorOffset(), View()->CaretOffset()));
    }
    int selectionCount() const override { return View()->HasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    // Collapses the selection onto the caret, so the caret stays where it is and only the anchor
    // moves.
    void removeSelection(int /*selectionIndex*/) override
    {
        View()->SetSelection(View()->CaretOffset(), View()->CaretOffset());
    }
    void setSelection(int /*selectionIndex*/, int startOffset, int endOffset) override
    {
        View()->SetSelection(ByteOf(startOffset), ByteOf(endOffset));
    }
    int cursorPosition() const override { return UnitOf(View()->CaretOffset()); }
    void setCursorPosition(int position) override
    {
        const size_t offset = ByteOf(position);
        View()->SetSelection(offset, offset);
    }

    // Text
    QString text(int startOffset, int endOffset) const override
    {
        return QString::fromStdString(View()->TextBetween(ByteOf(startOffset), ByteOf(endOffset)));
    }
    QString text(QAccessible::Text t) const override
    {
        return QAccessibleWidget::text(t);
    }
    int characterCount() const override { return UnitOf(View()->TextSize()); }

    // A line at a time without decoding the whole log; other boundaries as Qt finds them.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override
    {
        if (boundaryType != QAccessible::LineBoundary)
            return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
        const size_t line = View()->LineOf(ByteOf(offset));
        const size_t start = View()->LineStart(line);
        // The end is counted from the line's own units, not by a second pass over the text before
        // it. A line that starts at unit 10 and holds one ASCII letter and one emoji ends at 13,
        // since the emoji takes two units.
        const std::string text = View()->LineText(line);
        *startOffset = UnitOf(start);
        *endOffset = *startOffset + static_cast<int>(Utf16Length(text));
        return QString::fromStdString(text);
    }

    // Geometry: the caret's place is known; other characters are laid out only when shown.
    QRect characterRect(int offset) const override
    {
        if (offset != cursorPosition())
            return {};
        // The view gives the caret in viewport coordinates, while accessibility clients expect
        // screen coordinates.
        const QRect caret = View()->CursorRect();
        return QRect(View()->viewport()->mapToGlobal(caret.topLeft()), caret.size());
    }
    int offsetAtPoint(const QPoint& /*point*/) const override { return -1; }
    void scrollToSubstring(int startIndex, int endIndex) override { setSelection(0, startIndex, endIndex); }
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    // The cast holds because the factory builds this adapter only for widgets that Qt presents
    // under the class name LogView.
    LogView* View() const { return static_cast<LogView*>(widget()); }
    // Counts the units of all text before the byte: in "éa" byte 2 is unit 1, as "é" takes two
    // bytes but one unit.
    int UnitOf(size_t byte) const { return static_cast<int>(Utf16Length(View()->TextBetween(0, byte))); }
    // A negative position from outside counts as 0.
    size_t ByteOf(int unit) const { return ByteOffsetOfUnits(View()->Text(), std::max(0, unit)); }
};

// Returning null tells Qt that this factory does not serve the object, so that it goes on looking
// elsewhere.
QAccessibleInterface* LogViewAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("LogView") && object && object->isWidgetType())
        return new LogViewAccessible(static_cast<LogView*>(object));
    return nullptr;
}

}  // namespace

void InstallLogViewAccessibility()
{
    // The initializer of a local static runs once, so repeated calls do not register the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(LogViewAccessibleFactory);
        return true;
    }();
    (void)installed;
}

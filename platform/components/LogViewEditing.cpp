// The log widget's editing: typing and deleting, the clipboard and input methods. Each
// change replaces the selection and brings the rows, scroll bars and caret up to date.
#include "platform/components/LogView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>

#include <algorithm>

#include "platform/components/LogViewLineLayout.h"

namespace {

// What the user types or pastes, with its line breaks as the log keeps them.
std::string ToLogBytes(QString text)
{
    // The pair has to go first: if the lone "\r" were replaced before it, "a\r\nb" would become
    // "a\n\nb", with an empty line too many.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text.toStdString();
}

}  // namespace

void LogView::Copy() const
{
    // With nothing selected the clipboard keeps what it had.
    if (HasSelection())
        QGuiApplication::clipboard()->setText(QString::fromStdString(SelectedText()));
}

void LogView::Cut()
{
    if (readOnly_ || !HasSelection())
        return;
    // Copy comes first because it reads the selection that the next call removes.
    Copy();
    ReplaceSelection({});
}

void LogView::Paste()
{
    if (readOnly_)
        return;
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty())
        InsertText(text);
}

void LogView::InsertText(const QString& text)
{
    ReplaceSelection(ToLogBytes(text));
}

// The edits in this file end here. Empty bytes delete the selection, and an empty selection makes
// it a plain insertion at the caret.
void LogView::ReplaceSelection(std::string_view bytes)
{
    if (readOnly_)
        return;
    EnsureRows();
    const size_t from = std::min(anchor_, caret_);
    const size_t to = std::max(anchor_, caret_);
    // Both line numbers refer to the old text, so they are taken before Replace changes it.
    const size_t firstLine = text_.LineOf(from);
    const size_t lastLine = text_.LineOf(to);
    const auto inserted = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    text_.Replace(from, to, bytes);
    layouts_.clear();
    rows_.Splice(firstLine, lastLine - firstLine, inserted, measure_);
    // Caret and anchor meet after the new bytes: 3 bytes put in at offset 10 leave both at 13.
    caret_ = anchor_ = from + bytes.size();
    preferredX_ = -1;
    EnsureRows();
    UpdateScrollBars();
    ShowCaret();
    ScrollToCaret();
    viewport()->update();
}

// Selects what is to go by moving the anchor back, then removes it like any selection. At offset 0
// with nothing selected there is nothing to do.
void LogView::DeleteBackward()
{
    if (readOnly_)
        return;
    if (!HasSelection() && caret_ > 0) {
        const size_t line = text_.LineOf(caret_);
        const size_t start = text_.LineStart(line);
        if (caret_ == start) {
            anchor_ = caret_ - 1;  // the line break before
        } else {
            // One character back, a surrogate pair as one.
            const LogViewLineText lineText(text_.Line(line));
            // With the caret after an emoji that follows "a", unit 3 becomes 2, a low surrogate,
            // and then 1, so all four bytes of the emoji go. A combining accent is a unit of its
            // own and goes without its base letter.
            qsizetype unit = lineText.UnitOf(caret_ - start) - 1;
            if (unit > 0 && lineText.Text().at(unit).isLowSurrogate() && lineText.Text().at(unit - 1).isHighSurrogate())
                --unit;
            anchor_ = start + lineText.ByteOf(unit);
        }
    }
    if (HasSelection())
        ReplaceSelection({});
}

void LogView::DeleteForward()
{
    if (readOnly_)
        return;
    // At the end of a line this reaches the start of the next, so the line break goes. At the end
    // of the text the offset stays, the selection stays empty and nothing is deleted.
    if (!HasSelection())
        anchor_ = MovedOffset(caret_, Move::NextChar);
    if (HasSelection())
        ReplaceSelection({});
}

void LogView::inputMethodEvent(QInputMethodEvent* event)
{
    // Only committed text enters the log; text still being composed is not inserted.
    if (!readOnly_ && !event->commitString().isEmpty())
        InsertText(event->commitString());
    event->accept();
}

QVariant LogView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // CursorRect is not a const method, while Qt declares this query const.
    auto* self = const_cast<LogView*>(this);
    const size_t line = text_.LineOf(caret_);
    const size_t start = text_.LineStart(line);
    switch (query) {
    case Qt::ImEnabled:
        return !readOnly_;
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImCursorRectangle:
        return self->CursorRect();
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return static_cast<int>(LogViewLineText(text_.Line(line)).UnitOf(caret_ - start));
    case Qt::ImAnchorPosition: {
        // The surrounding text is only the caret's line, so an anchor on another line has no
        // position in it; the caret's position stands in.
        if (anchor_ < start || anchor_ > text_.LineEnd(line))
            return static_cast<int>(LogViewLineText(text_.Line(line)).UnitOf(caret_ - start));
        return static_cast<int>(LogViewLineText(text_.Line(line)).UnitOf(anchor_ - start));
    }
    case Qt::ImSurroundingText:
        return LogViewLineText(text_.Line(line)).Text();
    case Qt::ImCurrentSelection:
        return QString::fromStdString(SelectedText());
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// The log over QPlainTextEdit. Appending touches only the end of the document, so a
// long log does not slow down each new line.
#include "platform/components/Memo.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>

namespace {

QPlainTextEdit* EditOf(QWidget* widget)
{
    return static_cast<QPlainTextEdit*>(widget);
}

}  // namespace

TMemo::TMemo(TWinControl* parent) : TWinControl(parent, new QPlainTextEdit)
{
    QPlainTextEdit* edit = EditOf(Widget());
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A line wider than the field continues on the next row, spaces or not.
    edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setReadOnly(false);
}

void TMemo::Clear()
{
    EditOf(Widget())->clear();
}

void TMemo::AddLine(const std::string& line)
{
    QPlainTextEdit* edit = EditOf(Widget());
    QTextDocument* document = edit->document();
    // An empty last block means the text is empty or ends with a line break.
    const bool atLineStart = document->lastBlock().length() <= 1;
    const QString text = QString::fromStdString(line);
    // A caret already at the end moves along with the text inserted there; placing it
    // anew costs a layout per line.
    const QTextCursor caret = edit->textCursor();
    const bool caretAtEnd = caret.atEnd() && !caret.hasSelection();

    // The program's lines are not the user's to undo; keeping them would also make the
    // undo stack as large as the log.
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(atLineStart ? text + QLatin1Char('\n') : QLatin1Char('\n') + text);
    document->setUndoRedoEnabled(undo);
    if (!caretAtEnd)
        edit->setTextCursor(cursor);
    ScrollToCaretLater();
    if (OnLineAdded)
        OnLineAdded(line);
}

void TMemo::ScrollToCaretLater()
{
    // Once per pass of the event loop, not once per line: a data set appends sixteen.
    if (scrollQueued_)
        return;
    scrollQueued_ = true;
    QPlainTextEdit* edit = EditOf(Widget());
    QTimer::singleShot(0, edit, [this, edit] {
        scrollQueued_ = false;
        edit->ensureCursorVisible();
    });
}

std::string TMemo::Text() const
{
    // The raw text keeps non-breaking spaces; only the block separators become "\n".
    QString text = EditOf(Widget())->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text.toStdString();
}

void TMemo::SetText(const std::string& text)
{
    EditOf(Widget())->setPlainText(QString::fromStdString(text));
}

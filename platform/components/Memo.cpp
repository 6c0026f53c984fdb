// The log over LogView, which keeps the text compact and paints only the rows in sight:
// a line appended costs the same with ten lines in the log as with a million.
#include "platform/components/Memo.h"

#include <algorithm>

#include "platform/components/LogFindWindow.h"
#include "platform/components/LogView.h"
#include "platform/components/LogViewAccessible.h"
#include "platform/components/LogViewBlockSource.h"
#include "platform/components/LogViewUtf8.h"

TMemo::TMemo(TWinControl* parent) : TWinControl(parent, new LogView)
{
    new LogFindWindow(View());  // the log's child: Ctrl+F, F3, Shift+F3
    InstallLogViewAccessibility();
}

void TMemo::AddContextMenuAction(QAction* action)
{
    View()->AddContextMenuAction(action);
}

LogView* TMemo::View() const
{
    return static_cast<LogView*>(Widget());
}

void TMemo::Clear()
{
    View()->Clear();
}

void TMemo::AppendToView(const std::string& line)
{
    LogView* view = View();
    if (view->AtLineStart())
        view->AppendAtEnd(line, "\n");
    else
        view->AppendAtEnd("\n", line);
}

void TMemo::AddLine(const std::string& line)
{
    if (keepsText_)
        AppendToView(line);
    if (OnLinesAdded)
        OnLinesAdded(line + '\n');
}

namespace {

// Each line of `text`, whose lines are each followed by "\n", handed to `take` in turn.
template <class Take>
void ForEachLine(const std::string& text, Take&& take)
{
    std::string line;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        line.assign(text, start, end - start);
        take(line);
        start = end + 1;
    }
}

}  // namespace

void TMemo::AddLinesOf(const std::string& text)
{
    if (keepsText_)
        ForEachLine(text, [this](const std::string& line) { AppendToView(line); });
    if (!OnLinesAdded || text.empty())
        return;
    if (text.back() == '\n')
        OnLinesAdded(text);
    else
        OnLinesAdded(text + '\n');
}

void TMemo::AddLines(const LogViewBlockSource& source, size_t block)
{
    LogView* view = View();
    std::string text;
    if (!keepsText_ || !view->AtLineStart()) {
        // Behind a line without its break each line comes after a break, not before one.
        source.AppendBlockText(block, text);
        AddLinesOf(text);
        return;
    }
    view->AppendBlockAtEnd(source, block);
    if (!OnLinesAdded)
        return;
    source.AppendBlockText(block, text);
    OnLinesAdded(text);
}

void TMemo::SetKeepsText(bool keepsText)
{
    keepsText_ = keepsText;
}

std::string TMemo::Text() const
{
    return View()->Text();
}

void TMemo::SetText(const std::string& text)
{
    View()->SetText(text);
}

int TMemo::SelStart() const
{
    const LogView* view = View();
    const size_t start = std::min(view->CaretOffset(), view->AnchorOffset());
    return static_cast<int>(Utf16Length(view->TextBetween(0, start)));
}

int TMemo::SelLength() const
{
    const LogView* view = View();
    const size_t start = std::min(view->CaretOffset(), view->AnchorOffset());
    const size_t end = std::max(view->CaretOffset(), view->AnchorOffset());
    return static_cast<int>(Utf16Length(view->TextBetween(start, end)));
}

void TMemo::SetSelStart(int position)
{
    LogView* view = View();
    const size_t offset = ByteOffsetOfUnits(view->Text(), std::max(0, position));
    view->SetSelection(offset, offset);
}

bool TMemo::ReadOnly() const
{
    return View()->IsReadOnly();
}

void TMemo::SetReadOnly(bool readOnly)
{
    View()->SetReadOnly(readOnly);
}

bool LinesHold(const std::string& lines, const std::string& line)
{
    for (size_t at = lines.find(line); at != std::string::npos; at = lines.find(line, at + 1)) {
        const size_t end = at + line.size();
        if ((at == 0 || lines[at - 1] == '\n') && end < lines.size() && lines[end] == '\n')
            return true;
    }
    return false;
}

// The log over LogView, which keeps the text compact and paints only the rows in sight:
// a line appended costs the same with ten lines in the log as with a million.
#include "platform/components/Memo.h"

#include <algorithm>

#include "platform/components/LogView.h"
#include "platform/components/LogViewUtf8.h"

TMemo::TMemo(TWinControl* parent) : TWinControl(parent, new LogView) {}

LogView* TMemo::View() const
{
    return static_cast<LogView*>(Widget());
}

void TMemo::Clear()
{
    View()->Clear();
}

void TMemo::AddLine(const std::string& line)
{
    LogView* view = View();
    if (view->AtLineStart())
        view->AppendAtEnd(line, "\n");
    else
        view->AppendAtEnd("\n", line);
    if (OnLineAdded)
        OnLineAdded(line);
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

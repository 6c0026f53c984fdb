#pragma once
// The multi-line text the program appends its log to. The user may type into it;
// the program only clears it or appends one line at the very end. It holds the
// 1.8 million lines of a large download and stays responsive.
#include <functional>
#include <string>

#include "platform/components/Controls.h"

class LogView;
class LogViewBlockSource;
class QAction;

class TMemo : public TWinControl {
public:
    explicit TMemo(TWinControl* parent);

    void Clear();
    // While the text is empty or ends with a line break, appends the line and a line break;
    // otherwise appends a line break and the line. Leaves the caret behind the new text,
    // with nothing selected, and scrolls it into sight.
    void AddLine(const std::string& line);
    // AddLine for each line of `text`, whose lines are each followed by "\n".
    void AddLinesOf(const std::string& text);
    // AddLine for each line of `source`'s block `block`; the log keeps a reference to the
    // block, not its text, and `source` must outlive it (until Clear).
    void AddLines(const LogViewBlockSource& source, size_t block);

    // A log that keeps no text only passes its lines on (OnLinesAdded): for a run without
    // the window, whose memory must not grow with the download.
    void SetKeepsText(bool keepsText);
    // Whether lines appended now go nowhere: no text kept and no one listening.
    bool DiscardsLines() const { return !keepsText_ && !OnLinesAdded; }

    // The whole text, line breaks as "\n".
    std::string Text() const;
    // Replaces the text; the caret goes to its start.
    void SetText(const std::string& text);

    // The caret, or the start of the selection, in characters (UTF-16 units) from the start
    // of the text; SelLength is the length of the selection.
    int SelStart() const;
    int SelLength() const;
    // Places the caret with nothing selected.
    void SetSelStart(int position);

    // The log is not read-only: the user may type into it.
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);

    // Appends `action` (owned by the caller) to the log's context menu after the edit entries.
    void AddContextMenuAction(QAction* action);

    // Raised after the program appends lines (not for the user's typing), so that the log
    // can also be written elsewhere: `lines` holds them each followed by "\n", a whole block
    // at once, which spares a large download a call per line.
    std::function<void(const std::string& lines)> OnLinesAdded;

private:
    LogView* View() const;
    // The log's append rule for one line, in the view only.
    void AppendToView(const std::string& line);

    bool keepsText_ = true;
};

// Whether `lines` (each followed by "\n", as OnLinesAdded hands them on) holds `line` whole.
bool LinesHold(const std::string& lines, const std::string& line);

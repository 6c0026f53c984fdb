#pragma once
// The multi-line text the program appends its log to. The user may type into it;
// the program only clears it or appends one line at the very end.
#include <functional>
#include <string>

#include "platform/components/Controls.h"

class TMemo : public TWinControl {
public:
    explicit TMemo(TWinControl* parent);

    void Clear();
    // While the text is empty or ends with a line break, appends the line and a line break;
    // otherwise appends a line break and the line. Leaves the caret behind the new text.
    void AddLine(const std::string& line);

    // The whole text, line breaks as "\n".
    std::string Text() const;
    void SetText(const std::string& text);

    // Raised after each line the program appends (not for the user's typing), so that the
    // log can also be written elsewhere.
    std::function<void(const std::string& line)> OnLineAdded;

private:
    void ScrollToCaretLater();
    bool scrollQueued_ = false;
};

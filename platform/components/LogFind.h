#pragma once
// Finding text in the log, case-insensitively, line by line through the log's line access,
// so that 1.8 million lines are searched in a moment.
#include <QString>

#include <cstddef>
#include <optional>
#include <string>

class LogView;

struct LogMatch {
    size_t start = 0;  // byte offsets into the log's text
    size_t end = 0;
};

// A text to look for, prepared once for many lines.
class LogNeedle {
public:
    explicit LogNeedle(const QString& text);
    bool Empty() const { return bytes_.empty(); }
    // Byte offsets [start, end) in `line` of the first match at or after `from`, or of the
    // last match that starts before `before`.
    std::optional<LogMatch> FirstIn(const std::string& line, size_t from) const;
    std::optional<LogMatch> LastIn(const std::string& line, size_t before) const;

private:
    QString text_;
    std::string bytes_;  // UTF-8, ASCII letters folded to lower case
    bool ascii_ = true;  // then matching is byte-wise, folding ASCII letters only
};

// The next match after `from` (forward: starting at or after it; backward: starting before
// it), wrapping around the end of the log once.
std::optional<LogMatch> FindInLog(const LogView& view, const LogNeedle& needle, size_t from, bool forward);

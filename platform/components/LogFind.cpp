/*
 * Searches one line at a time, so no match can span a line break. A needle keeps both the original
 * text and folded UTF-8 bytes: pure ASCII needles are compared byte by byte, others through Qt on
 * a decoded line. The log search walks the lines cyclically from the starting offset and turns the
 * line's byte offsets into offsets in the whole text.
 */
#include "platform/components/LogFind.h"

#include <algorithm>

#include "platform/components/LogView.h"
#include "platform/components/LogViewUtf8.h"

namespace {

char FoldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

LogNeedle::LogNeedle(const QString& text) : text_(text)
{
    const QByteArray utf8 = text.toUtf8();
    bytes_.assign(utf8.constData(), static_cast<size_t>(utf8.size()));
    ascii_ = std::all_of(bytes_.begin(), bytes_.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::transform(bytes_.begin(), bytes_.end(), bytes_.begin(), FoldAscii);
}

std::optional<LogMatch> LogNeedle::FirstIn(const std::string& line, size_t from) const
{
    // A start past the end of the line is a plain miss, which also covers a column computed from
    // an offset beyond the text.
    if (bytes_.empty() || from > line.size())
        return std::nullopt;
    if (ascii_) {
        // An ASCII needle never matches inside a multi-byte character.
        const auto same = [](char a, char b) { return FoldAscii(a) == b; };
        const auto found = std::search(line.begin() + static_cast<std::ptrdiff_t>(from), line.end(), bytes_.begin(),
                                       bytes_.end(), same);
        if (found == line.end())
            return std::nullopt;
        const size_t start = static_cast<size_t>(found - line.begin());
        return LogMatch{start, start + bytes_.size()};
    }
    // Beyond ASCII, Qt's case folding on the line's characters.
    const LogViewLineText lineText(line);
    const qsizetype at = lineText.Text().indexOf(text_, lineText.UnitOf(from), Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    return LogMatch{lineText.ByteOf(at), lineText.ByteOf(at + text_.size())};
}

// There is no backward search: matches are walked from the line's start and the last one starting
// below `before` is kept.
std::optional<LogMatch> LogNeedle::LastIn(const std::string& line, size_t before) const
{
    if (bytes_.empty())
        return std::nullopt;
    if (!ascii_) {
        const LogViewLineText lineText(line);
        std::optional<LogMatch> last;
        for (qsizetype at = lineText.Text().indexOf(text_, 0, Qt::CaseInsensitive);
             at >= 0 && lineText.ByteOf(at) < before;
             at = lineText.Text().indexOf(text_, at + 1, Qt::CaseInsensitive))
            last = LogMatch{lineText.ByteOf(at), lineText.ByteOf(at + text_.size())};
        return last;
    }
    std::optional<LogMatch> last;
    size_t from = 0;
    while (auto match = FirstIn(line, from)) {
        if (match->start >= before)
            break;
        last = match;
        // Advancing by one byte keeps overlapping matches: "aa" in "aaa" with `before` 3 gives the
        // match at 1, not 0.
        from = match->start + 1;
    }
    return last;
}

std::optional<LogMatch> FindInLog(const LogView& view, const LogNeedle& needle, size_t from, bool forward)
{
    if (needle.Empty())
        return std::nullopt;
    const size_t lines = view.LineCount();
    const size_t firstLine = view.LineOf(std::min(from, view.TextSize()));
    const size_t column = from - view.LineStart(firstLine);
    // Every line once, the first one again at the end for the part not yet searched.
    for (size_t step = 0; step <= lines; ++step) {
        const size_t line = forward ? (firstLine + step) % lines : (firstLine + lines - step % lines) % lines;
        const std::string text = view.LineText(line);
        std::optional<LogMatch> match;
        if (forward)
            match = needle.FirstIn(text, step == 0 ? column : 0);
        else
            match = needle.LastIn(text, step == 0 ? column : text.size() + 1);
        if (match) {
            const size_t start = view.LineStart(line);
            return LogMatch{start + match->start, start + match->end};
        }
    }
    return std::nullopt;
}

/*
 * Converts between log lines and screen rows by counting one row per line and adding the extra
 * rows of the taller lines before it. Update extends the measured stretch and Splice repairs it
 * after an edit; both finish with Renumber, which restores the running totals that FirstRow and
 * LineAtRow rely on. Those lookups are binary searches, so tall_ must stay sorted by line and hold
 * no line at or past measured_.
 */
#include "platform/components/LogViewRows.h"

#include <algorithm>

namespace {

template <class Tall>
auto FirstAtOrAfter(std::vector<Tall>& tall, size_t line)
{
    return std::lower_bound(tall.begin(), tall.end(), line, [](const Tall& t, size_t l) { return t.line < l; });
}

}  // namespace

void LogViewRows::Invalidate(size_t line)
{
    if (line >= measured_)
        return;
    measured_ = line;
    tall_.erase(FirstAtOrAfter(tall_, line), tall_.end());
    // The last entry kept carries the whole total: with 4 extra rows before it and 3 rows of its
    // own, 4 + 3 - 1 = 6.
    extraRows_ = tall_.empty() ? 0 : tall_.back().extraBefore + tall_.back().rows - 1;
}

void LogViewRows::MeasureLines(size_t from, size_t to, const LogViewRows::Measure& rowsOf, const Skip& skip,
                               std::vector<Tall>& out) const
{
    for (size_t line = from; line < to; ++line) {
        if (skip) {
            // The result may lie past `to`, hence the second check. Lines jumped over get no
            // entry, which counts them as one row.
            line = skip(line);
            if (line >= to)
                break;
        }
        const int rows = rowsOf(line);
        if (rows > 1)
            out.push_back({line, static_cast<uint32_t>(rows), 0});
    }
}

// Lines already measured are not looked at again, so a line that changed has to go through
// Invalidate or Splice.
void LogViewRows::Update(size_t lineCount, const LogViewRows::Measure& rowsOf, const Skip& skip)
{
    if (lineCount <= measured_) {
        Invalidate(lineCount);
        return;
    }
    const size_t before = tall_.size();
    MeasureLines(measured_, lineCount, rowsOf, skip, tall_);
    measured_ = lineCount;
    Renumber(before);
}

void LogViewRows::Splice(size_t line, size_t removed, size_t inserted, const LogViewRows::Measure& rowsOf)
{
    if (line >= measured_)
        return;
    if (line + removed >= measured_) {
        // The edit reaches past the measured lines: measure from the edit on later.
        Invalidate(line);
        return;
    }
    const auto first = FirstAtOrAfter(tall_, line);
    const auto last = FirstAtOrAfter(tall_, line + removed + 1);
    const std::ptrdiff_t shift = static_cast<std::ptrdiff_t>(inserted) - static_cast<std::ptrdiff_t>(removed);
    for (auto it = last; it != tall_.end(); ++it)
        it->line = static_cast<size_t>(static_cast<std::ptrdiff_t>(it->line) + shift);
    std::vector<Tall> measuredNow;
    // Lines are measured under their new numbers, so `rowsOf` must already see the edited text.
    MeasureLines(line, line + inserted + 1, rowsOf, {}, measuredNow);
    const size_t index = static_cast<size_t>(first - tall_.begin());
    const auto at = tall_.erase(first, last);
    tall_.insert(at, measuredNow.begin(), measuredNow.end());
    measured_ = static_cast<size_t>(static_cast<std::ptrdiff_t>(measured_) + shift);
    Renumber(index);
}

void LogViewRows::Renumber(size_t from)
{
    uint64_t extra = from == 0 ? 0 : tall_[from - 1].extraBefore + tall_[from - 1].rows - 1;
    for (size_t i = from; i < tall_.size(); ++i) {
        tall_[i].extraBefore = extra;
        extra += tall_[i].rows - 1;
    }
    extraRows_ = extra;
}

uint64_t LogViewRows::FirstRow(size_t line) const
{
    const auto after = std::lower_bound(tall_.begin(), tall_.end(), line,
                                        [](const Tall& t, size_t l) { return t.line < l; });
    if (after == tall_.begin())
        return line;
    const Tall& previous = *(after - 1);
    return line + previous.extraBefore + previous.rows - 1;
}

int LogViewRows::Rows(size_t line) const
{
    const auto at = std::lower_bound(tall_.begin(), tall_.end(), line,
                                     [](const Tall& t, size_t l) { return t.line < l; });
    return at != tall_.end() && at->line == line ? static_cast<int>(at->rows) : 1;
}

LogViewRows::Position LogViewRows::LineAtRow(uint64_t row) const
{
    // Also keeps RowCount() - 1 below from wrapping around.
    if (measured_ == 0)
        return {};
    row = std::min(row, RowCount() - 1);
    // The last taller line that starts at or before the row.
    const auto after = std::upper_bound(tall_.begin(), tall_.end(), row,
                                        [](uint64_t r, const Tall& t) { return r < t.FirstRow(); });
    if (after == tall_.begin())
        return {static_cast<size_t>(row), 0};
    const Tall& tall = *(after - 1);
    const uint64_t first = tall.FirstRow();
    if (row < first + tall.rows)
        return {tall.line, static_cast<int>(row - first)};
    return {static_cast<size_t>(tall.line + 1 + (row - first - tall.rows)), 0};
}

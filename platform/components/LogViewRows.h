#pragma once
// How many screen rows each line of the log takes when it wraps, and where each line's
// first row is. Nearly every line fits one row, so only the taller ones are kept, in line
// order, each with the extra rows of the taller lines before it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class LogViewRows {
public:
    // Rows of one line at the current width, at least 1.
    using Measure = std::function<int(size_t line)>;
    // The first line from `line` on that must be measured: the lines before it take one row
    // each. Lets a long stretch of short lines go unread.
    using Skip = std::function<size_t(size_t line)>;

    // Lines from `line` on must be measured again (their text or numbering changed).
    void Invalidate(size_t line);
    // Measures the lines from the first unmeasured one up to `lineCount`.
    void Update(size_t lineCount, const Measure& rowsOf, const Skip& skip = {});
    // After an edit inside measured lines: lines [line, line + removed] became
    // [line, line + inserted]. Only those are measured; the rest move along.
    void Splice(size_t line, size_t removed, size_t inserted, const Measure& rowsOf);

    size_t MeasuredLines() const { return measured_; }
    // Of the measured lines.
    uint64_t RowCount() const { return measured_ + extraRows_; }
    // For a measured line, or MeasuredLines() for the row after the last.
    uint64_t FirstRow(size_t line) const;
    int Rows(size_t line) const;

    struct Position {
        size_t line = 0;
        int row = 0;  // within the line
    };
    // The line that shows `row` (clamped to the last row).
    Position LineAtRow(uint64_t row) const;

private:
    struct Tall {
        size_t line;
        uint32_t rows;
        uint64_t extraBefore;  // extra rows of the taller lines before this one
        uint64_t FirstRow() const { return line + extraBefore; }
    };

    void MeasureLines(size_t from, size_t to, const Measure& rowsOf, const Skip& skip, std::vector<Tall>& out) const;
    void Renumber(size_t from);  // recounts extraBefore from tall_[from] on

    std::vector<Tall> tall_;
    size_t measured_ = 0;
    uint64_t extraRows_ = 0;
};

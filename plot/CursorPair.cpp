/*
 * Keeps two optional cursor times, announces changes to them through Moved, and turns a time into
 * a table row. RowNearest starts from the row RowAtOrBefore finds and compares it with the next
 * one.
 */
#include "plot/CursorPair.h"

#include <algorithm>

#include "plot/TraceSource.h"

std::optional<double> CursorPair::Gap() const
{
    if (!first_ || !second_)
        return std::nullopt;
    return *second_ - *first_;
}

void CursorPair::SetFirst(double time)
{
    first_ = time;
    emit Moved();
}

void CursorPair::SetSecond(double time)
{
    second_ = time;
    emit Moved();
}

void CursorPair::ClearSecond()
{
    // Moved is emitted only when there was a second cursor to remove; the setters and Clear emit
    // it every time.
    if (!second_)
        return;
    second_.reset();
    emit Moved();
}

void CursorPair::Clear()
{
    first_.reset();
    second_.reset();
    emit Moved();
}

std::optional<size_t> RowAtOrBefore(const DataSetTable& table, double time, size_t rows)
{
    // Rows arrive in time order; the last one at or before the time.
    size_t low = 0, high = std::min(rows, table.Size());
    while (low < high) {
        // Rows below low are at or before the time, rows from high on are later. With times 10,
        // 20, 30 and time 25, low ends at 2 and row 1 is returned.
        const size_t middle = low + (high - low) / 2;
        if (ChartTime(table.Row(middle)) <= time)
            low = middle + 1;
        else
            high = middle;
    }
    if (low == 0)
        return std::nullopt;
    return low - 1;
}

std::optional<size_t> RowNearest(const DataSetTable& table, double time, size_t rows)
{
    rows = std::min(rows, table.Size());
    if (rows == 0)
        return std::nullopt;
    const std::optional<size_t> before = RowAtOrBefore(table, time, rows);
    if (!before)
        return size_t{0};
    const size_t after = *before + 1;
    if (after >= rows)
        return before;
    const double toBefore = time - ChartTime(table.Row(*before));
    const double toAfter = ChartTime(table.Row(after)) - time;
    // The strict comparison gives a tie to the earlier row.
    return toAfter < toBefore ? after : *before;
}

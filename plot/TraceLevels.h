#pragma once
// A trace's transitions at several levels of detail, so that a repaint draws about as many
// points as the plot has pixels, not a million. Level 0 holds every transition as the row of
// the table it came from (4 bytes; the table holds its time and value), or, for a trace that
// takes every row, nothing at all while the rows come in time order: level 0 is then the
// table itself. Each coarser level keeps, of every 16 points of the level below, the first,
// the lowest, the highest and the last, in time order, as rows of the table (4 bytes a point:
// the table already holds their times and values, and a million data sets would otherwise
// keep tens of megabytes of copies).
// A coarser level is drawn only where its blocks are narrower than a pixel, so the picture is
// the one of every transition.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <QVector>

#include <qcustomplot.h>

#include "plot/GrowingArray.h"
#include "plot/TraceSource.h"

// Room for `size` elements: exactly the first time, then at least twice what is held, so
// that a chart following a download in batches grows each array a few times, not once per
// batch.
template <class Items>
void ReserveFor(Items& items, size_t size)
{
    if (size > items.capacity())
        items.reserve(std::max(size, items.capacity() * 2));
}

class TraceLevels {
public:
    // `everyRow`: every row of the table is taken, in the table's order (from row 0 on).
    TraceLevels(const DataSetTable& table, TraceSource source, bool everyRow)
        : table_(&table), source_(source), takesEveryRow_(everyRow), rowsAreTable_(everyRow)
    {
    }

    // Level 0: every transition (or row), in time order.
    size_t Size() const { return rowsAreTable_ ? tableRows_ : rows_.size(); }
    uint32_t RowAt(size_t index) const { return rowsAreTable_ ? static_cast<uint32_t>(index) : rows_[index]; }
    bool TakesEveryRow() const { return takesEveryRow_; }
    double TimeOf(uint32_t row) const { return ChartTime(table_->Row(row)); }
    double ValueOf(uint32_t row) const { return source_.ValueOf(table_->Row(row)); }

    // Takes the transition at `row`, whose time is `time`; one earlier than the last is put in
    // its place in time. Inline: called for every transition of a download.
    void Add(uint32_t row, double time)
    {
        const size_t size = Size();
        if ((size > 0 && time < lastTime_) || (rowsAreTable_ && row != tableRows_))
            return Insert(row, time);
        changedFrom_ = changedFrom_ < size ? changedFrom_ : size;
        if (rowsAreTable_)
            ++tableRows_;
        else
            rows_.push_back(row);
        lastTime_ = time;
    }
    void Clear();
    // Brings the coarser levels up to date with the transitions taken.
    void Update();

    // The (time, value) points to draw of the times `from`..`to` shown across `pixels` pixels:
    // those of the coarsest level that is still finer than the pixels, plus one on either
    // side, so the trace enters and leaves the plot. `reachesEnd`: the last is the trace's last.
    QVector<QCPGraphData> PointsToDraw(double from, double to, int pixels, bool& reachesEnd) const;
    int Levels() const { return 1 + static_cast<int>(coarse_.size()); }
    // The transitions in the times `from`..`to` (after `from`, at or before `to`).
    size_t CountBetween(double from, double to) const { return FindRow(to, true) - FindRow(from, true); }

private:
    struct Coarse {
        GrowingArray<uint32_t> rows;        // the points, as rows of the table
        GrowingArray<uint32_t> blockStart;  // where each block's points begin
    };

    void Insert(uint32_t row, double time);
    // The first transition at or after `time`, or after it (`after`).
    size_t FindRow(double time, bool after) const;
    // Appends the first, lowest, highest and last of level 0's `count` rows from `start`, in
    // time order.
    void SummarizeRows(size_t start, size_t count, GrowingArray<uint32_t>& out) const;
    // The (time, value) points of `rows[begin..end)`.
    QVector<QCPGraphData> PointsOfRows(const uint32_t* rows, size_t begin, size_t end) const;

    const DataSetTable* table_;
    TraceSource source_;
    const bool takesEveryRow_;
    // Level 0 is the table's rows 0..tableRows_-1: every row taken so far came in time order.
    bool rowsAreTable_;
    size_t tableRows_ = 0;
    GrowingArray<uint32_t> rows_;  // level 0 otherwise
    std::vector<Coarse> coarse_;  // levels 1, 2, ...
    double lastTime_ = 0;         // of level 0's last transition
    size_t changedFrom_ = 0;      // the first transition of level 0 taken or moved since the last Update
};

#include "plot/TraceLevels.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace {

// Points of a level summarized by one block of the next.
constexpr size_t Fan = 16;
// A level this small is drawn as it is: no coarser one is kept.
constexpr size_t LevelFloor = 2048;

// Of `count` values, the positions of the first, the lowest, the highest and the last, in
// order and each once; returns how many.
template <class ValueAt>
size_t Extremes(size_t count, ValueAt valueAt, std::array<size_t, 4>& picks)
{
    size_t lowest = 0, highest = 0;
    double low = valueAt(0), high = low;
    for (size_t i = 1; i < count; ++i) {
        const double value = valueAt(i);
        if (value < low) {
            low = value;
            lowest = i;
        } else if (value > high) {
            high = value;
            highest = i;
        }
    }
    size_t taken = 0, next = 0;
    for (const size_t index : {size_t{0}, std::min(lowest, highest), std::max(lowest, highest), count - 1}) {
        if (index >= next) {
            picks[taken++] = index;
            next = index + 1;
        }
    }
    return taken;
}

}  // namespace

void TraceLevels::Insert(uint32_t row, double time)
{
    // After every transition of the same time, as the data set arrived after them.
    if (rowsAreTable_) {
        // From now on level 0 needs its own order.
        rows_.resize(tableRows_);
        std::iota(rows_.begin(), rows_.end(), uint32_t{0});
        rowsAreTable_ = false;
    }
    const size_t place = FindRow(time, true);
    rows_.insert(rows_.begin() + place, row);
    changedFrom_ = std::min(changedFrom_, place);
}

void TraceLevels::Clear()
{
    rows_ = {};
    rowsAreTable_ = takesEveryRow_;
    tableRows_ = 0;
    coarse_.clear();
    lastTime_ = 0;
    changedFrom_ = 0;
}

size_t TraceLevels::FindRow(double time, bool after) const
{
    size_t low = 0, high = Size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        const double t = TimeOf(RowAt(middle));
        if (after ? t <= time : t < time)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void TraceLevels::SummarizeRows(size_t start, size_t count, GrowingArray<uint32_t>& out) const
{
    const auto rowOf = [this, start](size_t i) { return RowAt(start + i); };
    std::array<size_t, 4> picks{};
    const size_t taken = Extremes(count, [this, &rowOf](size_t i) { return ValueOf(rowOf(i)); }, picks);
    for (size_t i = 0; i < taken; ++i)
        out.push_back(rowOf(picks[i]));
}

void TraceLevels::Update()
{
    size_t from = changedFrom_;  // the first point changed in the level below
    for (size_t k = 0;; ++k) {   // coarse_[k] summarizes level k
        const size_t below = k == 0 ? Size() : coarse_[k - 1].rows.size();
        if (below <= LevelFloor) {
            coarse_.resize(k);
            break;
        }
        if (k == coarse_.size()) {
            coarse_.emplace_back();
            from = 0;
        }
        Coarse& level = coarse_[k];
        // The blocks from the one holding the first changed point on are summarized again.
        const size_t block = from / Fan;
        const size_t keep = block < level.blockStart.size() ? level.blockStart[block] : level.rows.size();
        level.blockStart.resize(block);
        level.rows.resize(keep);
        ReserveFor(level.rows, keep + (below - block * Fan + Fan - 1) / Fan * 4);
        for (size_t start = block * Fan; start < below; start += Fan) {
            level.blockStart.push_back(static_cast<uint32_t>(level.rows.size()));
            const size_t count = std::min(Fan, below - start);
            if (k == 0) {
                SummarizeRows(start, count, level.rows);
            } else {
                const uint32_t* rows = coarse_[k - 1].rows.data() + start;
                std::array<size_t, 4> picks{};
                const size_t taken = Extremes(count, [this, rows](size_t i) { return ValueOf(rows[i]); }, picks);
                for (size_t i = 0; i < taken; ++i)
                    level.rows.push_back(rows[picks[i]]);
            }
        }
        from = keep;
    }
    changedFrom_ = Size();
}

QVector<QCPGraphData> TraceLevels::PointsOfRows(const uint32_t* rows, size_t begin, size_t end) const
{
    QVector<QCPGraphData> out;
    out.reserve(static_cast<qsizetype>(end - begin) + 1);
    QCPGraphData point(0, 0);  // filled in for each row: its constructor is not inline
    for (size_t i = begin; i < end; ++i) {
        const uint32_t row = rows ? rows[i] : RowAt(i);
        point.key = TimeOf(row);
        point.value = ValueOf(row);
        out.append(point);
    }
    return out;
}

QVector<QCPGraphData> TraceLevels::PointsToDraw(double from, double to, int pixels, bool& reachesEnd) const
{
    const size_t dense = Fan * static_cast<size_t>(std::max(pixels, 1));
    // Level 0 where it is not denser than that.
    const size_t firstRow = FindRow(from, false), endRow = FindRow(to, true);
    if (coarse_.empty() || endRow - firstRow < dense) {
        const size_t begin = firstRow - (firstRow > 0 ? 1 : 0);
        const size_t end = endRow + (endRow < Size() ? 1 : 0);
        reachesEnd = end == Size();
        return PointsOfRows(nullptr, begin, end);
    }
    const GrowingArray<uint32_t>* rows = nullptr;
    size_t begin = 0, end = 0;
    for (size_t k = 0;; ++k) {
        rows = &coarse_[k].rows;
        begin = static_cast<size_t>(
            std::lower_bound(rows->begin(), rows->end(), from,
                             [this](uint32_t row, double t) { return TimeOf(row) < t; }) -
            rows->begin());
        end = static_cast<size_t>(
            std::upper_bound(rows->begin(), rows->end(), to,
                             [this](double t, uint32_t row) { return t < TimeOf(row); }) -
            rows->begin());
        if (k + 1 == coarse_.size() || end - begin < dense)
            break;
    }
    begin -= begin > 0 ? 1 : 0;
    end += end < rows->size() ? 1 : 0;
    reachesEnd = end == rows->size();
    return PointsOfRows(rows->data(), begin, end);
}

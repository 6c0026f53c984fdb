/*
 * Answers which bits change, and when, over the rows of a table put in time order. Take adds new
 * rows, with Insert placing the late ones, and Update then rebuilds the block summaries from the
 * first position that moved. Between, FirstChange and LastChange use those summaries to skip
 * through long ranges, where level -1 stands for the single positions. ColumnsOf turns a time
 * range into pixel columns by way of FindTime and Between.
 */
#include "plot/BitChanges.h"

#include <algorithm>
#include <numeric>

namespace {

// Elements of a level summarized by one block of the next.
constexpr size_t Fan = 16;

}  // namespace

// Outputs start at bit 0, inputs at 16 and alarms at 32. Other kinds give -1, which must not reach
// the searches and CountChanges, as they shift by the bit.
int BitChanges::BitOf(const TraceSource& source)
{
    switch (source.kind) {
    case TraceSource::Kind::Output:
        return source.index;
    case TraceSource::Kind::Input:
        return 16 + source.index;
    case TraceSource::Kind::Alarm:
        return 32 + source.index;
    default:
        return -1;
    }
}

double BitChanges::TimeAt(size_t position) const
{
    const uint32_t row = RowAt(position);
    return ChartTime(table_->Row(row));
}

uint64_t BitChanges::ChangesAt(size_t position) const
{
    const uint32_t row = RowAt(position);
    // The first row has none before it and counts as a change of all bits. Other rows are compared
    // with the row before them in the table, even where time order puts a different one in front.
    return row == 0 ? ~uint64_t{0} : BitsOf(table_->Row(row)) ^ BitsOf(table_->Row(row - 1));
}

size_t BitChanges::FindTime(double time, bool after) const
{
    // Binary search, which relies on the positions being in time order. With times 1, 2, 2, 3 and
    // time 2 it gives position 1, or 3 with `after`; size_ means that no position qualifies.
    size_t low = 0, high = size_;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        const double t = TimeAt(middle);
        if (after ? t <= time : t < time)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void BitChanges::Clear()
{
    size_ = 0;
    inTableOrder_ = true;
    order_ = {};
    lastTime_ = 0;
    levels_.clear();
}

void BitChanges::Insert(uint32_t row, double time)
{
    // After every row of the same time, as it arrived after them.
    if (inTableOrder_) {
        // Until the first late row a position equals its row number, and no order is stored. It is
        // written out here before the flag changes, because the search below already depends on
        // it.
        order_.resize(size_);
        std::iota(order_.begin(), order_.end(), uint32_t{0});
        inTableOrder_ = false;
    }
    order_.insert(order_.begin() + FindTime(time, true), row);
    ++size_;
}

void BitChanges::Take(size_t to)
{
    size_t changedFrom = size_;
    for (size_t row = size_; row < to; ++row) {
        const double time = ChartTime(table_->Row(row));
        // lastTime_ stays the latest time seen, since late rows leave it alone; an equal time is
        // not late and is simply appended.
        if (row > 0 && time < lastTime_) {
            // Looked up before the insertion, this is the place the row will get. Everything from
            // there on shifts by one, so the smallest such place is where the summaries stop being
            // valid.
            changedFrom = std::min(changedFrom, FindTime(time, true));
            Insert(static_cast<uint32_t>(row), time);
            continue;
        }
        if (!inTableOrder_)
            order_.push_back(static_cast<uint32_t>(row));
        ++size_;
        lastTime_ = time;
    }
    Update(changedFrom);
}

// Blocks before the one that holds the changed element are kept, the others are built again. With
// 300 positions changed from 40 on, the first level keeps blocks 0 and 1 and rebuilds 2 to 18; the
// next level rebuilds both of its blocks.
void BitChanges::Update(size_t from)
{
    size_t changed = from;  // the first element changed in the level below
    for (size_t k = 0;; ++k) {
        const int below = static_cast<int>(k) - 1;
        const size_t count = LevelSize(below);
        // Sixteen elements or fewer need no summary above them; higher levels left from a larger
        // size are dropped.
        if (count <= Fan) {
            levels_.resize(k);
            break;
        }
        if (k == levels_.size()) {
            levels_.emplace_back();
            // A new level has no blocks to keep, so it is built from the start.
            changed = 0;
        }
        GrowingArray<Counts>& level = levels_[k];
        const size_t block = changed / Fan;
        level.resize(block);
        const size_t blocks = (count + Fan - 1) / Fan;
        // Asks for at least twice the room when it runs out, so that many small additions seldom
        // need more.
        if (blocks > level.capacity())
            level.reserve(std::max(blocks, level.capacity() * 2));
        for (size_t b = block; b < blocks; ++b) {
            Counts counts;
            for (size_t i = b * Fan; i < std::min(count, b * Fan + Fan); ++i)
                counts.Add(Element(below, i));
            level.push_back(counts);
        }
        changed = block;
    }
}

BitChanges::Counts BitChanges::Between(size_t from, size_t to) const
{
    // Whole blocks where they fit, single elements at the ragged ends of each level.
    Counts counts;
    // From 10 to 50 with one level, this adds positions 10 to 15, then 49 and 48, and then blocks
    // 1 and 2 in place of the 32 positions between. An empty range gives empty counts.
    size_t low = from, high = to;
    for (int level = -1; low < high; ++level) {
        if (level + 1 >= static_cast<int>(levels_.size())) {
            for (size_t i = low; i < high; ++i)
                counts.Add(Element(level, i));
            break;
        }
        while (low < high && low % Fan != 0)
            counts.Add(Element(level, low++));
        while (low < high && high % Fan != 0)
            counts.Add(Element(level, --high));
        low /= Fan;
        high /= Fan;
    }
    return counts;
}

size_t BitChanges::FirstChange(size_t from, size_t to, int bit) const
{
    const uint64_t mask = uint64_t{1} << bit;
    for (size_t position = from; position < to;) {
        // The largest block that starts here and ends within the range.
        int level = -1;
        size_t span = 1;
        while (level + 1 < static_cast<int>(levels_.size()) && position % (span * Fan) == 0 &&
               position + span * Fan <= to) {
            span *= Fan;
            ++level;
        }
        size_t index = position / span;
        // A block without the bit is skipped whole.
        if (!(Element(level, index).ones & mask)) {
            position += span;
            continue;
        }
        // Down to the first position of the block where the bit changes.
        for (; level >= 0; --level) {
            size_t child = index * Fan;
            const size_t end = std::min(child + Fan, LevelSize(level - 1));
            // The last child is not tested: the block has the bit, so if the others lack it, it
            // must be there.
            while (child + 1 < end && !(Element(level - 1, child).ones & mask))
                ++child;
            index = child;
        }
        return index;
    }
    return to;
}

size_t BitChanges::LastChange(size_t from, size_t to, int bit) const
{
    const uint64_t mask = uint64_t{1} << bit;
    // Here `end` is exclusive: 48 with a span of 16 is block 2, positions 32 to 47. When nothing
    // is found the result is `to`, as in FirstChange.
    for (size_t end = to; end > from;) {
        // The largest block that ends here and starts within the range.
        int level = -1;
        size_t span = 1;
        while (level + 1 < static_cast<int>(levels_.size()) && end % (span * Fan) == 0 && end - from >= span * Fan) {
            span *= Fan;
            ++level;
        }
        size_t index = end / span - 1;
        if (!(Element(level, index).ones & mask)) {
            end -= span;
            continue;
        }
        // Down to the last position of the block where the bit changes.
        for (; level >= 0; --level) {
            const size_t first = index * Fan;
            size_t child = std::min(first + Fan, LevelSize(level - 1)) - 1;
            while (child > first && !(Element(level - 1, child).ones & mask))
                --child;
            index = child;
        }
        return index;
    }
    return to;
}

size_t BitChanges::CountChanges(size_t from, size_t to, int bit) const
{
    size_t count = 0;
    // Visits each position without using the summaries, so its cost grows with the range.
    for (size_t position = from; position < to; ++position)
        count += (ChangesAt(position) >> bit) & 1u;
    return count;
}

BitColumns ColumnsOf(const BitChanges& changes, double from, double to, int pixels)
{
    BitColumns columns;
    // At least one column, which also keeps the width from being divided by 0.
    const size_t count = static_cast<size_t>(std::max(pixels, 1));
    columns.from = from;
    columns.width = (to - from) / static_cast<double>(count);
    columns.edges.reserve(count + 1);
    // Neighbouring columns share an edge, so a change exactly on it counts in the right-hand one
    // only.
    for (size_t c = 0; c < count; ++c)
        columns.edges.push_back(changes.FindTime(columns.Start(c), false));
    // The last edge lies after the changes at `to` itself, which would otherwise be lost; the
    // maximum keeps it from falling before the last column's start.
    columns.edges.push_back(std::max(columns.edges.back(), changes.FindTime(to, true)));
    columns.counts.reserve(count);
    for (size_t c = 0; c < count; ++c)
        columns.counts.push_back(changes.Between(columns.edges[c], columns.edges[c + 1]));
    return columns;
}

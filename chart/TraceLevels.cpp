#include "chart/TraceLevels.h"

#include <algorithm>

namespace {

// Rows of a level summarized by one block of the next.
constexpr size_t Fan = 16;
// A level this small is drawn as it is: no coarser one is kept.
constexpr size_t LevelFloor = 2048;

}  // namespace

void TraceLevels::Add(uint32_t row, double time)
{
    std::vector<uint32_t>& rows = levels_[0].rows;
    if (rows.empty() || time >= lastTime_) {
        changedFrom_ = std::min(changedFrom_, rows.size());
        rows.push_back(row);
        lastTime_ = time;
        return;
    }
    // After every transition of the same time, as the data set arrived after them.
    alternates_ = false;
    const size_t place = Find(rows, time, true);
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(place), row);
    changedFrom_ = std::min(changedFrom_, place);
}

void TraceLevels::Clear()
{
    levels_.assign(1, Level{});
    lastTime_ = 0;
    alternates_ = true;
    changedFrom_ = 0;
}

size_t TraceLevels::Find(const std::vector<uint32_t>& rows, double time, bool after) const
{
    const auto place = after ? std::upper_bound(rows.begin(), rows.end(), time,
                                                [this](double t, uint32_t row) { return t < TimeOf(row); })
                             : std::lower_bound(rows.begin(), rows.end(), time,
                                                [this](uint32_t row, double t) { return TimeOf(row) < t; });
    return static_cast<size_t>(place - rows.begin());
}

void TraceLevels::Summarize(const uint32_t* block, size_t count, bool alternating, std::vector<uint32_t>& out) const
{
    size_t lowest = 0, highest = 0;
    if (alternating && count > 1) {
        // The first two rows hold both values; no row needs to be read.
        out.push_back(block[0]);
        out.push_back(block[1]);
        if (count > 2)
            out.push_back(block[count - 1]);
        return;
    }
    double low = ValueOf(block[0]), high = low;
    for (size_t i = 1; i < count; ++i) {
        const double value = ValueOf(block[i]);
        if (value < low) {
            low = value;
            lowest = i;
        } else if (value > high) {
            high = value;
            highest = i;
        }
    }
    size_t next = 0;  // the first index not yet taken
    for (const size_t index : {size_t{0}, std::min(lowest, highest), std::max(lowest, highest), count - 1}) {
        if (index >= next) {
            out.push_back(block[index]);
            next = index + 1;
        }
    }
}

void TraceLevels::Update()
{
    size_t from = changedFrom_;  // the first row changed in the level below
    for (size_t k = 1;; ++k) {
        const size_t below = levels_[k - 1].rows.size();
        if (below <= LevelFloor) {
            levels_.resize(k);
            break;
        }
        if (k == levels_.size()) {
            levels_.emplace_back();
            from = 0;
        }
        const uint32_t* source = levels_[k - 1].rows.data();
        const bool alternating = k == 1 && source_.IsBit() && alternates_;
        Level& level = levels_[k];
        // The blocks from the one holding the first changed row on are summarized again.
        const size_t block = from / Fan;
        const size_t keep = block < level.blockStart.size() ? level.blockStart[block] : level.rows.size();
        level.blockStart.resize(block);
        level.rows.resize(keep);
        for (size_t start = block * Fan; start < below; start += Fan) {
            level.blockStart.push_back(static_cast<uint32_t>(level.rows.size()));
            Summarize(source + start, std::min(Fan, below - start), alternating, level.rows);
        }
        from = keep;
    }
    changedFrom_ = levels_[0].rows.size();
}

std::vector<uint32_t> TraceLevels::RowsToDraw(double from, double to, int pixels, bool& reachesEnd) const
{
    const size_t dense = Fan * static_cast<size_t>(std::max(pixels, 1));
    size_t k = 0;
    while (k + 1 < levels_.size()) {
        const std::vector<uint32_t>& rows = levels_[k].rows;
        if (Find(rows, to, true) - Find(rows, from, false) < dense)
            break;
        ++k;
    }
    const std::vector<uint32_t>& rows = levels_[k].rows;
    size_t begin = Find(rows, from, false);
    size_t end = Find(rows, to, true);
    begin -= begin > 0 ? 1 : 0;
    end += end < rows.size() ? 1 : 0;
    reachesEnd = end == rows.size();
    return std::vector<uint32_t>(rows.begin() + static_cast<std::ptrdiff_t>(begin),
                                 rows.begin() + static_cast<std::ptrdiff_t>(end));
}

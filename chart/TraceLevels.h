#pragma once
// A trace's transitions as rows of the table (4 bytes each; the table holds their times and
// values), at several levels of detail, so that a repaint draws about as many points as the
// plot has pixels, not a million. Level 0 holds every transition; each coarser level keeps, of
// every 16 rows of the level below, the first, the lowest, the highest and the last, in time
// order. A coarser level is drawn only where its blocks are narrower than a pixel, so the
// picture is the one of every transition.
#include <cstdint>
#include <vector>

#include "chart/TraceSource.h"

class TraceLevels {
public:
    TraceLevels(const DataSetTable& table, TraceSource source) : table_(&table), source_(source) {}

    // Level 0: every transition, in time order.
    int Size() const { return static_cast<int>(levels_[0].rows.size()); }
    uint32_t RowAt(int index) const { return levels_[0].rows[static_cast<size_t>(index)]; }
    double TimeOf(uint32_t row) const { return ChartTime(table_->Row(row), table_->UtcOffset(row)); }
    double ValueOf(uint32_t row) const { return source_.ValueOf(table_->Row(row)); }

    // Takes the transition at `row`, whose time is `time`; one earlier than the last is put in
    // its place in time.
    void Add(uint32_t row, double time);
    void Clear();
    // Room for `more` transitions, so a large batch is taken without copying the ones held.
    void Reserve(size_t more) { levels_[0].rows.reserve(levels_[0].rows.size() + more); }
    // Brings the coarser levels up to date with the transitions taken.
    void Update();

    // The rows to draw of the times `from`..`to` shown across `pixels` pixels: those of the
    // coarsest level that is still finer than the pixels, plus one on either side, so the
    // trace enters and leaves the plot. `reachesEnd`: the last of them is the trace's last.
    std::vector<uint32_t> RowsToDraw(double from, double to, int pixels, bool& reachesEnd) const;
    int Levels() const { return static_cast<int>(levels_.size()); }

private:
    struct Level {
        std::vector<uint32_t> rows;
        std::vector<uint32_t> blockStart;  // coarser levels: where each block's rows begin
    };

    // The first row of `rows` at or after `time`, or after it (`after`).
    size_t Find(const std::vector<uint32_t>& rows, double time, bool after) const;
    // Appends the first, lowest, highest and last of `count` rows, in time order;
    // `alternating`: rows of a bit whose values alternate.
    void Summarize(const uint32_t* block, size_t count, bool alternating, std::vector<uint32_t>& out) const;

    const DataSetTable* table_;
    TraceSource source_;
    std::vector<Level> levels_ = std::vector<Level>(1);
    double lastTime_ = 0;       // of level 0's last transition
    // Every transition of a bit taken in time order: level 0's values alternate.
    bool alternates_ = true;
    size_t changedFrom_ = 0;    // the first transition of level 0 taken or moved since the last Update
};

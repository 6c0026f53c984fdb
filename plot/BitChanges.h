#pragma once
// Where the 64 bits of Outputs, Inputs and Alarms change, for all bit traces at once, kept in
// about a byte a data set: the table already holds every row's bits, so a row whose bits
// differ from the row before it in the table is a change of those bits; blocks of 16 rows (in
// time order), of 16 such blocks, and so on, keep which bits changed in them once and which
// more than once. A lane's picture at any zoom, and where it changes more often than a pixel
// shows, is read from these blocks: no bit trace keeps a list of its own transitions.
// Rows normally come in time order, and then their order is the table's; a row earlier than
// the one before it (the logger's clock set back) is put in its place in time, from then on
// through an order of the rows' indices.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plot/GrowingArray.h"
#include "plot/TraceSource.h"

class BitChanges {
public:
    // The bits of a kind of bit trace: Outputs 0-15, Inputs 16-31, Alarms 32-63.
    static int BitOf(const TraceSource& source);
    static uint64_t BitsOf(const DataSetRecord& row)
    {
        return uint64_t{row.Outputs} | uint64_t{row.Inputs} << 16 | uint64_t{row.Alarms} << 32;
    }
    // Which bits changed in some rows: once or more (`ones`), more than once (`twos`).
    struct Counts {
        uint64_t ones = 0, twos = 0;
        void Add(const Counts& other)
        {
            twos |= other.twos | (ones & other.ones);
            ones |= other.ones;
        }
    };

    explicit BitChanges(const DataSetTable& table) : table_(&table) {}

    // Takes the table's rows up to `to` and brings the blocks up to date.
    void Take(size_t to);
    void Clear();

    // Rows taken; positions count them in time order.
    size_t Size() const { return size_; }
    uint32_t RowAt(size_t position) const { return inTableOrder_ ? static_cast<uint32_t>(position) : order_[position]; }
    double TimeAt(size_t position) const;
    uint64_t BitsAt(size_t position) const { return BitsOf(table_->Row(RowAt(position))); }
    // The bits that changed at a position (every bit for the table's first row).
    uint64_t ChangesAt(size_t position) const;
    // The first position at or after `time`, or after it (`after`).
    size_t FindTime(double time, bool after) const;

    // The bits that changed once or more in the positions `from`..`to`.
    Counts Between(size_t from, size_t to) const;
    // The first or last position of `from`..`to` where `bit` changes; `to` when there is none.
    size_t FirstChange(size_t from, size_t to, int bit) const;
    size_t LastChange(size_t from, size_t to, int bit) const;
    // How often `bit` changes in the positions `from`..`to`.
    size_t CountChanges(size_t from, size_t to, int bit) const;

private:
    // Element `index` of `level` (-1: a position), and how many the level holds.
    Counts Element(int level, size_t index) const
    {
        return level < 0 ? Counts{ChangesAt(index), 0} : levels_[static_cast<size_t>(level)][index];
    }
    size_t LevelSize(int level) const { return level < 0 ? size_ : levels_[static_cast<size_t>(level)].size(); }
    // Brings the blocks up to date from position `from` on.
    void Update(size_t from);
    void Insert(uint32_t row, double time);

    const DataSetTable* table_;
    size_t size_ = 0;
    bool inTableOrder_ = true;
    GrowingArray<uint32_t> order_;  // rows by time, once one came out of order
    double lastTime_ = 0;
    std::vector<GrowingArray<Counts>> levels_;  // levels_[0]: blocks of 16 positions
};

// What each pixel column of a drawing shows of the bits: the positions of the columns'
// edges and which bits changed in each column once or more.
struct BitColumns {
    double from = 0, width = 0;          // the first column's start time, and each column's
    std::vector<size_t> edges;           // columns + 1 positions: column c is edges[c]..edges[c + 1]
    std::vector<BitChanges::Counts> counts;

    size_t Columns() const { return counts.size(); }
    double Start(size_t column) const { return from + width * static_cast<double>(column); }
};

// The columns of `pixels` pixels showing the times `from`..`to`.
BitColumns ColumnsOf(const BitChanges& changes, double from, double to, int pixels);

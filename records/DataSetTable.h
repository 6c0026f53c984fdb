#pragma once
// The data sets of the current download, one compact row each in arrival order, with the
// UTC offset their time stamps are shown with. It is the one source for the exports, the
// chart, the archive and the log's data-set lines: nothing is parsed back out of the log.
// Append-only while a download runs; cleared with the log on Connect.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "protocol/Packets.h"

// A data set's 16 values, without the packet header: 60 bytes.
struct DataSetRecord : DataSetValues {
    static DataSetRecord From(const LoggerDataSet& dataSet);
    // Back to the packet's fields (header as the logger sends it: type 482, length 72).
    LoggerDataSet ToDataSet() const;
    bool operator==(const DataSetRecord& other) const;
    bool operator!=(const DataSetRecord& other) const { return !(*this == other); }
};

class DataSetTable {
public:
    // Rows are kept in chunks of this many, so growing never copies what is held.
    static constexpr size_t ChunkRows = 4096;

    DataSetTable();
    ~DataSetTable();
    DataSetTable(const DataSetTable&) = delete;
    DataSetTable& operator=(const DataSetTable&) = delete;

    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    // Row `index` (its arrival order, from 0).
    const DataSetRecord& Row(size_t index) const { return chunks_[index / ChunkRows]->rows[index % ChunkRows]; }
    // The UTC offset, in hours, that row `index` was shown with.
    int32_t UtcOffset(size_t index) const;

    // Appends a row and returns its index; then tells every listener.
    size_t Append(const LoggerDataSet& dataSet, int32_t utcOffset);
    size_t Append(const DataSetRecord& record, int32_t utcOffset);
    // Empties the table and gives its memory back; then tells every listener.
    void Clear();
    // From now on Clear hands the rows it takes away (when there are any) to `keeper` as a
    // table of their own, moved, never copied, instead of freeing them: earlier downloads
    // are kept so. Called after the listeners heard of the clearing.
    void KeepRowsOnClear(std::function<void(std::unique_ptr<DataSetTable>)> keeper);

    // Bytes held for the rows and offsets (not counting the object itself).
    size_t MemoryBytes() const;
    // The bytes a table of `rows` rows appended at one UTC offset holds, before it is filled.
    static size_t BytesForRows(size_t rows);

    // Listeners, called after each change: a row appended (its index) or the table cleared.
    // Subscribe returns a key for Unsubscribe.
    using AppendedListener = std::function<void(size_t index)>;
    using ClearedListener = std::function<void()>;
    // Listening changes no row, so a reader holding the table as const may listen.
    int Subscribe(AppendedListener appended, ClearedListener cleared) const;
    void Unsubscribe(int key) const;

private:
    struct Chunk {
        DataSetRecord rows[ChunkRows];
    };
    struct OffsetRun {
        size_t firstRow;
        int32_t utcOffset;
    };
    struct Listener {
        int key;
        AppendedListener appended;
        ClearedListener cleared;
    };

    std::vector<std::unique_ptr<Chunk>> chunks_;
    size_t size_ = 0;
    // The offset changes rarely (once per download at most): one entry per run of rows.
    std::vector<OffsetRun> offsets_;
    mutable std::vector<Listener> listeners_;
    std::function<void(std::unique_ptr<DataSetTable>)> keeper_;
    mutable int nextKey_ = 1;
};

/*
 * Rows lie in fixed-size chunks found by division, and UTC offsets are stored as runs, one entry
 * for each change between neighbouring rows. Appending fills the next slot, extends the runs if
 * needed and then calls the listeners in the order they subscribed. Clearing either frees the
 * storage or moves it into a new table for the keeper. There is no locking here, so callers must
 * not change a table while another thread uses it.
 */
#include "records/DataSetTable.h"

#include <algorithm>

#include "records/DataSetLayout.h"

DataSetRecord DataSetRecord::From(const LoggerDataSet& dataSet)
{
    DataSetRecord record;
    // Assigns only the base both types share, which leaves the packet header behind.
    static_cast<DataSetValues&>(record) = dataSet;
    return record;
}

LoggerDataSet DataSetRecord::ToDataSet() const
{
    LoggerDataSet dataSet;
    dataSet.Header.PacketType = LoggerDataSetType;
    dataSet.Header.PacketLength = static_cast<uint16_t>(LoggerDataSetSize);
    static_cast<DataSetValues&>(dataSet) = *this;
    return dataSet;
}

bool DataSetRecord::operator==(const DataSetRecord& other) const
{
    for (const DataSetField& field : DataSetLayout)
        if (DataSetValueOf(*this, field) != DataSetValueOf(other, field))
            return false;
    return true;
}

DataSetTable::DataSetTable() = default;
DataSetTable::~DataSetTable() = default;

int32_t DataSetTable::UtcOffset(size_t index) const
{
    // The last run that starts at or before the row.
    auto run = std::upper_bound(offsets_.begin(), offsets_.end(), index,
                                [](size_t row, const OffsetRun& r) { return row < r.firstRow; });
    // With runs starting at rows 0 and 5000, row 4999 finds the second run and steps back to the
    // first. With no run at or before the row the offset is 0.
    return run == offsets_.begin() ? 0 : std::prev(run)->utcOffset;
}

size_t DataSetTable::Append(const LoggerDataSet& dataSet, int32_t utcOffset)
{
    return Append(DataSetRecord::From(dataSet), utcOffset);
}

size_t DataSetTable::Append(const DataSetRecord& record, int32_t utcOffset)
{
    const size_t index = size_;
    // Row 4096 is the first of chunk 1 and allocates it; rows 4097 to 8191 then use it.
    if (index % ChunkRows == 0 && index / ChunkRows == chunks_.size())
        chunks_.push_back(std::make_unique<Chunk>());
    chunks_[index / ChunkRows]->rows[index % ChunkRows] = record;
    // Runs are added in row order, which keeps offsets_ sorted for the binary search in UtcOffset.
    if (offsets_.empty() || offsets_.back().utcOffset != utcOffset)
        offsets_.push_back({index, utcOffset});
    ++size_;
    for (size_t i = 0; i < listeners_.size(); ++i)
        if (listeners_[i].appended)
            listeners_[i].appended(index);
    return index;
}

void DataSetTable::Clear()
{
    std::unique_ptr<DataSetTable> kept;
    if (keeper_ && size_ > 0) {
        kept = std::make_unique<DataSetTable>();
        kept->chunks_.swap(chunks_);  // this table gets the new one's empty lists
        kept->offsets_.swap(offsets_);
        kept->size_ = size_;
    } else {
        // Swapping with an empty temporary releases the capacity too, which clear() would retain.
        std::vector<std::unique_ptr<Chunk>>().swap(chunks_);
        std::vector<OffsetRun>().swap(offsets_);
    }
    size_ = 0;
    for (size_t i = 0; i < listeners_.size(); ++i)
        if (listeners_[i].cleared)
            listeners_[i].cleared();
    // Comes last, when this table is already empty; the keeper becomes the owner of the rows.
    if (kept)
        keeper_(std::move(kept));
}

void DataSetTable::KeepRowsOnClear(std::function<void(std::unique_ptr<DataSetTable>)> keeper)
{
    keeper_ = std::move(keeper);
}

size_t DataSetTable::MemoryBytes() const
{
    return chunks_.size() * sizeof(Chunk) + chunks_.capacity() * sizeof(chunks_[0]) +
           offsets_.capacity() * sizeof(OffsetRun);
}

size_t DataSetTable::BytesForRows(size_t rows)
{
    // The list of chunks grows by doubling, so it may hold up to twice what it needs.
    const size_t chunks = (rows + ChunkRows - 1) / ChunkRows;
    // For example, 20000 rows need 5 chunks, and the list is counted as 8 entries.
    size_t listed = 1;
    while (listed < chunks)
        listed *= 2;
    return chunks * sizeof(Chunk) + (chunks ? listed : 0) * sizeof(std::unique_ptr<Chunk>) +
           (rows ? sizeof(OffsetRun) : 0);
}

int DataSetTable::Subscribe(AppendedListener appended, ClearedListener cleared) const
{
    // Keys are never positions in the list, so removing one listener leaves the others' keys
    // valid.
    const int key = nextKey_++;
    listeners_.push_back({key, std::move(appended), std::move(cleared)});
    return key;
}

void DataSetTable::Unsubscribe(int key) const
{
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [key](const Listener& l) { return l.key == key; }),
                     listeners_.end());
}

#include "records/DataSetCsvStream.h"

#include "records/AtomicSave.h"

namespace {

// Rows are handed to the device in blocks of about this size.
constexpr size_t BlockBytes = 256 * 1024;

}  // namespace

DataSetCsvStream::DataSetCsvStream(QIODevice& device, char separator)
    : device_(device), separator_(separator), block_(DataSetCsvHeader(separator))
{
    block_.reserve(BlockBytes + 512);
}

void DataSetCsvStream::Add(const DataSetRecord& record, int32_t utcOffset)
{
    ++rows_;
    if (failed_)
        return;
    AppendDataSetCsvRow(record.ToDataSet(), utcOffset, block_, separator_);
    if (block_.size() >= BlockBytes) {
        failed_ = !WriteAll(device_, block_);
        block_.clear();
    }
}

bool DataSetCsvStream::Finish()
{
    if (!failed_ && !block_.empty())
        failed_ = !WriteAll(device_, block_);
    block_.clear();
    return !failed_;
}

/*
 * Rows gather in a batch on the caller's thread, and full batches pass through a short queue to a
 * writer thread that turns them into text and writes it in blocks. Emptied batches travel back to
 * be filled again. lock_ guards the queue, the spare batches and closing_, while filling_ and
 * rows_ belong to the caller's side alone. Rows must be added before Finish, which ends the
 * writer.
 */
#include "records/DataSetCsvStream.h"

#include "records/AtomicSave.h"

namespace {

// Text is handed to the device in blocks of about this size.
constexpr size_t BlockBytes = 256 * 1024;
// Batches handed on and not yet written, at most.
constexpr size_t MostWaiting = 4;

}  // namespace

// writer_ is the last member declared, so the thread starts once everything it uses exists.
DataSetCsvStream::DataSetCsvStream(QIODevice& device, char separator)
    : device_(device), separator_(separator), writer_([this] { Write(); })
{
    filling_.reserve(BatchRows);
}

DataSetCsvStream::~DataSetCsvStream()
{
    Finish();
}

void DataSetCsvStream::Add(const DataSetRecord& record, int32_t utcOffset)
{
    ++rows_;
    filling_.push_back({record, utcOffset});
    if (filling_.size() == BatchRows)
        Hand(std::move(filling_));
}

void DataSetCsvStream::Hand(Batch&& batch)
{
    std::unique_lock<std::mutex> hold(lock_);
    // Blocks the caller while four batches wait, which bounds the memory when the device is slow.
    changed_.wait(hold, [this] { return waiting_.size() < MostWaiting; });
    // `batch` refers to filling_ itself, so it is moved out before filling_ gets a new vector.
    waiting_.push_back(std::move(batch));
    if (!spare_.empty()) {
        filling_ = std::move(spare_.back());
        spare_.pop_back();
    } else {
        filling_ = Batch();
        filling_.reserve(BatchRows);
    }
    changed_.notify_all();
}

bool DataSetCsvStream::Finish()
{
    if (!finished_) {
        finished_ = true;
        if (!filling_.empty())
            Hand(std::move(filling_));
        {
            const std::lock_guard<std::mutex> hold(lock_);
            closing_ = true;
        }
        changed_.notify_all();
        writer_.join();
    }
    return !Failed();
}

void DataSetCsvStream::Write()
{
    std::string block = DataSetCsvHeader(separator_);
    block.reserve(BlockBytes + 512);
    for (;;) {
        Batch batch;
        {
            std::unique_lock<std::mutex> hold(lock_);
            changed_.wait(hold, [this] { return !waiting_.empty() || closing_; });
            // Empty here means closing_ is set: the queue is drained before the thread ends.
            if (waiting_.empty())
                break;
            batch = std::move(waiting_.front());
            waiting_.pop_front();
        }
        changed_.notify_all();
        // After a refusal the rows are only taken off, so that Add never waits for ever.
        if (!Failed()) {
            for (const Row& row : batch) {
                AppendDataSetCsvRow(row.record, row.utcOffset, block, separator_);
                if (block.size() >= BlockBytes) {
                    if (!WriteAll(device_, block))
                        failed_ = true;
                    block.clear();
                    if (Failed())
                        break;
                }
            }
        }
        // Clearing keeps the capacity, so a reused batch needs no new allocation.
        batch.clear();
        const std::lock_guard<std::mutex> hold(lock_);
        spare_.push_back(std::move(batch));
    }
    if (!Failed() && !block.empty() && !WriteAll(device_, block))
        failed_ = true;
}

#pragma once
// Data sets written out as CSV while they come, without a table: the same header and rows as
// WriteDataSetsCsv writes for a table. The text is made and written on a thread of its own,
// so that reading the next rows (from the archive) and writing the last go on at once.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QIODevice>

#include "records/DataSetCsvFormat.h"
#include "records/DataSetTable.h"

class DataSetCsvStream {
public:
    // Rows handed to the writing thread at a time.
    static constexpr size_t BatchRows = 4096;

    // The header goes out with the first block. The device is written from the stream's
    // thread until Finish returns, and must not be used meanwhile.
    explicit DataSetCsvStream(QIODevice& device, char separator = CsvComma);
    // Finishes if Finish was not called.
    ~DataSetCsvStream();
    DataSetCsvStream(const DataSetCsvStream&) = delete;
    DataSetCsvStream& operator=(const DataSetCsvStream&) = delete;

    void Add(const DataSetRecord& record, int32_t utcOffset);
    // Writes what is left and waits for it; false when the device refused bytes.
    bool Finish();
    // The device refused bytes: nothing more is written.
    bool Failed() const { return failed_.load(std::memory_order_relaxed); }
    size_t Rows() const { return rows_; }

private:
    struct Row {
        DataSetRecord record;
        int32_t utcOffset;
    };
    using Batch = std::vector<Row>;

    void Hand(Batch&& batch);
    void Write();

    QIODevice& device_;
    const char separator_;
    size_t rows_ = 0;
    Batch filling_;
    std::atomic<bool> failed_{false};
    bool finished_ = false;
    // Batches waiting for the thread, at most a few so that memory stays small.
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Batch> waiting_;
    std::vector<Batch> spare_;
    bool closing_ = false;
    std::thread writer_;
};

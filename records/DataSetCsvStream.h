#pragma once
// Data sets written out as CSV while they come, without a table: the same header and rows as
// WriteDataSetsCsv writes for a table, handed to the device in large blocks.
#include <cstddef>
#include <string>

#include <QIODevice>

#include "records/DataSetCsvFormat.h"
#include "records/DataSetTable.h"

class DataSetCsvStream {
public:
    // The header goes out with the first block.
    explicit DataSetCsvStream(QIODevice& device, char separator = CsvComma);
    DataSetCsvStream(const DataSetCsvStream&) = delete;
    DataSetCsvStream& operator=(const DataSetCsvStream&) = delete;

    void Add(const DataSetRecord& record, int32_t utcOffset);
    // Writes what is left; false when the device refused bytes (then or before).
    bool Finish();
    // The device refused bytes: nothing more is written.
    bool Failed() const { return failed_; }
    size_t Rows() const { return rows_; }

private:
    QIODevice& device_;
    const char separator_;
    std::string block_;
    size_t rows_ = 0;
    bool failed_ = false;
};

#pragma once
// Data sets as CSV rows (RFC 4180: comma-separated, CRLF line ends, a header row), so that
// a download can be kept in a file as well as in the log.
#include <cstdint>
#include <string>

#include <QFile>
#include <QString>

#include "protocol/Packets.h"
#include "records/DataSetCsvFormat.h"

// Writes the header when opened and then one row per data set, each handed to the system
// at once, so that a cut connection or an ended program keeps every whole row that came.
class DataSetCsvWriter {
public:
    // Creates or empties the file and writes the header. Throws std::runtime_error naming
    // the file when it cannot be written.
    explicit DataSetCsvWriter(const QString& path);

    // Appends the data set's row. The first failure throws std::runtime_error and cuts the
    // file back to its last whole row; after it nothing more is written, so a full disk
    // raises one error, not one per data set.
    void Append(const LoggerDataSet& dataSet, int32_t utcOffset);

    bool Failed() const { return failed_; }

private:
    void Write(const std::string& text);

    QFile file_;
    qint64 wholeSize_ = 0;  // the file's size up to the end of its last whole row
    bool failed_ = false;
};

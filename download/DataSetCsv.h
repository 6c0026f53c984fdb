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
    // Touches nothing yet: the file is created (or emptied) and its header written when the
    // first data set is appended. Throws std::runtime_error naming the file when it plainly
    // cannot be written (no such folder, no permission).
    explicit DataSetCsvWriter(const QString& path);

    // Appends the data set's row, creating the file first. The first failure (the file
    // cannot be created or written) throws std::runtime_error and cuts the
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

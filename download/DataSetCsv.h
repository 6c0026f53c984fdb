#pragma once
// Data sets as CSV rows (RFC 4180: comma-separated, CRLF line ends, a header row), so that
// a download can be kept in a file as well as in the log.
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include <QFile>
#include <QString>
#include <QTimer>

#include "protocol/Packets.h"
#include "records/DataSetCsvFormat.h"

// Writes the header with the first row and then one row per data set. Rows are gathered
// and handed to the system together once the event loop is back (after the burst of data
// sets one read brought), or sooner when many wait: a row per system call would cost a large
// download more than making the rows. A cut connection or an ended program keeps every
// whole row that came.
class DataSetCsvWriter {
public:
    // Touches nothing yet: the file is created (or emptied) and its header written when the
    // first data set is appended. Throws std::runtime_error naming the file when it plainly
    // cannot be written (no such folder, no permission).
    explicit DataSetCsvWriter(const QString& path);
    // Writes what still waits, as far as it can: call Flush first to learn of a failure.
    ~DataSetCsvWriter();

    // Appends the data set's row, creating the file first. The first failure (the file
    // cannot be created or written) throws std::runtime_error and cuts the file back to its
    // last whole row; after it nothing more is written, so a full disk raises one error, not
    // one per data set.
    void Append(const LoggerDataSet& dataSet, int32_t utcOffset);
    // Hands every waiting row to the system now; throws as Append does.
    void Flush();

    bool Failed() const { return failed_; }

    // Told the failure of a write that the event loop made (Append and Flush throw theirs).
    std::function<void(const std::exception& error)> OnError;

private:
    void Open();

    QFile file_;
    std::string pending_;   // whole rows not yet handed to the system
    QTimer flushTimer_;
    qint64 wholeSize_ = 0;  // the file's size up to the end of its last whole row
    bool failed_ = false;
};

#pragma once
// The insert of data sets through a database's own interface, on the connection Qt opened,
// within the transaction the archive holds.
#include <cstddef>
#include <cstdint>

#include <QSqlError>

#include "archive/DataLevels.h"
#include "records/DataSetTable.h"

class RowInserter {
public:
    virtual ~RowInserter() = default;
    // Inserts the rows (a row the device already has is skipped), counting the rows added and
    // adding them, and only them, to `levels`; false with Error() set on a failure.
    virtual bool Insert(int64_t deviceId, int64_t downloadId, const DataSetRecord* rows, size_t count,
                        size_t& added, LevelAccumulator& levels) = 0;
    // Also set when the statement could not be prepared.
    const QSqlError& Error() const { return error_; }

protected:
    QSqlError error_;
};

#pragma once
// A device's archived data sets read back into a table, through the database libraries'
// own interfaces on the archive's connection (see DriverHandles.h): SQLite's statement
// stepped row by row, PostgreSQL's rows streamed by a binary COPY, each in one read-only
// transaction. Reading writes nothing, whatever way the archive was opened.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>

#include "records/DataSetTable.h"

class Archive;

// Data sets with from <= TimeSecs <= to (logger seconds, UTC).
struct ArchiveRange {
    uint32_t from = 0;
    uint32_t to = std::numeric_limits<uint32_t>::max();
};

// What loading a range would take: its data sets, and the memory of a table holding them.
struct RangeEstimate {
    int64_t dataSets = 0;
    size_t tableBytes = 0;
};

class ArchiveReader {
public:
    // Rows between two calls of the progress callback (and two checks of a server's time limit).
    static constexpr size_t BatchRows = 16384;

    // Told the rows handed on so far, after every batch and once at the end; false cancels.
    using Progress = std::function<bool(size_t rowsHandedOn)>;
    // Told each data set in turn, with the UTC offset of the download that first brought it.
    using Visit = std::function<void(const DataSetRecord& record, int32_t utcOffset)>;
    enum class Outcome { Complete, Cancelled };

    explicit ArchiveReader(Archive& archive) : archive_(archive) {}

    // Appends the device's data sets in the range to `into`, in time order (then by the
    // download that first brought each, and its number there), each with that download's
    // UTC offset. Cancelled: `into` keeps the rows appended before, for the caller to drop.
    // Throws ArchiveError when the archive cannot be read or the wait for it is cut short.
    Outcome Read(int64_t deviceId, const ArchiveRange& range, DataSetTable& into, const Progress& progress = {});
    // The same data sets in the same order, handed to `visit` instead of kept.
    Outcome Read(int64_t deviceId, const ArchiveRange& range, const Visit& visit, const Progress& progress = {});

    // How many data sets Read would append, and the memory they take in a table.
    RangeEstimate Estimate(int64_t deviceId, const ArchiveRange& range);

private:
    Outcome ReadSqlite(int64_t deviceId, const ArchiveRange& range, const Visit& visit, const Progress& progress);
    Outcome ReadPostgres(int64_t deviceId, const ArchiveRange& range, const Visit& visit, const Progress& progress);

    Archive& archive_;
};

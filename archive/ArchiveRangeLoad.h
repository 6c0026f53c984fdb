#pragma once
// A device's archived data sets read into a table of their own for a data window: a range
// too large to hold lightly is asked about first (with the memory it takes), and the reading
// tells its progress and can be cancelled, dropping everything read so far. The window's
// dialogs for both are the data window's (dataview/ArchiveRangeDialogs); this reads only.
#include <QDateTime>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "archive/ArchiveDevices.h"
#include "archive/ArchiveReader.h"
#include "records/DataSetTable.h"

// What the user picks: a stretch up to the device's last record, all its data sets, or two
// moments.
enum class RangeChoice { LastDay, LastWeek, LastMonth, All, Dates };

// The logger seconds (UTC) of a choice for `device`; `from` and `to` are used for Dates only
// (a start after the stop holds nothing). The last day, week and month end at the device's
// last record, so an archive of old data sets still shows them.
ArchiveRange RangeOfChoice(RangeChoice choice, const ArchivedDevice& device, const QDateTime& from = {},
                           const QDateTime& to = {});

// An archive opened to pick a range from: read-only (no upgrade, no switch to WAL, no archive
// made where none is), with its devices.
struct ArchiveToPickFrom {
    std::unique_ptr<Archive> archive;
    std::vector<ArchivedDevice> devices;
};
// Opens `target` (an SQLite file or a postgresql:// URL, as for --archive) so. Throws
// ArchiveError saying why it cannot.
ArchiveToPickFrom OpenArchiveToPickFrom(const std::string& target);

class ArchiveRangeLoad {
public:
    static constexpr int64_t DefaultLargeRange = 5000000;
    enum class Outcome { Loaded, Declined, Cancelled };

    explicit ArchiveRangeLoad(Archive& archive) : archive_(archive) {}

    // Ranges of more data sets than this are asked about first.
    int64_t largeRange = DefaultLargeRange;
    // Asked with the estimate of a large range: true goes on. Unset: goes on.
    std::function<bool(const RangeEstimate& estimate)> ConfirmLarge;
    // Told as the reading starts (0 rows) and after each batch: the rows read so far, of the
    // estimate's; false cancels.
    std::function<bool(size_t rows, const RangeEstimate& estimate)> Progress;

    // The device's data sets in the range, in the archive's order; nothing when the question
    // was declined or the reading cancelled (Last() says which). Throws ArchiveError.
    std::shared_ptr<DataSetTable> Load(int64_t deviceId, const ArchiveRange& range);
    Outcome Last() const { return last_; }

private:
    Archive& archive_;
    Outcome last_ = Outcome::Loaded;
};

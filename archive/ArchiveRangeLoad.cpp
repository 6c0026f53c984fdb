/*
 * Turns a choice of period into logger seconds, opens an archive to pick from, and loads the
 * picked range into a new table. A load counts the rows first, asks when they are many, then reads
 * them while telling progress. The table is returned only when the reading completes; otherwise
 * the result is null and the outcome kept says why.
 */
#include "archive/ArchiveRangeLoad.h"

#include <algorithm>
#include <limits>

#include "archive/Archive.h"

namespace {

constexpr int SecsPerDay = 86400;

uint32_t LoggerSecs(qint64 secs)
{
    return static_cast<uint32_t>(std::clamp<qint64>(secs, 0, std::numeric_limits<uint32_t>::max()));
}

}  // namespace

ArchiveRange RangeOfChoice(RangeChoice choice, const ArchivedDevice& device, const QDateTime& from, const QDateTime& to)
{
    if (choice == RangeChoice::Dates) {
        const qint64 first = from.toSecsSinceEpoch();
        const qint64 last = to.toSecsSinceEpoch();
        if (!from.isValid() || !to.isValid() || first > last || last < 0)
            return {1, 0};  // holds nothing
        return {LoggerSecs(first), LoggerSecs(last)};
    }
    // Without a last record there is no end to count back from, so the full range is used.
    if (choice == RangeChoice::All || !device.lastRecordSecs)
        return {};
    const uint32_t last = *device.lastRecordSecs;
    qint64 first = last;
    if (choice == RangeChoice::LastDay)
        first -= SecsPerDay;
    else if (choice == RangeChoice::LastWeek)
        first -= 7 * SecsPerDay;
    else
        first = QDateTime::fromSecsSinceEpoch(last, Qt::UTC).addMonths(-1).toSecsSinceEpoch();
    // Both ends belong to the range: a last record at 100000 makes LastDay 13600 to 100000; at
    // 1000 the start, -85400, becomes 0.
    return {LoggerSecs(first), last};
}

ArchiveToPickFrom OpenArchiveToPickFrom(const std::string& target)
{
    ArchiveOpening opening;
    opening.readOnly = true;
    ArchiveToPickFrom picked;
    picked.archive = std::make_unique<Archive>(ParseArchiveTarget(target), opening);
    picked.devices = ArchiveDevices(*picked.archive).List();
    return picked;
}

std::shared_ptr<DataSetTable> ArchiveRangeLoad::Load(int64_t deviceId, const ArchiveRange& range)
{
    ArchiveReader reader(archive_);
    const RangeEstimate estimate = reader.Estimate(deviceId, range);
    // Exactly largeRange data sets still load unasked.
    if (estimate.dataSets > largeRange && ConfirmLarge && !ConfirmLarge(estimate)) {
        last_ = Outcome::Declined;
        return nullptr;
    }
    const auto tell = [&](size_t rows) { return !Progress || Progress(rows, estimate); };
    auto table = std::make_shared<DataSetTable>();
    const bool started = tell(0);
    if (!started || reader.Read(deviceId, range, *table, tell) == ArchiveReader::Outcome::Cancelled) {
        last_ = Outcome::Cancelled;
        return nullptr;
    }
    last_ = Outcome::Loaded;
    return table;
}

#pragma once
// What a plant's monitoring asks of the archive: for every device, its last good download,
// its last try and how it ended, the failed tries since the last good one, and its newest
// record. Read only; a download counts as good when it ended with exit status 0.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/RecordedEnding.h"

class Archive;

struct DownloadSummary {
    std::string startedAt;  // ISO 8601 UTC, as the download's row holds it
    RecordedEnding ending;
    int64_t received = 0;
    int64_t added = 0;
    std::string collector;  // empty for downloads from before collectors were recorded
};

struct DeviceStatus {
    std::string name;
    std::optional<DownloadSummary> lastGood;
    std::optional<DownloadSummary> lastTry;
    int64_t failedInARow = 0;  // tries after the last good one (all of them without one)
    std::optional<uint32_t> newestRecordSecs;
};

// Whether a download's ending is a success: "<status> (exit 0)".
bool IsGoodEnding(const std::string& ending);

// Every device of the archive, by name. Throws ArchiveError.
std::vector<DeviceStatus> ReadDeviceStatus(Archive& archive);

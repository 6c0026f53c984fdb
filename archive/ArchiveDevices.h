#pragma once
// The archive's devices as a dialog lists them to pick one from: how many data sets each
// has, its first and last record, and its last download and how that ended. Reads only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/RecordedEnding.h"

class Archive;

struct ArchivedDevice {
    int64_t id = 0;
    std::string name;
    int64_t dataSets = 0;
    // The times of its first and last data set (logger seconds, UTC); none without data sets.
    std::optional<uint32_t> firstRecordSecs, lastRecordSecs;
    // Its latest download, none before the first: when it started (ISO 8601, UTC), how it
    // ended, data sets received and added.
    struct Download {
        std::string startedAt;
        RecordedEnding ending;
        int64_t received = 0;
        int64_t added = 0;
    };
    std::optional<Download> lastDownload;
};

class ArchiveDevices {
public:
    explicit ArchiveDevices(Archive& archive) : archive_(archive) {}
    // Every device, by name. Throws ArchiveError when the archive cannot be read.
    std::vector<ArchivedDevice> List();

private:
    Archive& archive_;
};

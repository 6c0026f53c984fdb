#pragma once
// How an archived download ended, as its row keeps it: the status text of `ending` (with
// " (exit N)" from a run without a window), and from schema version 8 on its key and reason.
// Older rows, and rows of programs before, show the stored text.
#include <cstdint>
#include <optional>
#include <string>

#include <QString>
#include <QVariant>

#include "records/DownloadEnding.h"

class Archive;

struct RecordedEnding {
    std::string ending;  // "incomplete" while running or after the program was killed
    std::optional<DownloadEnding> endedBy;
    std::string reason;

    // "ended by the logger: 200,000 data sets (exit 0)" where the key is known, with the
    // exit status the stored text ends in; else the stored text.
    std::string Shown(int64_t received) const;
};

// The columns that select ended_by and end_reason of the downloads `table` names, or two
// NULLs in an archive older than they are.
QString EndedByColumns(const Archive& archive, const QString& table);

// The ending of a row whose ending, ended_by and end_reason are these values.
RecordedEnding ReadRecordedEnding(const QVariant& ending, const QVariant& endedBy, const QVariant& reason);

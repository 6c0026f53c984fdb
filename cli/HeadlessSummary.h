#pragma once
// The one line headless mode ends with: how many data sets came, the time range they
// span, and how the download ended.
#include <cstdint>
#include <string>

#include "protocol/Packets.h"

struct HeadlessOutcome;

class HeadlessSummary {
public:
    void Add(const LoggerDataSet& dataSet);
    // The offset the request was made with, and whether it is the machine's own.
    void SetUtcOffset(int32_t hours, bool local);
    // Where the download started when nothing told it (--since-archive without an archived
    // data set); "" for none.
    void SetStartNote(const std::string& note) { startNote_ = note; }
    // Data sets the logger sent short, which were not stored.
    void SetCutShort(uint64_t count) { cutShort_ = count; }

    // "summary: 4 data sets from 2010-05-01T01:00:00Z to 2010-05-01T01:03:03Z; 1 data set cut
    // short; UTC offset +2 (local); ended: ..." (UTC, as the logger keeps its time), without
    // the range when none came, the data sets cut short when there were none and the offset
    // when none was set; the start's note before the ending.
    std::string Line(const std::string& ending) const;

private:
    std::string utcOffset_;
    std::string startNote_;
    uint64_t count_ = 0;
    uint64_t cutShort_ = 0;
    uint32_t first_ = 0;
    uint32_t last_ = 0;
};

// How the download ended, in words, from what it went through; the last status line's text
// is shown for a download that ended before its data request.
std::string SummaryEnding(const HeadlessOutcome& outcome, const std::string& lastStatus);

/*
 * Gives a download's ending as short words, as a phrase with its count or reason, and as a key
 * that can be read back. The two wordings are switches, with a return after them for a value
 * outside the enumerators. Both key functions search one table, so writing and reading cannot
 * drift apart.
 */
#include "records/DownloadEnding.h"

namespace {

// None has no row, so it is written as an empty key, and an empty key reads back as nothing. A new
// ending needs a row here to survive being stored, and a changed key is no longer recognised where
// the old one was kept.
const struct {
    DownloadEnding ending;
    const char* key;
} Keys[] = {
    {DownloadEnding::ClosedByLogger, "logger"},
    {DownloadEnding::NoAnswer, "no-answer"},
    {DownloadEnding::Refused, "refused"},
    {DownloadEnding::ConnectionFailed, "connection-failed"},
    {DownloadEnding::AccessDenied, "access-denied"},
    {DownloadEnding::StoppedByUser, "stopped"},
    {DownloadEnding::Error, "error"},
};

// The reason after a colon, where there is one.
std::string WithReason(const std::string& words, const std::string& text)
{
    return text.empty() ? words : words + ": " + text;
}

}  // namespace

std::string DownloadEndingWords(DownloadEnding ending)
{
    switch (ending) {
    case DownloadEnding::None:
        return "not ended";
    case DownloadEnding::ClosedByLogger:
        return "closed by the logger";
    case DownloadEnding::NoAnswer:
        return "no answer";
    case DownloadEnding::Refused:
        return "connection refused";
    case DownloadEnding::ConnectionFailed:
        return "connection failed";
    case DownloadEnding::AccessDenied:
        return "access denied";
    case DownloadEnding::StoppedByUser:
        return "stopped";
    case DownloadEnding::Error:
        return "error";
    }
    return "not ended";
}

std::string DataSetCountText(int64_t count)
{
    // The sign is set aside so that the grouping below counts digits only.
    std::string digits = std::to_string(count < 0 ? -count : count);
    // Works from the right, so a comma already put in never shifts the places still to come.
    // 1234567 becomes 1234,567 and then 1,234,567; three digits or fewer stay as they are.
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    // Only 1 is singular; 0 and -1 are "data sets".
    return (count < 0 ? "-" : "") + digits + (count == 1 ? " data set" : " data sets");
}

std::string DownloadEndText(DownloadEnding ending, const std::string& text, int64_t dataSets)
{
    // The reason is used for ConnectionFailed and Error only, the count for ClosedByLogger,
    // NoAnswer and StoppedByUser only.
    switch (ending) {
    case DownloadEnding::None:
        return "not ended";
    case DownloadEnding::ClosedByLogger:
        return "ended by the logger: " + DataSetCountText(dataSets);
    case DownloadEnding::NoAnswer:
        return "no answer after " + DataSetCountText(dataSets);
    case DownloadEnding::StoppedByUser:
        return "stopped by the user: " + DataSetCountText(dataSets);
    case DownloadEnding::Refused:
        return "refused";
    case DownloadEnding::ConnectionFailed:
        return WithReason("connection failed", text);
    case DownloadEnding::AccessDenied:
        return "access denied";
    case DownloadEnding::Error:
        return WithReason("error", text);
    }
    return "not ended";
}

std::string DownloadEndingKey(DownloadEnding ending)
{
    for (const auto& key : Keys)
        if (key.ending == ending)
            return key.key;
    return {};
}

std::optional<DownloadEnding> DownloadEndingOfKey(const std::string& key)
{
    // Compared exactly, case included; an unknown key gives nothing rather than None.
    for (const auto& known : Keys)
        if (key == known.key)
            return known.ending;
    return std::nullopt;
}

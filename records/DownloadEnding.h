#pragma once
// How a download ended, as one of a closed set, and its words with the data sets it took:
// the data window's earlier downloads, Open Archive and the archive's status all say it so.
// The archive keeps the ending under a key of its own (`ended_by`), stable for other programs.
#include <cstdint>
#include <optional>
#include <string>

enum class DownloadEnding {
    None,              // still running, or never started
    ClosedByLogger,    // the logger closed the connection
    NoAnswer,          // the no-answer interval ran out
    Refused,           // the connection was refused
    ConnectionFailed,  // the connection could not be made, or failed once made
    AccessDenied,      // the logger refused access; the connection then ended
    StoppedByUser,     // stopped at the user's word (Esc, the menu, a stop signal)
    Error,             // a failure the download could not go on from, with its text
};

// "closed by the logger", "no answer", ...: the ending in words.
std::string DownloadEndingWords(DownloadEnding ending);

// "ended by the logger: 200,000 data sets", "no answer after 1,234 data sets", "stopped by
// the user: 5 data sets", "refused", "connection failed: <text>", "access denied",
// "error: <text>" ("not ended" for None). `text` is the socket's or the failure's own words.
std::string DownloadEndText(DownloadEnding ending, const std::string& text, int64_t dataSets);

// "1 data set", "200,000 data sets".
std::string DataSetCountText(int64_t count);

// The archive's key of an ending ("logger", "no-answer", ...; "" for None) and back.
std::string DownloadEndingKey(DownloadEnding ending);
std::optional<DownloadEnding> DownloadEndingOfKey(const std::string& key);

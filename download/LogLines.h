#pragma once
// The lines the log shows for the logger's packets. Plain functions, so the window,
// the benchmarks and the tests format exactly the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/Packets.h"

// "LoggerState=", "MemorySize=", "MemoryProgress=" with their values, appended to `out`.
void AppendLoggerCheckValueLines(const LoggerCheck& check, std::vector<std::string>& out);

// The sixteen value lines of a data set, from "MaxCount=" to "ErrorCounter2=", appended
// to `out`; `timeText` is the display text of its time stamp.
void AppendDataSetValueLines(const LoggerDataSet& dataSet, const std::string& timeText,
                             std::vector<std::string>& out);

// The eighteen lines the log shows for a data set: "-> receive LoggerDataSet", its values
// with the time stamp shown at `utcOffset` hours, and an empty line.
void AppendDataSetLogLines(const LoggerDataSet& dataSet, int32_t utcOffset, std::vector<std::string>& out);

// The same eighteen lines as one text, each followed by "\n", written straight into `out`:
// the log writes them whenever it shows, copies or searches a data set.
void AppendDataSetLogText(const LoggerDataSet& dataSet, int32_t utcOffset, std::string& out);

// No line of a data set is longer ("TimeSecs=4294967295, Time =07.02.2106 06:28:15"), and
// every one is printable ASCII.
constexpr size_t MaxDataSetLogLineLength = 46;

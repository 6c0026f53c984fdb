#pragma once
// The lines the log shows for the logger's packets. Plain functions, so the window,
// the benchmarks and the tests format exactly the same text.
#include <string>
#include <vector>

#include "protocol/Packets.h"

// "LoggerState=", "MemorySize=", "MemoryProgress=" with their values, appended to `out`.
void AppendLoggerCheckValueLines(const LoggerCheck& check, std::vector<std::string>& out);

// The sixteen value lines of a data set, from "MaxCount=" to "ErrorCounter2=", appended
// to `out`; `timeText` is the display text of its time stamp.
void AppendDataSetValueLines(const LoggerDataSet& dataSet, const std::string& timeText,
                             std::vector<std::string>& out);

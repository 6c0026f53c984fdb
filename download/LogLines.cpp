/*
 * Formats the logger's packets as log text, with a data set's eighteen lines in two forms. The
 * vector form builds one string per line; the text form writes characters through a pointer that
 * each helper takes and returns just past its last byte. Labels and their order are spelled out in
 * both forms, so a change to one must be made in the other. Output is appended and never cleared.
 */
#include "download/LogLines.h"

#include <cstring>

#include "protocol/LoggerTime.h"
#include "protocol/ValueFormat.h"

void AppendLoggerCheckValueLines(const LoggerCheck& check, std::vector<std::string>& out)
{
    out.push_back("LoggerState=" + FormatDecimal(check.LoggerState));
    out.push_back("MemorySize=" + FormatDecimal(check.MemorySize));
    out.push_back("MemoryProgress=" + FormatDecimal(check.MemoryProgress));
}

void AppendDataSetValueLines(const LoggerDataSet& dataSet, const std::string& timeText,
                             std::vector<std::string>& out)
{
    out.push_back("MaxCount=" + FormatDecimal(dataSet.MaxCount));
    out.push_back("ProcessCount=" + FormatDecimal(dataSet.ProcessCount));
    // No blank after the second equals sign: that is how the log has always read.
    out.push_back("TimeSecs=" + FormatDecimal(dataSet.TimeSecs) + ", Time =" + timeText);
    out.push_back("TimeMSecs=" + FormatDecimal(dataSet.TimeMSecs));
    out.push_back("Outputs=" + FormatHex(dataSet.Outputs));
    out.push_back("Inputs=" + FormatHex(dataSet.Inputs));
    out.push_back("Alarms=" + FormatHex(dataSet.Alarms));
    for (int i = 0; i < 6; ++i)
        out.push_back("CounterValue" + std::to_string(i) + "=" + FormatDecimal(dataSet.CounterValue[i]));
    for (int i = 0; i < 3; ++i)
        out.push_back("ErrorCounter" + std::to_string(i) + "=" + FormatDecimal(dataSet.ErrorCounter[i]));
}

void AppendDataSetLogLines(const LoggerDataSet& dataSet, int32_t utcOffset, std::vector<std::string>& out)
{
    // The read handler shows just the first three lines when the offset field cannot be read, so
    // this heading and the two counts must stay ahead of the time.
    out.emplace_back("-> receive LoggerDataSet");
    AppendDataSetValueLines(dataSet, DisplayTime(dataSet.TimeSecs, utcOffset), out);
    out.emplace_back();
}

namespace {

// A fixed text written from `out` on; returns where it ends.
template <size_t Size>
char* Write(const char (&text)[Size], char* out)
{
    // The array size counts the literal's closing zero, which is left out: "\n" has Size 2 and
    // writes one byte.
    std::memcpy(out, text, Size - 1);
    return out + Size - 1;
}

template <size_t Size>
char* WriteValueLine(const char (&name)[Size], uint32_t value, char* out)
{
    // The label's end is where the digits start: "MaxCount=" with 7 gives "MaxCount=7" and a line
    // break.
    out = WriteDecimal(value, Write(name, out));
    *out = '\n';
    return out + 1;
}

}  // namespace

// The lines are written into a buffer on the stack around the time text, whose length the
// date format decides: a large download renders them for every block it shows.
void AppendDataSetLogText(const LoggerDataSet& dataSet, int32_t utcOffset, std::string& out)
{
    // At ten digits a number the head takes 25 + 20 + 24 + 19 + 8 = 96 bytes; nothing checks the
    // bound, so longer labels need a new sum.
    char head[128];
    char* at = Write("-> receive LoggerDataSet\n", head);
    at = WriteValueLine("MaxCount=", dataSet.MaxCount, at);
    at = WriteValueLine("ProcessCount=", dataSet.ProcessCount, at);
    at = WriteDecimal(dataSet.TimeSecs, Write("TimeSecs=", at));
    at = Write(", Time =", at);
    out.append(head, at);
    out += DisplayTime(dataSet.TimeSecs, utcOffset);

    // Labels, line breaks and ten-digit decimals take up to 273 bytes, which leaves 47 for the
    // three hex values.
    char tail[320];
    at = Write("\n", tail);
    at = WriteValueLine("TimeMSecs=", dataSet.TimeMSecs, at);
    at = WriteHex(dataSet.Outputs, Write("Outputs=", at));
    at = WriteHex(dataSet.Inputs, Write("\nInputs=", at));
    at = WriteHex(dataSet.Alarms, Write("\nAlarms=", at));
    at = Write("\n", at);
    at = WriteValueLine("CounterValue0=", dataSet.CounterValue[0], at);
    at = WriteValueLine("CounterValue1=", dataSet.CounterValue[1], at);
    at = WriteValueLine("CounterValue2=", dataSet.CounterValue[2], at);
    at = WriteValueLine("CounterValue3=", dataSet.CounterValue[3], at);
    at = WriteValueLine("CounterValue4=", dataSet.CounterValue[4], at);
    at = WriteValueLine("CounterValue5=", dataSet.CounterValue[5], at);
    at = WriteValueLine("ErrorCounter0=", dataSet.ErrorCounter[0], at);
    at = WriteValueLine("ErrorCounter1=", dataSet.ErrorCounter[1], at);
    at = WriteValueLine("ErrorCounter2=", dataSet.ErrorCounter[2], at);
    // The line before has its own break, so this one makes the empty eighteenth line.
    at = Write("\n", at);
    out.append(tail, at);
}

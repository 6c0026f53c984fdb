#include "download/LogLines.h"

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
    out.emplace_back("-> receive LoggerDataSet");
    AppendDataSetValueLines(dataSet, DisplayTime(dataSet.TimeSecs, utcOffset), out);
    out.emplace_back();
}

namespace {

void AppendValueLine(const char* name, uint32_t value, std::string& out)
{
    out += name;
    AppendDecimal(value, out);
    out += '\n';
}

}  // namespace

void AppendDataSetLogText(const LoggerDataSet& dataSet, int32_t utcOffset, std::string& out)
{
    out += "-> receive LoggerDataSet\n";
    AppendValueLine("MaxCount=", dataSet.MaxCount, out);
    AppendValueLine("ProcessCount=", dataSet.ProcessCount, out);
    out += "TimeSecs=";
    AppendDecimal(dataSet.TimeSecs, out);
    out += ", Time =";
    out += DisplayTime(dataSet.TimeSecs, utcOffset);
    out += '\n';
    AppendValueLine("TimeMSecs=", dataSet.TimeMSecs, out);
    out += "Outputs=";
    AppendHex(dataSet.Outputs, out);
    out += "\nInputs=";
    AppendHex(dataSet.Inputs, out);
    out += "\nAlarms=";
    AppendHex(dataSet.Alarms, out);
    out += '\n';
    static const char* const counterNames[] = {"CounterValue0=", "CounterValue1=", "CounterValue2=",
                                               "CounterValue3=", "CounterValue4=", "CounterValue5="};
    for (int i = 0; i < 6; ++i)
        AppendValueLine(counterNames[i], dataSet.CounterValue[i], out);
    static const char* const errorNames[] = {"ErrorCounter0=", "ErrorCounter1=", "ErrorCounter2="};
    for (int i = 0; i < 3; ++i)
        AppendValueLine(errorNames[i], dataSet.ErrorCounter[i], out);
    out += '\n';
}

// The log's line formats, held to the letter.
#include <gtest/gtest.h>

#include "download/LogLines.h"

namespace {

TEST(LogLinesTest, DataSetLinesInTheirFixedFormat)
{
    // The counters not set below are expected as 0, so the test also relies on the struct's
    // members starting at zero.
    LoggerDataSet dataSet;
    dataSet.MaxCount = 3;
    dataSet.ProcessCount = 1;
    dataSet.TimeSecs = 0;
    dataSet.TimeMSecs = 250;
    dataSet.Outputs = 5;
    dataSet.Inputs = 160;
    dataSet.Alarms = 0;
    dataSet.CounterValue[0] = 7;
    std::vector<std::string> lines;
    // The time is passed in as finished text and is written unchanged behind "Time =".
    AppendDataSetValueLines(dataSet, "01.01.1970", lines);
    // Outputs, inputs and alarms are hexadecimal, padded to four digits: 160 becomes 00A0. The
    // receive line and the closing empty line are not part of this function's output.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "MaxCount=3", "ProcessCount=1", "TimeSecs=0, Time =01.01.1970", "TimeMSecs=250",
                         "Outputs=0005", "Inputs=00A0", "Alarms=0000", "CounterValue0=7", "CounterValue1=0",
                         "CounterValue2=0", "CounterValue3=0", "CounterValue4=0", "CounterValue5=0",
                         "ErrorCounter0=0", "ErrorCounter1=0", "ErrorCounter2=0"}));
}

TEST(LogLinesTest, WideValuesAreNeitherTruncatedNorSigned)
{
    LoggerDataSet dataSet;
    // The largest 32-bit value; read as signed it would print as -1.
    dataSet.MaxCount = 4294967295u;
    dataSet.Outputs = 0xFFFF;
    // 0x10000 needs five digits, so four is a minimum width and not a limit.
    dataSet.Alarms = 65536;
    dataSet.CounterValue[5] = 2147483648u;
    dataSet.ErrorCounter[2] = 9;
    std::vector<std::string> lines;
    AppendDataSetValueLines(dataSet, "x", lines);
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[0], "MaxCount=4294967295");
    EXPECT_EQ(lines[4], "Outputs=FFFF");
    EXPECT_EQ(lines[6], "Alarms=10000");
    // Seven values precede the counters, so CounterValue5 is at 7 + 5 = 12 and ErrorCounter2 at 7
    // + 6 + 2 = 15.
    EXPECT_EQ(lines[12], "CounterValue5=2147483648");
    EXPECT_EQ(lines[15], "ErrorCounter2=9");
}

TEST(LogLinesTest, CheckValueLines)
{
    LoggerCheck check;
    check.LoggerState = 4;
    check.MemorySize = 4294967295u;
    check.MemoryProgress = 12;
    std::vector<std::string> lines;
    AppendLoggerCheckValueLines(check, lines);
    // Check values are plain decimal without padding, again without the receive line.
    EXPECT_EQ(lines, (std::vector<std::string>{"LoggerState=4", "MemorySize=4294967295", "MemoryProgress=12"}));
}

}  // namespace

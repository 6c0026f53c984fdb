// Data sets as CSV rows, and the writer that keeps every whole row on disk as it comes.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include <sys/resource.h>

#include "download/DataSetCsv.h"

namespace {

LoggerDataSet SampleDataSet()
{
    LoggerDataSet dataSet;
    dataSet.MaxCount = 3;
    dataSet.ProcessCount = 1;
    dataSet.TimeSecs = 1272675600;  // 2010-05-01 01:00:00 UTC
    dataSet.TimeMSecs = 250;
    dataSet.Outputs = 0x00A5;
    dataSet.Inputs = 0xFFFF;
    dataSet.Alarms = 0xFFFFFFFF;
    for (int i = 0; i < 6; ++i)
        dataSet.CounterValue[i] = 1000u * static_cast<uint32_t>(i) + 7;
    dataSet.ErrorCounter[0] = 0;
    dataSet.ErrorCounter[1] = 4294967295u;
    dataSet.ErrorCounter[2] = 12;
    return dataSet;
}

std::string ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll().toStdString();
}

TEST(DataSetCsvTest, HeaderNamesOneColumnPerField)
{
    EXPECT_EQ(DataSetCsvHeader(),
              "MaxCount,ProcessCount,TimeSecs,TimeUtc,TimeLocal,UtcOffset,TimeMSecs,Outputs,OutputsHex,Inputs,"
              "InputsHex,Alarms,AlarmsHex,"
              "CounterValue0,CounterValue1,CounterValue2,CounterValue3,CounterValue4,CounterValue5,"
              "ErrorCounter0,ErrorCounter1,ErrorCounter2\r\n");
}

TEST(DataSetCsvTest, RowHoldsEveryFieldInDecimalWithUtcAndLocalTimeAndTheBitsInHex)
{
    EXPECT_EQ(DataSetCsvRow(SampleDataSet(), 2),
              "3,1,1272675600,2010-05-01T01:00:00Z,2010-05-01T03:00:00+02:00,2,250,165,00A5,65535,FFFF,"
              "4294967295,FFFFFFFF,7,1007,2007,3007,4007,5007,0,4294967295,12\r\n");
    // A spreadsheet's separator changes nothing else: no field holds one.
    EXPECT_EQ(DataSetCsvRow(SampleDataSet(), -11, ';'),
              "3;1;1272675600;2010-05-01T01:00:00Z;2010-04-30T14:00:00-11:00;-11;250;165;00A5;65535;FFFF;"
              "4294967295;FFFFFFFF;7;1007;2007;3007;4007;5007;0;4294967295;12\r\n");
}

// TimeLocal names the instant of TimeUtc, also where the local date lies outside the
// logger's 32-bit range, and stays empty for an offset no place has.
TEST(DataSetCsvTest, LocalTimeIsTheSameInstantAsUtcWithItsOffset)
{
    const struct {
        uint32_t secs;
        int32_t offset;
        const char* fields;  // TimeUtc,TimeLocal,UtcOffset
    } cases[] = {
        {0, -5, "1970-01-01T00:00:00Z,1969-12-31T19:00:00-05:00,-5"},
        {1800, -1, "1970-01-01T00:30:00Z,1969-12-31T23:30:00-01:00,-1"},
        {4294967295u, 1, "2106-02-07T06:28:15Z,2106-02-07T07:28:15+01:00,1"},
        {0, -23, "1970-01-01T00:00:00Z,1969-12-31T01:00:00-23:00,-23"},
        {4294967295u, 23, "2106-02-07T06:28:15Z,2106-02-08T05:28:15+23:00,23"},
        {1272675600, 14, "2010-05-01T01:00:00Z,2010-05-01T15:00:00+14:00,14"},
        {1272675600, 24, "2010-05-01T01:00:00Z,,24"},
        {1272675600, -24, "2010-05-01T01:00:00Z,,-24"},
        {0, 1193046, "1970-01-01T00:00:00Z,,1193046"},
        {0, INT32_MIN, "1970-01-01T00:00:00Z,,-2147483648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.secs << " at " << c.offset);
        LoggerDataSet dataSet;
        dataSet.TimeSecs = c.secs;
        const std::string row = DataSetCsvRow(dataSet, c.offset);
        EXPECT_NE(row.find("," + std::to_string(c.secs) + "," + c.fields + ",0,"), std::string::npos) << row;
    }
}

TEST(DataSetCsvWriterTest, WritesTheHeaderWithTheFirstRowAndEachRowAsItComes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("records.csv");
    {
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("old content that must go\n");
    }
    DataSetCsvWriter writer(path);
    // Until a data set comes, an earlier export stays as it was.
    EXPECT_EQ(ReadAll(path), "old content that must go\n");

    LoggerDataSet second = SampleDataSet();
    second.ProcessCount = 2;
    second.TimeSecs += 61;
    writer.Append(SampleDataSet(), 0);
    writer.Append(second, 0);
    // Readable on disk while the writer is still open, once the burst is over and the event
    // loop runs: nothing waits for a buffer to fill.
    QCoreApplication::processEvents();
    EXPECT_EQ(ReadAll(path), DataSetCsvHeader() + DataSetCsvRow(SampleDataSet(), 0) + DataSetCsvRow(second, 0));
    EXPECT_FALSE(writer.Failed());
}

TEST(DataSetCsvWriterTest, ALongBurstIsWrittenWithoutWaitingForTheEventLoop)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("records.csv");
    DataSetCsvWriter writer(path);
    std::string expected = DataSetCsvHeader();
    LoggerDataSet dataSet = SampleDataSet();
    // A burst far larger than one write: most of it must be on disk before the loop runs.
    while (expected.size() < 2 * 1024 * 1024) {
        ++dataSet.ProcessCount;
        writer.Append(dataSet, 1);
        expected += DataSetCsvRow(dataSet, 1);
    }
    const std::string early = ReadAll(path);
    EXPECT_GT(early.size(), expected.size() / 2);
    EXPECT_EQ(early, expected.substr(0, early.size()));
    writer.Flush();
    EXPECT_EQ(ReadAll(path), expected);
}

TEST(DataSetCsvWriterTest, AFileThatCannotBeCreatedIsReportedByName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("missing-folder/records.csv");
    try {
        DataSetCsvWriter writer(path);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("'" + path.toStdString() + "'"), std::string::npos) << error.what();
    }
}

TEST(DataSetCsvWriterTest, AFailedWriteIsReportedOnceAndLeavesWholeRowsOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("records.csv");
    const std::string header = DataSetCsvHeader();
    const std::string row = DataSetCsvRow(SampleDataSet(), 0);

    // A file size limit that ends in the middle of the second row stands for a full disk.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = static_cast<rlim_t>(header.size() + row.size() + 10);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    std::string firstError, secondError = "none";
    {
        DataSetCsvWriter writer(path);
        writer.Append(SampleDataSet(), 0);
        writer.Append(SampleDataSet(), 0);
        try {
            writer.Flush();
        } catch (const std::runtime_error& error) {
            firstError = error.what();
        }
        try {
            writer.Append(SampleDataSet(), 0);
            writer.Flush();
        } catch (const std::runtime_error& error) {
            secondError = error.what();
        }
        EXPECT_TRUE(writer.Failed());
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);

    EXPECT_NE(firstError.find("records.csv"), std::string::npos) << firstError;
    // The write's own cause, not what cutting the file back left behind.
    EXPECT_NE(firstError.find(std::strerror(EFBIG)), std::string::npos) << firstError;
    EXPECT_EQ(secondError, "none");
    EXPECT_EQ(ReadAll(path), header + row);
}

}  // namespace

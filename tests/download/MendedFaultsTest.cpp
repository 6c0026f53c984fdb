// The download stays whole where the original reading scheme lost or refused data.
#include "support/FormFixture.h"

namespace {

QByteArray DataSetBytes(uint32_t maxCount, uint32_t processCount)
{
    QByteArray bytes(72, '\0');
    auto* data = reinterpret_cast<uint8_t*>(bytes.data());
    WriteU16(data, 4, LoggerDataSetType);
    WriteU16(data, 6, 72);
    WriteU32(data, 8, maxCount);
    WriteU32(data, 12, processCount);
    return bytes;
}

int CountLine(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

class MendedFaultsTest : public FormFixture {};

TEST_F(MendedFaultsTest, ProgressBarTakesUnsignedValuesAndEveryDataSetIsWritten)
{
    SimulatorOptions options = Logger(1, 1);
    options.memorySize = 0xFFFFFFFFu;
    options.extraPackets = {DataSetBytes(3000000000u, 2147483648u)};
    StartSimulator(options);
    Download();

    const auto lines = LogLines();
    EXPECT_EQ(CountLine(lines, "MaxCount=3000000000"), 1);
    EXPECT_EQ(CountLine(lines, "ProcessCount=2147483648"), 1);
    EXPECT_EQ(CountLine(lines, "-> receive LoggerDataSet"), 2);
    EXPECT_EQ(CountLine(lines, "MemorySize=4294967295"), 2);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(MendedFaultsTest, OffsetEditedDuringTheDownloadChangesNothing)
{
    SimulatorOptions options = Logger(3, 1);
    options.paceMs = 50;
    LoggerSimulator& logger = StartSimulator(options);
    form->ed_utcoffset->SetText("2");
    form->bt_connect->Click();
    ASSERT_TRUE(WaitUntil([this] { return !form->mm_receive->Text().empty(); }));  // the request is out
    form->ed_utcoffset->SetText("abc");
    ASSERT_TRUE(WaitUntil([this] { return DownloadEnded(); }));

    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(logger.sessions().front().dataSetsSent, 3);
    const auto lines = LogLines();
    // The records' times shown at the offset of the request, 2 hours.
    for (const char* timeLine : {"TimeSecs=1272675600, Time =01.05.2010 03:00:00",
                                 "TimeSecs=1272675661, Time =01.05.2010 03:01:01",
                                 "TimeSecs=1272675722, Time =01.05.2010 03:02:02"})
        EXPECT_EQ(CountLine(lines, timeLine), 1) << timeLine;
    EXPECT_EQ(CountLine(lines, "-> receive LoggerDataSet"), 3);
}

TEST_F(MendedFaultsTest, ALoggerThatAlwaysAnswersInTimeKeepsTheDownloadOpen)
{
    SimulatorOptions options = Logger(8, 2);
    options.paceMs = 120;  // the whole conversation takes several no-answer intervals
    StartSimulator(options);
    form->Timer1->SetInterval(600);
    Download();
    EXPECT_EQ(CountLine(LogLines(), "-> receive LoggerDataSet"), 8);
    EXPECT_EQ(Status(), "no Connection");
}

TEST_F(MendedFaultsTest, ConnectStartsAFreshIntervalEvenWhileAnOldOneRuns)
{
    // The timer still runs from an earlier download; the new download's logger answers
    // later than that old interval would allow, but within a fresh one.
    SimulatorOptions options = Logger(1, 0);
    options.paceMs = 700;
    StartSimulator(options);
    form->Timer1->SetInterval(1200);
    form->Timer1->SetEnabled(true);
    Pump(800);
    form->bt_connect->Click();
    ASSERT_TRUE(WaitUntil([this] { return DownloadEnded(); }));
    EXPECT_EQ(CountLine(LogLines(), "-> receive LoggerDataSet"), 1);
    EXPECT_EQ(Status(), "no Connection");
}

}  // namespace

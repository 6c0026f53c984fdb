// Whole conversations with a logger over loopback, through the real handlers.
#include <QByteArray>

#include <fstream>

#include "support/FormFixture.h"

namespace {

// The log lines of the simulator's data sets as written out by hand, at UTC offset 0, so
// that a fault in the line formats shows: fixtures/<name>.log.
std::vector<std::string> DataSetLines(const std::string& name)
{
    // The non-fatal EXPECT is used because ASSERT needs a function returning void. A missing file
    // therefore gives an empty vector, and the caller's comparison fails as well.
    std::ifstream file(std::string(KALVEX_TEST_FIXTURES) + "/" + name + ".log");
    EXPECT_TRUE(file) << name;
    std::vector<std::string> lines;
    // getline drops the line break, so a fixture must end in an empty line, as the last data set's
    // block does: "ErrorCounter2=0\n\n" yields that value line and then "".
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

// Adds nothing to FormFixture but a suite name; the form, the error list and the helpers for
// status and log come from there.
class ConversationTest : public FormFixture {};

TEST_F(ConversationTest, TwoChecksAndTwoDataSetsShowLineForLine)
{
    // The first number is the count of data sets, the second the count of checks to be echoed
    // before the ready one. Logger(2, 1) thus gives two checks and two data sets.
    SimulatorOptions options = Logger(2, 1);
    options.memorySize = 1000;
    LoggerSimulator& logger = StartSimulator(options);
    Download();

    ASSERT_EQ(logger.sessions().size(), 1);
    const auto session = logger.sessions().front();
    const auto sent = logger.dataSetsFor(session.startSecs, session.stopSecs);
    ASSERT_EQ(sent.size(), 2);
    // The simulator's first check reports some progress; read it back from the log's own
    // lines for the check rounds and hold everything else to the letter.
    const auto lines = LogLines();
    // Two lines for the request, then six per check: receive line, three values, the answer's send
    // line and an empty line. It is an ASSERT because the fixed indexes below, and begin() + 14,
    // need those 14 lines to exist.
    ASSERT_GE(lines.size(), 2u + 6 + 6);
    EXPECT_EQ(lines[0], "-> send LoggerRequest");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "-> receive LoggerCheck");
    // rfind with position 0 can match at the start of the string and nowhere else, so a result of
    // 0 means "begins with".
    EXPECT_EQ(lines[3].rfind("LoggerState=", 0), 0u);
    // State 4 is what the second check shows before the data request goes out. The first check
    // must differ, as it is answered with an echo.
    EXPECT_NE(lines[3], "LoggerState=4");
    EXPECT_EQ(lines[4], "MemorySize=1000");
    EXPECT_EQ(lines[5].rfind("MemoryProgress=", 0), 0u);
    EXPECT_EQ(lines[6], "-> send LoggerCheck");
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[8], "-> receive LoggerCheck");
    EXPECT_EQ(lines[9], "LoggerState=4");
    EXPECT_EQ(lines[10], "MemorySize=1000");
    EXPECT_EQ(lines[11].rfind("MemoryProgress=", 0), 0u);
    EXPECT_EQ(lines[12], "-> send LoggerDataRequest");
    EXPECT_EQ(lines[13], "");
    // What follows the 14 opening lines is compared as a whole, so a surplus or missing line fails
    // too. Two data sets make 2 * 18 = 36 lines.
    const std::vector<std::string> tail(lines.begin() + 14, lines.end());
    EXPECT_EQ(tail, DataSetLines("two_data_sets"));

    // Two checks came but one echo went back, because the ready check is answered with the data
    // request instead.
    EXPECT_EQ(session.echoesReceived, 1);
    EXPECT_TRUE(session.dataRequested);
    EXPECT_TRUE(logger.problems().isEmpty()) << logger.problems().join("; ").toStdString();
    EXPECT_EQ(Status(), "no Connection");  // the logger closed after the last record
    // The bar ends on the data sets' count, 2 of 2, and not on the memory size of 1000 that the
    // checks carried.
    EXPECT_EQ(form->ProgressBar1->Max(), 2u);
    EXPECT_EQ(form->ProgressBar1->Position(), 2u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ConversationTest, RequestCarriesTheFieldsMinusTheOffset)
{
    // No data sets and no echoes are needed here, since the test looks at the request's bytes
    // alone.
    LoggerSimulator& logger = StartSimulator(Logger(0, 0));
    form->ed_day0->SetText("1");
    form->ed_month0->SetText("1");
    form->ed_year0->SetText("1970");
    form->ed_hour0->SetText("0");
    form->ed_minute0->SetText("0");
    form->ed_second0->SetText("0");
    form->ed_day1->SetText("2");
    form->ed_month1->SetText("1");
    form->ed_year1->SetText("1970");
    form->ed_hour1->SetText("0");
    form->ed_minute1->SetText("0");
    form->ed_second1->SetText("0");
    // The offset is in hours: 1 takes 3600 seconds off both the start and the stop.
    form->ed_utcoffset->SetText("1");
    Download();

    ASSERT_EQ(logger.sessions().size(), 1);
    // -3600 as two's complement, then 86400 - 3600 = 82800.
    EXPECT_EQ(logger.sessions().front().request.toHex().toStdString(),
              "00000000e0011400" "f0f1ffff" "70430100" "00000000");
}

TEST_F(ConversationTest, StartAfterStopIsSentUnchanged)
{
    LoggerSimulator& logger = StartSimulator(Logger(0, 0));
    // The start's time fields are left alone, as the expected 86400 relies on them standing at
    // midnight. The stop's time fields do not start at zero and are cleared below.
    form->ed_day0->SetText("2");
    form->ed_month0->SetText("1");
    form->ed_year0->SetText("1970");
    form->ed_day1->SetText("1");
    form->ed_month1->SetText("1");
    form->ed_year1->SetText("1970");
    form->ed_hour1->SetText("0");
    form->ed_minute1->SetText("0");
    form->ed_second1->SetText("0");
    Download();
    ASSERT_EQ(logger.sessions().size(), 1);
    // 2 January 1970 is 86400 and 1 January is 0, so the two values are neither swapped nor
    // refused.
    EXPECT_EQ(logger.sessions().front().startSecs, 86400u);
    EXPECT_EQ(logger.sessions().front().stopSecs, 0u);
}

TEST_F(ConversationTest, LongChecksAreEchoedWhole)
{
    SimulatorOptions options = Logger(1, 3);
    // Longer than the 20 bytes of a plain check. Bytes of a check left unread would be taken for
    // the start of the next packet and upset the rest of the conversation.
    options.checkPacketLength = 100;
    LoggerSimulator& logger = StartSimulator(options);
    Download();
    ASSERT_EQ(logger.sessions().size(), 1);
    EXPECT_EQ(logger.sessions().front().echoesReceived, 3);
    EXPECT_TRUE(logger.sessions().front().dataRequested);
    EXPECT_TRUE(logger.problems().isEmpty()) << logger.problems().join("; ").toStdString();
}

TEST_F(ConversationTest, AccessDeniedThenTimeoutOnAnOpenConnection)
{
    SimulatorOptions options = Logger();
    options.accessDenied = true;
    options.noAccessState = 7;
    // With the connection left open by the logger, the no-answer timer has to end this download;
    // its interval is cut to 300 ms below to keep the test short.
    options.closeAfterData = false;
    StartSimulator(options);
    form->Timer1->SetInterval(300);
    // Clicked directly instead of through Download(), because "Access Denied" must be seen before
    // the timeout replaces it with "no Connection".
    form->bt_connect->Click();
    ASSERT_TRUE(WaitUntil([this] { return Status() == "Access Denied"; }));
    ASSERT_TRUE(WaitUntil([this] { return DownloadEnded(); }));
    // This line is spelled "Loggerstate" with a small s, unlike the "LoggerState" of the checks,
    // and no empty line follows it.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"-> send LoggerRequest", "", "-> receive LoggerNoAccess",
                                                    "Loggerstate=7"}));
    EXPECT_EQ(Status(), "no Connection");
}

TEST_F(ConversationTest, ExampleDataSetReadsAsDesigned)
{
    // Zero-filled, so the fields not written below, such as the alarms and the other counters,
    // appear as 0 in the log.
    QByteArray example(72, '\0');
    auto* data = reinterpret_cast<uint8_t*>(example.data());
    WriteU16(data, 4, LoggerDataSetType);
    WriteU16(data, 6, 72);
    WriteU32(data, 8, 3);     // MaxCount
    WriteU32(data, 12, 1);    // ProcessCount
    WriteU32(data, 16, 0);    // TimeSecs
    WriteU32(data, 20, 250);  // TimeMSecs
    WriteU16(data, 24, 5);    // Outputs
    // 160 is 0xA0 and appears as "00A0", which shows that inputs are logged in hexadecimal.
    WriteU16(data, 26, 160);  // Inputs
    WriteU32(data, 36, 7);    // CounterValue0
    SimulatorOptions options = Logger(0, 1);
    options.extraPackets = {example};
    StartSimulator(options);
    Download();

    const auto lines = LogLines();
    const std::vector<std::string> expected{
        "-> receive LoggerDataSet", "MaxCount=3", "ProcessCount=1", "TimeSecs=0, Time =01.01.1970",
        "TimeMSecs=250", "Outputs=0005", "Inputs=00A0", "Alarms=0000", "CounterValue0=7", "CounterValue1=0",
        "CounterValue2=0", "CounterValue3=0", "CounterValue4=0", "CounterValue5=0", "ErrorCounter0=0",
        "ErrorCounter1=0", "ErrorCounter2=0", ""};
    // After the request and the first check's exchange.
    ASSERT_GE(lines.size(), 8u + expected.size());
    // The 18 lines are the receive line, 16 values and the empty line. They start at index 8: two
    // lines for the request plus six for the first check. Whatever the log holds after them is not
    // compared.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 8, lines.begin() + 8 + expected.size()), expected);
}

TEST_F(ConversationTest, ALargeDownloadThatTheLoggerClosesRightAfterArrivesWhole)
{
    // Far more than one read notification takes at a time, all written at once and
    // followed by the close: every byte still reaches the log before the download ends.
    SimulatorOptions options = Logger(3000, 1);
    options.recordIntervalSecs = 1;
    options.chunking = SimulatorOptions::Chunking::AllInOne;
    LoggerSimulator& logger = StartSimulator(options);
    Download();

    ASSERT_EQ(logger.sessions().size(), 1);
    const auto session = logger.sessions().front();
    const auto sent = logger.dataSetsFor(session.startSecs, session.stopSecs);
    ASSERT_EQ(sent.size(), 3000);
    const auto lines = LogLines();
    // 14 opening lines plus 18 * 3000 make 54014. The exact count also keeps the indexes in the
    // loop within range.
    ASSERT_EQ(lines.size(), 14u + 18 * 3000);
    // Each data set in order and whole: its receive line, its count, its empty line.
    for (size_t i = 0; i < 3000; ++i) {
        // Data set 0 starts at index 14, data set 1 at 32. ProcessCount counts from 1, hence i + 1
        // below. The ASSERTs stop at the first bad block instead of reporting thousands.
        const size_t block = 14 + 18 * i;
        ASSERT_EQ(lines[block], "-> receive LoggerDataSet") << i;
        ASSERT_EQ(lines[block + 2], "ProcessCount=" + std::to_string(i + 1)) << i;
        ASSERT_EQ(lines[block + 17], "") << i;
    }
    // The loop looks at three lines per block, so the first two blocks, 36 lines, are also
    // compared in full.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 14, lines.begin() + 14 + 36), DataSetLines("first_two_of_3000"));
    EXPECT_EQ(Status(), "no Connection");
}

// However TCP splits or joins the logger's packets, every data set arrives once and whole.
class ChunkingTest : public FormFixture,
                     public ::testing::WithParamInterface<SimulatorOptions::Chunking> {};

// Runs once per chunking listed at the end of the file, each time against the same fixture, so the
// log may not depend on how the bytes were split.
TEST_P(ChunkingTest, SameDataSetsWhateverTheChunking)
{
    SimulatorOptions options = Logger(40, 2);
    options.chunking = GetParam();
    // A fixed seed keeps the random splits the same from run to run, so that a failure can be
    // repeated.
    options.seed = 7;
    LoggerSimulator& logger = StartSimulator(options);
    Download();

    ASSERT_EQ(logger.sessions().size(), 1);
    const auto session = logger.sessions().front();
    const auto sent = logger.dataSetsFor(session.startSecs, session.stopSecs);
    ASSERT_EQ(sent.size(), 40);
    const auto lines = LogLines();
    // Two echoed checks and the ready one make three rounds: 2 + 3 * 6 = 20 lines before the first
    // data set.
    ASSERT_GE(lines.size(), 20u);
    const std::vector<std::string> tail(lines.begin() + 20, lines.end());
    EXPECT_EQ(tail, DataSetLines("forty_data_sets"));
    EXPECT_EQ(session.echoesReceived, 2);
    EXPECT_TRUE(logger.problems().isEmpty()) << logger.problems().join("; ").toStdString();
}

// A chunking added to the simulator must be listed here as well, or no test runs with it.
INSTANTIATE_TEST_SUITE_P(Chunkings, ChunkingTest,
                         ::testing::Values(SimulatorOptions::Chunking::Whole,
                                           SimulatorOptions::Chunking::ByteByByte,
                                           SimulatorOptions::Chunking::Random,
                                           SimulatorOptions::Chunking::AllInOne));

}  // namespace

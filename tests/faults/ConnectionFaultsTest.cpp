// A logger whose connection fails or goes slow in the middle of the conversation: the
// download ends with its status, and the data sets that came whole are in the log.
#include <QElapsedTimer>

#include "FaultFixture.h"

namespace {

class ConnectionFaultsTest : public FaultFixture {
protected:
    void SetUp() override
    {
        FaultFixture::SetUp();
        form->Timer1->SetInterval(400);
    }
};

// Where the logger's side ends the connection, counted in the bytes it wrote: a ready
// check of 20 bytes, then data sets of 72.
struct Cut {
    const char* name;
    bool reset;  // an RST; otherwise an orderly close
    qint64 afterBytes;
    int wholeDataSets;
};

void PrintTo(const Cut& cut, std::ostream* out)
{
    *out << cut.name;
}

class ConnectionCutTest : public ConnectionFaultsTest, public ::testing::WithParamInterface<Cut> {};

TEST_P(ConnectionCutTest, WholeDataSetsStayAndThePartialOneLeavesNoTrace)
{
    const Cut cut = GetParam();
    SimulatorOptions options = Logger(4, 0);
    (cut.reset ? options.resetAfterBytes : options.closeAfterBytes) = cut.afterBytes;
    StartSimulator(options);
    form->bt_connect->Click();
    ExpectEndedAndStaysEnded("no Connection");

    const QList<QByteArray> sent = DataSetsOfTheRequest().mid(0, cut.wholeDataSets);
    EXPECT_EQ(LoggedDataSets(), Blocks(sent));
    const auto lines = LogLines();
    // Nothing after the last whole exchange: a partial packet writes no line.
    if (cut.wholeDataSets > 0)
        EXPECT_EQ(lines.size(), 2u + 6 + 18 * cut.wholeDataSets);
    else
        EXPECT_EQ(lines, (std::vector<std::string>{"-> send LoggerRequest", ""}));
    EXPECT_TRUE(simulator->sessions().front().closedBySimulator);

    // The rest of the partial packet went with its connection: the next download is whole.
    StartSimulator(Logger(2, 0));
    form->bt_connect->Click();
    ExpectEndedAndStaysEnded("no Connection");
    EXPECT_EQ(LoggedDataSets(), Blocks(DataSetsOfTheRequest()));
    EXPECT_EQ(LogLines().size(), 2u + 6 + 18 * 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, ConnectionCutTest,
    ::testing::Values(Cut{"ResetInsideTheReadyCheck", true, 10, 0},
                      Cut{"ResetInsideADataSetHeader", true, 20 + 72 + 5, 1},
                      Cut{"ResetRightAfterADataSet", true, 20 + 72 * 3, 3},
                      Cut{"CloseInsideTheReadyCheck", false, 10, 0},
                      Cut{"CloseInsideADataSetHeader", false, 20 + 72 + 5, 1},
                      Cut{"CloseInsideADataSetBody", false, 20 + 72 * 2 + 40, 2},
                      Cut{"CloseRightAfterADataSet", false, 20 + 72 * 3, 3}),
    [](const ::testing::TestParamInfo<Cut>& info) { return std::string(info.param.name); });

TEST_F(ConnectionFaultsTest, OneByteAtATimeWithPausesShorterThanTheNoAnswerInterval)
{
    SimulatorOptions options = Logger(3, 1);
    options.chunking = SimulatorOptions::Chunking::ByteByByte;
    options.pieceGapMs = 4;
    LoggerSimulator& logger = StartSimulator(options);
    QElapsedTimer clock;
    clock.start();
    form->bt_connect->Click();
    ExpectEndedAndStaysEnded("no Connection");

    // 256 bytes at least 4 ms apart: the conversation outlasts several no-answer intervals,
    // and every byte that arrived restarted the interval.
    EXPECT_GT(clock.elapsed(), 2 * form->Timer1->Interval());
    EXPECT_FALSE(StatusWasShown("Timeout - Connection closed"));
    EXPECT_TRUE(logger.sessions().front().closedBySimulator);
    EXPECT_EQ(logger.sessions().front().echoesReceived, 1);
    EXPECT_EQ(LoggedDataSets(), Blocks(DataSetsOfTheRequest()));
    EXPECT_EQ(DataSetsOfTheRequest().size(), 3);
    EXPECT_TRUE(logger.problems().isEmpty()) << Problems();
}

TEST_F(ConnectionFaultsTest, LoggerStopsAnsweringAfterACheck)
{
    SimulatorOptions options = Logger(2, 3);
    options.stopAnsweringAfterChecks = 1;  // takes the first echo, sends the second check, then nothing
    LoggerSimulator& logger = StartSimulator(options);
    form->bt_connect->Click();
    ExpectEndedAndStaysEnded("no Connection");

    EXPECT_TRUE(StatusWasShown("Timeout - Connection closed"));
    const auto lines = LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "-> send LoggerCheck"), 2);
    EXPECT_EQ(lines.size(), 2u + 6 + 6);
    EXPECT_FALSE(logger.sessions().front().dataRequested);
    EXPECT_FALSE(logger.sessions().front().closedBySimulator);
    EXPECT_TRUE(logger.problems().isEmpty()) << Problems();
}

}  // namespace

// A logger that sends what the client does not expect: floods of unknown packets, odd
// PacketLengths, long checks, data sets nobody asked for yet. The stream stays in step,
// every data set is written whole, and the download ends as designed.
#include "FaultFixture.h"

namespace {

class OddPacketsTest : public FaultFixture {
protected:
    void SetUp() override
    {
        FaultFixture::SetUp();
        form->Timer1->SetInterval(400);
    }

    int CountLine(const std::string& line) const
    {
        const auto lines = LogLines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

    static QByteArray DataSetWithPacketLength(quint32 index, uint16_t packetLength)
    {
        QByteArray bytes = LoggerSimulator::makeDataSet(index, 4, index + 1, May2010 + 7 * index);
        WriteU16(reinterpret_cast<uint8_t*>(bytes.data()), 6, packetLength);
        return bytes;
    }
};

TEST_F(OddPacketsTest, FloodOfUnknownPacketsLeavesNoTrace)
{
    SimulatorOptions options = Logger(3, 1);
    options.unknownPacketsBeforeData = 30000;  // 360 kB the client does not know
    options.chunking = SimulatorOptions::Chunking::Random;
    options.seed = 5;
    LoggerSimulator& logger = StartSimulator(options);
    form->bt_connect->Click();
    ExpectEndedAndStaysEnded("no Connection");

    EXPECT_EQ(LoggedDataSets(), Blocks(DataSetsOfTheRequest()));
    // The request, the check's echo, the data request and the data sets: nothing else.
    EXPECT_EQ(LogLines().size(), 2u + 6 + 6 + 18 * 3);
    EXPECT_TRUE(logger.sessions().front().closedBySimulator);
    EXPECT_TRUE(logger.problems().isEmpty()) << Problems();
}

TEST_F(OddPacketsTest, ShortLengthsStillTakeTheFieldsAndDataSetsAlways72Bytes)
{
    // An unknown packet is at least its 8-byte header; a check holds its 20 bytes of fields
    // whatever its PacketLength says, and is echoed with its PacketLength: 0, 7, 8 bytes.
    // A data set is 72 bytes whatever its PacketLength says.
    const QList<QByteArray> oddDataSets{DataSetWithPacketLength(0, 0), DataSetWithPacketLength(1, 7),
                                        DataSetWithPacketLength(2, 8), DataSetWithPacketLength(3, 65535)};
    SimulatorOptions options = Logger(2, 1);
    options.extraPackets = {RawPacket(999, 0, 8), RawPacket(999, 7, 8), RawPacket(999, 8, 8),
                            RawPacket(LoggerCheckType, 0, 20), RawPacket(LoggerCheckType, 7, 20),
                            RawPacket(LoggerCheckType, 8, 20)};
    options.extraPackets += oddDataSets;
    LoggerSimulator& logger = StartSimulator(options);
    form->bt_connect->Click();
    ExpectEndedAndStaysEnded("no Connection");

    EXPECT_EQ(LoggedDataSets(), Blocks(oddDataSets + DataSetsOfTheRequest()));
    EXPECT_EQ(CountLine("-> receive LoggerCheck"), 1 + 3 + 1);
    EXPECT_EQ(CountLine("LoggerState=1515870810"), 3);  // 5A 5A 5A 5A
    // The simulator checks the echoes of 7 and 8 bytes byte for byte; the one of 0 bytes is nothing.
    const auto session = logger.sessions().front();
    EXPECT_EQ(session.echoesReceived, 1 + 2);
    EXPECT_TRUE(session.dataRequested);
    EXPECT_EQ(session.bytesReceived, 20 + 20 + 7 + 8 + 8);
    EXPECT_TRUE(logger.problems().isEmpty()) << Problems();
}

TEST_F(OddPacketsTest, UnknownPacketOf65535BytesIsTakenWholeAndSkipped)
{
    SimulatorOptions options = Logger(2, 1);
    options.extraPackets = {RawPacket(999, 65535, 65535, '\x00')};
    LoggerSimulator& logger = StartSimulator(options);
    form->bt_connect->Click();
    ExpectEndedAndStaysEnded("no Connection");

    EXPECT_EQ(LoggedDataSets(), Blocks(DataSetsOfTheRequest()));
    EXPECT_EQ(LogLines().size(), 2u + 6 + 6 + 18 * 2);
    EXPECT_TRUE(logger.problems().isEmpty()) << Problems();
}

// A packet that announces 65535 bytes and brings 1000: the ready check behind it is an
// honest header inside the claim, so the claim ends there and the download goes on.
TEST_F(OddPacketsTest, UnknownPacketClaimingMoreThanItBringsCostsNothingBehindIt)
{
    SimulatorOptions options = Logger(2, 1);
    options.extraPackets = {RawPacket(999, 65535, 1000)};
    LoggerSimulator& logger = StartSimulator(options);
    form->bt_connect->Click();
    ExpectEndedAndStaysEnded("no Connection");

    EXPECT_EQ(LoggedDataSets(), Blocks(DataSetsOfTheRequest()));
    EXPECT_TRUE(logger.sessions().front().dataRequested);
    EXPECT_TRUE(logger.problems().isEmpty()) << Problems();
}

class LongCheckTest : public OddPacketsTest, public ::testing::WithParamInterface<quint16> {};

TEST_P(LongCheckTest, ChecksLongerThanTheReplyBufferAreEchoedWhole)
{
    SimulatorOptions options = Logger(1, 2);
    options.checkPacketLength = GetParam();
    LoggerSimulator& logger = StartSimulator(options);
    form->bt_connect->Click();
    ExpectEndedAndStaysEnded("no Connection");

    const auto session = logger.sessions().front();
    EXPECT_EQ(session.echoesReceived, 2);
    EXPECT_EQ(session.bytesReceived, 20 + 2 * GetParam() + 8);
    EXPECT_EQ(LoggedDataSets(), Blocks(DataSetsOfTheRequest()));
    EXPECT_TRUE(logger.problems().isEmpty()) << Problems();
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongCheckTest, ::testing::Values(quint16{73}, quint16{65535}));

TEST_F(OddPacketsTest, DataSetsThatComeBeforeTheDataRequestAreWritten)
{
    SimulatorOptions options = Logger(3, 1);
    options.dataSetsBeforeRequest = true;  // right behind the ready check
    LoggerSimulator& logger = StartSimulator(options);
    form->bt_connect->Click();
    ExpectEndedAndStaysEnded("no Connection");

    EXPECT_EQ(LoggedDataSets(), Blocks(DataSetsOfTheRequest()));
    EXPECT_TRUE(logger.sessions().front().dataRequested);
    EXPECT_TRUE(logger.problems().isEmpty()) << Problems();
}

TEST_F(OddPacketsTest, DataSetsThatComeBeforeTheRequestAreWrittenAndTheDownloadGoesOn)
{
    SimulatorOptions options = Logger(3, 1);
    options.dataSetsOnConnect = 2;
    LoggerSimulator& logger = StartSimulator(options);
    form->bt_connect->Click();
    ExpectEndedAndStaysEnded("no Connection");

    const QList<QByteArray> early = LoggerSimulator::dataSetsOnConnect(options);
    ASSERT_EQ(early.size(), 2);
    EXPECT_EQ(LoggedDataSets(), Blocks(early + DataSetsOfTheRequest()));
    const auto lines = LogLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "-> send LoggerRequest");  // the connect handler runs before any read
    EXPECT_EQ(lines[2], "-> receive LoggerDataSet");
    EXPECT_EQ(logger.sessions().front().echoesReceived, 1);
    EXPECT_TRUE(logger.problems().isEmpty()) << Problems();
}

}  // namespace

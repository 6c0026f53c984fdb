// A logger whose PacketLength disagrees with the bytes it sends, each packet whole and a
// pause before the next: the lying packet is handled with the bytes that came (or leaves
// no trace), and every packet behind it is handled as if nothing had happened.
#include "FaultFixture.h"

namespace {

constexpr int StreamPauseMs = 20;     // the client's pause cue, made short
constexpr int LoggerPauseMs = 150;    // between the logger's packets

QByteArray Check(uint16_t packetLength, int size)
{
    QByteArray bytes = RawPacket(LoggerCheckType, packetLength, size, '\0');
    auto* data = reinterpret_cast<uint8_t*>(bytes.data());
    WriteU32(data, 8, 3);
    WriteU32(data, 12, 500);
    WriteU32(data, 16, 100);
    return bytes;
}

QByteArray NoAccess(uint16_t packetLength)
{
    QByteArray bytes = RawPacket(LoggerNoAccessType, packetLength, 12, '\0');
    WriteU32(reinterpret_cast<uint8_t*>(bytes.data()), 8, 7);
    return bytes;
}

const std::vector<std::string> CheckLines{"-> receive LoggerCheck", "LoggerState=3", "MemorySize=500",
                                          "MemoryProgress=100", "-> send LoggerCheck", ""};

struct LyingRow {
    const char* name;
    QByteArray sent;
    std::vector<std::string> lines;  // what the log shows of it; empty: no trace
    int echoes;                      // echoes the logger expects of it (PacketLength bytes, lacking ones 0)
};

void PrintTo(const LyingRow& row, std::ostream* out)
{
    *out << row.name;
}

class LyingLengthsTest : public FaultFixture, public ::testing::WithParamInterface<LyingRow> {
protected:
    void SetUp() override
    {
        FaultFixture::SetUp();
        form->Timer1->SetInterval(600);
        form->ReceivePause->SetInterval(StreamPauseMs);
    }

    int Count(const std::string& line) const
    {
        const auto lines = LogLines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

    bool LogHolds(const std::vector<std::string>& block) const
    {
        const auto lines = LogLines();
        return std::search(lines.begin(), lines.end(), block.begin(), block.end()) != lines.end();
    }
};

TEST_P(LyingLengthsTest, CostsAtMostThePacketThatLies)
{
    const LyingRow row = GetParam();
    SimulatorOptions options = Logger(2, 2);
    options.paceMs = LoggerPauseMs;
    options.extraPackets = {row.sent};
    LoggerSimulator& logger = StartSimulator(options);
    form->bt_connect->Click();
    ExpectEndedAndStaysEnded("no Connection");

    if (!row.lines.empty())
        EXPECT_TRUE(LogHolds(row.lines)) << form->mm_receive->Text();
    // The logger's own two checks and the ready one, each answered; then every data set.
    const int shownChecks = row.lines.empty() || row.lines.front() != "-> receive LoggerCheck" ? 0 : 1;
    EXPECT_EQ(Count("-> receive LoggerCheck"), 3 + shownChecks);
    const int shownRefusals = row.lines.empty() || row.lines.front() != "-> receive LoggerNoAccess" ? 0 : 1;
    EXPECT_EQ(Count("-> receive LoggerNoAccess"), shownRefusals);
    EXPECT_EQ(LoggedDataSets(), Blocks(DataSetsOfTheRequest()));
    const auto session = logger.sessions().front();
    EXPECT_TRUE(session.dataRequested);
    EXPECT_EQ(session.echoesReceived, 2 + row.echoes);
    EXPECT_TRUE(logger.problems().isEmpty()) << Problems();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LyingLengthsTest,
    ::testing::Values(LyingRow{"CheckOf20Claiming30", Check(30, 20), CheckLines, 1},
                      LyingRow{"CheckOf20Claiming100", Check(100, 20), CheckLines, 1},
                      LyingRow{"CheckOf20Claiming0", Check(0, 20), CheckLines, 0},
                      LyingRow{"CheckOf20Claiming12", Check(12, 20), CheckLines, 1},
                      LyingRow{"NoAccessOf12Claiming8", NoAccess(8), {"-> receive LoggerNoAccess", "Loggerstate=7"}, 0},
                      LyingRow{"UnknownOf8Claiming65535", RawPacket(999, 65535, 8), {}, 0},
                      LyingRow{"FiveStrayBytes", QByteArray("\x11\x22\x33\x44\x55", 5), {}, 0}),
    [](const ::testing::TestParamInfo<LyingRow>& info) { return std::string(info.param.name); });

}  // namespace

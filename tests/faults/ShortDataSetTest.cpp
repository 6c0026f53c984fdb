// A logger that sends one data set short, the next packet right behind its first bytes:
// that data set is neither shown, nor kept, nor handed on, it is reported once, and every
// packet behind it is read whole, however the logger writes the stream.
#include "FaultFixture.h"

namespace {

using Chunking = SimulatorOptions::Chunking;

struct ShortRow {
    const char* name;
    quint32 which;  // of the five data sets, from 1
    int sentBytes;
    Chunking chunking;
};

void PrintTo(const ShortRow& row, std::ostream* out)
{
    *out << row.name;
}

class ShortDataSetTest : public FaultFixture, public ::testing::WithParamInterface<ShortRow> {
protected:
    void SetUp() override
    {
        FaultFixture::SetUp();
        form->Timer1->SetInterval(600);
        form->OnDataSet = [this](const LoggerDataSet&, int32_t) { ++handedOn; };
        form->OnDataSetCutShort = [this](const std::string& what) { cutShort.push_back(what); };
        form->OnPacketCut = [this](const std::string& what) { cuts.push_back(what); };
    }

    int handedOn = 0;
    std::vector<std::string> cutShort;
    std::vector<std::string> cuts;
};

TEST_P(ShortDataSetTest, IsReportedAndLeftOutAndTheNextIsReadWhole)
{
    const ShortRow row = GetParam();
    SimulatorOptions options = Logger(5, 1);
    options.shortDataSet = row.which;
    options.shortDataSetBytes = row.sentBytes;
    options.chunking = row.chunking;
    StartSimulator(options);
    form->bt_connect->Click();
    ExpectEndedAndStaysEnded("no Connection");

    QList<QByteArray> whole = DataSetsOfTheRequest();
    ASSERT_EQ(whole.size(), 5);
    whole.removeAt(static_cast<qsizetype>(row.which - 1));
    EXPECT_EQ(LoggedDataSets(), Blocks(whole));
    EXPECT_EQ(form->DataSets.Size(), 4u);
    EXPECT_EQ(handedOn, 4);
    EXPECT_EQ(cutShort, std::vector<std::string>{"a data set cut short: " + std::to_string(row.sentBytes) +
                                                 " of its 72 bytes came before the next packet"});
    EXPECT_TRUE(cuts.empty()) << cuts.front();
    EXPECT_TRUE(simulator->problems().isEmpty()) << Problems();
}

INSTANTIATE_TEST_SUITE_P(Rows, ShortDataSetTest,
                         ::testing::Values(ShortRow{"SixtyBytesOfTheThird", 3, 60, Chunking::Whole},
                                           ShortRow{"SixtyFourBytesOfTheSecondByteByByte", 2, 64, Chunking::ByteByByte},
                                           ShortRow{"OnlyTheHeaderOfTheFirstAllInOne", 1, 8, Chunking::AllInOne},
                                           ShortRow{"ThirtyBytesOfTheFourthInRandomPieces", 4, 30, Chunking::Random}),
                         [](const ::testing::TestParamInfo<ShortRow>& info) { return std::string(info.param.name); });

}  // namespace

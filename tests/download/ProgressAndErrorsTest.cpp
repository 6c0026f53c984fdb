// What checks do to the progress bar and the status line, what Connect resets, and what a
// data set leaves behind when its UTC offset cannot be read.
#include "support/FormFixture.h"
#include "support/ScriptedSocket.h"

namespace {

Packet Check(uint32_t state, uint32_t memorySize, uint32_t memoryProgress)
{
    Packet check(20, 0);
    WriteU16(check.data(), 4, LoggerCheckType);
    WriteU16(check.data(), 6, 20);
    WriteU32(check.data(), 8, state);
    WriteU32(check.data(), 12, memorySize);
    WriteU32(check.data(), 16, memoryProgress);
    return check;
}

struct BarRow {
    const char* name;
    std::vector<Packet> checks;
    bool connectAfter;  // the connect handler runs after the checks
    uint32_t max;
    uint32_t position;
    const char* status;
};

void PrintTo(const BarRow& row, std::ostream* out)
{
    *out << row.name;
}

class ProgressBarRowsTest : public FormFixture, public ::testing::WithParamInterface<BarRow> {};

TEST_P(ProgressBarRowsTest, ChecksAndConnectSetTheBarAndStatus)
{
    const BarRow& row = GetParam();
    ScriptedSocket socket;
    for (const Packet& check : row.checks) {
        socket.Arrive(check.data(), check.size());
        form->ClientSocket1Read(form->ClientSocket1.get(), &socket);
    }
    if (row.connectAfter)
        form->ClientSocket1Connect(form->ClientSocket1.get(), &socket);
    EXPECT_EQ(form->ProgressBar1->Max(), row.max);
    EXPECT_EQ(form->ProgressBar1->Position(), row.position);
    EXPECT_EQ(Status(), row.status);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ProgressBarRowsTest,
    ::testing::Values(
        BarRow{"CheckSetsMaximumAndPosition", {Check(3, 1000, 250)}, false, 1000, 250, "Checking Logger Memory"},
        BarRow{"ValuesOf2To31AndMore", {Check(1, 3000000000u, 2147483648u)}, false, 3000000000u, 2147483648u,
               "Checking Logger Memory"},
        BarRow{"ReadyCheckLeavesBarAndStatusAlone", {Check(3, 1000, 250), Check(4, 9, 9)}, false, 1000, 250,
               "Checking Logger Memory"},
        BarRow{"ConnectResetsThePosition", {Check(3, 1000, 250)}, true, 1000, 0, "Connected"}),
    [](const ::testing::TestParamInfo<BarRow>& info) { return std::string(info.param.name); });

// A data set that comes before the request was built is shown with the field's offset;
// when that cannot be read, the lines up to ProcessCount are written, the error is shown,
// and the no-answer interval already runs again while the error box is open.
TEST_F(FormFixture, UnreadableOffsetAtADataSetWritesItsFirstLinesAndReArmsTheTimerFirst)
{
    std::vector<bool> timerRunningAtBox;
    Application().SetErrorBox([&](const std::string&, const std::string& text) {
        errors.push_back(text);
        timerRunningAtBox.push_back(form->Timer1->Enabled());
    });
    SimulatorOptions options = Logger(1, 1);
    options.dataSetsOnConnect = 1;
    options.closeAfterData = false;
    StartSimulator(options);
    form->ed_utcoffset->SetText("abc");
    form->bt_connect->Click();
    ASSERT_TRUE(WaitUntil([this] { return errors.size() >= 2; }));

    // The connect handler fails first (the request needs the offset), then the data set.
    EXPECT_EQ(errors, std::vector<std::string>(2, "'abc' ist kein g\xC3\xBCltiger Integerwert."));
    ASSERT_EQ(timerRunningAtBox.size(), 2u);
    EXPECT_TRUE(timerRunningAtBox[1]);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"-> receive LoggerDataSet", "MaxCount=1", "ProcessCount=1"}));
    EXPECT_EQ(Status(), "Reading Logger Datasets");
    form->ClientSocket1->SetActive(false);
}

}  // namespace

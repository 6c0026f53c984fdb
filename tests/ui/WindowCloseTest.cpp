// Closing the window in the middle of a download: the socket's events are detached
// before it closes, so no handler runs on a window that is gone.
#include "support/FormFixture.h"

namespace {

class WindowCloseTest : public FormFixture {};

TEST_F(WindowCloseTest, ClosingDuringADownloadRaisesNoHandler)
{
    SimulatorOptions options = Logger(50, 1);
    options.paceMs = 20;
    options.closeAfterData = false;
    LoggerSimulator& logger = StartSimulator(options);
    form->Show();
    form->bt_connect->Click();
    ASSERT_TRUE(WaitUntil([this] { return form->StatusBar1->SimpleText() == "Reading Logger Datasets"; }));

    int handlersAfterClose = 0;
    form->mm_receive->OnLinesAdded = [&handlersAfterClose](const std::string&) { ++handlersAfterClose; };
    form->StatusBar1->OnTextSet = [&handlersAfterClose](const std::string&) { ++handlersAfterClose; };
    form->Close();
    form.reset();
    ASSERT_TRUE(WaitUntil([&logger] { return !logger.sessions().isEmpty() && logger.sessions().front().finished; }));
    Pump(100);
    EXPECT_EQ(handlersAfterClose, 0);
    EXPECT_TRUE(errors.empty());
}

}  // namespace

// A headless run of the real window in this process: what it writes where, when it ends,
// and the exit status each ending gives.
#include <QTcpServer>
#include <QTimer>

#include <regex>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "support/FormFixture.h"
#include "cli/HeadlessRun.h"

namespace {

TEST(HeadlessExitStatusTest, OnlyADataDownloadWithoutErrorsIsClean)
{
    const struct {
        const char* name;
        HeadlessOutcome outcome;
        int status;
    } cases[] = {
        {"data, then closed or timed out", {true, false, false, false}, 0},
        {"nothing reached the data stage", {false, false, false, false}, 1},
        {"data, then a socket error", {true, false, true, false}, 1},
        {"data, then an error message", {true, false, false, true}, 1},
        {"refused connection", {false, false, true, false}, 1},
        {"access denied", {false, true, false, false}, 2},
        {"access denied, then a socket error", {false, true, true, false}, 2},
        {"data, one data set cut short", {true, false, false, false, false, 1}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HeadlessExitStatus(c.outcome), c.status);
    }
}

TEST(ProgressBarTextTest, ShowsTheFractionClamped)
{
    EXPECT_EQ(ProgressBarText(0.0, 10), "[..........]   0%");
    EXPECT_EQ(ProgressBarText(0.349, 10), "[###.......]  34%");
    EXPECT_EQ(ProgressBarText(1.0, 10), "[##########] 100%");
    EXPECT_EQ(ProgressBarText(7.5, 4), "[####] 100%");
    EXPECT_EQ(ProgressBarText(-1.0, 4), "[....]   0%");
}

class HeadlessRunTest : public FormFixture {
protected:
    struct Result {
        int exitStatus = -1;
        HeadlessOutcome outcome;
        std::string log;
        std::string status;
    };

    Result RunHeadless(bool progressBar = false)
    {
        Result result;
        std::ostringstream log, status;
        {
            HeadlessRun run(*form, log, status, progressBar);
            result.exitStatus = run.Run();
            result.outcome = run.Outcome();
        }
        // The run hands error messages back to the modal box; the fixture records them again.
        Application().SetErrorBox([this](const std::string&, const std::string& text) { errors.push_back(text); });
        result.log = log.str();
        result.status = status.str();
        EXPECT_TRUE(DownloadEnded()) << "the run returned before the download ended";
        return result;
    }
};

TEST_F(HeadlessRunTest, WritesTheWindowsLogAndEachStatusChangeOnce)
{
    LoggerSimulator& logger = StartSimulator(Logger(3, 2));
    const Result result = RunHeadless();
    EXPECT_EQ(result.exitStatus, 0);
    // The run keeps none of the lines it writes.
    EXPECT_EQ(form->mm_receive->Text(), "");
    EXPECT_EQ(std::count(result.log.begin(), result.log.end(), '\n'), 2 + 2 * 6 + 6 + 3 * 18);
    EXPECT_EQ(result.status,
              "status: Connected\n"
              "status: Checking Logger Memory\n"
              "status: Reading Logger Datasets\n"
              "status: no Connection\n");
    EXPECT_EQ(logger.sessions().size(), 1);
    EXPECT_TRUE(logger.problems().isEmpty()) << logger.problems().join("; ").toStdString();

    // The window, for the same logger and fields, shows what the run wrote.
    Download();
    EXPECT_EQ(result.log, form->mm_receive->Text());
}

TEST_F(HeadlessRunTest, EachEndingGivesItsExitStatus)
{
    const quint16 refusing = RefusingPort();
    SimulatorOptions keptOpen = Logger(2, 1);
    keptOpen.closeAfterData = false;
    SimulatorOptions denied = Logger();
    denied.accessDenied = true;
    SimulatorOptions deniedKeptOpen = denied;
    deniedKeptOpen.closeAfterData = false;
    SimulatorOptions silentBeforeData = Logger(2, 2);
    silentBeforeData.stopAnsweringAfterChecks = 1;
    SimulatorOptions closedInData = Logger(5, 0);
    closedInData.closeAfterBytes = 20 + 72 * 2 + 30;

    const struct {
        const char* name;
        std::optional<SimulatorOptions> logger;  // none: nothing listens
        int exitStatus;
        const char* finalStatus;
    } cases[] = {
        {"logger closes after the data", Logger(2, 1), 0, "no Connection"},
        {"no answer after the data", keptOpen, 0, "no Connection"},
        {"logger closes in the middle of a data set", closedInData, 1, "no Connection"},
        {"access denied, then closed", denied, 2, "no Connection"},
        {"access denied, then no answer", deniedKeptOpen, 2, "no Connection"},
        {"no answer before the data request", silentBeforeData, 1, "no Connection"},
        {"connection refused", std::nullopt, 1, "Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartSimulatorOrRefuse(c.logger, refusing);
        form->Timer1->SetInterval(300);
        const Result result = RunHeadless();
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_EQ(Status(), c.finalStatus);
        EXPECT_EQ(form->mm_receive->Text(), "");
        EXPECT_TRUE(errors.empty());
    }
}

TEST_F(HeadlessRunTest, ASocketErrorAfterTheDataRequestIsNotACleanEnd)
{
    // The socket reports an error on the established connection once the data flows.
    // (A reset from the logger's side reads as a close on this platform, so it is raised here.)
    SimulatorOptions options = Logger(5, 0);
    options.paceMs = 20;
    StartSimulator(options);
    bool raised = false;
    form->OnDataSet = [this, &raised](const LoggerDataSet&, int32_t) {
        if (std::exchange(raised, true))
            return;
        QTimer::singleShot(0, form->Widget(), [this] {
            int code = 10054;
            form->ClientSocket1->OnError(form->ClientSocket1.get(), nullptr, eeReceive, code);
        });
    };
    const Result result = RunHeadless();
    EXPECT_TRUE(result.outcome.dataRequested);
    EXPECT_TRUE(result.outcome.errorStatus);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(Status(), "no Connection");
    EXPECT_NE(result.status.find("status: Error\nstatus: no Connection\n"), std::string::npos) << result.status;
}

TEST_F(HeadlessRunTest, ErrorMessagesGoToTheStatusStreamAndMakeTheRunFail)
{
    // A click that fails at once ends the run at once.
    form->ed_port->SetText("49x");
    Result result = RunHeadless();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.status, "error: '49x' ist kein gültiger Integerwert.\n");
    EXPECT_TRUE(errors.empty());

    // An error while the data comes (here: the data set export) spoils a download that
    // otherwise ended cleanly.
    StartSimulator(Logger(2, 0));
    form->OnDataSet = [](const LoggerDataSet&, int32_t) { throw std::runtime_error("Cannot write the CSV file"); };
    result = RunHeadless();
    EXPECT_TRUE(result.outcome.dataRequested);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.status.find("error: Cannot write the CSV file.\n"), std::string::npos) << result.status;
    EXPECT_EQ(Status(), "no Connection");
}

TEST_F(HeadlessRunTest, ProgressBarOnlyWhenAskedForAndErasedBeforeEachStatusLine)
{
    StartSimulator(Logger(20, 3));
    const Result plain = RunHeadless(false);
    EXPECT_EQ(plain.status.find('\r'), std::string::npos);

    const Result withBar = RunHeadless(true);
    EXPECT_EQ(withBar.exitStatus, 0);
    EXPECT_NE(withBar.status.find("\r[" + std::string(30, '#') + "] 100%"), std::string::npos) << withBar.status;
    // A bar is followed only by its erasing or by the next bar, never by a line of text.
    EXPECT_FALSE(std::regex_search(withBar.status, std::regex("%[^\r]"))) << withBar.status;
    EXPECT_EQ(withBar.status.back(), '\n');
    // Without the bars and their erasing, what is left is exactly the status lines.
    const std::string text = std::regex_replace(
        std::regex_replace(withBar.status, std::regex("\r\\[[#.]{30}\\] +[0-9]+%"), ""), std::regex("\r +\r"), "");
    EXPECT_EQ(text, plain.status);
}

}  // namespace

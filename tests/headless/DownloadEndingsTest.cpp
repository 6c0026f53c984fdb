// Every way a download ends, told by the download itself: the headless run takes its exit
// status and summary from the ending, never from the window's status texts, so a run that
// sees other texts (here each one changed on its way to the run) ends the same.
#include <QTimer>

#include <sstream>

#include "cli/HeadlessRun.h"
#include "cli/HeadlessSummary.h"
#include "support/FormFixture.h"

namespace {

// One table drives a real download against a simulator under HeadlessRun. For each row the test
// collects the ended signals, the exit status from Run and the summary words, and checks them
// against that row, so two rows with the same ending can still differ in exit status.
class DownloadEndingsTest : public FormFixture {};

TEST_F(DownloadEndingsTest, EachEndingIsToldByTheDownloadNotByTheStatusTexts)
{
    const quint16 refusing = RefusingPort();
    SimulatorOptions keptOpen = Logger(2, 1);
    keptOpen.closeAfterData = false;
    SimulatorOptions silentBeforeData = Logger(2, 2);
    // One answered check and then silence makes the timeout come before the data request. The
    // ending is NoAnswer as for keptOpen, but the exit status is 1 instead of 0, as no data was
    // asked for.
    silentBeforeData.stopAnsweringAfterChecks = 1;
    SimulatorOptions denied = Logger();
    denied.accessDenied = true;
    SimulatorOptions paced = Logger(200, 0);
    paced.paceMs = 5;

    enum class Act { None, BadPort, UnusableAddress, Stop };
    const struct {
        const char* name;
        std::optional<SimulatorOptions> logger;  // none: nothing listens
        Act act;
        DownloadEnding ending;
        int exitStatus;
        const char* summary;  // how the summary line's ending begins
    } cases[] = {
        {"closed by the logger", Logger(2, 1), Act::None, DownloadEnding::ClosedByLogger, 0,
         "the logger closed the connection"},
        {"no answer after the data request", keptOpen, Act::None, DownloadEnding::NoAnswer, 0,
         "no answer within the timeout"},
        {"no answer before the data request", silentBeforeData, Act::None, DownloadEnding::NoAnswer, 1,
         "before the data request (changed: "},
        {"connection refused", std::nullopt, Act::None, DownloadEnding::Refused, 1,
         "connection error: Connection refused"},
        {"an address the socket cannot use", Logger(), Act::UnusableAddress, DownloadEnding::ConnectionFailed, 1,
         "an error was reported"},
        {"access denied", denied, Act::None, DownloadEnding::AccessDenied, 2, "the logger denied access"},
        {"stopped", paced, Act::Stop, DownloadEnding::StoppedByUser, 143, "stopped by a signal"},
        {"a port that is not a number", Logger(), Act::BadPort, DownloadEnding::Error, 1, "an error was reported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartSimulatorOrRefuse(c.logger, refusing);
        // The silent loggers are ended by this timeout, so it is kept short; it must stay well
        // above the 5 ms pace, or the paced logger would end as NoAnswer.
        form->Timer1->SetInterval(300);
        form->ed_ip->SetText(c.act == Act::UnusableAddress ? "255.255.255.255" : "127.0.0.1");
        if (c.act == Act::BadPort)
            form->ed_port->SetText("abc");
        std::vector<DownloadEnd> ends;
        QMetaObject::Connection told =
            QObject::connect(form->Download1.get(), &LoggerDownload::ended, [&](const DownloadEnd& end) { ends.push_back(end); });

        std::ostringstream log, status;
        int exitStatus = -1;
        std::string summary;
        {
            HeadlessRun run(*form, log, status, false);
            // The run sees every status text changed: nothing it decides may rest on them.
            const auto shown = form->StatusBar1->OnTextSet;
            // The handler is replaced after the run is constructed, so the changed text passes
            // through whatever handler was in place by then. The summary expected for the silent
            // logger contains "changed: ", which proves the wrapper was in the path.
            form->StatusBar1->OnTextSet = [shown](const std::string& text) { shown("changed: " + text); };
            QTimer stop;
            if (c.act == Act::Stop) {
                // Polling waits for the first data set, in the list or in the log, before it stops
                // the run; a fixed delay could stop it before any data had come.
                QObject::connect(&stop, &QTimer::timeout, [&] {
                    if (form->DataSets.Size() > 0 || log.str().find("LoggerDataSet") != std::string::npos)
                        run.Stop(143);
                });
                stop.start(5);
            }
            exitStatus = run.Run();
            summary = SummaryEnding(run.Outcome(), run.LastStatus());
        }
        // The slot writes to ends, which lives for one pass of the loop, while the form outlives
        // it; without the disconnect the next case would write to a dead vector.
        QObject::disconnect(told);
        Application().SetErrorBox([this](const std::string&, const std::string& text) { errors.push_back(text); });

        ASSERT_EQ(ends.size(), 1u) << "the end was told " << ends.size() << " times";
        EXPECT_EQ(DownloadEndingWords(ends[0].ending), DownloadEndingWords(c.ending));
        EXPECT_EQ(form->Download1->State(), DownloadState::Ended);
        EXPECT_EQ(exitStatus, c.exitStatus) << status.str();
        EXPECT_EQ(summary.rfind(c.summary, 0), 0u) << summary;
        EXPECT_FALSE(form->Download1->Running());
    }
}

}  // namespace

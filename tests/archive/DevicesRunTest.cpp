// Several devices in one process: a device holds its window (with its socket and log) only
// while it downloads, and no table of data sets at all, so memory follows --jobs, not the
// number of devices. Over both back ends: into PostgreSQL each running device also has a
// connection of its own.
#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <sstream>

#include "archive/ArchiveFixture.h"
#include "platform/components/LogView.h"
#include "cli/DevicesRun.h"

namespace {

class DevicesRunTest : public ArchiveFixture {
protected:
    // The windows of the run: every window but the fixture's own.
    std::vector<QWidget*> DeviceWindows() const
    {
        std::vector<QWidget*> windows;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget != form->Widget() && widget->windowTitle() == QLatin1String("Kalvex Digital Logger Client"))
                windows.push_back(widget);
        return windows;
    }
};

TEST_P(DevicesRunTest, ADeviceHoldsItsWindowOnlyWhileItDownloadsAndKeepsNoDataSets)
{
    constexpr int Devices = 6;
    constexpr int Jobs = 2;
    constexpr quint32 Records = 40;
    std::vector<std::unique_ptr<LoggerSimulator>> loggers;
    std::vector<DeviceEntry> entries;
    for (int i = 0; i < Devices; ++i) {
        SimulatorOptions options = Logger(Records, 1);
        options.port = 0;
        options.paceMs = 2;  // long enough for the checks below to see each download run
        loggers.push_back(std::make_unique<LoggerSimulator>(options));
        ASSERT_TRUE(loggers.back()->start());
        entries.push_back({"device-" + std::to_string(i), "127.0.0.1", std::to_string(loggers.back()->port())});
    }
    ClientOptions options;
    options.start = DateTimeFields{"1", "5", "2010", "0", "0", "0"};
    options.stop = DateTimeFields{"20", "5", "2010", "14", "5", "9"};
    options.utcOffset = "0";
    options.jobs = Jobs;

    Archive archive(Target());
    std::ostringstream summary, status;
    DevicesRun run(options, archive, entries, summary, status);
    EXPECT_TRUE(DeviceWindows().empty()) << "windows before any device starts";

    // Looked at on every turn of the event loop while the run goes on.
    size_t mostWindows = 0;
    size_t windowsSeen = 0;
    std::string logKept;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const std::vector<QWidget*> windows = DeviceWindows();
        mostWindows = std::max(mostWindows, windows.size());
        windowsSeen += windows.size();
        for (QWidget* window : windows)
            for (const LogView* log : window->findChildren<LogView*>())
                if (!log->Text().empty() && logKept.empty())
                    logKept = log->Text();
    });
    watch.start(0);
    EXPECT_EQ(run.Run(), 0) << status.str();
    watch.stop();

    EXPECT_GT(windowsSeen, 0u) << "no download was seen running";
    EXPECT_LE(mostWindows, static_cast<size_t>(Jobs));
    EXPECT_EQ(logKept, "") << "a device's log kept its lines";
    EXPECT_TRUE(DeviceWindows().empty()) << "windows left after every device ended";
    const std::string lines = summary.str();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), Devices) << lines;
    // Every data set reached the archive all the same.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM data_sets"), Devices * static_cast<int64_t>(Records));
    for (const auto& logger : loggers)
        EXPECT_TRUE(logger->problems().isEmpty()) << logger->problems().join("; ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, DevicesRunTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

}  // namespace

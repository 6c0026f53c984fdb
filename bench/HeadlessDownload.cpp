// The client program itself, headless, as a user runs it for a large download: a child
// process whose own wall time and peak memory are measured.
#include <string>
#include <vector>

#include "BenchDownload.h"
#include "ChildRun.h"

// The number of sets is ignored and no lines or digest are filled in: success here means that the
// program started and ended with status 0.
RunResult RunHeadlessDownload(const QString& program, quint16 port, quint32 /*sets*/, const RequestRange& range,
                              const QString& csvPath)
{
    RunResult result;
    // The arguments go over as a list, so a date with its space stays one argument: day 1, month
    // 1, year 2000 and time 0, 0, 0 become "1.1.2000 0:0:0".
    std::vector<std::string> arguments{program.toStdString(),
                                       "--headless",
                                       "--address",
                                       "127.0.0.1",
                                       "--port",
                                       std::to_string(port),
                                       "--start",
                                       range.day0 + "." + range.month0 + "." + range.year0 + " " + range.hour0 + ":" +
                                           range.minute0 + ":" + range.second0,
                                       "--stop",
                                       range.day1 + "." + range.month1 + "." + range.year1 + " " + range.hour1 + ":" +
                                           range.minute1 + ":" + range.second1,
                                       "--utc-offset",
                                       std::to_string(range.utcOffset)};
    if (!csvPath.isEmpty()) {
        arguments.push_back("--csv");
        arguments.push_back(csvPath.toStdString());
    }
    // Without an output path the child's output goes to the null device, so no terminal or file
    // slows the run.
    const ChildRun child = RunChild(arguments);
    if (!child.started) {
        result.error = QStringLiteral("headless: cannot start %1").arg(program);
        return result;
    }
    // Stored before the exit status is checked, so a run that failed still carries its figures.
    result.wallSeconds = child.wallSeconds;
    result.peakMiB = child.peakMiB;
    result.cpuSeconds = child.cpuSeconds;
    // This also catches a child ended by a signal, which has the status -1.
    if (child.exitStatus != 0) {
        result.error = QStringLiteral("headless: the client ended with status %1").arg(child.exitStatus);
        return result;
    }
    result.ok = true;
    return result;
}

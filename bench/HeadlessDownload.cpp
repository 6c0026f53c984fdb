// The client program itself, headless, as a user runs it for a large download: a child
// process whose own wall time and peak memory are measured (POSIX: the bench only).
#include <QElapsedTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "BenchDownload.h"

RunResult RunHeadlessDownload(const QString& program, quint16 port, quint32 /*sets*/, const RequestRange& range,
                              const QString& csvPath)
{
    RunResult result;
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
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    QElapsedTimer clock;
    clock.start();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        result.error = QStringLiteral("headless: cannot start %1").arg(program);
        return result;
    }
    // The child's own high-water mark, read while it runs: the figure the kernel keeps
    // for it after its end also counts the bench's memory from before the child's exec.
    const std::string statusPath = "/proc/" + std::to_string(child) + "/status";
    int status = 0;
    double peakKiB = 0;
    rusage usage{};
    for (;;) {
        const pid_t ended = wait4(child, &status, WNOHANG, &usage);
        if (ended == child)
            break;
        if (ended < 0) {
            result.error = QStringLiteral("headless: lost the child");
            return result;
        }
        std::ifstream file(statusPath);
        std::string key;
        while (file >> key) {
            if (key == "VmHWM:") {
                double kib = 0;
                file >> kib;
                peakKiB = std::max(peakKiB, kib);
                break;
            }
            std::getline(file, key);
        }
        usleep(2000);
    }
    result.wallSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    result.peakMiB = peakKiB / 1024.0;
    result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result.error = QStringLiteral("headless: the client ended with status %1").arg(status);
        return result;
    }
    result.ok = true;
    return result;
}

/*
 * Runs a program to its end and measures its wall time, processor time and peak memory. The child
 * is spawned with its output redirected, then polled: each round asks whether it has ended and, if
 * not, samples its memory from Linux's /proc. The processor time comes from the wait call that
 * collects it.
 */
#include "ChildRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>

ChildRun RunChild(const std::vector<std::string>& arguments, const std::string& outputPath)
{
    ChildRun run;
    // posix_spawn takes writable char pointers; these copies own the text and must outlive argv.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string output = outputPath.empty() ? "/dev/null" : outputPath;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Has to follow the open, so that stderr joins the file and not the parent's stdout.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    run.started = true;
    // The child's own high-water mark, read while it runs: the figure the kernel keeps for
    // it after its end also counts the parent's memory from before the child's exec.
    const std::string statusPath = "/proc/" + std::to_string(child) + "/status";
    int status = 0;
    double peakKiB = 0;
    rusage usage{};
    for (;;) {
        // With WNOHANG this returns 0 while the child is still running.
        const pid_t ended = wait4(child, &status, WNOHANG, &usage);
        if (ended == child || ended < 0)
            break;
        std::ifstream file(statusPath);
        std::string key;
        while (file >> key) {
            if (key == "VmHWM:") {
                double kib = 0;
                file >> kib;
                peakKiB = std::max(peakKiB, kib);
                break;
            }
            // Skips the rest of a line whose key is another one.
            std::getline(file, key);
        }
        usleep(2000);
    }
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMiB = peakKiB / 1024.0;
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // A child ended by a signal has no exit code and gives -1.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

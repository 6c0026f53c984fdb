#pragma once
// A program run as a child process to its end, with its own wall time, processor time and
// peak resident memory (POSIX: the benchmarks only).
#include <string>
#include <vector>

struct ChildRun {
    bool started = false;
    int exitStatus = -1;  // -1: ended by a signal
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double peakMiB = 0;
};

// Runs `arguments` (the program's path first) with standard output and standard error
// going to `outputPath` (the null device when empty).
ChildRun RunChild(const std::vector<std::string>& arguments, const std::string& outputPath = {});

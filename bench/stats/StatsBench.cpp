// kalvex_stats_bench: how long the statistics of a table of N data sets take (the data
// window's panel and --stats compute them over the whole table): finding the gap threshold,
// and one pass over every row. Prints a line per run, then "bench: stats sets=N ms=...
// cpu_ms=..." with the best of them (wall time and this thread's processor time). Not a test.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/ThreadCpuTime.h"
#include "records/DataGaps.h"
#include "records/RangeStatistics.h"

namespace {

// A data set a second with a few gaps, counters that grow (one wraps, one is reset), outputs
// changing with nearly every data set, inputs now and then, alarms rarely: more edges than a
// real logger has.
void Fill(DataSetTable& table, uint32_t sets)
{
    DataSetRecord row;
    uint64_t ms = uint64_t{1272675600} * 1000;
    for (uint32_t n = 0; n < sets; ++n) {
        ms += n % 100000 == 99999 ? 3600000 : (n % 4 == 0 ? 1250 : 1000);
        row.TimeSecs = static_cast<uint32_t>(ms / 1000);
        row.TimeMSecs = static_cast<uint32_t>(ms % 1000);
        row.Outputs = static_cast<uint16_t>(n * 7);
        row.Inputs = static_cast<uint16_t>(0xFF00u | n >> 4);
        row.Alarms = n % 5000 < 10 ? 0x80000001u : 0;
        for (int i = 0; i < 6; ++i)
            row.CounterValue[i] = 0xFFF00000u + n * static_cast<uint32_t>(i + 1);
        row.CounterValue[5] = n % 300000;
        for (int i = 0; i < 3; ++i)
            row.ErrorCounter[i] = n / 1000 + static_cast<uint32_t>(i);
        table.Append(row, 2);
    }
}

double Milliseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

}  // namespace

int main(int argc, char** argv)
{
    uint32_t sets = 1000000;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sets") == 0 && i + 1 < argc) {
            sets = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--sets N] [--runs N]\n", argv[0]);
            return 64;
        }
    }
    if (sets == 0 || runs <= 0) {
        std::fprintf(stderr, "--sets and --runs need positive numbers\n");
        return 64;
    }
    DataSetTable table;
    Fill(table, sets);

    double best = 0;
    double bestGaps = 0;
    double bestCpu = 0;
    size_t checksum = 0;
    for (int run = 0; run < runs; ++run) {
        const double cpuStart = ThreadCpuMilliseconds();
        const auto start = std::chrono::steady_clock::now();
        const GapFinder gaps(table);
        const auto found = std::chrono::steady_clock::now();
        const RangeStatistics stats = ComputeRangeStatistics(table, gaps, 0, table.Size() - 1);
        const auto end = std::chrono::steady_clock::now();
        const double cpuMs = ThreadCpuMilliseconds() - cpuStart;
        const double ms = Milliseconds(end - start);
        const double gapsMs = Milliseconds(found - start);
        // Uses the figures, so no part of the pass can be left out.
        checksum += stats.gaps + stats.bits[0].rising + stats.counters[5].resets + stats.counters[0].wraps;
        std::printf("run %d: ms=%.2f cpu_ms=%.2f threshold_ms=%.3f gaps=%zu edges=%zu\n", run + 1, ms, cpuMs, gapsMs,
                    stats.gaps, stats.bits[0].rising + stats.bits[0].falling);
        if (run == 0 || ms < best) {
            best = ms;
            bestGaps = gapsMs;
        }
        if (run == 0 || cpuMs < bestCpu)
            bestCpu = cpuMs;
    }
    std::printf("bench: stats sets=%u ms=%.2f cpu_ms=%.2f threshold_ms=%.3f check=%zu\n", sets, best, bestCpu, bestGaps,
                checksum);
    return 0;
}

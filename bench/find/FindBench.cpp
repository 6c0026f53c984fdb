// kalvex_find_bench: how long finding the first hit takes in a table of N data sets at worst,
// when the only hit is at its end: for each kind of expression (a bit rising, a counter above
// a limit, a rate above a limit, a gap) the whole table is walked. Prints a line per kind
// with the best of the runs, then "bench: find sets=N ms=... cpu_ms=..." for the slowest
// kind. Exits 1 when a search finds anything but the hit put there. Not a test.
#include <chrono>
#include <cstdio>

#include "bench/BenchArguments.h"
#include "bench/ThreadCpuTime.h"
#include "records/DataSetFind.h"

namespace {

// A data set a second; outputs change with nearly every data set, CounterValue0 rises by one
// a second (3600/h), CounterValue1 stays at 100. In the last data set Inputs.3 rises,
// CounterValue1 jumps to 900 and CounterValue0 by 1000; the last step is two hours long.
void Fill(DataSetTable& table, uint32_t sets)
{
    DataSetRecord row;
    uint32_t secs = 1272675600u;
    for (uint32_t n = 0; n < sets; ++n) {
        const bool last = n + 1 == sets;
        secs += last ? 7200 : 1;
        row.TimeSecs = secs;
        row.Outputs = static_cast<uint16_t>(n * 7);
        row.Inputs = last ? 0x0008 : 0x0000;
        row.Alarms = n % 5000 < 10 ? 0x80000000u : 0;
        row.CounterValue[0] = n + (last ? 1000 * 7200 : 0);
        row.CounterValue[1] = last ? 900 : 100;
        for (int i = 2; i < 6; ++i)
            row.CounterValue[i] = n * static_cast<uint32_t>(i);
        table.Append(row, 2);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    quint32 sets = 1000000;
    int runs = 5;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!ReadBenchArguments(arguments, {{QStringLiteral("--sets"), &sets}, {QStringLiteral("--runs"), &runs}})) {
        std::fprintf(stderr, "usage: %s [--sets N] [--runs N]\n", argv[0]);
        return 64;
    }
    if (sets < 2 || runs <= 0) {
        std::fprintf(stderr, "--sets needs at least 2 and --runs a positive number\n");
        return 64;
    }
    DataSetTable table;
    Fill(table, sets);

    const struct {
        const char* expression;
        size_t hit;
    } kinds[] = {
        {"Inputs.3 rises", sets - 1u},
        {"CounterValue1 above 850", sets - 1u},
        {"CounterValue0 rate above 3600/h", sets - 1u},
        {"gap > 1h", sets - 2u},  // the data set before the gap
    };
    double worst = 0;
    double worstCpu = 0;
    for (const auto& kind : kinds) {
        const FindParse parsed = ParseFindExpression(kind.expression, ChannelSettings());
        if (!parsed.expression) {
            std::fprintf(stderr, "%s: %s\n", kind.expression, parsed.error.c_str());
            return 1;
        }
        const DataSetFind find(table, *parsed.expression);
        double best = 0;
        double bestCpu = 0;
        for (int run = 0; run < runs; ++run) {
            const double cpuStart = ThreadCpuMilliseconds();
            const auto start = std::chrono::steady_clock::now();
            const std::optional<size_t> hit = find.First();
            const auto end = std::chrono::steady_clock::now();
            const double cpuMs = ThreadCpuMilliseconds() - cpuStart;
            const double ms = std::chrono::duration<double, std::milli>(end - start).count();
            if (hit != kind.hit) {
                std::fprintf(stderr, "%s: found %lld, not %zu\n", kind.expression,
                             hit ? static_cast<long long>(*hit) : -1LL, kind.hit);
                return 1;
            }
            best = run == 0 ? ms : std::min(best, ms);
            bestCpu = run == 0 ? cpuMs : std::min(bestCpu, cpuMs);
        }
        std::printf("find '%s': ms=%.2f cpu_ms=%.2f\n", kind.expression, best, bestCpu);
        worst = std::max(worst, best);
        worstCpu = std::max(worstCpu, bestCpu);
    }
    std::printf("bench: find sets=%u ms=%.2f cpu_ms=%.2f\n", sets, worst, worstCpu);
    return 0;
}

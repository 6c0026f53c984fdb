// kalvex_open_bench: how long reading a saved CSV of N data sets back takes and how much
// memory it holds at its peak: the reader alone (this process, its peak after the file was
// written), and the program's --open FILE --export /dev/null as a child. Not a test.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <string>

#include "ChildRun.h"
#include "ProcessMemory.h"
#include "records/DataSetCsvExport.h"
#include "records/DataSetCsvReader.h"

namespace {

// Counts the processor time of every thread of the process, so work handed to helper threads shows
// up and the figure can exceed the wall time. Only the difference of two readings means anything
// to the caller.
double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Plausible rows: a data set a minute, counters that grow, bits that change now and then.
bool WriteCsv(const QString& path, uint32_t sets, char separator)
{
    DataSetTable table;
    for (uint32_t n = 0; n < sets; ++n) {
        DataSetRecord record;
        record.MaxCount = sets;
        record.ProcessCount = n + 1;
        // With the default million rows the last time is 1262304000 + 60 * 999999 = 1322303940,
        // well inside 32 bits.
        record.TimeSecs = 1262304000u + 60u * n;
        record.TimeMSecs = (n * 37u) % 1000u;
        // Changes every seventh row: row 14 gives 2 ^ 0x00A5 = 0x00A7. The cast keeps the low 16
        // bits once n / 7 outgrows them.
        record.Outputs = static_cast<uint16_t>((n / 7) ^ 0x00A5);
        record.Inputs = static_cast<uint16_t>(n / 113);
        record.Alarms = (n % 1000 == 0) ? 0x80000001u : 0;
        for (uint32_t i = 0; i < 6; ++i)
            record.CounterValue[i] = n * (i + 1) * 17u;
        record.ErrorCounter[0] = n / 5000;
        table.Append(record, 2);
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && WriteDataSetsCsv(table, file, separator);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    uint32_t sets = 1000000;
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--sets"))
        sets = arguments[2].toUInt();
    // toUInt gives 0 for text that is no number, so a malformed count ends in the usage line just
    // as a zero does.
    if (sets == 0 || (arguments.size() != 1 && arguments.size() != 3)) {
        std::fprintf(stderr, "usage: kalvex_open_bench [--sets 1000000]\n");
        return 2;
    }
    QTemporaryDir dir;
    for (const char separator : {',', ';'}) {
        const QString path = dir.filePath(QStringLiteral("saved.csv"));
        if (!WriteCsv(path, sets, separator)) {
            std::fprintf(stderr, "bench: cannot write %s\n", qPrintable(path));
            return 1;
        }
        const double fileMiB = static_cast<double>(QFile(path).size()) / (1024.0 * 1024.0);

        // Both calls come after WriteCsv has dropped its table, so that the peak printed below
        // belongs to the reading and not to the writing.
        ReleaseFreeHeapMemory();
        ResetPeakResidentMemory();
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = ProcessCpuSeconds();
        size_t rows = 0;
        {
            // The table lives in its own block: it is destroyed before the clocks are read, so
            // wall and cpu include freeing the rows.
            DataSetTable table;
            try {
                ReadDataSetsCsvFile(path, table);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "bench: %s\n", error.what());
                return 1;
            }
            rows = table.Size();
        }
        const double wall = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        const double cpu = ProcessCpuSeconds() - cpuStart;
        // A reader that stopped early would look fast, so a run counts only when every written row
        // came back.
        if (rows != sets) {
            std::fprintf(stderr, "bench: read %zu rows of %u\n", rows, sets);
            return 1;
        }
        std::printf("bench: open csv sets=%u separator=%c file_mib=%.0f wall_s=%.3f cpu_s=%.3f "
                    "peak_mib=%.0f (targets: wall_s<=1.5 peak_mib<=200)\n",
                    sets, separator, fileMiB, wall, cpu, PeakResidentMemoryMiB());

        // The child has its own times and peak, taken from its ChildRun and not from this process.
        // Writing to /dev/null keeps the speed of a disk out of the export's share.
        const ChildRun run = RunChild({KALVEX_CLIENT_PROGRAM, "--open",
                                       path.toStdString(), "--export", "/dev/null"});
        if (run.exitStatus != 0) {
            std::fprintf(stderr, "bench: the client ended with status %d\n", run.exitStatus);
            return 1;
        }
        std::printf("bench: open csv program sets=%u separator=%c wall_s=%.3f cpu_s=%.3f peak_mib=%.0f "
                    "(--open FILE --export /dev/null)\n",
                    sets, separator, run.wallSeconds, run.cpuSeconds, run.peakMiB);
        // Shows the two lines of one separator before the next round starts, even when the output
        // goes to a pipe.
        std::fflush(stdout);
    }
    return 0;
}

// kalvex_bench: how long the window takes to download N data sets from the simulator on
// loopback, how much memory it holds at the peak and how long its event loop stalls,
// against the floor (a plain reader that only receives the same bytes) and a plain reader
// that also formats the lines; then the client program headless, to the null device and
// with a CSV file. Not a test.
#include <QTemporaryDir>
#include <QApplication>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchDownload.h"
#include "SimulatorProcess.h"
#include "platform/components/ClientSocket.h"

#ifndef KALVEX_SIMULATOR_PROGRAM
// Used when the build defines no program; --simulator replaces it at run time.
#define KALVEX_SIMULATOR_PROGRAM "kalvex_logger_sim"
#endif
#ifndef KALVEX_CLIENT_PROGRAM
#define KALVEX_CLIENT_PROGRAM "kalvex_logger_client"
#endif

namespace {

struct Settings {
    // Download sizes, each measured in turn; a --sets option replaces both defaults.
    std::vector<quint32> sets{100000, 1000000};
    QString simulator = QStringLiteral(KALVEX_SIMULATOR_PROGRAM);
    QString client = QStringLiteral(KALVEX_CLIENT_PROGRAM);
    // Left empty, the program measures downloads; with an entry it runs only the floods.
    std::vector<QString> floods;  // "unknown", "checks"
    qint64 floodMiB = 1024;
};

// Walks the options, taking each value with ++i so that the loop's own step moves on to the next
// option. An option that ends the line without its value fails its `i + 1` test and falls through
// to the last branch, which refuses it like an unknown name.
bool ReadSettings(const QStringList& arguments, Settings& settings)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--sets") && i + 1 < arguments.size()) {
            // Clearing first means the last --sets wins, whereas repeated --flood options add up:
            // "--sets 5 --sets 7,9" leaves 7 and 9.
            settings.sets.clear();
            for (const QString& item : arguments[++i].split(QLatin1Char(','))) {
                bool ok = false;
                const quint32 n = item.toUInt(&ok);
                // An empty item, as in "100,,200", fails the conversion and is refused just as
                // zero is.
                if (!ok || n == 0)
                    return false;
                settings.sets.push_back(n);
            }
        } else if (argument == QLatin1String("--flood") && i + 1 < arguments.size()) {
            for (const QString& kind : arguments[++i].split(QLatin1Char(','))) {
                if (kind != QLatin1String("unknown") && kind != QLatin1String("checks"))
                    return false;
                settings.floods.push_back(kind);
            }
        } else if (argument == QLatin1String("--flood-mib") && i + 1 < arguments.size()) {
            bool ok = false;
            settings.floodMiB = arguments[++i].toLongLong(&ok);
            if (!ok || settings.floodMiB <= 0)
                return false;
        } else if (argument == QLatin1String("--simulator") && i + 1 < arguments.size()) {
            settings.simulator = arguments[++i];
        } else if (argument == QLatin1String("--client") && i + 1 < arguments.size()) {
            settings.client = arguments[++i];
        } else {
            return false;
        }
    }
    // main takes the smallest and largest of the measured sizes, which needs at least one.
    return !settings.sets.empty();
}

// The results for one download size, all taken by Measure against the same simulator process.
struct Figures {
    quint32 sets = 0;
    RunResult window;
    RunResult floor;
    RunResult formatting;
    RunResult headless;
    RunResult headlessCsv;
    RunResult windowWithChart;  // the chart open and following the download
};

// Makes the six runs one after another, then judges them. It returns false if the simulator does
// not start, a run fails, the simulator reports a problem or the logs disagree, with the reason on
// stderr.
bool Measure(const Settings& settings, quint32 sets, Figures& figures)
{
    figures.sets = sets;
    SimulatorProcess simulator;
    if (!simulator.Start(settings.simulator, sets)) {
        std::fprintf(stderr, "bench: %s\n", qPrintable(simulator.ErrorText()));
        return false;
    }
    const RequestRange range;
    figures.window = RunWindowDownload(simulator.Port(), sets, range);
    figures.windowWithChart = RunWindowDownload(simulator.Port(), sets, range, true);
    figures.floor = RunFloorDownload(simulator.Port(), sets, range);
    figures.formatting = RunFormattingDownload(simulator.Port(), sets, range);
    // Deletes itself and the CSV file when Measure returns, so the file lasts just long enough for
    // the run that writes it.
    QTemporaryDir csvDir;
    // The empty path asks for a run without a CSV file.
    figures.headless = RunHeadlessDownload(settings.client, simulator.Port(), sets, range, {});
    figures.headlessCsv =
        RunHeadlessDownload(settings.client, simulator.Port(), sets, range, csvDir.filePath(QStringLiteral("sets.csv")));
    simulator.Stop();
    // Read after the last run, so that a problem noted during any of them can still fail the
    // measurement.
    const QString report = simulator.Report();

    bool ok = true;
    // Goes through all the runs instead of stopping at the first failure, so each error gets
    // printed.
    for (const RunResult* run :
         {&figures.window, &figures.floor, &figures.formatting, &figures.headless, &figures.headlessCsv,
          &figures.windowWithChart}) {
        if (!run->ok) {
            std::fprintf(stderr, "bench: %s\n", qPrintable(run->error));
            ok = false;
        }
    }
    if (report.contains(QLatin1String("problem:"))) {
        std::fprintf(stderr, "bench: the simulator found problems:\n%s", qPrintable(report));
        ok = false;
    }
    // Compared only when every run succeeded, as a failed run's log may be cut short. A data set
    // takes 18 lines, so 100000 sets must give 1800000; the ull keeps the product in 64 bits,
    // which 32 bits could not hold above 238609294 sets. The floor's digest is the reference for
    // both the window and the formatting reader.
    if (ok && (figures.window.lines != 18ull * sets || figures.window.digest != figures.floor.digest ||
               figures.formatting.digest != figures.floor.digest)) {
        // The two counts printed can be equal: then it is a digest that differs, not the number of
        // lines.
        std::fprintf(stderr, "bench: the window's log differs from the data sets received (%llu lines, %llu expected)\n",
                     static_cast<unsigned long long>(figures.window.lines),
                     static_cast<unsigned long long>(18ull * sets));
        ok = false;
    }
    return ok;
}

double Ratio(const Figures& figures)
{
    // A window time of 3 s over a floor of 1.5 s gives 2; a floor without a time gives 0 instead
    // of a division by zero.
    return figures.floor.wallSeconds > 0 ? figures.window.wallSeconds / figures.floor.wallSeconds : 0;
}

// How much longer the download takes with the chart following it.
double FollowOverheadPercent(const Figures& figures)
{
    // With 4 s for the window alone and 4.6 s with the chart, this is (1.15 - 1) * 100 = 15. It
    // turns negative when the run with the chart was the faster one.
    return figures.window.wallSeconds > 0
               ? (figures.windowWithChart.wallSeconds / figures.window.wallSeconds - 1) * 100
               : 0;
}

}  // namespace

// Exits with 2 for bad arguments, 1 as soon as a flood or a download size fails, and 0 otherwise.
// Lines already printed for earlier sizes stand, but the closing summary needs every size to have
// succeeded.
int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin while it is constructed.
    // A platform the user has set is kept, so the window can also be measured on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RestrictConnectionsToLoopback();  // the simulator it starts, nothing else
    // Has to be set before the first program is started, because a child gets its copy of the
    // environment at launch.
    qputenv("KALVEX_LOOPBACK_ONLY", "1");  // nor the programs it starts

    Settings settings;
    if (!ReadSettings(QCoreApplication::arguments(), settings)) {
        std::fprintf(stderr, "usage: kalvex_bench [--sets 100000,1000000] [--simulator path/to/kalvex_logger_sim]"
                             " [--client path/to/kalvex_logger_client]\n"
                             "       kalvex_bench --flood unknown,checks [--flood-mib 1024]\n");
        return 2;
    }

    // Floods instead of downloads: the peak memory of the window against a hostile logger.
    if (!settings.floods.empty()) {
        for (const QString& kind : settings.floods) {
            // ReadSettings lets only two kinds through, so whatever is not "checks" is "unknown".
            // The limit is passed in bytes: the default 1024 MiB becomes 1073741824.
            const FloodResult flood = RunFlood(kind == QLatin1String("checks"), settings.floodMiB * 1024 * 1024);
            if (!flood.ok) {
                std::fprintf(stderr, "bench: %s flood: %s\n", qPrintable(kind), qPrintable(flood.error));
                return 1;
            }
            std::printf("flood=%s sent_mib=%.1f wall_s=%.2f rss_mb=%.1f checks=%llu data_sets=%llu status=\"%s\"\n",
                        qPrintable(kind), flood.bytesSent / 1048576.0, flood.wallSeconds, flood.peakMiB,
                        static_cast<unsigned long long>(flood.checks),
                        static_cast<unsigned long long>(flood.dataSets), qPrintable(flood.finalStatus));
            // Piped output is buffered in blocks; flushing shows each result before the next long
            // run begins.
            std::fflush(stdout);
        }
        return 0;
    }

    std::vector<Figures> all;
    for (const quint32 sets : settings.sets) {
        Figures figures;
        if (!Measure(settings, sets, figures))
            return 1;
        // One line of key=value pairs per size. The arguments follow the order of the keys, so a
        // new figure has to go in at the same place in both. The rss_mb figures are in MiB, and
        // chart_follow_s is the wall time of the whole download with the chart open, not the extra
        // time it cost.
        std::printf("sets=%u wall_s=%.3f cpu_s=%.3f rss_mb=%.1f max_stall_ms=%.1f floor_s=%.3f ratio=%.2f format_s=%.3f"
                    " scroll_end_ms=%.1f select_all_ms=%.1f copy_ms=%.1f find_ms=%.1f headless_s=%.3f headless_rss_mb=%.1f"
                    " headless_cpu_s=%.3f headless_csv_s=%.3f headless_csv_cpu_s=%.3f headless_csv_rss_mb=%.1f"
                    " chart_open_ms=%.1f chart_zoom_ms=%.1f"
                    " chart_pan_ms=%.1f chart_follow_s=%.3f lines=%llu\n",
                    sets, figures.window.wallSeconds, figures.window.cpuSeconds, figures.window.peakMiB,
                    figures.window.longestGapMs,
                    figures.floor.wallSeconds, Ratio(figures), figures.formatting.wallSeconds,
                    figures.window.scrollEndMs, figures.window.selectAllMs, figures.window.copyMs, figures.window.findMs,
                    figures.headless.wallSeconds, figures.headless.peakMiB, figures.headless.cpuSeconds,
                    figures.headlessCsv.wallSeconds, figures.headlessCsv.cpuSeconds, figures.headlessCsv.peakMiB,
                    figures.window.chartOpenMs, figures.window.chartZoomMs,
                    figures.window.chartPanMs, figures.windowWithChart.wallSeconds,
                    static_cast<unsigned long long>(figures.window.lines));
        std::fflush(stdout);
        all.push_back(figures);
    }

    // How the wall time grows from the smallest to the largest download.
    const auto byCount = [](const Figures& a, const Figures& b) { return a.sets < b.sets; };
    // `all` has an entry here, since the settings hold at least one size and a failed one has
    // already returned. The references stay valid because nothing is added to it any more.
    const Figures& smallest = *std::min_element(all.begin(), all.end(), byCount);
    const Figures& largest = *std::max_element(all.begin(), all.end(), byCount);
    // Left out when only one size was measured. With the default sizes the count grows x10, so a
    // wall factor near 10 means the time grows in proportion to the download.
    if (largest.sets > smallest.sets && smallest.window.wallSeconds > 0)
        std::printf("linear: sets %u -> %u (x%.0f) wall x%.2f\n", smallest.sets, largest.sets,
                    static_cast<double>(largest.sets) / smallest.sets,
                    largest.window.wallSeconds / smallest.window.wallSeconds);
    // The summary lines from here on describe the largest download only.
    std::printf("bench: sets=%u wall_s=%.3f rss_mb=%.1f max_stall_ms=%.1f ratio=%.2f\n", largest.sets,
                largest.window.wallSeconds, largest.window.peakMiB, largest.window.longestGapMs, Ratio(largest));
    // The follow figures come from the run with the chart open during the download; the open, zoom
    // and pan times come from the plain window run, which opens its chart afterwards.
    std::printf("bench: chart sets=%u open_s=%.3f zoom_step_ms=%.1f pan_step_ms=%.1f follow_wall_s=%.3f"
                " follow_overhead_pct=%.1f follow_max_stall_ms=%.1f follow_catch_up_s=%.3f\n",
                largest.sets, largest.window.chartOpenMs / 1000, largest.window.chartZoomMs, largest.window.chartPanMs,
                largest.windowWithChart.wallSeconds, FollowOverheadPercent(largest),
                largest.windowWithChart.longestGapMs, largest.windowWithChart.chartCatchUpSeconds);
    // The table and the chart share one window, so open_s and follow_overhead_pct repeat the
    // values of the line above.
    std::printf("bench: dataview sets=%u open_s=%.3f scroll_end_ms=%.1f select_cursor_ms=%.1f"
                " follow_overhead_pct=%.1f rss_mb=%.1f added_mb=%.1f table_added_mb=%.1f\n",
                largest.sets, largest.window.chartOpenMs / 1000, largest.window.tableEndMs,
                largest.window.selectCursorMs, FollowOverheadPercent(largest), largest.window.dataViewResidentMiB,
                largest.window.dataViewAddedMiB, largest.window.tableAddedMiB);
    std::printf("bench: headless sets=%u wall_s=%.3f rss_mb=%.1f\n", largest.sets, largest.headless.wallSeconds,
                largest.headless.peakMiB);
    return 0;
}

// kalvex_archive_bench: what archiving adds to a headless download of N data sets, into an
// SQLite file and into PostgreSQL, how long --export takes to read them back out of SQLite
// beside the download, and how --devices with several loggers compares with one. The client and the loggers run as child processes on 127.0.0.1. With --runs N each
// figure is the median of N runs, taken in turns, into a fresh archive each. Not a test.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "../BenchArguments.h"
#include "../SimulatorProcess.h"

namespace {

struct Settings {
    quint32 sets = 100000;
    int devices = 8;
    int runs = 1;
    // Seconds between the data sets: a plant's loggers keep one a second; the simulator's
    // default of 60 puts each data set in a minute of its own, the levels' costliest case.
    quint32 interval = 60;
    QString postgresDir;  // a server's socket folder (its password in DIR/password); empty: SQLite only
};

bool ReadSettings(const QStringList& arguments, Settings& settings)
{
    return ReadBenchArguments(arguments, {
        {QStringLiteral("--sets"), &settings.sets},
        {QStringLiteral("--devices"), &settings.devices},
        {QStringLiteral("--runs"), &settings.runs},
        {QStringLiteral("--interval"), &settings.interval},
        {QStringLiteral("--postgres-dir"), &settings.postgresDir},
    }) &&
           settings.sets > 0 && settings.devices > 0 && settings.interval > 0 &&
           settings.runs > 0;
}

const QStringList RangeArguments = {"--start", "1.1.2000 0:0:0", "--stop", "1.1.2037 0:0:0", "--utc-offset", "0"};

// Runs the client to its end and returns the wall time in seconds, or a negative number.
double RunClient(const QStringList& arguments)
{
    QProcess client;
    client.setStandardOutputFile(QProcess::nullDevice());
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    client.start(QStringLiteral(KALVEX_CLIENT_PROGRAM), arguments);
    if (!client.waitForFinished(600000) || client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0) {
        std::fprintf(stderr, "bench: the client failed (exit %d)\n", client.exitCode());
        return -1;
    }
    return clock.elapsed() / 1000.0;
}

// A fresh PostgreSQL database of the server, named `name`; its URL.
QString FreshDatabase(const Settings& settings, const QString& name)
{
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench-admin"));
        admin.setHostName(settings.postgresDir);
        admin.setUserName(QStringLiteral("postgres"));
        admin.setDatabaseName(QStringLiteral("postgres"));
        if (!admin.open()) {
            std::fprintf(stderr, "bench: %s\n", qPrintable(admin.lastError().text()));
            return {};
        }
        QSqlQuery query(admin);
        // Names made here, not input.
        query.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
        if (!query.exec(QStringLiteral("CREATE DATABASE %1").arg(name))) {
            std::fprintf(stderr, "bench: %s\n", qPrintable(query.lastError().text()));
            return {};
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-admin"));
    return QStringLiteral("postgresql://postgres@localhost:5432/%1?host=%2").arg(name, settings.postgresDir);
}

// The median of each configuration's wall times: `runs` rounds, each running every
// configuration once, so that a slow spell of the machine weighs on all of them alike.
// `run(configuration, round)` returns seconds, or a negative number to give up.
bool Medians(int runs, int configurations, const std::function<double(int, int)>& run, std::vector<double>& medians)
{
    std::vector<std::vector<double>> walls(static_cast<size_t>(configurations));
    for (int round = 0; round < runs; ++round)
        for (int c = 0; c < configurations; ++c) {
            const double wall = run(c, round);
            if (wall < 0)
                return false;
            walls[static_cast<size_t>(c)].push_back(wall);
        }
    medians.clear();
    for (auto& times : walls) {
        std::sort(times.begin(), times.end());
        const size_t n = times.size();
        medians.push_back(n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2);
    }
    return true;
}

void PrintDownload(const char* backend, quint32 sets, double wall, double plain)
{
    std::printf("bench: archive backend=%s sets=%u ms=%.0f wall_s=%.3f sets_per_s=%.0f added_pct=%.0f\n", backend,
                sets, wall * 1000, wall, sets / wall, plain > 0 ? (wall / plain - 1) * 100 : 0);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Settings settings;
    if (!ReadSettings(QCoreApplication::arguments(), settings)) {
        std::fprintf(stderr,
                     "usage: kalvex_archive_bench [--sets 100000] [--devices 8] [--runs 1] [--interval 60] "
                     "[--postgres-dir DIR]\n");
        return 2;
    }
    if (!settings.postgresDir.isEmpty()) {
        QFile password(settings.postgresDir + QStringLiteral("/password"));
        if (!password.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "bench: no password file in %s\n", qPrintable(settings.postgresDir));
            return 1;
        }
        qputenv("PGPASSWORD", password.readAll());
    }
    QTemporaryDir dir;

    // One logger, one download: plain, into SQLite, into PostgreSQL.
    SimulatorProcess logger;
    if (!logger.Start(QStringLiteral(KALVEX_SIMULATOR_PROGRAM), settings.sets, settings.interval)) {
        std::fprintf(stderr, "bench: %s\n", qPrintable(logger.ErrorText()));
        return 1;
    }
    const QStringList download = QStringList{"--headless", "--address", "127.0.0.1", "--port",
                                             QString::number(logger.Port())} + RangeArguments;
    const bool postgres = !settings.postgresDir.isEmpty();
    // Configurations: 0 plain, 1 into SQLite, 2 the SQLite archive of the same round read out
    // with --export, 3 into PostgreSQL.
    const QString device = QStringLiteral("127.0.0.1:%1").arg(logger.Port());
    std::vector<double> walls;
    const bool measured = Medians(settings.runs, postgres ? 4 : 3, [&](int configuration, int round) {
        const QString sqliteFile = dir.filePath(QStringLiteral("archive%1.db").arg(round));
        if (configuration == 2)
            return RunClient({"--archive", sqliteFile, "--device", device, "--export", "/dev/null"});
        QStringList arguments = download;
        if (configuration == 1)
            arguments << "--archive" << sqliteFile;
        if (configuration == 3) {
            const QString url = FreshDatabase(settings, QStringLiteral("bench_single"));
            if (url.isEmpty())
                return -1.0;
            arguments << "--archive" << url;
        }
        return RunClient(arguments);
    }, walls);
    if (!measured)
        return 1;
    PrintDownload("none", settings.sets, walls[0], 0);
    PrintDownload("sqlite", settings.sets, walls[1], walls[0]);
    std::printf("bench: archive export backend=sqlite sets=%u wall_s=%.3f sets_per_s=%.0f download_s=%.3f "
                "ratio=%.2f\n",
                settings.sets, walls[2], settings.sets / walls[2], walls[0], walls[2] / walls[0]);
    std::fflush(stdout);
    if (!postgres)
        return 0;
    PrintDownload("postgresql", settings.sets, walls[3], walls[0]);
    logger.Stop();

    // --devices: one logger, then `devices` loggers at once, into PostgreSQL.
    std::vector<std::unique_ptr<SimulatorProcess>> loggers;
    QString lines;
    for (int i = 0; i < settings.devices; ++i) {
        loggers.push_back(std::make_unique<SimulatorProcess>());
        if (!loggers.back()->Start(QStringLiteral(KALVEX_SIMULATOR_PROGRAM), settings.sets, settings.interval)) {
            std::fprintf(stderr, "bench: %s\n", qPrintable(loggers.back()->ErrorText()));
            return 1;
        }
        lines += QStringLiteral("device%1 127.0.0.1 %2\n").arg(i + 1).arg(loggers.back()->Port());
    }
    const int counts[2] = {1, settings.devices};
    for (int run = 0; run < 2; ++run) {
        QFile out(dir.filePath(QStringLiteral("devices%1.txt").arg(run)));
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(lines.section(QLatin1Char('\n'), 0, counts[run] - 1).toUtf8() + "\n") < 0)
            return 1;
    }
    const bool devicesMeasured = Medians(settings.runs, 2, [&](int run, int) {
        const QString url = FreshDatabase(settings, QStringLiteral("bench_devices%1").arg(run));
        if (url.isEmpty())
            return -1.0;
        return RunClient(QStringList{"--devices", dir.filePath(QStringLiteral("devices%1.txt").arg(run)), "--jobs",
                                     QString::number(counts[run]), "--archive", url} + RangeArguments);
    }, walls);
    if (!devicesMeasured)
        return 1;
    std::printf("bench: archive backend=postgresql devices=%d sets=%u wall_s=%.3f sets_per_s=%.0f "
                "one_device_s=%.3f ratio=%.2f\n",
                settings.devices, settings.sets, walls[1], settings.devices * double(settings.sets) / walls[1],
                walls[0], walls[1] / walls[0]);
    return 0;
}

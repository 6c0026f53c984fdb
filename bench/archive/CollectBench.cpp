// kalvex_collect_bench: one run of the collect service at plant scale: K simulated loggers
// of N data sets each, --devices with --jobs J, --since-archive and the retries' defaults,
// into a fresh PostgreSQL database. Reports the client's wall time, data sets per second
// and peak resident memory, after checking that every data set is archived. The client and
// the loggers run as child processes on 127.0.0.1. Not a test.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

#include "../BenchArguments.h"
#include "../ChildRun.h"
#include "../SimulatorProcess.h"
#include "BenchDatabase.h"

namespace {

struct Settings {
    quint32 sets = 10000;
    int loggers = 50;
    int jobs = 8;
    QString postgresDir;  // a server's socket folder, its password in DIR/password
};

bool ReadSettings(const QStringList& arguments, Settings& settings)
{
    return ReadBenchArguments(arguments, {
        {QStringLiteral("--sets"), &settings.sets},
        {QStringLiteral("--loggers"), &settings.loggers},
        {QStringLiteral("--jobs"), &settings.jobs},
        {QStringLiteral("--postgres-dir"), &settings.postgresDir},
    }) &&
           settings.loggers > 0 && settings.jobs > 0 && !settings.postgresDir.isEmpty();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Settings settings;
    if (!ReadSettings(QCoreApplication::arguments(), settings)) {
        std::fprintf(stderr, "usage: kalvex_collect_bench --postgres-dir DIR [--sets 10000] [--loggers 50] [--jobs 8]\n");
        return 2;
    }
    if (!UseServerPassword(settings.postgresDir))
        return 1;
    const QString database = QStringLiteral("collect_bench");
    PostgresStatement(settings.postgresDir, QStringLiteral("postgres"), QStringLiteral("DROP DATABASE IF EXISTS %1").arg(database));
    PostgresStatement(settings.postgresDir, QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1").arg(database));

    QTemporaryDir dir;
    std::vector<std::unique_ptr<SimulatorProcess>> loggers;
    QString lines;
    for (int i = 0; i < settings.loggers; ++i) {
        loggers.push_back(std::make_unique<SimulatorProcess>());
        if (!loggers.back()->Start(QStringLiteral(KALVEX_SIMULATOR_PROGRAM), settings.sets)) {
            std::fprintf(stderr, "bench: %s\n", qPrintable(loggers.back()->ErrorText()));
            return 1;
        }
        lines += QStringLiteral("logger%1 127.0.0.1 %2\n").arg(i + 1).arg(loggers.back()->Port());
    }
    const QString devices = dir.filePath(QStringLiteral("devices.conf"));
    {
        QFile file(devices);
        if (!file.open(QIODevice::WriteOnly) || file.write(lines.toUtf8()) < 0)
            return 1;
    }
    const QString target = QStringLiteral("postgresql://postgres@localhost:5432/%1?host=%2").arg(database, settings.postgresDir);
    // As the service runs it; --start reaches back to the simulators' records.
    const ChildRun run = RunChild({KALVEX_CLIENT_PROGRAM, "--devices", devices.toStdString(), "--since-archive",
                                   "--archive", target.toStdString(), "--jobs", std::to_string(settings.jobs),
                                   "--start", "2000-01-01", "--utc-offset", "0"},
                                  dir.filePath(QStringLiteral("client.log")).toStdString());
    if (run.exitStatus != 0) {
        std::fprintf(stderr, "bench: the client ended with status %d (see %s)\n", run.exitStatus,
                     qPrintable(dir.filePath(QStringLiteral("client.log"))));
        dir.setAutoRemove(false);
        return 1;
    }
    const qlonglong total = static_cast<qlonglong>(settings.sets) * settings.loggers;
    const qlonglong archived = PostgresStatement(settings.postgresDir, database, QStringLiteral("SELECT COUNT(*) FROM data_sets")).toLongLong();
    if (archived != total) {
        std::fprintf(stderr, "bench: %lld of %lld data sets archived\n", archived, total);
        return 1;
    }
    std::printf("bench: collect loggers=%d sets=%u jobs=%d backend=postgresql archived=%lld wall_s=%.1f cpu_s=%.1f "
                "sets_per_s=%.0f rss_mb=%.1f\n",
                settings.loggers, settings.sets, settings.jobs, archived, run.wallSeconds, run.cpuSeconds,
                total / run.wallSeconds, run.peakMiB);
    PostgresStatement(settings.postgresDir, QStringLiteral("postgres"), QStringLiteral("DROP DATABASE IF EXISTS %1").arg(database));
    return 0;
}

// kalvex_devices_bench: what --devices costs in memory and time when there are many
// devices: K loggers of N data sets each with --jobs J into SQLite (or, with --postgres-dir,
// into a fresh database of that PostgreSQL server), checking that every data set is archived,
// and M devices whose ports on 127.0.0.1 refuse the connection. The client and the loggers
// run as child processes on 127.0.0.1; the client's own peak resident memory is measured.
// Not a test.
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

#include "../BenchArguments.h"
#include "../ChildRun.h"
#include "../SimulatorProcess.h"
#include "BenchDatabase.h"

namespace {

// The defaults of a run without options. Setting loggers or refusing to 0 leaves out that half of
// the benchmark.
struct Settings {
    quint32 sets = 1000000;
    int loggers = 12;
    int jobs = 2;
    int refusing = 10000;
    QString postgresDir;  // a server's socket folder (its password in DIR/password); empty: SQLite
};

bool ReadSettings(const QStringList& arguments, Settings& settings)
{
    // The range checks come after the && so that they see the values the arguments have filled in.
    // Zero is allowed for the two device counts but not for jobs.
    return ReadBenchArguments(arguments, {
        {QStringLiteral("--sets"), &settings.sets},
        {QStringLiteral("--loggers"), &settings.loggers},
        {QStringLiteral("--jobs"), &settings.jobs},
        {QStringLiteral("--refusing"), &settings.refusing},
        {QStringLiteral("--postgres-dir"), &settings.postgresDir},
    }) &&
           settings.loggers >= 0 && settings.jobs > 0 && settings.refusing >= 0;
}

bool WriteFile(const QString& path, const QString& text)
{
    QFile file(path);
    // write() gives -1 on an error and 0 for an empty text, so >= 0 accepts an empty devices file.
    // The QFile closes on return, which flushes the text before the client is started.
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// Ports on 127.0.0.1 where nothing listens now: a connection to them is refused at once.
std::vector<quint16> RefusingPorts(int count)
{
    std::vector<quint16> ports;
    // The counter is wider than a port so that it can reach 65536 and end the loop; a quint16
    // would wrap to 0. With 10000 wanted and every port free, the result is 20000 to 29999. When
    // the range runs out, the list is shorter than count.
    for (quint32 port = 20000; port < 65536 && static_cast<int>(ports.size()) < count; ++port) {
        QTcpServer probe;
        // Listening succeeds only on a port that nobody else holds, so ports in use are skipped.
        // The probe is destroyed at the end of each pass, which closes the port again.
        if (probe.listen(QHostAddress::LocalHost, static_cast<quint16>(port)))
            ports.push_back(static_cast<quint16>(port));
    }
    return ports;
}

// Runs the client over the devices file into the archive `target`.
ChildRun RunDevices(const QTemporaryDir& dir, const QString& devices, int jobs, const QString& name,
                    const QString& target)
{
    // Both halves use this same fixed time range and differ in devices, jobs, and archive. The
    // name gives each half its own log in the temporary folder.
    return RunChild({KALVEX_CLIENT_PROGRAM, "--devices", devices.toStdString(), "--jobs", std::to_string(jobs),
                     "--archive", target.toStdString(), "--start", "2000-01-01", "--stop", "2037-01-01",
                     "--utc-offset", "0"},
                    dir.filePath(name + ".log").toStdString());
}

}  // namespace

int main(int argc, char** argv)
{
    // Must exist before QCoreApplication::arguments() is called and before Qt loads an SQL driver.
    QCoreApplication app(argc, argv);
    Settings settings;
    if (!ReadSettings(QCoreApplication::arguments(), settings)) {
        std::fprintf(stderr, "usage: kalvex_devices_bench [--sets 1000000] [--loggers 12] [--jobs 2] "
                             "[--refusing 10000] [--postgres-dir DIR]\n");
        return 2;
    }
    QTemporaryDir dir;
    const bool postgres = !settings.postgresDir.isEmpty();
    const QString database = QStringLiteral("devices_bench");
    if (postgres) {
        // Has to precede the statements below and the client's start, since both take the password
        // from this process's environment.
        if (!UseServerPassword(settings.postgresDir))
            return 1;
        // Sent while connected to the database postgres, because PostgreSQL refuses to drop the
        // database a session is connected to. Dropping first clears what an earlier run left, so
        // the count further down sees this run's rows only.
        PostgresStatement(settings.postgresDir, QStringLiteral("postgres"),
                          QStringLiteral("DROP DATABASE IF EXISTS %1").arg(database));
        PostgresStatement(settings.postgresDir, QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1").arg(database));
    }
    // Serves as the client's --archive value and, for SQLite, also as the file path the check
    // opens. For PostgreSQL the host parameter carries the same socket folder that
    // PostgresStatement connects through.
    const QString target = postgres ? QStringLiteral("postgresql://postgres@localhost:5432/%1?host=%2")
                                          .arg(database, settings.postgresDir)
                                    : dir.filePath(QStringLiteral("loggers.db"));
    const char* backend = postgres ? "postgresql" : "sqlite";

    if (settings.loggers > 0) {
        // Lives until the end of this block, so the simulators' objects outlast both the client's
        // run and the count. The unique_ptr keeps each object in place while the vector grows.
        std::vector<std::unique_ptr<SimulatorProcess>> loggers;
        QString lines;
        for (int i = 0; i < settings.loggers; ++i) {
            loggers.push_back(std::make_unique<SimulatorProcess>());
            if (!loggers.back()->Start(QStringLiteral(KALVEX_SIMULATOR_PROGRAM), settings.sets)) {
                std::fprintf(stderr, "bench: %s\n", qPrintable(loggers.back()->ErrorText()));
                return 1;
            }
            // One device a line: name, address, port. Names count from 1, and the port is read
            // only after Start() has succeeded.
            lines += QStringLiteral("logger%1 127.0.0.1 %2\n").arg(i + 1).arg(loggers.back()->Port());
        }
        const QString devices = dir.filePath(QStringLiteral("loggers.txt"));
        if (!WriteFile(devices, lines))
            return 1;
        const ChildRun run = RunDevices(dir, devices, settings.jobs, QStringLiteral("loggers"), target);
        if (run.exitStatus != 0) {
            std::fprintf(stderr, "bench: the client ended with status %d (see %s)\n", run.exitStatus,
                         qPrintable(dir.filePath(QStringLiteral("loggers.log"))));
            // Without this the temporary folder, and the log just named in the message, would be
            // deleted on return.
            dir.setAutoRemove(false);
            return 1;
        }
        // As a double the product cannot wrap at 32 bits: 1000000 sets of 12 loggers make
        // 12000000, but 5000 loggers would already pass 4294967295. Whole numbers stay exact up to
        // 2^53.
        const double total = double(settings.sets) * settings.loggers;
        const QString count = QStringLiteral("SELECT COUNT(*) FROM data_sets");
        // A failed statement yields an invalid value, which toLongLong() turns into 0, so it shows
        // up as a mismatch with any total above 0.
        const qlonglong archived = (postgres ? PostgresStatement(settings.postgresDir, database, count)
                                             : SqliteStatement(target, count))
                                       .toLongLong();
        if (archived != static_cast<qlonglong>(total)) {
            std::fprintf(stderr, "bench: %lld of %.0f data sets archived\n", archived, total);
            return 1;
        }
        std::printf("bench: devices loggers=%d sets=%u jobs=%d backend=%s archived=%lld wall_s=%.1f cpu_s=%.1f "
                    "sets_per_s=%.0f rss_mb=%.1f\n",
                    settings.loggers, settings.sets, settings.jobs, backend, archived, run.wallSeconds, run.cpuSeconds,
                    total / run.wallSeconds, run.peakMiB);
        // Redirected output is usually buffered in blocks; flushing shows this result before the
        // second half starts.
        std::fflush(stdout);
    }

    if (settings.refusing > 0) {
        // From here on ports.size() is the number of devices, as fewer ports than asked for may
        // have been found. With PostgreSQL this half reuses the first half's database, which does
        // no harm because no rows are counted here.
        const std::vector<quint16> ports = RefusingPorts(settings.refusing);
        QString lines;
        for (size_t i = 0; i < ports.size(); ++i)
            lines += QStringLiteral("refusing%1 127.0.0.1 %2\n").arg(i + 1).arg(ports[i]);
        const QString devices = dir.filePath(QStringLiteral("refusing.txt"));
        if (!WriteFile(devices, lines))
            return 1;
        // Every device fails, so the client ends with 1; anything else is a fault.
        const ChildRun run = RunDevices(dir, devices, 4, QStringLiteral("refusing"),
                                        postgres ? target : dir.filePath(QStringLiteral("refusing.db")));
        if (run.exitStatus != 1) {
            std::fprintf(stderr, "bench: the client ended with status %d\n", run.exitStatus);
            return 1;
        }
        std::printf("bench: devices refusing=%zu jobs=4 backend=%s wall_s=%.1f cpu_s=%.1f rss_mb=%.1f\n",
                    ports.size(), backend, run.wallSeconds, run.cpuSeconds, run.peakMiB);
    }
    return 0;
}

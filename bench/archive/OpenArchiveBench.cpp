// kalvex_open_archive_bench: opening a device's N archived data sets into a table, as the
// data window's Open Archive does: the archive opened read-only, the device found, the
// range estimated and read. From an SQLite file, and from PostgreSQL when a server is
// given. Each figure is the median of --runs runs; the archive is filled once. Not a test.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

#include "../BenchArguments.h"
#include "../ProcessMemory.h"
#include "archive/Archive.h"
#include "archive/ArchiveReader.h"

namespace {

struct Settings {
    quint32 sets = 1000000;
    int runs = 3;
    QString postgresDir;  // a server's socket folder (its password in DIR/password); empty: SQLite only
};

bool ReadSettings(const QStringList& arguments, Settings& settings)
{
    return ReadBenchArguments(arguments, {
        {QStringLiteral("--sets"), &settings.sets},
        {QStringLiteral("--runs"), &settings.runs},
        {QStringLiteral("--postgres-dir"), &settings.postgresDir},
    }) &&
           settings.sets > 0 && settings.runs > 0;
}

constexpr uint32_t FirstSecs = 1272672000;  // 2010-05-01 00:00:00 UTC
const char* const Device = "bench-1";

// Stores `sets` plausible data sets of one device, as downloads of 100,000 store them.
bool Fill(const ArchiveTarget& target, quint32 sets)
{
    try {
        Archive archive(target, ArchiveOpening{});
        const int64_t device = archive.DeviceId(Device);
        const int64_t download = archive.BeginDownload(device, {});
        std::vector<DataSetRecord> rows;
        for (quint32 i = 0; i < sets; ++i) {
            DataSetRecord r;
            r.MaxCount = sets;
            r.ProcessCount = i + 1;
            r.TimeSecs = FirstSecs + i * 10;
            r.TimeMSecs = (i * 37) % 1000;
            r.Outputs = static_cast<uint16_t>(i >> 4);
            r.Inputs = static_cast<uint16_t>(i * 3);
            r.Alarms = i % 97 == 0 ? 0x11u : 0;
            for (uint32_t c = 0; c < 6; ++c)
                r.CounterValue[c] = i * (c + 1);
            r.ErrorCounter[0] = i / 1000;
            rows.push_back(r);
            if (rows.size() == 100000 || i + 1 == sets) {
                archive.Store(device, download, rows, i + 1);
                rows.clear();
            }
        }
        archive.FinishDownload(download, "finished", sets);
        return true;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench: %s\n", error.what());
        return false;
    }
}

// One opening: seconds, or a negative number when it failed.
double Open(const ArchiveTarget& target, quint32 sets, double& peakMiB, double& cpuSeconds, double& estimateSeconds)
{
    ReleaseFreeHeapMemory();
    ResetPeakResidentMemory();
    QElapsedTimer clock;
    clock.start();
    const std::clock_t cpuStart = std::clock();
    try {
        ArchiveOpening opening;
        opening.readOnly = true;
        Archive archive(target, opening);
        const auto device = archive.FindDevice(Device);
        if (!device)
            return -1;
        ArchiveReader reader(archive);
        const qint64 estimating = clock.elapsed();
        const RangeEstimate estimate = reader.Estimate(*device, {});
        estimateSeconds = (clock.elapsed() - estimating) / 1000.0;
        DataSetTable table;
        reader.Read(*device, {}, table, [](size_t) { return true; });
        const double wall = clock.elapsed() / 1000.0;
        cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        peakMiB = PeakResidentMemoryMiB();
        if (table.Size() != sets || estimate.dataSets != static_cast<int64_t>(sets)) {
            std::fprintf(stderr, "bench: read %zu data sets of %u\n", table.Size(), sets);
            return -1;
        }
        return wall;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench: %s\n", error.what());
        return -1;
    }
}

bool Measure(const char* backend, const ArchiveTarget& target, const Settings& settings)
{
    std::vector<double> walls, cpus, estimates;
    double peak = 0;
    for (int run = 0; run < settings.runs; ++run) {
        double runPeak = 0, cpu = 0, estimate = 0;
        const double wall = Open(target, settings.sets, runPeak, cpu, estimate);
        if (wall < 0)
            return false;
        walls.push_back(wall);
        cpus.push_back(cpu);
        estimates.push_back(estimate);
        peak = std::max(peak, runPeak);
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    };
    const double wall = median(walls);
    // estimate_s: the count before reading, within wall_s. cpu_s: this process's own
    // processor time (a server's is not in it), which a busy machine stretches less.
    std::printf("bench: open archive %s sets=%u wall_s=%.3f sets_per_s=%.0f estimate_s=%.3f cpu_s=%.3f table_mb=%.1f "
                "peak_mb=%.0f runs=%d\n",
                backend, settings.sets, wall, settings.sets / wall, median(estimates), median(cpus),
                DataSetTable::BytesForRows(settings.sets) / 1048576.0, peak, settings.runs);
    std::fflush(stdout);
    return true;
}

// A fresh database of the server for the archive; false when it cannot be made.
bool FreshDatabase(const Settings& settings, const QString& name)
{
    bool made = false;
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench-admin"));
        admin.setHostName(settings.postgresDir);
        admin.setUserName(QStringLiteral("postgres"));
        admin.setDatabaseName(QStringLiteral("postgres"));
        if (admin.open()) {
            QSqlQuery query(admin);
            // Names made here, not input.
            query.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
            made = query.exec(QStringLiteral("CREATE DATABASE %1").arg(name));
            if (!made)
                std::fprintf(stderr, "bench: %s\n", qPrintable(query.lastError().text()));
        } else {
            std::fprintf(stderr, "bench: %s\n", qPrintable(admin.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-admin"));
    return made;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Settings settings;
    if (!ReadSettings(QCoreApplication::arguments(), settings)) {
        std::fprintf(stderr, "usage: kalvex_open_archive_bench [--sets 1000000] [--runs 3] [--postgres-dir DIR]\n");
        return 2;
    }
    QTemporaryDir dir;
    ArchiveTarget sqlite;
    sqlite.path = dir.filePath(QStringLiteral("archive.db"));
    if (!Fill(sqlite, settings.sets) || !Measure("sqlite", sqlite, settings))
        return 1;
    if (settings.postgresDir.isEmpty())
        return 0;

    QFile password(settings.postgresDir + QStringLiteral("/password"));
    if (!password.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench: no password file in %s\n", qPrintable(settings.postgresDir));
        return 1;
    }
    qputenv("PGPASSWORD", password.readAll());
    const QString name = QStringLiteral("bench_open");
    if (!FreshDatabase(settings, name))
        return 1;
    const ArchiveTarget postgres = ParseArchiveTarget(
        QStringLiteral("postgresql://postgres@localhost:5432/%1?host=%2").arg(name, settings.postgresDir).toStdString());
    if (!Fill(postgres, settings.sets))
        return 1;
    // What a plant's server does on its own after a bulk load: the planner's figures.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench-analyze"));
        db.setHostName(settings.postgresDir);
        db.setUserName(QStringLiteral("postgres"));
        db.setDatabaseName(name);
        if (db.open())
            QSqlQuery(db).exec(QStringLiteral("VACUUM ANALYZE"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-analyze"));
    return Measure("postgresql", postgres, settings) ? 0 : 1;
}

// The levels of an archive upgraded to them, from the data sets it already holds.
#include "archive/Archive.h"

#include <cstdio>

#include <QElapsedTimer>
#include <QSqlQuery>

#include "archive/ArchiveSchema.h"
#include "archive/DataLevels.h"

namespace {

// Rows are read in slices of this many seconds of a device: a slice is read whole before its
// buckets are written (a PostgreSQL connection runs one statement at a time), and its buckets
// are bounded. A whole number of hours, so no bucket is split between two slices.
constexpr int64_t SliceSecs = 30 * 24 * 3600;
// An archive this large tells the upgrade's progress on the terminal.
constexpr int64_t TellFrom = 200000;
constexpr int TellEveryMs = 1000;

}  // namespace

void Archive::FillLevels()
{
    QSqlQuery total = Run(QStringLiteral("SELECT COUNT(*) FROM data_sets"), {}, "upgrade");
    const int64_t rows = total.next() ? total.value(0).toLongLong() : 0;
    total.finish();
    if (rows == 0)
        return;
    std::vector<int64_t> devices;
    QSqlQuery list = Run(QStringLiteral("SELECT DISTINCT device_id FROM data_sets"), {}, "upgrade");
    while (list.next())
        devices.push_back(list.value(0).toLongLong());

    const QString columns = DataSetValueColumns().mid(LevelKeyFirst).join(QStringLiteral(", "));
    const bool tell = rows >= TellFrom;
    QElapsedTimer sinceTold;
    sinceTold.start();
    int64_t done = 0;
    const auto report = [&](bool last) {
        if (!tell || (!last && sinceTold.elapsed() < TellEveryMs))
            return;
        sinceTold.restart();
        std::fprintf(stderr, "Upgrading the archive %s: summary levels of %lld of %lld data sets (%d %%)\n",
                     target_.DisplayName().c_str(), static_cast<long long>(done), static_cast<long long>(rows),
                     static_cast<int>(done * 100 / rows));
    };
    for (const int64_t device : devices) {
        QSqlQuery extent = Run(QStringLiteral("SELECT MIN(time_secs), MAX(time_secs) FROM data_sets WHERE device_id = ?"),
                               {static_cast<qlonglong>(device)}, "upgrade");
        if (!extent.next() || extent.value(0).isNull())
            continue;
        const int64_t first = extent.value(0).toLongLong(), last = extent.value(1).toLongLong();
        extent.finish();
        for (int64_t from = first - first % 3600; from <= last; from += SliceSecs) {
            LevelAccumulator levels;
            QSqlQuery slice = Run(QStringLiteral("SELECT %1 FROM data_sets WHERE device_id = ? AND time_secs >= ? AND "
                                                 "time_secs < ?")
                                      .arg(columns),
                                  {static_cast<qlonglong>(device), static_cast<qlonglong>(from),
                                   static_cast<qlonglong>(from + SliceSecs)},
                                  "upgrade");
            while (slice.next()) {
                LevelBucket::Key key;
                for (size_t i = 0; i < LevelKeyCount; ++i)
                    key[i] = static_cast<uint32_t>(slice.value(static_cast<int>(i)).toLongLong());
                levels.Add(key);
                ++done;
            }
            slice.finish();
            if (Sqlite()) {
                WriteLevels(device, levels);
            } else {
                QSqlQuery upsert = Prepare(LevelUpsertSql(ArchiveDialect::Postgres));
                for (const auto& [key, bucket] : levels.Buckets()) {
                    int at = 0;
                    upsert.bindValue(at++, static_cast<qlonglong>(device));
                    upsert.bindValue(at++, static_cast<qlonglong>(key.first));
                    upsert.bindValue(at++, static_cast<qlonglong>(key.second));
                    for (const int64_t value : LevelBucketValues(bucket))
                        upsert.bindValue(at++, static_cast<qlonglong>(value));
                    Exec(upsert, "upgrade");
                }
            }
            report(false);
        }
    }
    report(true);
}

/*
 * Reads how each device is doing from its downloads and data sets, with SELECTs alone.
 * ReadDeviceStatus lists the devices, then has NewestDownload look up the latest try and the
 * latest good one. The id of the good one then bounds the count of later tries. The SQL and
 * IsGoodEnding judge success by the same suffix.
 */
#include "archive/ArchiveStatus.h"

#include <QSqlQuery>
#include <QVariant>

#include "archive/Archive.h"
#include "archive/ArchiveSchema.h"

namespace {

// The opening parenthesis keeps "(exit 10)" from matching, and the text holds neither % nor _,
// which LIKE would read as wildcards.
constexpr const char* GoodEndingSuffix = "(exit 0)";

// The newest download of the device (only good ones when `good`); its id in `id`.
std::optional<DownloadSummary> NewestDownload(Archive& archive, int64_t deviceId, bool good, int64_t& id)
{
    // Archives from before collectors were recorded are read as they are, never upgraded.
    const QString collector = archive.FoundSchemaVersion() >= CollectorSchemaVersion ? QStringLiteral("collector")
                                                                                     : QStringLiteral("NULL");
    // The reader below goes by position: collector is column 5, and EndedByColumns must supply
    // columns 6 and 7. Newest means the highest id, not the latest started_at.
    const QString sql = QStringLiteral("SELECT id, started_at, ending, data_sets_received, data_sets_added, %1, %3 "
                                       "FROM downloads WHERE device_id = ? %2 ORDER BY id DESC LIMIT 1")
                            .arg(collector, good ? QStringLiteral("AND ending LIKE ?") : QString(),
                                 EndedByColumns(archive, QStringLiteral("downloads")));
    QList<QVariant> values{static_cast<qlonglong>(deviceId)};
    if (good)
        values << QStringLiteral("%") + QLatin1String(GoodEndingSuffix);
    std::optional<DownloadSummary> found;
    archive.ForEachRow(sql, values, [&](const QSqlQuery& row) {
        id = row.value(0).toLongLong();
        found = DownloadSummary{row.value(1).toString().toStdString(),
                                ReadRecordedEnding(row.value(2), row.value(6), row.value(7)), row.value(3).toLongLong(),
                                row.value(4).toLongLong(), row.value(5).toString().toStdString()};
    });
    return found;
}

}  // namespace

bool IsGoodEnding(const std::string& ending)
{
    const std::string suffix = GoodEndingSuffix;
    // The size check comes first, as the subtraction would wrap around for a shorter text. "done
    // (exit 0)" has 13 characters, so its last 8 are compared from position 5.
    return ending.size() >= suffix.size() && ending.compare(ending.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::vector<DeviceStatus> ReadDeviceStatus(Archive& archive)
{
    std::vector<std::pair<int64_t, std::string>> devices;
    archive.ForEachRow(QStringLiteral("SELECT id, name FROM devices ORDER BY name"), {}, [&](const QSqlQuery& row) {
        devices.emplace_back(row.value(0).toLongLong(), row.value(1).toString().toStdString());
    });
    std::vector<DeviceStatus> statuses;
    for (const auto& [deviceId, name] : devices) {
        DeviceStatus status;
        status.name = name;
        int64_t lastTryId = 0;
        int64_t lastGoodId = 0;
        status.lastTry = NewestDownload(archive, deviceId, false, lastTryId);
        status.lastGood = NewestDownload(archive, deviceId, true, lastGoodId);
        // Counts by id alone, whatever the ending: with download 3 good and 4 and 5 after it, the
        // result is 2. Without a good one lastGoodId is still 0, so no positive id is left out.
        archive.ForEachRow(QStringLiteral("SELECT COUNT(*) FROM downloads WHERE device_id = ? AND id > ?"),
                           {static_cast<qlonglong>(deviceId), static_cast<qlonglong>(lastGoodId)},
                           [&](const QSqlQuery& row) { status.failedInARow = row.value(0).toLongLong(); });
        archive.ForEachRow(QStringLiteral("SELECT MAX(time_secs) FROM data_sets WHERE device_id = ?"),
                           {static_cast<qlonglong>(deviceId)}, [&](const QSqlQuery& row) {
                               // MAX over no rows still gives one row, holding NULL; the field
                               // then stays empty instead of becoming 0.
                               if (!row.value(0).isNull())
                                   status.newestRecordSecs = static_cast<uint32_t>(row.value(0).toLongLong());
                           });
        statuses.push_back(std::move(status));
    }
    return statuses;
}

#include "archive/ArchiveDevices.h"

#include <algorithm>

#include <QSqlQuery>
#include <QVariant>

#include "archive/Archive.h"

std::vector<ArchivedDevice> ArchiveDevices::List()
{
    archive_.Ready();
    // The figures of a device's data sets come from its part of the key, one range each; its
    // downloads are few beside them.
    QSqlQuery devices = archive_.Run(
        QStringLiteral(
            "SELECT d.id, d.name, "
            "(SELECT COUNT(*) FROM data_sets s WHERE s.device_id = d.id), "
            "(SELECT MIN(s.time_secs) FROM data_sets s WHERE s.device_id = d.id), "
            "(SELECT MAX(s.time_secs) FROM data_sets s WHERE s.device_id = d.id), "
            "w.started_at, w.ending, w.data_sets_received, w.data_sets_added, %1 "
            "FROM devices d LEFT JOIN downloads w ON w.id = (SELECT MAX(x.id) FROM downloads x WHERE x.device_id = d.id)")
            .arg(EndedByColumns(archive_, QStringLiteral("w"))),
        {}, "read");
    std::vector<ArchivedDevice> list;
    while (devices.next()) {
        ArchivedDevice device;
        device.id = devices.value(0).toLongLong();
        device.name = devices.value(1).toString().toStdString();
        device.dataSets = devices.value(2).toLongLong();
        if (!devices.value(3).isNull()) {
            device.firstRecordSecs = static_cast<uint32_t>(devices.value(3).toLongLong());
            device.lastRecordSecs = static_cast<uint32_t>(devices.value(4).toLongLong());
        }
        if (!devices.value(5).isNull())
            device.lastDownload = ArchivedDevice::Download{
                devices.value(5).toString().toStdString(),
                ReadRecordedEnding(devices.value(6), devices.value(9), devices.value(10)), devices.value(7).toLongLong(),
                devices.value(8).toLongLong()};
        list.push_back(std::move(device));
    }
    // By the name's bytes, the same on both back ends whatever the server's collation.
    std::sort(list.begin(), list.end(),
              [](const ArchivedDevice& a, const ArchivedDevice& b) { return a.name < b.name; });
    return list;
}

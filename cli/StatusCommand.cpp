/*
 * Reads the download status of the devices in an archive and reports it as lines of text or as
 * JSON, then checks it against the age limit if one was given. The reading is finished before
 * anything is written, so an archive that fails gives an error and no partial report. The report
 * goes to one stream and the stale devices to the other, which lets a script read the first while
 * a monitor relies on the exit status. Ages are measured from the moment passed in, the same for
 * each device.
 */
#include "cli/StatusCommand.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <ostream>

#include "archive/ArchiveStatus.h"
#include "platform/runtime/UtcOffset.h"
#include "cli/ArchiveCommands.h"

namespace {

QDateTime StartedAt(const DownloadSummary& download)
{
    return QDateTime::fromString(QString::fromStdString(download.startedAt), Qt::ISODateWithMs);
}

// To the second: what a person reads.
std::string Shown(const DownloadSummary& download)
{
    // A start that cannot be parsed is shown as it is stored. Otherwise the fraction is dropped:
    // 10:00:00.250 UTC reads 10:00:00.
    const QDateTime time = StartedAt(download);
    return time.isValid() ? time.toUTC().toString(Qt::ISODate).toStdString() : download.startedAt;
}

std::string Plural(int64_t count, const char* one, const char* many)
{
    // Zero takes the plural form, as in "0 failed tries".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Line(const DeviceStatus& device)
{
    std::string line = device.name + ": last good ";
    if (device.lastGood)
        line += Shown(*device.lastGood) + " (" + Plural(device.lastGood->received, "data set", "data sets") + ", " +
                std::to_string(device.lastGood->added) + " new)";
    else
        line += "never";
    line += "; last try ";
    if (device.lastTry) {
        // The ending's text is given the number of data sets received, just as for "how_it_ended"
        // in the JSON, so both outputs word it alike.
        line += Shown(*device.lastTry) + ": " + device.lastTry->ending.Shown(device.lastTry->received);
        if (!device.lastTry->collector.empty())
            line += " by " + device.lastTry->collector;
    } else {
        line += "never";
    }
    line += "; " + Plural(device.failedInARow, "failed try", "failed tries") + " in a row; newest record ";
    line += device.newestRecordSecs ? IsoDateTimeText(*device.newestRecordSecs) + "Z" : std::string("none");
    return line;
}

QJsonValue Json(const std::optional<DownloadSummary>& download)
{
    if (!download)
        return QJsonValue::Null;
    return QJsonObject{
        {"started_at", QString::fromStdString(download->startedAt)},
        {"ending", QString::fromStdString(download->ending.ending)},
        {"ended_by", download->ending.endedBy ? QJsonValue(QString::fromStdString(DownloadEndingKey(*download->ending.endedBy)))
                                              : QJsonValue::Null},
        {"how_it_ended", QString::fromStdString(download->ending.Shown(download->received))},
        {"data_sets_received", static_cast<qint64>(download->received)},
        {"data_sets_added", static_cast<qint64>(download->added)},
        {"collector", download->collector.empty() ? QJsonValue::Null : QJsonValue(QString::fromStdString(download->collector))},
    };
}

// How long ago the last good download began, in hours; nothing when there is none.
std::optional<double> HoursSinceGood(const DeviceStatus& device, const QDateTime& now)
{
    // A start that cannot be parsed counts as no good download, since no age can be worked out
    // from it.
    if (!device.lastGood || !StartedAt(*device.lastGood).isValid())
        return std::nullopt;
    // 5400000 ms gives 1.5 hours. A start later than now gives a negative age, which is not stale.
    return StartedAt(*device.lastGood).msecsTo(now) / 3600000.0;
}

bool Stale(const DeviceStatus& device, const ClientOptions& options, const QDateTime& now)
{
    const auto hours = HoursSinceGood(device, now);
    // Without --stale nothing is stale. With it, a device without a usable good download is, and
    // so is one past the limit; at a limit of 24, exactly 24 hours still passes.
    return options.staleHours && (!hours || *hours > *options.staleHours);
}

}  // namespace

int ShowArchiveStatus(const ClientOptions& options, std::ostream& out, std::ostream& err, const QDateTime& now)
{
    // Both are filled inside the try block and used after it, where the archive object no longer
    // exists.
    std::vector<DeviceStatus> devices;
    std::string archiveShown;
    try {
        const auto archive = OpenArchive(options, true);
        archiveShown = archive->Target().DisplayName();
        devices = ReadDeviceStatus(*archive);
    } catch (const std::exception& error) {
        err << "error: " << error.what() << "\n";
        return 1;
    }
    if (options.json) {
        QJsonArray array;
        for (const DeviceStatus& device : devices) {
            QJsonObject object{
                {"name", QString::fromStdString(device.name)},
                {"last_good", Json(device.lastGood)},
                {"last_try", Json(device.lastTry)},
                {"failed_tries_in_a_row", static_cast<qint64>(device.failedInARow)},
                {"newest_record", device.newestRecordSecs
                                      ? QJsonValue(QString::fromStdString(IsoDateTimeText(*device.newestRecordSecs) + "Z"))
                                      : QJsonValue::Null},
            };
            // The key appears only when a limit was given, so a script can tell "not stale" from
            // "not checked".
            if (options.staleHours)
                object.insert("stale", Stale(device, options, now));
            array.append(object);
        }
        QJsonObject document{{"checked_at", now.toUTC().toString(Qt::ISODate)}, {"devices", array}};
        if (options.staleHours)
            document.insert("stale_hours", *options.staleHours);
        out << QJsonDocument(document).toJson(QJsonDocument::Indented).toStdString();
    } else {
        for (const DeviceStatus& device : devices)
            out << Line(device) << "\n";
    }
    // The report is pushed out before the stale lines, which keeps the two in order when both
    // streams end up in the same place.
    out.flush();
    int exitStatus = 0;
    // An archive that has collected from no device is what a check must not take for a good one.
    if (options.staleHours && devices.empty()) {
        err << "stale: the archive " << archiveShown << " holds no device: nothing was collected\n";
        exitStatus = 1;
    }
    for (const DeviceStatus& device : devices) {
        if (!Stale(device, options, now))
            continue;
        exitStatus = 1;
        const auto hours = HoursSinceGood(device, now);
        err << "stale: " << device.name << ": ";
        // An age implies a last good download, so it can be dereferenced here. The age is rounded
        // to one decimal: 24.04 hours against a limit of 24 reads "24.0 hours ago (more than 24)".
        if (hours)
            err << "last good download " << Shown(*device.lastGood) << ", "
                << QString::number(*hours, 'f', 1).toStdString() << " hours ago (more than "
                << QString::number(*options.staleHours).toStdString() << ")\n";
        else
            err << "no good download\n";
    }
    return exitStatus;
}

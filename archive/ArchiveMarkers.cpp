/*
 * Keeps a device's markers as rows of the table markers, and reads, adds, changes and deletes
 * them. Each write first refuses an archive open for reading only, then runs its statement in a
 * transaction; adding and changing also check the name before touching the database. Times of
 * creation and change are stored as UTC text and turned back into milliseconds on loading, while
 * the marker's own time stays a number. Add returns the id that Change and Remove later need to
 * find the row.
 */
#include "archive/ArchiveMarkers.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QVariant>

#include "archive/Archive.h"
#include "archive/ArchiveSchema.h"

namespace {

// Writes milliseconds since the epoch as ISO 8601 text in UTC: 0 becomes
// "1970-01-01T00:00:00.000Z".
QString StampText(int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// A text that does not parse gives 0 instead of an error, so one odd stamp does not keep the
// device's other markers from loading.
int64_t StampMs(const QString& text)
{
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

// An empty text, never NULL, which the columns refuse.
QString Text(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// The archive's columns are as wide on every back end: SQLite would keep any length.
QString Who(const QString& name)
{
    return Text(name.left(Archive::MaxDeviceNameLength));
}

}  // namespace

// Only an archive open for reading only is asked for its schema version; one open for writing is
// taken to have the table.
bool ArchiveMarkers::Kept() const
{
    return !archive_.Opening().readOnly || archive_.FoundSchemaVersion() >= MarkersSchemaVersion;
}

// An older archive and an unknown device both give an empty list, not an error. Markers at the
// same time come in the order of their ids, so the list is the same on each load.
std::vector<Marker> ArchiveMarkers::Load(const std::string& device)
{
    std::vector<Marker> markers;
    if (!Kept())
        return markers;
    const auto deviceId = archive_.FindDevice(device);
    if (!deviceId)
        return markers;
    archive_.ForEachRow(QStringLiteral("SELECT id, time_ms, name, note, created_at, created_by, changed_at, changed_by "
                                       "FROM markers WHERE device_id = ? ORDER BY time_ms, id"),
                        {static_cast<qlonglong>(*deviceId)}, [&](const QSqlQuery& row) {
                            Marker marker;
                            marker.id = row.value(0).toLongLong();
                            marker.timeMs = row.value(1).toLongLong();
                            marker.name = row.value(2).toString();
                            marker.note = row.value(3).toString();
                            marker.createdMs = StampMs(row.value(4).toString());
                            marker.createdBy = row.value(5).toString();
                            marker.changedMs = StampMs(row.value(6).toString());
                            marker.changedBy = row.value(7).toString();
                            markers.push_back(marker);
                        });
    return markers;
}

// `what` is the verb the message puts before "the marker", such as "keep" or "delete".
void ArchiveMarkers::CheckWritable(const char* what) const
{
    if (archive_.Opening().readOnly)
        throw ArchiveError(std::string("Cannot ") + what + " the marker in the archive " +
                           archive_.Target().DisplayName() + ": it is open for reading only.");
}

// Returns the marker as passed in, with only the id replaced by the one the database gave. Names
// longer than the column are cut in the row but not in the returned copy.
Marker ArchiveMarkers::Add(const std::string& device, const Marker& marker)
{
    CheckWritable("keep");
    const QString problem = MarkerNameProblem(marker.name);
    if (!problem.isEmpty())
        throw ArchiveError("Cannot keep the marker in the archive " + archive_.Target().DisplayName() + ": " +
                           problem.toStdString() + ".");
    const int64_t deviceId = archive_.DeviceId(device);
    Marker kept = marker;
    archive_.InTransaction([&] {
        // RETURNING hands back the new id from the insert itself, so no second query is needed and
        // another connection's insert cannot be mistaken for this one.
        QSqlQuery insert = archive_.Run(
            QStringLiteral("INSERT INTO markers (device_id, time_ms, name, note, created_at, created_by, changed_at, "
                           "changed_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"),
            {static_cast<qlonglong>(deviceId), static_cast<qlonglong>(marker.timeMs), marker.name, Text(marker.note),
             StampText(marker.createdMs), Who(marker.createdBy), StampText(marker.changedMs), Who(marker.changedBy)},
            "write to");
        if (!insert.next())
            throw ArchiveError("Cannot write to the archive " + archive_.Target().DisplayName() +
                               ": the marker was not stored.");
        kept.id = insert.value(0).toLongLong();
    });
    return kept;
}

// Finds the row by id alone and leaves its device and its creation stamp and author as they were.
void ArchiveMarkers::Change(const Marker& marker)
{
    CheckWritable("change");
    const QString problem = MarkerNameProblem(marker.name);
    if (!problem.isEmpty())
        throw ArchiveError("Cannot change the marker in the archive " + archive_.Target().DisplayName() + ": " +
                           problem.toStdString() + ".");
    // Replaces a lost connection before the transaction begins, and throws if a stop has already
    // cut the archive's work short.
    archive_.Ready();
    archive_.InTransaction([&] {
        const QSqlQuery update = archive_.Run(
            QStringLiteral("UPDATE markers SET time_ms = ?, name = ?, note = ?, changed_at = ?, changed_by = ? "
                           "WHERE id = ?"),
            {static_cast<qlonglong>(marker.timeMs), marker.name, Text(marker.note), StampText(marker.changedMs),
             Who(marker.changedBy), static_cast<qlonglong>(marker.id)},
            "write to");
        // An UPDATE that matches no row succeeds in SQL, so the count is what tells that the
        // marker is gone.
        if (update.numRowsAffected() != 1)
            throw ArchiveError("Cannot change the marker \"" + marker.name.toStdString() + "\" in the archive " +
                               archive_.Target().DisplayName() + ": it was deleted there.");
    });
}

// Deleting an id that no longer exists passes silently, unlike Change, since the outcome is the
// same.
void ArchiveMarkers::Remove(int64_t id)
{
    CheckWritable("delete");
    archive_.Ready();
    archive_.InTransaction([&] {
        archive_.Run(QStringLiteral("DELETE FROM markers WHERE id = ?"), {static_cast<qlonglong>(id)}, "write to");
    });
}

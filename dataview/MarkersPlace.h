#pragma once
// Where a data window's markers are kept: the archive its data came from (each device's
// markers, seen by every user of the archive), or a file beside the CSV it was opened from.
// A window over a download without either keeps them while it is open.
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "records/Markers.h"

struct ArchiveOpening;
struct ArchiveTarget;

struct MarkersPlace {
    // As the status line names it: "the archive 'plant.db'", "'run.csv.markers.json'".
    QString where;
    // Each throws std::exception with why when it cannot be done.
    // The markers as kept now, in time order.
    std::function<std::vector<Marker>()> load;
    // Keeps a new marker; returns it with the id it is kept under.
    std::function<Marker(const Marker& marker)> add;
    // Keeps the marker's new time, name, note and change under its id.
    std::function<void(const Marker& marker)> change;
    // Deletes it; one already gone is no error.
    std::function<void(int64_t id)> remove;
};

// NAME.csv.markers.json beside the CSV at `csvPath`. Every change reads the file again and
// writes it whole, so the markers another window kept there meanwhile stay. A damaged file
// is left as it is until a marker is changed; then it is kept as NAME.csv.markers.json.damaged
// and a new file written.
std::shared_ptr<MarkersPlace> FileMarkersPlace(const QString& csvPath);
// The device's markers in the archive. Each call opens the archive anew, on a connection of
// its own: reading only to load (an archive older than the markers has none), as `opening`
// says to write.
std::shared_ptr<MarkersPlace> ArchiveMarkersPlace(const ArchiveTarget& target, const ArchiveOpening& opening,
                                                  const QString& device);

#pragma once
// The markers users put on a device's time line, as the archive keeps them (table markers):
// one row each, so that a marker made by one user is seen by every other that reads the
// device's markers, and one changed or deleted by one is changed or gone for all.
#include <cstdint>
#include <string>
#include <vector>

#include "records/Markers.h"

class Archive;

class ArchiveMarkers {
public:
    explicit ArchiveMarkers(Archive& archive) : archive_(archive) {}

    // Whether the archive has the table: an archive read as it is may be older.
    bool Kept() const;
    // The device's markers in time order; none for an unknown device or an older archive.
    // Reads only. Throws ArchiveError.
    std::vector<Marker> Load(const std::string& device);
    // Stores a new marker of the device (registering a device not yet known) and returns it
    // with the id the archive gave it. Throws ArchiveError, also for an archive read only.
    Marker Add(const std::string& device, const Marker& marker);
    // Stores the marker's time, name, note and change in the row of its id. Throws
    // ArchiveError, also when no row has that id any more (another user deleted it).
    void Change(const Marker& marker);
    // Deletes the marker's row; one already gone is no error. Throws ArchiveError.
    void Remove(int64_t id);

private:
    void CheckWritable(const char* what) const;

    Archive& archive_;
};

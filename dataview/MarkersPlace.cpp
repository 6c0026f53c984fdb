/*
 * Builds the two kinds of marker store as sets of functions that own what they need, so they work
 * for as long as someone holds the place. The file kind shares one state among its four functions:
 * load notes whether the file was damaged, and the next add, change or remove acts on that. Each
 * of those reads the markers, alters them in memory and writes the whole file. The archive kind
 * keeps no state between calls beyond its copied settings.
 */
#include "dataview/MarkersPlace.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <stdexcept>

#include "archive/Archive.h"
#include "archive/ArchiveMarkers.h"
#include "records/MarkersFile.h"

namespace {

struct MarkersFileState {
    QString path;
    bool damaged = false;  // as the last load found it: kept aside before the next write

    // The markers to change: the file's as it is now, or none after a damaged one was set aside.
    std::vector<Marker> Current()
    {
        // Not known as damaged, the file is read again. If it has become unreadable since the last
        // load, the exception ends the change before anything is written.
        if (!damaged)
            return LoadMarkersFile(path);
        // QFile::rename does not overwrite, so an earlier .damaged file has to go first; one copy
        // is kept, the latest. If the rename fails, the throw comes before any write, so the
        // damaged contents are not lost.
        const QString aside = path + QStringLiteral(".damaged");
        QFile::remove(aside);
        if (QFile::exists(path) && !QFile::rename(path, aside))
            throw std::runtime_error(QStringLiteral("Cannot keep the damaged '%1' as '%2'")
                                         .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(aside))
                                         .toStdString());
        // Cleared after the rename has worked, so a failed attempt is made again at the next
        // change.
        damaged = false;
        return {};
    }

    void Save(std::vector<Marker>& markers)
    {
        // Markers with equal times keep their order from one save to the next.
        std::stable_sort(markers.begin(), markers.end(),
                         [](const Marker& a, const Marker& b) { return a.timeMs < b.timeMs; });
        SaveMarkersFile(path, markers);
    }
};

}  // namespace

std::shared_ptr<MarkersPlace> FileMarkersPlace(const QString& csvPath)
{
    auto state = std::make_shared<MarkersFileState>();
    state->path = MarkersFilePath(csvPath);
    auto place = std::make_shared<MarkersPlace>();
    place->where = QLatin1Char('\'') + QDir::toNativeSeparators(state->path) + QLatin1Char('\'');
    place->load = [state] {
        try {
            std::vector<Marker> markers = LoadMarkersFile(state->path);
            state->damaged = false;
            return markers;
        } catch (const MarkersFileError&) {
            // Set for damaged contents alone; other exceptions pass through and leave the flag as
            // it was.
            state->damaged = true;
            throw;
        }
    };
    place->add = [state](const Marker& marker) {
        std::vector<Marker> markers = state->Current();
        Marker kept = marker;
        // One more than the highest id in the file, or 1 when it is empty: ids 2 and 5 give 6. Ids
        // are not reserved, so after 5 is deleted the next marker gets 3. The id passed in is
        // ignored.
        kept.id = 1;
        for (const Marker& other : markers)
            kept.id = std::max(kept.id, other.id + 1);
        markers.push_back(kept);
        state->Save(markers);
        return kept;
    };
    place->change = [state](const Marker& marker) {
        std::vector<Marker> markers = state->Current();
        const auto found =
            std::find_if(markers.begin(), markers.end(), [&](const Marker& m) { return m.id == marker.id; });
        // Unlike remove, a missing marker is an error here, because the user's new words would
        // otherwise vanish without a word.
        if (found == markers.end())
            throw std::runtime_error(QStringLiteral("Cannot change the marker \"%1\": it was deleted from '%2'")
                                         .arg(marker.name, QDir::toNativeSeparators(state->path))
                                         .toStdString());
        *found = marker;
        state->Save(markers);
    };
    place->remove = [state](int64_t id) {
        std::vector<Marker> markers = state->Current();
        const auto gone = std::remove_if(markers.begin(), markers.end(), [id](const Marker& m) { return m.id == id; });
        if (gone == markers.end())
            return;
        markers.erase(gone, markers.end());
        state->Save(markers);
    };
    return place;
}

std::shared_ptr<MarkersPlace> ArchiveMarkersPlace(const ArchiveTarget& target, const ArchiveOpening& opening,
                                                  const QString& device)
{
    // Two copies that differ in readOnly alone; the functions below hold copies, so the caller's
    // target and opening may go away.
    ArchiveOpening reading = opening;
    reading.readOnly = true;
    ArchiveOpening writing = opening;
    writing.readOnly = false;
    const std::string name = device.toStdString();
    auto place = std::make_shared<MarkersPlace>();
    place->where = QStringLiteral("the archive ") + QString::fromStdString(target.DisplayName());
    place->load = [target, reading, name] {
        Archive archive(target, reading);
        return ArchiveMarkers(archive).Load(name);
    };
    place->add = [target, writing, name](const Marker& marker) {
        Archive archive(target, writing);
        return ArchiveMarkers(archive).Add(name, marker);
    };
    // Change and remove go by the marker's id alone; the device name is needed to load and add.
    place->change = [target, writing](const Marker& marker) {
        Archive archive(target, writing);
        ArchiveMarkers(archive).Change(marker);
    };
    place->remove = [target, writing](int64_t id) {
        Archive archive(target, writing);
        ArchiveMarkers(archive).Remove(id);
    };
    return place;
}

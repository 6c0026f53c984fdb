#pragma once
// A data window's view kept in a file to be opened again (File > Save View..., --view FILE):
//   {"version": 1,
//    "sources": [{"csv": "/data/run.csv"}]
//             or [{"archive": "plant.db", "device": "press-1", "start": MS, "stop": MS}],
//    "shown": {"from": MS, "to": MS}, "series": ["CounterValue0", "Outputs.3"],
//    "cursors": [MS or null, MS or null], "zone": "Europe/Berlin", "utc": false,
//    "chart": true, "table": true}
// Times are UTC milliseconds. An archive's target is kept as the user gave it, never with a
// password. Read strictly: a damaged or foreign file is refused with why, never half applied.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class ViewFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where a window's data sets came from: a CSV of this program, or a device's range of an archive.
struct ViewSource {
    QString csvPath;        // a CSV when not empty
    QString archiveTarget;  // else an archive: an SQLite file or a postgresql:// URL
    QString device;
    int64_t startMs = 0;    // the range read, UTC
    int64_t stopMs = 0;

    bool IsCsv() const { return !csvPath.isEmpty(); }
    bool operator==(const ViewSource& other) const;
};

struct SavedView {
    static constexpr int Version = 1;
    std::vector<ViewSource> sources;  // one today
    int64_t fromMs = 0;               // the chart's left and right edge, UTC
    int64_t toMs = 0;
    std::vector<std::string> series;  // trace ids shown
    std::optional<int64_t> firstCursorMs;
    std::optional<int64_t> secondCursorMs;
    QString zone;                     // the device's zone name; empty: the machine's, wherever opened
    bool utc = false;                 // the UTC toggle
    bool chartShown = true;
    bool tableShown = true;

    bool operator==(const SavedView& other) const;
};

// Larger than any view a person saves: refused unread.
constexpr qint64 MaxViewFileBytes = 1024 * 1024;

// An archive's target as a view keeps it: a URL's password taken out.
QString TargetWithoutPassword(const QString& target);

// An archive's target is written without its password (TargetWithoutPassword).
QByteArray ViewJson(const SavedView& view);
// Throws ViewFileError with why the text is no view.
SavedView ReadViewJson(const QByteArray& json);

// Throws ViewFileError "'PATH': why" for a file that cannot be read or is no view.
SavedView LoadViewFile(const QString& path);
// Writes the file all or nothing (records/AtomicSave). Throws std::runtime_error.
void SaveViewFile(const QString& path, const SavedView& view);

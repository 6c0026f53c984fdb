#pragma once
// A CSV's markers in a file beside it, NAME.csv.markers.json:
//   {"markers": [{"id": 1, "time": "2010-05-01T06:30:00.250Z", "name": "Valve replaced",
//                 "note": "north line\nold one leaked", "created": "...Z", "createdBy": "ana",
//                 "changed": "...Z", "changedBy": "ana"}]}
// Times are UTC with milliseconds. Anyone may edit it: read strictly, anything that is not
// such a list refused with why, never guessed at.
#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <vector>

#include "records/Markers.h"

class MarkersFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The markers' file of a CSV: "run.csv" -> "run.csv.markers.json", in the same folder.
QString MarkersFilePath(const QString& csvPath);
// Larger than any file of markers a person makes: refused unread.
constexpr qint64 MaxMarkersFileBytes = 16 * 1024 * 1024;

QByteArray MarkersJson(const std::vector<Marker>& markers);
// Throws MarkersFileError with why the text is no list of markers.
std::vector<Marker> ReadMarkersJson(const QByteArray& json);

// The file's markers; none when there is no file. Throws MarkersFileError "'PATH': why" for
// a file that cannot be read or is damaged.
std::vector<Marker> LoadMarkersFile(const QString& path);
// Writes the file all or nothing (records/AtomicSave). Throws std::runtime_error.
void SaveMarkersFile(const QString& path, const std::vector<Marker>& markers);

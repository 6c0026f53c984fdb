/*
 * Turns markers into JSON text and back, and loads and saves that text beside a CSV. Reading
 * checks entry by entry and stops at the first problem: Refuse throws, so a caller gets the whole
 * list or none of it. LoadMarkersFile has ReadNamedFile put the path before such a message. The
 * markers come back in the file's order; MarkerList::Reset is what sorts them.
 */
#include "records/MarkersFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

#include "records/AtomicSave.h"
#include "records/NamedFileRead.h"

namespace {

QString TimeText(int64_t ms)
{
    // Gives the 24 characters that ReadTime asks for; the quotes make T and Z plain letters in the
    // format.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

[[noreturn]] void Refuse(int entry, const QString& why)
{
    // `entry` counts from 0 and the message from 1, so entry 0 reads "marker 1: ...". A negative
    // entry means the document as a whole.
    throw MarkersFileError((entry < 0 ? why : QStringLiteral("marker %1: %2").arg(entry + 1).arg(why)).toStdString());
}

int64_t ReadTime(const QJsonObject& object, const QString& key, int entry, bool required)
{
    const QJsonValue value = object.value(key);
    // Only a missing key takes the default; a key that is there with null or a number is refused
    // below.
    if (value.isUndefined() && !required)
        return 0;
    // Only the form this program writes: a time without its zone would be read in the machine's.
    const QString text = value.toString();
    // The date fills places 0 to 9, T is at 10, the time with its milliseconds fills 11 to 22 and
    // Z is at 23.
    const bool form = text.size() == 24 && text[10] == QLatin1Char('T') && text[23] == QLatin1Char('Z');
    const QDateTime time(QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")),
                         QTime::fromString(text.mid(11, 12), QStringLiteral("HH:mm:ss.zzz")), Qt::UTC);
    // The form alone would let 2010-13-01 pass; isValid() refuses such a date or time. A value
    // that is no string gives an empty text and fails as well.
    if (!value.isString() || !form || !time.isValid())
        Refuse(entry, QStringLiteral("\"%1\" is no UTC time such as 2010-05-01T06:30:00.000Z").arg(key));
    return time.toMSecsSinceEpoch();
}

QString ReadText(const QJsonObject& object, const QString& key, int entry, bool required)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() && !required)
        return {};
    if (!value.isString())
        Refuse(entry, QStringLiteral("\"%1\" is no text").arg(key));
    return value.toString();
}

}  // namespace

QString MarkersFilePath(const QString& csvPath)
{
    const QFileInfo csv(csvPath);
    // Added to the full file name, ending included, so run.csv and run.txt in one folder do not
    // share a markers file.
    return csv.dir().filePath(csv.fileName() + QStringLiteral(".markers.json"));
}

QByteArray MarkersJson(const std::vector<Marker>& markers)
{
    QJsonArray list;
    for (const Marker& marker : markers) {
        QJsonObject entry;
        // int64_t and qint64 can be different types of the same size, which would leave the choice
        // of QJsonValue constructor ambiguous without the cast.
        entry.insert(QStringLiteral("id"), static_cast<qint64>(marker.id));
        entry.insert(QStringLiteral("time"), TimeText(marker.timeMs));
        entry.insert(QStringLiteral("name"), marker.name);
        entry.insert(QStringLiteral("note"), marker.note);
        entry.insert(QStringLiteral("created"), TimeText(marker.createdMs));
        entry.insert(QStringLiteral("createdBy"), marker.createdBy);
        entry.insert(QStringLiteral("changed"), TimeText(marker.changedMs));
        entry.insert(QStringLiteral("changedBy"), marker.changedBy);
        list.append(entry);
    }
    QJsonObject root;
    root.insert(QStringLiteral("markers"), list);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::vector<Marker> ReadMarkersJson(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        Refuse(-1, QStringLiteral("no JSON at byte %1: %2").arg(error.offset).arg(error.errorString()));
    // object() of a document that is no object is an empty one, so this lookup may come before the
    // check.
    const QJsonValue list = document.object().value(QStringLiteral("markers"));
    if (!document.isObject() || !list.isArray())
        Refuse(-1, QStringLiteral("no list \"markers\""));
    std::vector<Marker> markers;
    const QJsonArray entries = list.toArray();
    for (int i = 0; i < entries.size(); ++i) {
        if (!entries[i].isObject())
            Refuse(i, QStringLiteral("no object"));
        const QJsonObject entry = entries[i].toObject();
        Marker marker;
        // A missing id, or one that is no number, becomes -1 and is refused with the rest.
        const double id = entry.value(QStringLiteral("id")).toDouble(-1);
        // JSON numbers arrive as doubles, which hold each whole number exactly below 2^53; from
        // there on two ids could fall together. The comparison with floor refuses 1.5.
        if (!(id >= 1 && id < 9007199254740992.0) || std::floor(id) != id)
            Refuse(i, QStringLiteral("\"id\" is no whole number from 1"));
        marker.id = static_cast<int64_t>(id);
        // IndexOf, Remove and Replace act on the first marker with an id, so a second one with the
        // same id could not be reached.
        for (const Marker& earlier : markers)
            if (earlier.id == marker.id)
                Refuse(i, QStringLiteral("id %1 is taken twice").arg(marker.id));
        marker.timeMs = ReadTime(entry, QStringLiteral("time"), i, true);
        marker.name = ReadText(entry, QStringLiteral("name"), i, true);
        // The same rules as MarkerNameProblem sets elsewhere, so an edited file cannot bring in a
        // name with a line break.
        const QString problem = MarkerNameProblem(marker.name);
        if (!problem.isEmpty())
            Refuse(i, problem);
        marker.note = ReadText(entry, QStringLiteral("note"), i, false);
        marker.createdMs = ReadTime(entry, QStringLiteral("created"), i, false);
        marker.createdBy = ReadText(entry, QStringLiteral("createdBy"), i, false);
        marker.changedMs = ReadTime(entry, QStringLiteral("changed"), i, false);
        marker.changedBy = ReadText(entry, QStringLiteral("changedBy"), i, false);
        markers.push_back(marker);
    }
    return markers;
}

std::vector<Marker> LoadMarkersFile(const QString& path)
{
    // A CSV without markers has no such file, which is no error.
    if (!QFile::exists(path))
        return {};
    return ReadNamedFile<MarkersFileError>(path, MaxMarkersFileBytes, QStringLiteral("larger than any file of markers"),
                                           [](const QByteArray& bytes) { return ReadMarkersJson(bytes); });
}

void SaveMarkersFile(const QString& path, const std::vector<Marker>& markers)
{
    // The text is complete before the save begins.
    const QByteArray json = MarkersJson(markers);
    SaveAtomically(path, [&json](QIODevice& file) { return WriteAll(file, json.toStdString()); });
}

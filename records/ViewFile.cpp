/*
 * Converts a saved view to JSON and back, and saves and loads it as a file. Writing puts down what
 * the view holds, with URL passwords taken out. Reading checks each part in turn and throws
 * ViewFileError at the first that does not fit, so a caller gets a complete view or none. The key
 * names are spelled out separately in the writer and the reader, so a change to one needs the same
 * change in the other.
 */
#include "records/ViewFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

#include "records/AtomicSave.h"
#include "records/NamedFileRead.h"

namespace {

// Does not return, so the code after a check may rely on what was checked. The text carries no
// path, as the JSON readers do not know one.
[[noreturn]] void Refuse(const QString& why)
{
    throw ViewFileError(why.toStdString());
}

// Decides by the scheme alone, in upper or lower case; any other target counts as a file. Both
// spellings are needed, as "postgres:" is not the beginning of "postgresql:".
bool IsUrl(const QString& target)
{
    return target.startsWith(QLatin1String("postgres:"), Qt::CaseInsensitive) ||
           target.startsWith(QLatin1String("postgresql:"), Qt::CaseInsensitive);
}

// Looks in both places a URL may carry one: the user part before the host and a "password" item in
// the query. A target that is not a URL is not looked into.
bool HoldsPassword(const QString& target)
{
    if (!IsUrl(target))
        return false;
    const QUrl url(target);
    return !url.password().isEmpty() || QUrlQuery(url).hasQueryItem(QStringLiteral("password"));
}

// Whole milliseconds as JSON keeps them exactly (up to 2^53).
int64_t ReadMs(const QJsonValue& value, const QString& what)
{
    // A missing key, text or null is no double and is refused. The comparison is negated so that
    // NaN fails it too, and the bound keeps the cast below in range. 1272672000000 passes, 0.5
    // does not.
    const double ms = value.toDouble(std::nan(""));
    if (!value.isDouble() || !(std::fabs(ms) < 9007199254740992.0) || std::floor(ms) != ms)
        Refuse(QStringLiteral("%1 is no time in whole milliseconds").arg(what));
    return static_cast<int64_t>(ms);
}

QString ReadText(const QJsonObject& object, const QString& key, const QString& what)
{
    // A missing key gives an undefined value, which is no string, so missing, of the wrong type
    // and empty all end in the same message.
    const QJsonValue value = object.value(key);
    if (!value.isString() || value.toString().isEmpty())
        Refuse(QStringLiteral("%1 has no \"%2\"").arg(what, key));
    return value.toString();
}

bool ReadSwitch(const QJsonObject& root, const QString& key)
{
    // No default is put in for a missing switch, and 1 or "true" in quotes is not taken for true.
    const QJsonValue value = root.value(key);
    if (!value.isBool())
        Refuse(QStringLiteral("\"%1\" is not true or false").arg(key));
    return value.toBool();
}

ViewSource ReadSource(const QJsonValue& value, int index)
{
    // Messages count from 1, the list from 0.
    const QString what = QStringLiteral("source %1").arg(index + 1);
    if (!value.isObject())
        Refuse(what + QStringLiteral(" is no object"));
    const QJsonObject object = value.toObject();
    ViewSource source;
    // The two are equal when both keys are there or neither is, so just one of them passes.
    if (object.contains(QStringLiteral("csv")) == object.contains(QStringLiteral("archive")))
        Refuse(what + QStringLiteral(" is neither a \"csv\" nor an \"archive\""));
    if (object.contains(QStringLiteral("csv"))) {
        source.csvPath = ReadText(object, QStringLiteral("csv"), what);
        // Other keys beside "csv" are not read; the device stays empty and both times stay 0.
        return source;
    }
    source.archiveTarget = ReadText(object, QStringLiteral("archive"), what);
    // Refused here and not stripped as in writing: a password in the file was put there by
    // something other than ViewJson.
    if (HoldsPassword(source.archiveTarget))
        Refuse(what + QStringLiteral(": the archive's target holds a password, which a view never keeps"));
    source.device = ReadText(object, QStringLiteral("device"), what);
    source.startMs = ReadMs(object.value(QStringLiteral("start")), what + QStringLiteral("'s \"start\""));
    source.stopMs = ReadMs(object.value(QStringLiteral("stop")), what + QStringLiteral("'s \"stop\""));
    // Equal times pass, as a range of a single moment.
    if (source.startMs > source.stopMs)
        Refuse(what + QStringLiteral(": its start is after its stop"));
    return source;
}

std::optional<int64_t> ReadCursor(const QJsonValue& value, int index)
{
    // Null is the written form of a cursor that is not set. Anything else must be a time, so a
    // wrong type is refused rather than read as no cursor.
    if (value.isNull())
        return std::nullopt;
    return ReadMs(value, QStringLiteral("cursor %1").arg(index + 1));
}

}  // namespace

bool ViewSource::operator==(const ViewSource& other) const
{
    // Targets are compared as held. A source whose URL carries a password is therefore unequal to
    // the same source after saving and loading.
    return csvPath == other.csvPath && archiveTarget == other.archiveTarget && device == other.device &&
           startMs == other.startMs && stopMs == other.stopMs;
}

bool SavedView::operator==(const SavedView& other) const
{
    return sources == other.sources && fromMs == other.fromMs && toMs == other.toMs && series == other.series &&
           firstCursorMs == other.firstCursorMs && secondCursorMs == other.secondCursorMs && zone == other.zone &&
           utc == other.utc && chartShown == other.chartShown && tableShown == other.tableShown;
}

QString TargetWithoutPassword(const QString& target)
{
    // Returned as given, so a file path or a URL without a password is not respelled by going
    // through QUrl.
    if (!HoldsPassword(target))
        return target;
    QUrl url(target);
    url.setPassword(QString());
    // A QUrlQuery is a copy, so the items left must be set back on the URL for the removal to
    // count. The other items stay.
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("password"));
    url.setQuery(query);
    return url.toString();
}

// Makes none of the reader's checks. To be readable again the view needs a source, its range in
// order, no second cursor without a first, and the chart or the table shown.
QByteArray ViewJson(const SavedView& view)
{
    QJsonArray sources;
    for (const ViewSource& source : view.sources) {
        QJsonObject entry;
        // Writes "csv" or "archive", never both, as ReadSource demands.
        if (source.IsCsv()) {
            entry.insert(QStringLiteral("csv"), source.csvPath);
        } else {
            entry.insert(QStringLiteral("archive"), TargetWithoutPassword(source.archiveTarget));
            entry.insert(QStringLiteral("device"), source.device);
            // The cast picks QJsonValue's 64-bit constructor; where int64_t is long and qint64 is
            // long long, the call would be ambiguous without it.
            entry.insert(QStringLiteral("start"), static_cast<qint64>(source.startMs));
            entry.insert(QStringLiteral("stop"), static_cast<qint64>(source.stopMs));
        }
        sources.append(entry);
    }
    QJsonArray series;
    for (const std::string& id : view.series)
        series.append(QString::fromStdString(id));
    // A cursor not set is written as null and not left out, so the list has two entries and a lone
    // first cursor reads [MS, null].
    const auto cursor = [](const std::optional<int64_t>& ms) {
        return ms ? QJsonValue(static_cast<qint64>(*ms)) : QJsonValue(QJsonValue::Null);
    };
    QJsonObject shown;
    shown.insert(QStringLiteral("from"), static_cast<qint64>(view.fromMs));
    shown.insert(QStringLiteral("to"), static_cast<qint64>(view.toMs));
    QJsonObject root;
    root.insert(QStringLiteral("version"), SavedView::Version);
    root.insert(QStringLiteral("sources"), sources);
    root.insert(QStringLiteral("shown"), shown);
    root.insert(QStringLiteral("series"), series);
    root.insert(QStringLiteral("cursors"), QJsonArray{cursor(view.firstCursorMs), cursor(view.secondCursorMs)});
    root.insert(QStringLiteral("zone"), view.zone);
    root.insert(QStringLiteral("utc"), view.utc);
    root.insert(QStringLiteral("chart"), view.chartShown);
    root.insert(QStringLiteral("table"), view.tableShown);
    // QJsonObject keeps its keys sorted, so the order of the inserts above does not show in the
    // file.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

SavedView ReadViewJson(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        Refuse(QStringLiteral("no JSON at byte %1: %2").arg(error.offset).arg(error.errorString()));
    if (!document.isObject())
        Refuse(QStringLiteral("no view: the file holds no object"));
    const QJsonObject root = document.object();
    const QJsonValue version = root.value(QStringLiteral("version"));
    if (!version.isDouble())
        Refuse(QStringLiteral("no view: it has no \"version\""));
    // Checked before the other keys, so a file of another version is refused for its version and
    // not for a key it lacks. Compared as a double, so 1.5 is not taken for 1.
    if (version.toDouble() != SavedView::Version)
        Refuse(QStringLiteral("a view of version %1, which this program does not read (it reads version %2)")
                   .arg(version.toDouble())
                   .arg(SavedView::Version));
    SavedView view;
    const QJsonValue sources = root.value(QStringLiteral("sources"));
    // At least one source is required, while "series" below may be an empty list.
    if (!sources.isArray() || sources.toArray().isEmpty())
        Refuse(QStringLiteral("no list \"sources\" of where the data sets come from"));
    for (int i = 0; i < sources.toArray().size(); ++i)
        view.sources.push_back(ReadSource(sources.toArray()[i], i));
    const QJsonValue shown = root.value(QStringLiteral("shown"));
    if (!shown.isObject())
        Refuse(QStringLiteral("no object \"shown\" with the time range shown"));
    view.fromMs = ReadMs(shown.toObject().value(QStringLiteral("from")), QStringLiteral("the range shown's \"from\""));
    view.toMs = ReadMs(shown.toObject().value(QStringLiteral("to")), QStringLiteral("the range shown's \"to\""));
    if (view.fromMs > view.toMs)
        Refuse(QStringLiteral("the range shown ends before it starts"));
    const QJsonValue series = root.value(QStringLiteral("series"));
    if (!series.isArray())
        Refuse(QStringLiteral("no list \"series\" of the traces shown"));
    // Only the form of the names is checked here; whether such a trace exists is not.
    for (const QJsonValue& id : series.toArray()) {
        if (!id.isString() || id.toString().isEmpty())
            Refuse(QStringLiteral("\"series\" holds something that is no trace's name"));
        view.series.push_back(id.toString().toStdString());
    }
    const QJsonValue cursors = root.value(QStringLiteral("cursors"));
    // The size must be settled before the two entries are read by index.
    if (!cursors.isArray() || cursors.toArray().size() != 2)
        Refuse(QStringLiteral("\"cursors\" is not a list of two times (or null)"));
    view.firstCursorMs = ReadCursor(cursors.toArray()[0], 0);
    view.secondCursorMs = ReadCursor(cursors.toArray()[1], 1);
    // The first cursor may stand alone, the second may not.
    if (view.secondCursorMs && !view.firstCursorMs)
        Refuse(QStringLiteral("a second cursor without a first"));
    const QJsonValue zone = root.value(QStringLiteral("zone"));
    // ReadText would not do here: it refuses an empty name, which is a valid value for the zone.
    if (!zone.isString())
        Refuse(QStringLiteral("\"zone\" is no zone's name"));
    view.zone = zone.toString();
    view.utc = ReadSwitch(root, QStringLiteral("utc"));
    view.chartShown = ReadSwitch(root, QStringLiteral("chart"));
    view.tableShown = ReadSwitch(root, QStringLiteral("table"));
    // Each switch may be off by itself, but both off would leave a window with nothing in it.
    if (!view.chartShown && !view.tableShown)
        Refuse(QStringLiteral("neither the chart nor the table is shown"));
    return view;
}

SavedView LoadViewFile(const QString& path)
{
    // ViewFileError is given as the type to throw, so callers catch one type both for a file that
    // cannot be read and for one that is no view.
    return ReadNamedFile<ViewFileError>(path, MaxViewFileBytes, QStringLiteral("larger than any view"),
                                        [](const QByteArray& bytes) { return ReadViewJson(bytes); });
}

void SaveViewFile(const QString& path, const SavedView& view)
{
    // Built in full before the file is touched, so a failure in building it leaves an earlier file
    // as it was.
    const QByteArray json = ViewJson(view);
    SaveAtomically(path, [&json](QIODevice& file) { return WriteAll(file, json.toStdString()); });
}

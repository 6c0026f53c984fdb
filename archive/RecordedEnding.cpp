#include "archive/RecordedEnding.h"

#include "archive/Archive.h"
#include "archive/ArchiveSchema.h"

std::string RecordedEnding::Shown(int64_t received) const
{
    if (!endedBy)
        return ending;
    std::string shown = DownloadEndText(*endedBy, reason, received);
    // A run without a window recorded its exit status after the status text.
    const size_t exit = ending.rfind(" (exit ");
    if (exit != std::string::npos && !ending.empty() && ending.back() == ')')
        shown += ending.substr(exit);
    return shown;
}

QString EndedByColumns(const Archive& archive, const QString& table)
{
    // An archive opened to write is upgraded; one read only is read as it is.
    if (archive.Opening().readOnly && archive.FoundSchemaVersion() < EndedBySchemaVersion)
        return QStringLiteral("NULL, NULL");
    return QStringLiteral("%1.ended_by, %1.end_reason").arg(table);
}

RecordedEnding ReadRecordedEnding(const QVariant& ending, const QVariant& endedBy, const QVariant& reason)
{
    RecordedEnding read;
    read.ending = ending.toString().toStdString();
    if (!endedBy.isNull())
        read.endedBy = DownloadEndingOfKey(endedBy.toString().toStdString());
    read.reason = reason.toString().toStdString();
    return read;
}

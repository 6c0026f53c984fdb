#pragma once
// The archive's tables, as the steps that build each schema version from the one before.
#include <cstdint>

#include <QString>
#include <QStringList>

enum class ArchiveDialect { Sqlite, Postgres };

// The name the archive_meta table gives this program's archives.
inline constexpr const char* ArchiveApplicationName = "kalvex-logger-archive";

// The version whose downloads record their collector.
inline constexpr int CollectorSchemaVersion = 6;
// The version that keeps the channels' names, units and scale of each device.
inline constexpr int ChannelsSchemaVersion = 7;
// The version whose downloads keep how they ended as a key of their own (ended_by, with the
// socket's or failure's words in end_reason) beside the status text in `ending`.
inline constexpr int EndedBySchemaVersion = 8;
// The version that keeps the markers users put on each device's time line: a row each, with
// its moment in UTC milliseconds (time_secs * 1000 + time_msecs of the data sets), its name
// and note, and when and by whom it was made and last changed.
inline constexpr int MarkersSchemaVersion = 9;

// The statements that take an archive from version `to - 1` to version `to` (1: the tables).
QStringList ArchiveSchemaStep(int to, ArchiveDialect dialect);

// The 16 value columns of a data set, as records/DataSetLayout names and orders them.
const QStringList& DataSetValueColumns();
// The columns an insert of data sets fills: device_id, download_id, the 16 values.
QStringList DataSetInsertColumns();
// The columns that tell one data set of a device from another: the device and the values
// without MaxCount and ProcessCount.
QStringList DataSetIdentityColumns();

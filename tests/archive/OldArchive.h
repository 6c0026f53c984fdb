#pragma once
// Archives as older versions of the program left them, for the upgrade tests: the tables of
// each schema version before this one, written out here as they stood, and rows put in with
// plain SQL, on SQLite and on PostgreSQL. Nothing of the archive's own code builds them, so
// an upgrade is tried on what earlier programs really made.
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QSysInfo>
#include <QVariant>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "records/DataSetTable.h"

class OldArchive {
public:
    // The schema versions an older program wrote, 1 up to the one before this program's.
    static constexpr int FirstVersion = 1;
    static constexpr int CollectorVersion = 6;  // downloads record their collector
    static constexpr int ChannelsVersion = 7;   // the channels' names, units and scales
    static constexpr int EndedByVersion = 8;    // downloads keep how they ended as a key
    static constexpr int LastVersion = 8;

    // Builds the tables of schema `version` in the empty database `db`.
    OldArchive(const QSqlDatabase& db, bool sqlite, int version) : db_(db), sqlite_(sqlite), version_(version)
    {
        EXPECT_TRUE(version >= FirstVersion && version <= LastVersion) << "no schema version " << version;
        for (const QString& statement : Tables())
            Exec(statement, {});
        const QString meta = QStringLiteral("INSERT INTO archive_meta (name, value) VALUES (?, ?)");
        Exec(meta, {QStringLiteral("application"), QStringLiteral("kalvex-logger-archive")});
        Exec(meta, {QStringLiteral("schema_version"), QString::number(version)});
    }

    int64_t AddDevice(const std::string& name)
    {
        return Returned(QStringLiteral("INSERT INTO devices (name) VALUES (?) RETURNING id"),
                        {QString::fromStdString(name)});
    }

    // A download begun without a range and never finished, as the program stored it; from
    // the version that records collectors on, by this host.
    int64_t AddDownload(int64_t deviceId)
    {
        QList<QVariant> values{static_cast<qlonglong>(deviceId),
                               QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)};
        if (version_ >= CollectorVersion)
            values << QSysInfo::machineHostName();
        return Returned(version_ >= CollectorVersion
                            ? QStringLiteral("INSERT INTO downloads (device_id, started_at, ending, collector) "
                                             "VALUES (?, ?, 'incomplete', ?) RETURNING id")
                            : QStringLiteral("INSERT INTO downloads (device_id, started_at, ending) "
                                             "VALUES (?, ?, 'incomplete') RETURNING id"),
                        values);
    }

    // The download's data sets, a data set the device already has skipped, and its counts.
    void AddDataSets(int64_t deviceId, int64_t downloadId, const std::vector<DataSetRecord>& rows)
    {
        QStringList marks;
        for (int i = 0; i < 18; ++i)
            marks << QStringLiteral("?");
        const QString insert = QStringLiteral("INSERT INTO data_sets (device_id, download_id, %1) VALUES (%2) "
                                              "ON CONFLICT DO NOTHING")
                                   .arg(ValueColumns().join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        qlonglong added = 0;
        for (const DataSetRecord& r : rows) {
            QList<QVariant> values{static_cast<qlonglong>(deviceId), static_cast<qlonglong>(downloadId)};
            for (const uint32_t value : {r.MaxCount, r.ProcessCount, r.TimeSecs, r.TimeMSecs, uint32_t{r.Outputs},
                                         uint32_t{r.Inputs}, r.Alarms, r.CounterValue[0], r.CounterValue[1],
                                         r.CounterValue[2], r.CounterValue[3], r.CounterValue[4], r.CounterValue[5],
                                         r.ErrorCounter[0], r.ErrorCounter[1], r.ErrorCounter[2]})
                values << static_cast<qlonglong>(value);
            added += Exec(insert, values).numRowsAffected();
        }
        Exec(QStringLiteral("UPDATE downloads SET data_sets_received = ?, data_sets_added = data_sets_added + ? "
                            "WHERE id = ?"),
             {static_cast<qlonglong>(rows.size()), added, static_cast<qlonglong>(downloadId)});
    }

private:
    // A data set's values as every old version named them, in the program's order.
    static QStringList ValueColumns()
    {
        return {"max_count",      "process_count",  "time_secs",      "time_msecs",     "outputs",
                "inputs",         "alarms",         "counter_value0", "counter_value1", "counter_value2",
                "counter_value3", "counter_value4", "counter_value5", "error_counter0", "error_counter1",
                "error_counter2"};
    }

    // What tells one data set of a device from another: all but the two counts of a download.
    static QStringList IdentityColumns() { return QStringList{"device_id"} + ValueColumns().mid(2); }

    static QString Defined(const QStringList& columns, const QString& type)
    {
        QStringList definitions;
        for (const QString& column : columns)
            definitions << column + QLatin1Char(' ') + type;
        return definitions.join(QStringLiteral(", "));
    }

    // The tables as the version left them on this back end.
    QStringList Tables() const
    {
        const QString id = sqlite_ ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                                   : QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
        QStringList tables{
            QStringLiteral("CREATE TABLE archive_meta (name VARCHAR(64) PRIMARY KEY, value VARCHAR(256) NOT NULL)"),
            QStringLiteral("CREATE TABLE devices (id %1, name VARCHAR(256) NOT NULL UNIQUE)").arg(id),
            QStringLiteral("CREATE TABLE downloads (id %1, device_id BIGINT NOT NULL REFERENCES devices (id), "
                           "started_at VARCHAR(32) NOT NULL, range_start BIGINT, range_stop BIGINT, "
                           "utc_offset INTEGER, ending VARCHAR(256) NOT NULL, "
                           "data_sets_received BIGINT NOT NULL DEFAULT 0, data_sets_added BIGINT NOT NULL DEFAULT 0%2%3)")
                .arg(id, version_ >= CollectorVersion ? QStringLiteral(", collector VARCHAR(256)") : QString(),
                     version_ >= EndedByVersion ? QStringLiteral(", ended_by VARCHAR(32), end_reason VARCHAR(256)")
                                                : QString()),
        };
        const QString notNull = QStringLiteral("BIGINT NOT NULL");
        const QString identity = IdentityColumns().join(QStringLiteral(", "));
        if (sqlite_ && version_ >= 4) {
            // A table without rowid, the identity its key; from version 5 the key's columns first.
            QStringList columns = QStringList{"device_id", "download_id"} + ValueColumns();
            if (version_ >= 5)
                columns = IdentityColumns() + QStringList{"download_id", "max_count", "process_count"};
            tables << QStringLiteral("CREATE TABLE data_sets (%1, PRIMARY KEY (%2)) WITHOUT ROWID")
                          .arg(Defined(columns, notNull), identity);
        } else {
            // PostgreSQL dropped the data sets' foreign keys in version 3, SQLite with its rebuild in 4.
            const bool keys = version_ < 3 || sqlite_;
            tables << QStringLiteral("CREATE TABLE data_sets (device_id BIGINT NOT NULL%1, download_id BIGINT NOT NULL%2, "
                                     "%3, UNIQUE (%4))")
                          .arg(keys ? QStringLiteral(" REFERENCES devices (id)") : QString(),
                               keys ? QStringLiteral(" REFERENCES downloads (id)") : QString(),
                               Defined(ValueColumns(), notNull), identity);
        }
        if (version_ >= 2 && !(sqlite_ && version_ >= 4))
            tables << QStringLiteral("CREATE INDEX data_sets_by_download ON data_sets (download_id)");
        if (version_ >= CollectorVersion)
            tables << QStringLiteral("CREATE INDEX downloads_by_device ON downloads (device_id, id)");
        if (version_ >= ChannelsVersion)
            tables << QStringLiteral("CREATE TABLE channels (device_id BIGINT NOT NULL REFERENCES devices (id), "
                                     "channel VARCHAR(16) NOT NULL, name VARCHAR(64) NOT NULL DEFAULT '', "
                                     "unit VARCHAR(16) NOT NULL DEFAULT '', scale DOUBLE PRECISION NOT NULL DEFAULT 1, "
                                     "value_offset DOUBLE PRECISION NOT NULL DEFAULT 0, "
                                     "shown BOOLEAN NOT NULL DEFAULT TRUE, PRIMARY KEY (device_id, channel))");
        return tables;
    }

    // A statement with values is prepared; a table's definition, which PostgreSQL cannot
    // prepare, runs as it is.
    QSqlQuery Exec(const QString& sql, const QList<QVariant>& values)
    {
        QSqlQuery query(db_);
        bool ran = false;
        if (values.isEmpty()) {
            ran = query.exec(sql);
        } else if (query.prepare(sql)) {
            for (const QVariant& value : values)
                query.addBindValue(value);
            ran = query.exec();
        }
        EXPECT_TRUE(ran) << sql.toStdString() << ": " << query.lastError().text().toStdString();
        return query;
    }

    int64_t Returned(const QString& sql, const QList<QVariant>& values)
    {
        QSqlQuery query = Exec(sql, values);
        EXPECT_TRUE(query.next()) << sql.toStdString();
        return query.value(0).toLongLong();
    }

    QSqlDatabase db_;
    bool sqlite_;
    int version_;
};

// The archive against a real SQLite file and a real PostgreSQL server: what a download
// stores, repeated and overlapping downloads, a cut connection, and the schema's versions.
#include <QSysInfo>

#include "archive/ArchiveChannels.h"
#include "archive/ArchiveMarkers.h"
#include "archive/ArchiveDevices.h"
#include "archive/ArchiveStatus.h"
#include "archive/ArchiveFixture.h"
#include "archive/ArchiveReader.h"
#include "archive/ArchiveSchema.h"
#include "archive/ArchiveRecorder.h"
#include "ui/FormArchive.h"

namespace {

class ArchiveTest : public ArchiveFixture {
protected:
    std::vector<std::pair<DataSetRecord, int32_t>> Archived(Archive& archive, const std::string& device)
    {
        std::vector<std::pair<DataSetRecord, int32_t>> rows;
        const auto id = archive.FindDevice(device);
        EXPECT_TRUE(id.has_value());
        if (!id)
            return rows;
        DataSetTable table;
        EXPECT_EQ(ArchiveReader(archive).Read(*id, {}, table), ArchiveReader::Outcome::Complete);
        for (size_t i = 0; i < table.Size(); ++i)
            rows.emplace_back(table.Row(i), table.UtcOffset(i));
        return rows;
    }

    // The downloads' rows: "ending|received|added|range_start|range_stop|utc_offset", oldest first.
    std::vector<std::string> Downloads()
    {
        return Column("SELECT ending || '|' || data_sets_received || '|' || data_sets_added || '|' || "
                      "COALESCE(CAST(range_start AS VARCHAR(20)), 'NULL') || '|' || "
                      "COALESCE(CAST(range_stop AS VARCHAR(20)), 'NULL') || '|' || "
                      "COALESCE(CAST(utc_offset AS VARCHAR(20)), 'NULL') FROM downloads ORDER BY id");
    }

    // SQLite's own check finds nothing wrong (it once flagged every row of a healthy archive).
    void ExpectIntact()
    {
        if (GetParam() == Backend::Sqlite) {
            EXPECT_EQ(Column("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        }
    }

    static DataSetRecord Record(uint32_t secs, uint16_t inputs)
    {
        DataSetRecord record;
        record.MaxCount = 2;
        record.ProcessCount = 1;
        record.TimeSecs = secs;
        record.TimeMSecs = 250;
        record.Inputs = inputs;
        record.Alarms = 0xFFFFFFFFu;  // the full unsigned range survives a signed column
        record.CounterValue[5] = 4000000000u;
        return record;
    }
};

TEST_P(ArchiveTest, EveryDataSetOfAWindowDownloadIsStoredWithItsDownload)
{
    StartSimulator(Logger(5));
    Archive archive(Target());
    FormArchive formArchive(*form, archive, "plant-1");
    Download();
    // The window's download is recorded as ended once its end has been seen.
    ASSERT_TRUE(WaitUntil([&] { return Downloads().size() == 1 && Downloads()[0].rfind("incomplete", 0) != 0; }));

    const auto rows = Archived(archive, "plant-1");
    ASSERT_EQ(rows.size(), 5u);
    ASSERT_EQ(form->DataSets.Size(), 5u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].first, form->DataSets.Row(i)) << "row " << i;
        EXPECT_EQ(rows[i].second, 0);
    }
    const std::string range = std::to_string(May2010) + "|" + std::to_string(RequestSecs("20.5.2010 14:5:9", 0));
    EXPECT_EQ(Downloads(), std::vector<std::string>{"no Connection|5|5|" + range + "|0"});
    // The status line says the same after any end: how it ended is kept beside it.
    EXPECT_EQ(Column("SELECT ended_by FROM downloads"), std::vector<std::string>{"logger"});
    EXPECT_EQ(Column("SELECT name FROM devices"), std::vector<std::string>{"plant-1"});
    ExpectIntact();
}

TEST_P(ArchiveTest, AnOverlappingDownloadAddsOnlyTheNewDataSets)
{
    const SimulatorOptions logger = Logger(6);
    StartSimulator(logger);
    Archive archive(Target());
    FormArchive formArchive(*form, archive, "plant-1");
    SetStop(logger.firstRecordSecs + 2 * logger.recordIntervalSecs);  // the first three
    Download();
    SetStop(logger.firstRecordSecs + 10 * logger.recordIntervalSecs);
    Download();  // the second Connect records the first download's end
    formArchive.Finish("done");

    ASSERT_EQ(Archived(archive, "plant-1").size(), 6u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM data_sets"), 6);
    const auto downloads = Downloads();
    ASSERT_EQ(downloads.size(), 2u);
    EXPECT_EQ(downloads[0].substr(0, 18), "no Connection|3|3|");
    EXPECT_EQ(downloads[1].substr(0, 9), "done|6|3|");
    // The first one's end recorded at the second Connect is still its own.
    EXPECT_EQ(Column("SELECT ended_by FROM downloads ORDER BY id"), (std::vector<std::string>{"logger", "logger"}));
    // Each data set names the download that first brought it.
    EXPECT_EQ(Column("SELECT COUNT(*) FROM data_sets GROUP BY download_id ORDER BY download_id"),
              (std::vector<std::string>{"3", "3"}));
}

TEST_P(ArchiveTest, RecordsSharingATimeStampAreBothKeptAndARepeatIsNot)
{
    Archive archive(Target());
    const int64_t device = archive.DeviceId("plant-1");
    const int64_t other = archive.DeviceId("plant-2");
    const DataSetRecord first = Record(1272675600, 1);
    const DataSetRecord second = Record(1272675600, 2);  // same time, another input
    DataSetRecord repeat = first;  // numbered differently by a later download
    repeat.MaxCount = 9;
    repeat.ProcessCount = 7;

    const int64_t download1 = archive.BeginDownload(device, {});
    EXPECT_EQ(archive.Store(device, download1, {first, second}, 2), 2u);
    const int64_t download2 = archive.BeginDownload(device, {});
    EXPECT_EQ(archive.Store(device, download2, {repeat, second}, 2), 0u);
    // Another device's identical record is its own.
    const int64_t download3 = archive.BeginDownload(other, {});
    EXPECT_EQ(archive.Store(other, download3, {first}, 1), 1u);

    const auto rows = Archived(archive, "plant-1");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].first, first);
    EXPECT_EQ(rows[1].first, second);
    EXPECT_EQ(archive.LastRecordSecs(device), 1272675600u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM data_sets"), 3);
}

TEST_P(ArchiveTest, EachValueIsStoredInTheColumnOfItsName)
{
    // A store and a read back through the same wrong column would agree: the columns are
    // read here by their names, as a query of the archive reads them.
    Archive archive(Target());
    const int64_t device = archive.DeviceId("plant-1");
    DataSetRecord record;
    record.MaxCount = 101;
    record.ProcessCount = 102;
    record.TimeSecs = 1272675600;
    record.TimeMSecs = 104;
    record.Outputs = 0xFFFE;
    record.Inputs = 106;
    record.Alarms = 0xFFFFFFFEu;
    for (uint32_t i = 0; i < 6; ++i)
        record.CounterValue[i] = 110 + i;
    for (uint32_t i = 0; i < 3; ++i)
        record.ErrorCounter[i] = 4000000120u + i;
    EXPECT_EQ(archive.Store(device, archive.BeginDownload(device, {}), {record}, 1), 1u);

    const std::pair<const char*, std::string> columns[] = {
        {"max_count", "101"},           {"process_count", "102"},       {"time_secs", "1272675600"},
        {"time_msecs", "104"},          {"outputs", "65534"},           {"inputs", "106"},
        {"alarms", "4294967294"},       {"counter_value0", "110"},      {"counter_value1", "111"},
        {"counter_value2", "112"},      {"counter_value3", "113"},      {"counter_value4", "114"},
        {"counter_value5", "115"},      {"error_counter0", "4000000120"}, {"error_counter1", "4000000121"},
        {"error_counter2", "4000000122"}};
    for (const auto& [column, value] : columns)
        EXPECT_EQ(Column(QStringLiteral("SELECT %1 FROM data_sets").arg(QLatin1String(column))),
                  std::vector<std::string>{value})
            << column;
    QStringList names{"device_id", "download_id"};
    for (const auto& column : columns)
        names << QLatin1String(column.first);
    EXPECT_EQ(DataSetInsertColumns(), names);
}

TEST_P(ArchiveTest, AStoreOfSeveralStatementsKeepsEachDataSetOnce)
{
    // Enough rows for several insert statements, with repeats across the statements'
    // boundaries and within one statement, and values at both ends of their ranges.
    Archive archive(Target());
    const int64_t device = archive.DeviceId("plant-1");
    std::vector<DataSetRecord> first;
    for (uint32_t i = 0; i < 1500; ++i) {
        first.push_back(Record(1272675600 + i, static_cast<uint16_t>(i % 3 ? i : 0xFFFF)));
        first.back().ErrorCounter[2] = 0xFFFFFFFFu - i;
    }
    std::vector<DataSetRecord> second(first.begin() + 800, first.end());  // 700 again
    for (uint32_t i = 0; i < 1800; ++i)
        second.push_back(Record(1272680000 + i, 7));
    for (DataSetRecord& record : second)
        record.ProcessCount += 1000;  // numbered anew by the later download
    second.insert(second.begin() + 1000, second[999]);
    second.insert(second.begin() + 2100, second[2099]);

    const int64_t download1 = archive.BeginDownload(device, {});
    EXPECT_EQ(archive.Store(device, download1, first, 1500), 1500u);
    const int64_t download2 = archive.BeginDownload(device, {});
    EXPECT_EQ(archive.Store(device, download2, second, static_cast<int64_t>(second.size())), 1800u);

    std::vector<DataSetRecord> expected = first;
    expected.insert(expected.end(), second.begin() + 700, second.end());
    expected.erase(expected.begin() + 1500 + 2100 - 700);  // the repeats, last first
    expected.erase(expected.begin() + 1500 + 1000 - 700);
    const auto rows = Archived(archive, "plant-1");
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i)
        ASSERT_EQ(rows[i].first, expected[i]) << "row " << i;
    EXPECT_EQ(Column("SELECT data_sets_received || '|' || data_sets_added FROM downloads ORDER BY id"),
              (std::vector<std::string>{"1500|1500", std::to_string(second.size()) + "|1800"}));
}

TEST_P(ArchiveTest, AFailedInsertIsReportedAndTheArchiveGoesOn)
{
    Archive archive(Target());
    const int64_t device = archive.DeviceId("plant-1");
    const int64_t download = archive.BeginDownload(device, {});
    EXPECT_EQ(archive.Store(device, download, {Record(1272675600, 1)}, 1), 1u);
    Execute("ALTER TABLE data_sets RENAME TO data_sets_elsewhere");
    Execute("CREATE TABLE data_sets (device_id BIGINT NOT NULL)");  // no column for the values
    try {
        archive.Store(device, download, {Record(1272675601, 1)}, 2);
        FAIL() << "a failed insert was taken as stored";
    } catch (const ArchiveError& error) {
        EXPECT_NE(std::string(error.what()).find("Cannot write to the archive"), std::string::npos) << error.what();
    }
    // The failed transaction was rolled back: the connection takes the next one.
    archive.FinishDownload(download, "done", 2);
    EXPECT_EQ(Column("SELECT ending || '|' || data_sets_received || '|' || data_sets_added FROM downloads"),
              std::vector<std::string>{"done|2|1"});
}

TEST_P(ArchiveTest, AFailedCommitIsReportedAndNothingAfterItIsStored)
{
    // Into PostgreSQL a commit's failure comes back while the download goes on, or only when
    // its end waits for the server, or when an end that does not wait hears from it; each
    // way it must reach the user once, and the download must not be recorded as a success.
    // An end that waits throws it: its callers report it themselves, and OnError may be a
    // window's error box, which nobody answers after a headless download.
    enum class Found { During, AtTheEnd, AtAnEndThatDoesNotWait };
    for (const Found found : {Found::During, Found::AtTheEnd, Found::AtAnEndThatDoesNotWait}) {
        const bool atTheEnd = found != Found::During;
        SCOPED_TRACE("case " + std::to_string(static_cast<int>(found)));
        if (GetParam() == Backend::Sqlite)
            UseFile(dir.filePath(QStringLiteral("case%1.db").arg(static_cast<int>(found))));
        else
            Execute("DROP TABLE IF EXISTS markers, channels, data_sets, data_sets_elsewhere, downloads, devices, archive_meta");
        Archive archive(Target());
        ArchiveRecorder recorder(archive, archive.DeviceId("plant-1"));
        std::vector<std::string> reported, thrown;
        recorder.OnError = [&](const ArchiveError& error) { reported.push_back(error.what()); };
        recorder.Begin({});
        recorder.Add(Record(1272675600, 1));
        ASSERT_TRUE(WaitUntil([&] { return Count("SELECT COUNT(*) FROM data_sets") == 1; })) << "first commit";

        Execute("ALTER TABLE data_sets RENAME TO data_sets_elsewhere");
        Execute("CREATE TABLE data_sets (device_id BIGINT NOT NULL)");  // no column for the values
        recorder.Add(Record(1272675660, 1));
        if (!atTheEnd) {
            ASSERT_TRUE(WaitUntil([&] { return recorder.Failed(); })) << "the failure was not found";
            recorder.Add(Record(1272675720, 1));  // after the failure: not stored
        }
        if (found == Found::AtAnEndThatDoesNotWait) {
            bool done = false;
            recorder.FinishLater("done", [&] { done = true; });
            ASSERT_TRUE(WaitUntil([&] { return done; })) << "the end was not recorded";
        } else {
            try {
                recorder.Finish("done");
            } catch (const ArchiveError& error) {
                thrown.push_back(error.what());
            }
        }
        EXPECT_TRUE(recorder.Failed());
        const auto& messages = found == Found::AtTheEnd ? thrown : reported;
        EXPECT_TRUE((found == Found::AtTheEnd ? reported : thrown).empty()) << "reported twice, or the wrong way";
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("Cannot write to the archive"), std::string::npos) << messages[0];
        EXPECT_EQ(Count("SELECT COUNT(*) FROM data_sets_elsewhere"), 1);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM data_sets"), 0);
        const auto downloads = Column("SELECT ending || '|' || data_sets_added FROM downloads");
        ASSERT_EQ(downloads.size(), 1u);
        EXPECT_EQ(downloads[0].substr(downloads[0].find('|')), "|1");
        EXPECT_EQ(downloads[0].find("done"), std::string::npos) << downloads[0];
        CloseInspect();
    }
}

TEST_P(ArchiveTest, ACutConnectionKeepsEveryDataSetThatCame)
{
    // The logger resets the connection in the middle of the 31st data set, with the data
    // paced so that commits happen while it flows.
    SimulatorOptions logger = Logger(60, 1);
    logger.paceMs = 10;
    const qint64 checks = 2 * 20;
    logger.resetAfterBytes = checks + 30 * 72 + 36;
    StartSimulator(logger);
    Archive archive(Target());
    FormArchive formArchive(*form, archive, "plant-1");
    form->bt_connect->Click();
    ASSERT_TRUE(WaitUntil([&] { return Count("SELECT COUNT(*) FROM data_sets") > 0; })) << "no commit while data flowed";
    ASSERT_TRUE(WaitUntil([this] { return DownloadEnded(); }));
    formArchive.Finish(Status());

    ASSERT_EQ(form->DataSets.Size(), 30u);
    const auto rows = Archived(archive, "plant-1");
    ASSERT_EQ(rows.size(), 30u);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].first, form->DataSets.Row(i)) << "row " << i;
    EXPECT_EQ(Downloads()[0].substr(0, Status().size() + 7), Status() + "|30|30|");
}

TEST_P(ArchiveTest, AnOlderArchiveIsUpgradedInPlaceAndANewerOneRefused)
{
    {
        OldArchive old = Old(1);
        const int64_t device = old.AddDevice("plant-1");
        old.AddDataSets(device, old.AddDownload(device), {Record(1272675600, 1)});
    }
    EXPECT_EQ(Column("SELECT value FROM archive_meta WHERE name = 'schema_version'"), std::vector<std::string>{"1"});
    {
        Archive upgraded(Target());
        EXPECT_EQ(upgraded.FoundSchemaVersion(), 1);
        EXPECT_EQ(Archived(upgraded, "plant-1").size(), 1u);
    }
    EXPECT_EQ(Column("SELECT value FROM archive_meta WHERE name = 'schema_version'"),
              std::vector<std::string>{std::to_string(Archive::SchemaVersion)});

    Execute("UPDATE archive_meta SET value = '99' WHERE name = 'schema_version'");
    try {
        Archive newer(Target());
        FAIL() << "a newer archive was opened";
    } catch (const ArchiveError& error) {
        EXPECT_NE(std::string(error.what()).find("has schema version 99, newer than this program's"), std::string::npos)
            << error.what();
    }
}

TEST_P(ArchiveTest, EveryOlderSchemaIsUpgradedKeepingItsDataSetsAndTheirIdentity)
{
    // Upgrades may rebuild the data sets' table: every row, the download that brought it,
    // and what counts as a repeat must come through.
    const DataSetRecord a = Record(1272675600, 1);
    const DataSetRecord b = Record(1272675600, 2);  // a's time stamp, another input
    const DataSetRecord c = Record(1272675660, 1);
    const DataSetRecord d = Record(1272675720, 1);
    const DataSetRecord e = Record(1272675780, 1);
    const DataSetRecord f = Record(1272675780, 3);
    DataSetRecord renumbered = a;
    renumbered.ProcessCount = 40;
    for (int version = 1; version < Archive::SchemaVersion; ++version) {
        SCOPED_TRACE("from schema version " + std::to_string(version));
        if (GetParam() == Backend::Sqlite)
            UseFile(dir.filePath(QStringLiteral("version%1.db").arg(version)));
        else
            Execute("DROP TABLE IF EXISTS markers, channels, data_sets, downloads, devices, archive_meta");
        {
            OldArchive old = Old(version);
            const int64_t device = old.AddDevice("plant-1");
            old.AddDataSets(device, old.AddDownload(device), {a, b, c});
            old.AddDataSets(device, old.AddDownload(device), {c, d});
        }
        {
            // Read as it is, without the ending's key: its stored text is shown.
            ArchiveOpening readOnly;
            readOnly.readOnly = true;
            Archive old(Target(), readOnly);
            const auto devices = ArchiveDevices(old).List();
            ASSERT_EQ(devices.size(), 1u);
            ASSERT_TRUE(devices[0].lastDownload);
            EXPECT_EQ(devices[0].lastDownload->ending.Shown(2), "incomplete");
            const auto status = ReadDeviceStatus(old);
            ASSERT_EQ(status.size(), 1u);
            ASSERT_TRUE(status[0].lastTry);
            EXPECT_FALSE(status[0].lastTry->ending.endedBy);
        }
        Archive upgraded(Target());
        EXPECT_EQ(upgraded.FoundSchemaVersion(), version);
        const auto rows = Archived(upgraded, "plant-1");
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[0].first, a);
        EXPECT_EQ(rows[1].first, b);
        EXPECT_EQ(rows[2].first, c);
        EXPECT_EQ(rows[3].first, d);
        EXPECT_EQ(Column("SELECT d.download_id - (SELECT MIN(id) FROM downloads) FROM data_sets d "
                         "ORDER BY d.time_secs, d.inputs"),
                  (std::vector<std::string>{"0", "0", "0", "1"}));

        const int64_t device = *upgraded.FindDevice("plant-1");
        const int64_t download = upgraded.BeginDownload(device, {});
        EXPECT_EQ(upgraded.Store(device, download, {renumbered, b, e, f}, 4), 2u);
        upgraded.FinishDownload(download, "no Connection", 4, DownloadEnding::Error, "the disk is full");
        EXPECT_EQ(ArchiveDevices(upgraded).List()[0].lastDownload->ending.Shown(4), "error: the disk is full");
        EXPECT_EQ(Count("SELECT COUNT(*) FROM data_sets"), 6);
        EXPECT_EQ(upgraded.LastRecordSecs(device), e.TimeSecs);
        // Downloads from before collectors were recorded name none; a new one names this host.
        const std::string host = QSysInfo::machineHostName().toStdString();
        const std::string before = version >= CollectorSchemaVersion ? host : "none";
        EXPECT_EQ(Column("SELECT COALESCE(collector, 'none') FROM downloads ORDER BY id"),
                  (std::vector<std::string>{before, before, host}));
        EXPECT_EQ(Column("SELECT value FROM archive_meta WHERE name = 'schema_version'"),
                  std::vector<std::string>{std::to_string(Archive::SchemaVersion)});
        // The device's channels, kept from now on.
        ArchiveChannels channels(upgraded);
        EXPECT_TRUE(channels.Load(device).AllDefault());
        ChannelSettings named;
        named.Set({ChannelId::Kind::Counter, 0}, ChannelSetting{"Pump 1 runtime", "h", 1.0 / 3600, 0, true});
        channels.Keep(device, named);
        EXPECT_EQ(channels.Load(device), named);
        // And the markers on its time line.
        ArchiveMarkers markers(upgraded);
        EXPECT_TRUE(markers.Load("plant-1").empty());
        Marker valve;
        valve.timeMs = int64_t{c.TimeSecs} * 1000 + 250;
        valve.name = QStringLiteral("Valve replaced");
        const Marker kept = markers.Add("plant-1", valve);
        EXPECT_EQ(markers.Load("plant-1"), std::vector<Marker>{kept});
        ExpectIntact();
    }
}

TEST_P(ArchiveTest, DeviceNamesAreUtf8OfAtMost256CharactersOnEveryBackEnd)
{
    Archive archive(Target());
    std::string longest;
    for (int i = 0; i < Archive::MaxDeviceNameLength; ++i)
        longest += "\xC3\xA4";  // two bytes, one character
    const int64_t id = archive.DeviceId(longest);
    EXPECT_EQ(archive.FindDevice(longest), id);
    EXPECT_EQ(Column("SELECT name FROM devices"), std::vector<std::string>{longest});
    for (const std::string& name : {longest + "x", std::string("press-\xFF"), std::string("press-\xC3")}) {
        SCOPED_TRACE(name.substr(0, 10));
        try {
            archive.DeviceId(name);
            ADD_FAILURE() << "stored";
        } catch (const ArchiveError& error) {
            EXPECT_NE(std::string(error.what()).find("a device's name"), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM devices"), 1);
}

TEST_P(ArchiveTest, ADatabaseWithOtherTablesIsNotTakenForAnArchive)
{
    Execute("CREATE TABLE invoices (id INTEGER PRIMARY KEY, total INTEGER)");
    try {
        Archive archive(Target());
        FAIL() << "a foreign database was opened";
    } catch (const ArchiveError& error) {
        EXPECT_NE(std::string(error.what()).find("is not an archive of this program"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(Column("SELECT COUNT(*) FROM invoices"), std::vector<std::string>{"0"}) << "left as it was";
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

}  // namespace

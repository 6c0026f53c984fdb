// Reading the archive back on both back ends: a range into a table in the archive's order
// with each download's UTC offset, progress and Cancel, the estimate of a range, the list
// of devices, and that reading changes no byte of an SQLite file.
#include <QCryptographicHash>
#include <QFileInfo>

#include <stdexcept>

#include "archive/ArchiveDevices.h"
#include "archive/ArchiveFixture.h"
#include "archive/ArchiveReader.h"

namespace {

constexpr uint32_t Start = 1272675600;  // 2010-05-01 01:00:00 UTC

class ArchiveReaderTest : public ArchiveFixture {
protected:
    static DataSetRecord Record(uint32_t secs, uint32_t processCount, uint16_t inputs = 0)
    {
        DataSetRecord record;
        record.MaxCount = 100;
        record.ProcessCount = processCount;
        record.TimeSecs = secs;
        record.TimeMSecs = 500;
        record.Inputs = inputs;
        record.Outputs = 0xFFFF;
        // The whole unsigned range comes back from the signed columns.
        record.Alarms = 0xFFFFFFFFu;
        record.CounterValue[0] = secs;
        record.CounterValue[5] = 4000000000u;
        record.ErrorCounter[2] = 0x80000000u;
        return record;
    }

    static ArchiveOpening ReadOnly()
    {
        ArchiveOpening opening;
        opening.readOnly = true;
        return opening;
    }

    // Stores `rows` for the device in a download of its own with the UTC offset given.
    static void Store(Archive& archive, const std::string& device, const std::vector<DataSetRecord>& rows,
                      int32_t utcOffset, const std::string& ending = "done",
                      DownloadEnding endedBy = DownloadEnding::None)
    {
        const int64_t id = archive.DeviceId(device);
        DownloadRequest request;
        request.utcOffset = utcOffset;
        const int64_t download = archive.BeginDownload(id, request);
        archive.Store(id, download, rows, static_cast<int64_t>(rows.size()));
        archive.FinishDownload(download, ending, static_cast<int64_t>(rows.size()), endedBy);
    }

    static std::vector<DataSetRecord> Series(uint32_t first, size_t count, uint32_t processCount = 1)
    {
        std::vector<DataSetRecord> rows;
        for (size_t i = 0; i < count; ++i)
            rows.push_back(Record(first + static_cast<uint32_t>(i) * 60, processCount + static_cast<uint32_t>(i)));
        return rows;
    }

    QByteArray FileHash(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
};

TEST_P(ArchiveReaderTest, ARangeComesBackInTimeOrderWithEachDownloadsOffset)
{
    {
        Archive archive(Target());
        // Two downloads at different offsets. The second shares a second with the first
        // (another input: a data set of its own, which the key would put first), brings one
        // of the first's data sets again, and two of one second that the key orders the
        // other way round.
        Store(archive, "plant-1", {Record(Start, 1), Record(Start + 60, 2, 5), Record(Start + 120, 3)}, 2);
        Store(archive, "plant-1",
              {Record(Start + 60, 7, 1), Record(Start + 120, 8), Record(Start + 180, 9, 3), Record(Start + 180, 10, 2)},
              -5);
        Store(archive, "plant-2", {Record(Start + 60, 1)}, 0);
    }
    Archive archive(Target(), ReadOnly());
    const int64_t device = *archive.FindDevice("plant-1");
    ArchiveReader reader(archive);

    struct Case {
        const char* name;
        ArchiveRange range;
        std::vector<std::pair<DataSetRecord, int32_t>> expected;
    };
    const Case cases[] = {
        {"all",
         {},
         {{Record(Start, 1), 2},
          {Record(Start + 60, 2, 5), 2},
          {Record(Start + 60, 7, 1), -5},
          {Record(Start + 120, 3), 2},
          {Record(Start + 180, 9, 3), -5},
          {Record(Start + 180, 10, 2), -5}}},
        {"both ends inside", {Start + 60, Start + 120},
         {{Record(Start + 60, 2, 5), 2}, {Record(Start + 60, 7, 1), -5}, {Record(Start + 120, 3), 2}}},
        {"one second", {Start + 180, Start + 180}, {{Record(Start + 180, 9, 3), -5}, {Record(Start + 180, 10, 2), -5}}},
        {"between two records", {Start + 1, Start + 59}, {}},
        {"after the last", {Start + 181, 0xFFFFFFFFu}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataSetTable table;
        std::vector<size_t> told;
        EXPECT_EQ(reader.Read(device, c.range, table, [&](size_t read) { told.push_back(read); return true; }),
                  ArchiveReader::Outcome::Complete);
        ASSERT_EQ(table.Size(), c.expected.size());
        for (size_t i = 0; i < table.Size(); ++i) {
            EXPECT_EQ(table.Row(i), c.expected[i].first) << "row " << i;
            EXPECT_EQ(table.UtcOffset(i), c.expected[i].second) << "row " << i;
        }
        ASSERT_FALSE(told.empty()) << "the end is told";
        EXPECT_EQ(told.back(), c.expected.size());
        const RangeEstimate estimate = reader.Estimate(device, c.range);
        EXPECT_EQ(estimate.dataSets, static_cast<int64_t>(c.expected.size()));
        EXPECT_EQ(estimate.tableBytes, DataSetTable::BytesForRows(c.expected.size()));
    }
}

TEST_P(ArchiveReaderTest, CancelStopsAfterABatchAndTheArchiveReadsAgain)
{
    const size_t total = 2 * ArchiveReader::BatchRows + 5;
    {
        Archive archive(Target());
        Store(archive, "plant-1", Series(Start, total), 1);
    }
    Archive archive(Target(), ReadOnly());
    const int64_t device = *archive.FindDevice("plant-1");
    ArchiveReader reader(archive);

    DataSetTable cancelled;
    std::vector<size_t> told;
    EXPECT_EQ(reader.Read(device, {}, cancelled, [&](size_t read) { told.push_back(read); return false; }),
              ArchiveReader::Outcome::Cancelled);
    // Told once, of the rows it kept: about a batch.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(cancelled.Size(), told[0]);
    EXPECT_GE(told[0], ArchiveReader::BatchRows - 1);
    EXPECT_LE(told[0], ArchiveReader::BatchRows);

    // The cancelled read left no transaction or cursor behind.
    DataSetTable table;
    told.clear();
    EXPECT_EQ(reader.Read(device, {}, table, [&](size_t read) { told.push_back(read); return true; }),
              ArchiveReader::Outcome::Complete);
    ASSERT_EQ(table.Size(), total);
    EXPECT_EQ(table.Row(total - 1), Series(Start, total).back());
    ASSERT_GE(told.size(), 3u);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back(), total);
    EXPECT_EQ(reader.Estimate(device, {}).dataSets, static_cast<int64_t>(total));
    // A failure of the caller's own part way (memory, a refused file) ends the read and
    // leaves the archive readable, with no transaction or stream of rows left open.
    size_t seen = 0;
    EXPECT_THROW(reader.Read(device, {},
                             [&](const DataSetRecord&, int32_t) {
                                 if (++seen == 100)
                                     throw std::runtime_error("no more memory");
                             }),
                 std::runtime_error);
    EXPECT_EQ(reader.Estimate(device, {}).dataSets, static_cast<int64_t>(total));
    // A later range alone: it starts at its first data set.
    DataSetTable last;
    EXPECT_EQ(reader.Read(device, {Start + static_cast<uint32_t>(total - 2) * 60, 0xFFFFFFFFu}, last),
              ArchiveReader::Outcome::Complete);
    EXPECT_EQ(last.Size(), 2u);
}

TEST_P(ArchiveReaderTest, TheDevicesAreListedWithTheirDataSetsAndLastDownload)
{
    {
        Archive archive(Target());
        Store(archive, "press-2", Series(Start + 600, 3), 0, "finished");
        Store(archive, "press-1", Series(Start, 4), 0, "finished");
        Store(archive, "press-1", Series(Start + 1200, 2, 50), 0, "no Connection (exit 0)", DownloadEnding::NoAnswer);
        archive.DeviceId("Press-0");  // never downloaded
        // A download that never ended, and brought nothing new.
        const int64_t id = *archive.FindDevice("press-2");
        archive.BeginDownload(id, {});
    }
    Archive archive(Target(), ReadOnly());
    const std::vector<ArchivedDevice> devices = ArchiveDevices(archive).List();
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].name, "Press-0");
    EXPECT_EQ(devices[0].dataSets, 0);
    EXPECT_FALSE(devices[0].firstRecordSecs.has_value());
    EXPECT_FALSE(devices[0].lastDownload.has_value());

    EXPECT_EQ(devices[1].name, "press-1");
    EXPECT_EQ(devices[1].id, *archive.FindDevice("press-1"));
    EXPECT_EQ(devices[1].dataSets, 6);
    EXPECT_EQ(devices[1].firstRecordSecs, Start);
    EXPECT_EQ(devices[1].lastRecordSecs, Start + 1260);
    ASSERT_TRUE(devices[1].lastDownload.has_value());
    EXPECT_EQ(devices[1].lastDownload->ending.ending, "no Connection (exit 0)");
    // Shown as it ended, with the exit status the run recorded; a row without its key as stored.
    EXPECT_EQ(devices[1].lastDownload->ending.Shown(2), "no answer after 2 data sets (exit 0)");
    EXPECT_EQ(devices[1].lastDownload->received, 2);
    EXPECT_EQ(devices[1].lastDownload->added, 2);
    const QDateTime started = QDateTime::fromString(QString::fromStdString(devices[1].lastDownload->startedAt), Qt::ISODateWithMs);
    EXPECT_TRUE(started.isValid()) << devices[1].lastDownload->startedAt;
    EXPECT_LE(std::abs(started.secsTo(QDateTime::currentDateTimeUtc())), 600);

    EXPECT_EQ(devices[2].name, "press-2");
    EXPECT_EQ(devices[2].dataSets, 3);
    EXPECT_EQ(devices[2].firstRecordSecs, Start + 600);
    EXPECT_EQ(devices[2].lastRecordSecs, Start + 720);
    ASSERT_TRUE(devices[2].lastDownload.has_value());
    EXPECT_EQ(devices[2].lastDownload->ending.Shown(0), "incomplete");
    EXPECT_EQ(devices[2].lastDownload->received, 0);
}

TEST_P(ArchiveReaderTest, ReadingLeavesEveryByteOfTheArchiveAsItWas)
{
    {
        Archive archive(Target());
        Store(archive, "plant-1", Series(Start, 50), 1);
    }
    const QString path = QString::fromStdString(target);
    QByteArray before;
    ArchiveTarget reading = Target();
    const QString role = QStringLiteral("archive_reader_%1").arg(QCoreApplication::applicationPid());
    if (GetParam() == Backend::Sqlite) {
        before = FileHash(path);
    } else {
        // A user who may only read: any write would be refused and fail the reading.
        AdminStatement("CREATE ROLE " + role + " LOGIN PASSWORD '" + qEnvironmentVariable("PGPASSWORD") + "'");
        Execute("GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + role);
        reading.user = role;
    }
    {
        Archive archive(reading, ReadOnly());
        const int64_t device = *archive.FindDevice("plant-1");
        ArchiveReader reader(archive);
        DataSetTable table;
        EXPECT_EQ(reader.Read(device, {}, table), ArchiveReader::Outcome::Complete);
        EXPECT_EQ(table.Size(), 50u);
        EXPECT_EQ(reader.Estimate(device, {Start, Start + 60}).dataSets, 2);
        EXPECT_EQ(ArchiveDevices(archive).List().size(), 1u);
    }
    if (GetParam() == Backend::Sqlite) {
        EXPECT_EQ(FileHash(path), before) << "the file changed";
        // A reader of a WAL archive shares SQLite's index of the log (-shm) with writers; the
        // log itself stays empty.
        const QFileInfo log(path + "-wal");
        EXPECT_TRUE(!log.exists() || log.size() == 0) << log.size() << " bytes in the log";
    } else {
        Execute("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM " + role);
        AdminStatement("DROP ROLE " + role);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveReaderTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

}  // namespace

// The archive's summary levels: the rules that merge two buckets, and on both back ends that
// the levels stored always equal what the data sets stored give, whatever was sent again.
#include "archive/ArchiveFixture.h"
#include "archive/DataLevels.h"
#include "archive/LevelCheck.h"

namespace {

// Tests fill this by position, so {t, 5, 0x3, 7, 0} means second t, 5 ms, outputs 0x3, counter 7
// and error count 0. Reordering the fields would silently change the rows.
struct Values {
    uint32_t secs = 1272675600, msecs = 0;
    uint16_t outputs = 0;
    uint32_t counter0 = 0;
    uint32_t error2 = 0;
};

// MaxCount and ProcessCount are the same in each row, so two rows built from equal Values are
// equal data sets, which the repeat cases below depend on.
DataSetRecord Row(const Values& v)
{
    DataSetRecord r;
    r.MaxCount = 9;
    r.ProcessCount = 1;
    r.TimeSecs = v.secs;
    r.TimeMSecs = v.msecs;
    r.Outputs = v.outputs;
    r.CounterValue[0] = v.counter0;
    r.ErrorCounter[2] = v.error2;
    return r;
}

constexpr size_t Outputs = 0;    // in LevelBitFields
constexpr size_t Counter0 = 0;   // in LevelCounterFields
// Row sets ErrorCounter[2], and its sum is read at the last place of the counter fields.
constexpr size_t Error2 = LevelCounterCount - 1;
// Places 0 and 1 hold the seconds and milliseconds, so outputs are the first value to decide
// between data sets of the same moment.
constexpr size_t OutputsKey = 2;  // in a bucket's first and last

struct MergeCase {
    const char* name;
    std::vector<Values> rows;
    // 0 leaves the first bucket empty and rows.size() leaves the second one empty, so both ends
    // test a merge with an empty bucket.
    size_t split;  // rows before it go to one bucket, the rest to another
    int64_t count;
    uint32_t firstSecs, firstMsecs, firstOutputs, lastSecs, lastOutputs;
    uint32_t minCounter, maxCounter;
    int64_t sumCounter, sumError;
    // anyOn is the OR of the outputs and allOn their AND: 0xC0F0, 0xA0F0 and 0x80F1 give 0xE0F1
    // and 0x80F0. A bit in anyOn but not in allOn has changed.
    uint32_t anyOn, allOn;
};

TEST(LevelBucketTest, MergingTwoBucketsGivesTheBucketOfAllTheirDataSets)
{
    const uint32_t t = 1272675600;
    const std::vector<MergeCase> cases{
        {"one data set", {{t, 5, 0x3, 7, 0}}, 1, 1, t, 5, 0x3, t, 0x3, 7, 7, 7, 0, 0x3, 0x3},
        {"an empty bucket changes nothing", {{t, 5, 0x3, 7, 0}}, 0, 1, t, 5, 0x3, t, 0x3, 7, 7, 7, 0, 0x3, 0x3},
        {"the first and last by time, not by arrival",
         {{t + 30, 0, 0x1, 5, 0}, {t + 10, 0, 0x2, 9, 0}, {t + 50, 0, 0x4, 1, 0}},
         1, 3, t + 10, 0, 0x2, t + 50, 0x4, 1, 9, 15, 0, 0x7, 0x0},
        {"the same second: the milliseconds decide",
         {{t, 900, 0x1, 1, 0}, {t, 100, 0x2, 2, 0}},
         1, 2, t, 100, 0x2, t, 0x1, 1, 2, 3, 0, 0x3, 0x0},
        {"the same moment: the values decide, as the archive's key orders them",
         {{t, 100, 0x9, 1, 0}, {t, 100, 0x2, 2, 0}},
         1, 2, t, 100, 0x2, t, 0x9, 1, 2, 3, 0, 0xB, 0x0},
        {"bits constant on, constant off and changing",
         {{t, 0, 0xC0F0, 0, 0}, {t + 1, 0, 0xA0F0, 0, 0}, {t + 2, 0, 0x80F1, 0, 0}},
         2, 3, t, 0, 0xC0F0, t + 2, 0x80F1, 0, 0, 0, 0, 0xE0F1, 0x80F0},
        {"sums past 32 bits, least and greatest at the range's ends",
         {{t, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu}, {t + 1, 0, 0, 0, 0xFFFFFFFFu}, {t + 2, 0, 0, 0xFFFFFFFFu, 1}},
         1, 3, t, 0, 0, t + 2, 0, 0, 0xFFFFFFFFu, 0x1FFFFFFFEll, 0x1FFFFFFFFll, 0, 0},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One bucket takes each row directly and is the reference for the two partial buckets.
        LevelBucket all, a, b;
        for (size_t i = 0; i < c.rows.size(); ++i) {
            all.Add(Row(c.rows[i]));
            (i < c.split ? a : b).Add(Row(c.rows[i]));
        }
        // Merging changes the bucket it is called on, so copies are merged and both orders start
        // from the same a and b.
        LevelBucket ab = a, ba = b;
        ab.Merge(b);
        ba.Merge(a);
        // The numbers written by hand are checked on all three buckets, because comparing the
        // buckets with each other would miss a mistake they share.
        for (const LevelBucket* bucket : {&all, &ab, &ba}) {
            EXPECT_EQ(bucket->count, c.count);
            EXPECT_EQ(bucket->first[0], c.firstSecs);
            EXPECT_EQ(bucket->first[1], c.firstMsecs);
            EXPECT_EQ(bucket->first[OutputsKey], c.firstOutputs);
            EXPECT_EQ(bucket->last[0], c.lastSecs);
            EXPECT_EQ(bucket->last[OutputsKey], c.lastOutputs);
            EXPECT_EQ(bucket->min[Counter0], c.minCounter);
            EXPECT_EQ(bucket->max[Counter0], c.maxCounter);
            EXPECT_EQ(bucket->sum[Counter0], c.sumCounter);
            EXPECT_EQ(bucket->sum[Error2], c.sumError);
            EXPECT_EQ(bucket->anyOn[Outputs], c.anyOn);
            EXPECT_EQ(bucket->allOn[Outputs], c.allOn);
        }
        EXPECT_EQ(ab, all);
        EXPECT_EQ(ba, all);
        // The values as the table holds them come back as the same bucket.
        EXPECT_EQ(LevelBucketFrom(LevelBucketValues(all)), all);
    }
}

// A data set is counted once per span, under the key of span and start. Second hour + 3599 falls
// in the minute from hour + 3540 and in the hour from hour, while hour + 3600 opens a new minute
// and a new hour. The repeated hour + 59 counts twice, as the accumulator does not drop
// duplicates.
TEST(LevelAccumulatorTest, EachDataSetGoesToTheMinuteAndTheHourItFallsIn)
{
    const uint32_t hour = 1272675600;  // a whole hour
    LevelAccumulator levels;
    for (const uint32_t secs : {hour + 3599, hour, hour + 59, hour + 60, hour + 3600, hour + 59})
        levels.Add(Row({secs, 0, 0, 1, 0}));
    std::map<std::pair<uint32_t, uint32_t>, int64_t> counts;
    for (const auto& [key, bucket] : levels.Buckets())
        counts[key] = bucket.count;
    const std::map<std::pair<uint32_t, uint32_t>, int64_t> expected{
        {{60, hour}, 3},        {{60, hour + 60}, 1},  {{60, hour + 3540}, 1},
        {{60, hour + 3600}, 1}, {{3600, hour}, 5},     {{3600, hour + 3600}, 1},
    };
    EXPECT_EQ(counts, expected);
}

class DataLevelsTest : public ArchiveFixture {};

// Each step stores its data sets as one transaction of a new download.
struct StoreStep {
    const char* name;
    const char* device;
    std::vector<Values> rows;
    // What Store must report: only the rows not yet stored for that device, which can be fewer
    // than the rows sent.
    size_t added;
};

TEST_P(DataLevelsTest, TheLevelsAlwaysEqualWhatTheStoredDataSetsGive)
{
    const uint32_t t = 1272675600;
    std::vector<Values> hours, again;
    for (uint32_t i = 0; i < 2500; ++i)  // across minutes and hours, more than one statement
        hours.push_back({t + i * 3, i % 7 * 100, static_cast<uint16_t>(i % 5 ? 0x11 : 0x13), i * 1000003u, i % 11});
    // The last 1300 stored rows come again, followed by 300 new ones from t + 7500. The new rows
    // open a new minute but share the hour from t + 7200 with stored rows, so that stored bucket
    // has to grow without counting the repeats. Their counter wraps from 0xFFFFFFFF to 0 at i =
    // 256.
    for (size_t i = 1200; i < 2500; ++i)
        again.push_back(hours[i]);
    for (uint32_t i = 0; i < 300; ++i)
        again.push_back({t + 7500 + i, 0, 0x1, 0xFFFFFF00u + i, 0});
    // The steps build on each other in one archive, so their order matters: each expected number
    // assumes the rows of the steps before it.
    const std::vector<StoreStep> steps{
        {"a first download", "plant-1", hours, 2500},
        {"the same download again adds nothing", "plant-1", hours, 0},
        {"a resumed download re-sends what is stored and brings more", "plant-1", again, 300},
        {"data sets of one moment that differ are kept apart",
         "plant-1",
         {{t + 9000, 5, 0x8, 1, 0}, {t + 9000, 5, 0x2, 2, 0}, {t + 9000, 5, 0x8, 1, 0}},
         2},
        {"another device's data sets of the same times", "plant-2", again, 1600},
    };
    Archive archive(Target());
    for (const StoreStep& step : steps) {
        SCOPED_TRACE(step.name);
        const int64_t device = archive.DeviceId(step.device);
        std::vector<DataSetRecord> rows;
        for (const Values& values : step.rows)
            rows.push_back(Row(values));
        EXPECT_EQ(archive.Store(device, archive.BeginDownload(device, {}), rows, static_cast<int64_t>(rows.size())),
                  step.added);
        LevelCheck::ExpectLevelsMatchRows(Inspect());
    }
    // A data set lies in a single hour bucket of its device, so the hour counts add up to the
    // stored rows, here 2500 + 300 + 2 + 1600 = 4402. Without the filter the minute buckets would
    // count them again.
    EXPECT_EQ(Count("SELECT SUM(data_sets) FROM data_levels WHERE span_secs = 3600"),
              Count("SELECT COUNT(*) FROM data_sets"));
}

TEST_P(DataLevelsTest, LevelsThatCannotBeWrittenRollTheirDataSetsBack)
{
    Archive archive(Target());
    const int64_t device = archive.DeviceId("plant-1");
    const int64_t download = archive.BeginDownload(device, {});
    EXPECT_EQ(archive.Store(device, download, {Row({1272675600, 0, 1, 1, 0})}, 1), 1u);
    // A table the buckets do not fit: the data sets of the same commit must not stay.
    Execute("ALTER TABLE data_levels RENAME TO data_levels_elsewhere");
    // The real table is only renamed, so the level of the first data set survives to be put back
    // below.
    Execute("CREATE TABLE data_levels (device_id BIGINT NOT NULL)");
    EXPECT_THROW(archive.Store(device, download, {Row({1272675660, 0, 1, 2, 0})}, 2), ArchiveError);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM data_sets"), 1);
    Execute("DROP TABLE data_levels");
    Execute("ALTER TABLE data_levels_elsewhere RENAME TO data_levels");
    // The same data set counts as new, which shows that the failed call left nothing behind and
    // that the archive object still works after the error.
    EXPECT_EQ(archive.Store(device, download, {Row({1272675660, 0, 1, 2, 0})}, 2), 1u);
    LevelCheck::ExpectLevelsMatchRows(Inspect());
}

TEST_P(DataLevelsTest, ALargeArchiveIsUpgradedWithItsLevelsTellingTheProgress)
{
    constexpr int Rows = 250000;  // more than the upgrade tells its progress from
    {
        OldArchive old = Old(OldArchive::LastVersion);
        const int64_t device = old.AddDevice("plant-1");
        const int64_t download = old.AddDownload(device);
        // Every 3 seconds over about nine days, counters and bits changing at their own pace.
        const QString values = QStringLiteral(
            "%1, %2, 1, 1, 1272675600 + 3 * i, i %% 1000, i %% 7, (i / 50) %% 3, i %% 65536, 4294967295 - i, i * 7 %% 1000, "
            "0, 0, 0, i / 3600, 0, i %% 2, 5");
        // These 18 names stand in the order of the 18 expressions in values, and the two lists
        // must change together.
        const QString columns = "device_id, download_id, max_count, process_count, time_secs, time_msecs, outputs, "
                                "inputs, alarms, counter_value0, counter_value1, counter_value2, counter_value3, "
                                "counter_value4, counter_value5, error_counter0, error_counter1, error_counter2";
        // Both forms number the rows from 0 to Rows - 1: the recursion stops once i reaches the
        // limit, and generate_series includes both ends. The values go in last, so their percent
        // signs are not searched for placeholders.
        Execute(GetParam() == Backend::Sqlite
                    ? QStringLiteral("INSERT INTO data_sets (%1) WITH RECURSIVE n (i) AS (SELECT 0 UNION ALL SELECT "
                                     "i + 1 FROM n WHERE i < %2) SELECT %3 FROM n")
                          .arg(columns)
                          .arg(Rows - 1)
                          .arg(QString(values).replace("%%", "%").arg(device).arg(download))
                    : QStringLiteral("INSERT INTO data_sets (%1) SELECT %3 FROM generate_series(0, %2) AS n (i)")
                          .arg(columns)
                          .arg(Rows - 1)
                          .arg(QString(values).replace("%%", "%").arg(device).arg(download)));
        ASSERT_EQ(Count("SELECT COUNT(*) FROM data_sets"), Rows);
    }
    CloseInspect();
    // Only the opening of the archive is captured, since that is where the upgrade runs and writes
    // its progress.
    testing::internal::CaptureStderr();
    {
        Archive upgraded(Target());
        EXPECT_EQ(upgraded.FoundSchemaVersion(), OldArchive::LastVersion);
    }
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("summary levels of 250000 of 250000 data sets (100 %)\n"), std::string::npos) << told;
    LevelCheck::ExpectLevelsMatchRows(Inspect());
    EXPECT_EQ(Count("SELECT SUM(data_sets) FROM data_levels WHERE span_secs = 60"), Rows);
    if (GetParam() == Backend::Sqlite) {
        EXPECT_EQ(Column("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, DataLevelsTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

}  // namespace

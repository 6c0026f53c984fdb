// Reading the levels back on both back ends: the overview of a range picks the coarsest level
// that fills the columns, or the rows where there are few, and the whole buckets of a range with
// its ragged ends read as rows give what all its rows give.
#include "archive/ArchiveFixture.h"
#include "archive/ArchiveLevels.h"
#include "archive/ArchiveReader.h"

namespace {

// Both tests compare stored levels with the same range read as single rows, so the raw rows are
// the reference. Each test gets an archive of its own, filled by SetUp.
class ArchiveLevelsTest : public ArchiveFixture {
protected:
    // It divides by 3600 without remainder, so offsets from it fall on hour and minute edges
    // exactly as written in the case tables.
    static constexpr uint32_t Start = 1272675600;  // a whole hour

    void SetUp() override
    {
        ArchiveFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so without
        // this check an archive would be opened on a target that was never set.
        if (IsSkipped() || HasFatalFailure())
            return;
        archive = std::make_unique<Archive>(Target());
        device = Fill(*archive);
    }

    void TearDown() override
    {
        // The archive has to go first, because the base TearDown drops the PostgreSQL database it
        // is connected to.
        archive.reset();
        ArchiveFixture::TearDown();
    }

    std::unique_ptr<Archive> archive;
    int64_t device = 0;

    // Three hours of a data set every 2 seconds but for a gap of 1000 seconds in the second,
    // then a lone data set two hours later.
    static int64_t Fill(Archive& into)
    {
        const int64_t id = into.DeviceId("plant-1");
        std::vector<DataSetRecord> rows;
        for (uint32_t secs = Start; secs < Start + 3 * 3600; secs += 2) {
            if (secs >= Start + 4000 && secs < Start + 5000)
                continue;
            rows.push_back(Row(secs));
        }
        // At 18017 seconds it sits alone in its hour and its minute, with two empty hours before
        // it.
        rows.push_back(Row(Start + 5 * 3600 + 17));
        into.Store(id, into.BeginDownload(id, {}), rows, static_cast<int64_t>(rows.size()));
        return id;
    }

    static DataSetRecord Row(uint32_t secs)
    {
        DataSetRecord r;
        r.TimeSecs = secs;
        r.TimeMSecs = secs % 1000;
        r.Outputs = static_cast<uint16_t>(secs % 7 == 0 ? 0x81 : 0x01);
        // The remainder is at most 1012, so the product peaks at 4048000000 and still fits 32
        // bits.
        r.CounterValue[0] = secs % 1013 * 4000000u;
        r.ErrorCounter[1] = secs / 3600 % 5;
        return r;
    }

    // What the rows in [from, to] give, read as rows.
    static LevelBucket FromRows(Archive& source, int64_t id, int64_t from, int64_t to)
    {
        LevelBucket bucket;
        // A range that starts or ends on a bucket edge leaves an empty end, such as from = to + 1,
        // which counts as an empty bucket here.
        if (from > to)
            return bucket;
        DataSetTable table;
        EXPECT_EQ(ArchiveReader(source).Read(id, {static_cast<uint32_t>(from), static_cast<uint32_t>(to)}, table),
                  ArchiveReader::Outcome::Complete);
        for (size_t i = 0; i < table.Size(); ++i)
            bucket.Add(table.Row(i));
        return bucket;
    }
};

TEST_P(ArchiveLevelsTest, TheOverviewTakesTheCoarsestLevelThatFillsTheColumns)
{
    struct Case {
        const char* name;
        uint32_t from, to;
        int columns;
        uint32_t span;
        size_t buckets;
    };
    // Empty buckets are left out. Three hours have 180 minutes, the gap empties minutes 67 to 82,
    // and the lone data set adds one: 180 - 16 + 1 = 165. From 30 to 7230 there are 121 minutes
    // touched, less 16, giving 105.
    const std::vector<Case> cases{
        {"six hours in four columns: hours", Start, Start + 6 * 3600 - 1, 4, 3600, 4},
        {"six hours in 300 columns: minutes", Start, Start + 6 * 3600 - 1, 300, 60, 165},
        {"more columns than minutes: still minutes", Start, Start + 6 * 3600 - 1, 2000, 60, 165},
        {"ragged ends take in their buckets", Start + 30, Start + 2 * 3600 + 30, 30, 60, 105},
        {"a few rows are read themselves", Start + 7200, Start + 7200 + 3000, 10, 0, 0},
        {"a range without data sets", Start + 10 * 3600, Start + 20 * 3600, 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LevelOverview overview = ArchiveLevels(*archive).Overview(device, c.from, c.to, c.columns);
        EXPECT_EQ(overview.spanSecs, c.span);
        EXPECT_EQ(overview.buckets.size(), c.buckets);
        int64_t count = 0;
        for (size_t i = 0; i < overview.buckets.size(); ++i) {
            const auto& [start, bucket] = overview.buckets[i];
            EXPECT_EQ(start % c.span, 0u);
            if (i > 0) {
                EXPECT_GT(start, overview.buckets[i - 1].first);
            }
            // Compared over the bucket's full span, even where it reaches beyond the requested
            // range.
            EXPECT_EQ(bucket, FromRows(*archive, device, start, int64_t{start} + c.span - 1)) << "bucket " << start;
            count += bucket.count;
        }
        if (c.span != 0) {
            // Not equality, since the outer buckets may hold rows outside the range, such as those
            // of the first 30 seconds in the ragged case.
            EXPECT_GE(count, FromRows(*archive, device, c.from, c.to).count);
        }
    }
}

TEST_P(ArchiveLevelsTest, WholeBucketsAndRaggedEndsGiveWhatAllTheRowsGive)
{
    struct Case {
        const char* name;
        uint32_t from, to;
        bool covered;  // some of the range is answered by whole buckets
    };
    // Covered does not mean filled: across the gap the whole minutes run from 4020 to 4979 and
    // hold no rows, so the only row in range, at 5000, comes from the ragged end.
    const std::vector<Case> cases{
        {"whole hours", Start, Start + 3 * 3600 - 1, true},
        {"ragged ends around whole hours", Start + 7, Start + 2 * 3600 + 125, true},
        {"ragged ends around whole minutes, no whole hour", Start + 3590, Start + 3600 + 3000, true},
        {"across the gap", Start + 3999, Start + 5001, true},
        {"within one minute", Start + 61, Start + 118, false},
        {"ending one second before an hour", Start + 1, Start + 3599, true},
        {"reaching the lone data set", Start + 3 * 3600 - 59, Start + 5 * 3600 + 17, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LevelSummary summary = ArchiveLevels(*archive).Summary(device, c.from, c.to);
        EXPECT_GE(summary.coveredFrom, c.from);
        EXPECT_LE(summary.coveredFrom, summary.coveredTo);
        // The covered part is half open, so its end may lie one second past the inclusive end of
        // the range.
        EXPECT_LE(summary.coveredTo, int64_t{c.to} + 1);
        EXPECT_EQ(summary.coveredTo > summary.coveredFrom, c.covered);
        EXPECT_EQ(summary.whole, FromRows(*archive, device, summary.coveredFrom, int64_t{summary.coveredTo} - 1));
        LevelBucket merged = summary.whole;
        // The two ends and the covered part split the range without overlap, so no row is counted
        // twice. With nothing covered, the ends alone make up the whole range.
        merged.Merge(FromRows(*archive, device, c.from, int64_t{summary.coveredFrom} - 1));
        merged.Merge(FromRows(*archive, device, summary.coveredTo, c.to));
        EXPECT_EQ(merged, FromRows(*archive, device, c.from, c.to));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveLevelsTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

}  // namespace

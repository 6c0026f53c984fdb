// A device's range read out of the archive for a data window, with no widget at all: the
// question asked only above the limit, with the range's estimate; the progress told from the
// start to the last row; a declined question or a cancel, at the start or after a batch,
// leaving nothing. Both back ends.
#include <algorithm>
#include <vector>

#include "archive/ArchiveFixture.h"
#include "archive/ArchiveRangeLoad.h"

namespace {

constexpr uint32_t First = 1272682800;  // 2010-05-01 03:00 UTC
// More than a batch, so that a cancel after the first one leaves rows unread.
constexpr size_t Rows = ArchiveReader::BatchRows + 10;

class ArchiveRangeLoadTest : public ArchiveFixture {
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        if (IsSkipped())
            return;
        std::vector<DataSetRecord> rows(Rows);
        for (size_t i = 0; i < Rows; ++i) {
            rows[i].TimeSecs = First + static_cast<uint32_t>(i);
            rows[i].CounterValue[0] = static_cast<uint32_t>(i);
        }
        archive = std::make_unique<Archive>(Target());
        device = archive->DeviceId("press-1");
        const int64_t download = archive->BeginDownload(device, DownloadRequest());
        archive->Store(device, download, rows, static_cast<int64_t>(rows.size()));
        archive->FinishDownload(download, "Download complete", static_cast<int64_t>(rows.size()));
    }

    void TearDown() override
    {
        archive.reset();
        ArchiveFixture::TearDown();
    }

    std::unique_ptr<Archive> archive;
    int64_t device = 0;
};

TEST_P(ArchiveRangeLoadTest, ReadsEveryRowTellingTheProgressFromTheStart)
{
    ArchiveRangeLoad load(*archive);
    std::vector<size_t> told;
    load.Progress = [&](size_t rows, const RangeEstimate& estimate) {
        EXPECT_EQ(estimate.dataSets, static_cast<int64_t>(Rows));
        told.push_back(rows);
        return true;
    };
    const auto table = load.Load(device, ArchiveRange());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(load.Last(), ArchiveRangeLoad::Outcome::Loaded);
    ASSERT_EQ(table->Size(), Rows);
    EXPECT_EQ(table->Row(Rows - 1).CounterValue[0], Rows - 1);
    ASSERT_GE(told.size(), 3u) << "the start, a batch and the end";
    EXPECT_EQ(told.front(), 0u);
    EXPECT_EQ(told.back(), Rows);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
}

TEST_P(ArchiveRangeLoadTest, OnlyARangeAboveTheLimitIsAskedAboutAndADeclineReadsNothing)
{
    struct Case {
        const char* name;
        int64_t limit;
        bool asks;    // a question is set
        bool answer;
        size_t asked;
        bool loaded;
    };
    const Case cases[] = {
        {"at the limit", static_cast<int64_t>(Rows), true, false, 0, true},
        {"above, declined", static_cast<int64_t>(Rows) - 1, true, false, 1, false},
        {"above, accepted", static_cast<int64_t>(Rows) - 1, true, true, 1, true},
        {"above, nobody to ask", static_cast<int64_t>(Rows) - 1, false, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveRangeLoad load(*archive);
        load.largeRange = c.limit;
        std::vector<int64_t> asked;
        if (c.asks)
            load.ConfirmLarge = [&](const RangeEstimate& estimate) {
                asked.push_back(estimate.dataSets);
                EXPECT_EQ(estimate.tableBytes, DataSetTable::BytesForRows(Rows));
                return c.answer;
            };
        size_t told = 0;
        load.Progress = [&](size_t, const RangeEstimate&) { return ++told > 0; };
        const auto table = load.Load(device, ArchiveRange());
        EXPECT_EQ(asked, std::vector<int64_t>(c.asked, static_cast<int64_t>(Rows)));
        EXPECT_EQ(table != nullptr, c.loaded);
        EXPECT_EQ(load.Last(), c.loaded ? ArchiveRangeLoad::Outcome::Loaded : ArchiveRangeLoad::Outcome::Declined);
        if (!c.loaded)
            EXPECT_EQ(told, 0u) << "read after a decline";
    }
}

TEST_P(ArchiveRangeLoadTest, ACancelAtTheStartOrAfterABatchLeavesNothing)
{
    for (const size_t cancelAt : {size_t{0}, size_t{1}}) {
        SCOPED_TRACE(cancelAt);
        ArchiveRangeLoad load(*archive);
        std::vector<size_t> told;
        load.Progress = [&](size_t rows, const RangeEstimate&) {
            told.push_back(rows);
            return told.size() <= cancelAt;
        };
        EXPECT_EQ(load.Load(device, ArchiveRange()), nullptr);
        EXPECT_EQ(load.Last(), ArchiveRangeLoad::Outcome::Cancelled);
        ASSERT_EQ(told.size(), cancelAt + 1) << "read on after the cancel";
        EXPECT_LT(told.back(), Rows);
    }
    // The archive reads again after a cancel.
    ArchiveRangeLoad load(*archive);
    const auto table = load.Load(device, ArchiveRange());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Size(), Rows);
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveRangeLoadTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

}  // namespace

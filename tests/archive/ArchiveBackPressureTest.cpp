// A PostgreSQL server that falls behind the download, and a program whose event loop is held up
// elsewhere: the one holds back only its own download, and the other is not taken for a
// server that stopped answering.
#include <chrono>
#include <thread>

#include "archive/ArchiveFixture.h"
#include "archive/ArchiveRecorder.h"

namespace {

class ArchiveBackPressureTest : public ArchiveFixture {
protected:
    static DataSetRecord Record(uint32_t n)
    {
        DataSetRecord record;
        record.MaxCount = 1000000;
        record.ProcessCount = n;
        record.TimeSecs = 1272675600 + n;
        record.CounterValue[0] = n;
        return record;
    }

    static ArchiveOpening Limited(int timeoutMs)
    {
        ArchiveOpening opening;
        opening.timeoutMs = timeoutMs;
        return opening;
    }

    // Ends the recording without holding up the event loop, as a run of several devices does.
    void FinishLater(ArchiveRecorder& recorder)
    {
        bool done = false;
        recorder.FinishLater("done", [&] { done = true; });
        ASSERT_TRUE(WaitUntil([&] { return done; }, 60000)) << "the end was not recorded";
    }
};

// Another connection's blocking wait (or any long handler) holds the event loop past the
// limit while this connection's commit is on its way: the server has had no chance to answer,
// or has answered unheard, and is not silent.
TEST_P(ArchiveBackPressureTest, ACommitIsJudgedByTheServersSilenceNotByTheProgramsHoldUp)
{
    constexpr uint32_t Rows = 60000;  // more than the socket takes at once
    Archive archive(Target(), Limited(1000));
    ArchiveRecorder recorder(archive, archive.DeviceId("plant-1"));
    std::vector<std::string> errors;
    recorder.OnError = [&](const ArchiveError& error) { errors.push_back(error.what()); };
    recorder.Begin({});
    for (uint32_t n = 0; n < Rows; ++n)
        recorder.Add(Record(n));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    FinishLater(recorder);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_FALSE(recorder.Failed());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM data_sets"), Rows);
    EXPECT_EQ(Column("SELECT ending || '|' || data_sets_received || '|' || data_sets_added FROM downloads"),
              std::vector<std::string>{"done|60000|60000"});
}

// A server that stops storing (a lock held elsewhere) makes the recorder ask its download to
// wait instead of waiting itself, so every other download of the event loop goes on; once the
// server takes the rows again the download is let go and nothing is lost.
TEST_P(ArchiveBackPressureTest, AServerFarBehindHoldsItsOwnDownloadNotTheEventLoop)
{
    Archive archive(Target(), Limited(20000));
    ArchiveRecorder recorder(archive, archive.DeviceId("plant-1"));
    std::vector<std::string> errors;
    recorder.OnError = [&](const ArchiveError& error) { errors.push_back(error.what()); };
    std::vector<bool> holds;
    recorder.OnHold = [&](bool hold) { holds.push_back(hold); };
    recorder.Begin({});
    uint32_t added = 0;
    recorder.Add(Record(added++));
    ASSERT_TRUE(WaitUntil([&] { return Count("SELECT COUNT(*) FROM data_sets") == 1; })) << "first commit";

    Execute("BEGIN");
    Execute("LOCK TABLE data_sets IN SHARE MODE");
    // The download brings data sets until it is asked to wait, as a logger at full speed does.
    auto longest = std::chrono::steady_clock::duration::zero();
    while (holds.empty() && added < 400000) {
        const auto start = std::chrono::steady_clock::now();
        recorder.Add(Record(added++));
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
        if (added % 1000 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_EQ(holds, std::vector<bool>{true}) << "not held after " << added << " data sets";
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count(), 500)
        << "a data set waited for the server";
    // Held, the event loop goes on: a wait of the recorder's own would stop this timer.
    bool ticked = false;
    QTimer::singleShot(100, [&] { ticked = true; });
    EXPECT_TRUE(WaitUntil([&] { return ticked; }, 2000));
    EXPECT_EQ(holds.size(), 1u) << "let go while the server stored nothing";

    Execute("ROLLBACK");
    ASSERT_TRUE(WaitUntil([&] { return holds.size() == 2; }, 20000)) << "never let go";
    EXPECT_FALSE(holds.back());
    for (int n = 0; n < 1000; ++n)
        recorder.Add(Record(added++));
    FinishLater(recorder);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM data_sets"), added);
    EXPECT_FALSE(recorder.Holding());
}

INSTANTIATE_TEST_SUITE_P(Server, ArchiveBackPressureTest, ::testing::Values(Backend::Postgres), BackendName);

}  // namespace

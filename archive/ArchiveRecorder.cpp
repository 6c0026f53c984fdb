#include "archive/ArchiveRecorder.h"

namespace {

// Bounds the memory of one interval at a very fast logger.
constexpr size_t MaxPendingRows = 50000;
// Rows of one PostgreSQL transaction: libpq keeps what the socket has not taken yet, and its
// buffer keeps the size it once grew to (about 4 MB for these).
constexpr size_t MaxTransactionRows = 20000;
// Rows that may wait behind a PostgreSQL commit in flight before the download is held
// (about 1 MB): the server has as many to store meanwhile, so it is never kept idle.
constexpr size_t HoldRows = MaxTransactionRows;
// Where even a held download has brought more (no listener, or rows already on their way
// in one read), the recorder waits for the server, holding up the event loop.
constexpr size_t MaxWaitingRows = 4 * HoldRows;
// Rows that go to a server together while a transaction is being built.
constexpr size_t SendRows = 1000;

}  // namespace

ArchiveRecorder::ArchiveRecorder(Archive& archive, int64_t deviceId) : archive_(archive), deviceId_(deviceId)
{
    commitTimer_.setSingleShot(true);
    commitTimer_.setInterval(CommitIntervalMs);
    QObject::connect(&commitTimer_, &QTimer::timeout, [this] {
        try {
            Commit();
        } catch (const ArchiveError& error) {
            Report(error);
        }
    });
}

ArchiveRecorder::~ArchiveRecorder()
{
    // No answer may reach this object after it is gone, nor anyone be told of it now.
    OnError = nullptr;
    if (inFlight_) {
        try {
            archive_.Wait();
        } catch (const ArchiveError&) {
        }
    }
}

void ArchiveRecorder::Begin(const DownloadRequest& request)
{
    downloadId_ = archive_.BeginDownload(deviceId_, request);
    endedBy_ = DownloadEnding::None;
    endReason_.clear();
    received_ = 0;
    added_ = 0;
    failed_ = false;
    told_ = false;
    sent_ = 0;
    commitDue_ = false;
    pending_.clear();
    // Growing the buffer on the way copied it and touched fresh memory again and again.
    pending_.reserve(archive_.Pipelined() ? SendRows : MaxPendingRows);
    sinceCommit_.start();
}

void ArchiveRecorder::Add(const DataSetRecord& record)
{
    if (!Open())
        return;
    // Counted after a failure too: the download's row tells what came and what was kept.
    ++received_;
    if (failed_)
        return;
    pending_.push_back(record);
    if (!commitTimer_.isActive())
        commitTimer_.start();
    try {
        if (archive_.Pipelined() && !inFlight_ && pending_.size() >= SendRows)
            SendPending();
        const size_t most = archive_.Pipelined() ? MaxTransactionRows : MaxPendingRows;
        if (sinceCommit_.elapsed() >= CommitIntervalMs || pending_.size() + sent_ >= most)
            Commit();
        // A server that falls far behind holds this download up rather than the memory growing.
        if (inFlight_ && pending_.size() >= HoldRows && OnHold)
            Hold(true);
        if (inFlight_ && pending_.size() >= MaxWaitingRows)
            archive_.Wait();
    } catch (const ArchiveError& error) {
        pending_.clear();
        Report(error);
    }
}

void ArchiveRecorder::SendPending()
{
    if (pending_.empty())
        return;
    try {
        archive_.Send(deviceId_, downloadId_, pending_.data(), pending_.size());
    } catch (const ArchiveError&) {
        pending_.clear();
        throw;
    }
    sent_ += pending_.size();
    pending_.clear();
}

void ArchiveRecorder::Commit()
{
    commitTimer_.stop();
    if (!Open() || failed_ || (pending_.empty() && sent_ == 0)) {
        sinceCommit_.start();
        commitDue_ = false;
        return;
    }
    if (!archive_.Pipelined()) {
        sinceCommit_.start();
        try {
            added_ += static_cast<int64_t>(archive_.Store(deviceId_, downloadId_, pending_, received_));
            pending_.clear();
        } catch (const ArchiveError&) {
            pending_.clear();
            throw;
        }
        return;
    }
    if (inFlight_) {
        commitDue_ = true;  // sent as soon as the one before is answered
        return;
    }
    sinceCommit_.start();
    commitDue_ = false;
    SendPending();
    archive_.SendCommit(downloadId_, received_,
                        [this](size_t added, const ArchiveError* error) { Committed(added, error); });
    sent_ = 0;
    inFlight_ = true;
}

void ArchiveRecorder::Hold(bool hold)
{
    if (hold == holding_)
        return;
    holding_ = hold;
    if (OnHold)
        OnHold(hold);
}

void ArchiveRecorder::Committed(size_t added, const ArchiveError* error)
{
    inFlight_ = false;
    if (error) {
        pending_.clear();
        Report(*error);
        Hold(false);
        ContinueFinish();
        return;
    }
    added_ += static_cast<int64_t>(added);
    try {
        if (commitDue_)
            Commit();
        else if (pending_.size() >= SendRows)
            SendPending();
    } catch (const ArchiveError& failure) {
        Report(failure);
    }
    // What waited is on its way: the download may bring the next rows while the server stores.
    if (failed_ || pending_.size() < HoldRows)
        Hold(false);
    ContinueFinish();
}

void ArchiveRecorder::Report(const ArchiveError& error)
{
    if (!failed_)
        failure_ = error.Why();
    failed_ = true;
    // Nothing more is stored: the download need not wait for the archive.
    Hold(false);
    if (caught_) {
        if (!*caught_)
            *caught_ = error;
        return;
    }
    // The first failure tells the cause; what fails after it follows from it.
    if (!told_ && OnError) {
        told_ = true;
        OnError(error);
    }
}

std::string ArchiveRecorder::Ending(const std::string& downloadEnding) const
{
    // A stop that cut the commits short ended the download, not the archive.
    if (!failed_ || failure_ == ArchiveError::Kind::Stopped)
        return downloadEnding;
    return failure_ == ArchiveError::Kind::TimedOut ? "archive timed out" : "archive write failed";
}

void ArchiveRecorder::RecordEnd(int64_t id, const std::string& ending)
{
    endFailure_.clear();
    endFailureTold_ = false;
    try {
        const std::string recorded = Ending(ending);
        // An ending that the archive's failure replaced keeps no key: the row says the failure.
        const bool ownEnding = recorded == ending;
        archive_.FinishDownload(id, recorded, received_, ownEnding ? endedBy_ : DownloadEnding::None,
                                ownEnding ? endReason_ : std::string());
    } catch (const ArchiveError& error) {
        endFailure_ = error.what();
        throw;
    }
}

void ArchiveRecorder::FinishLater(const std::string& ending, std::function<void()> done)
{
    if (!Open() || !archive_.Pipelined()) {
        try {
            Finish(ending);
        } catch (const ArchiveError& error) {
            // Thrown only when not told before: told here instead.
            if (OnError)
                OnError(error);
        }
        done();
        return;
    }
    finishing_ = true;
    ending_ = ending;
    finished_ = std::move(done);
    ContinueFinish();
}

void ArchiveRecorder::ContinueFinish()
{
    if (!finishing_ || inFlight_)
        return;
    if (!failed_ && (commitDue_ || !pending_.empty() || sent_ != 0)) {
        try {
            Commit();
        } catch (const ArchiveError& error) {
            Report(error);
        }
        if (inFlight_)
            return;  // Committed comes back here
    }
    finishing_ = false;
    Hold(false);
    const int64_t id = downloadId_;
    downloadId_ = 0;
    try {
        RecordEnd(id, ending_);
    } catch (const ArchiveError& error) {
        const bool toldBefore = told_;
        Report(error);
        endFailureTold_ = !toldBefore && told_ && error.Why() != ArchiveError::Kind::Stopped;
    }
    const std::function<void()> done = std::move(finished_);
    finished_ = nullptr;
    done();
}

void ArchiveRecorder::Finish(const std::string& ending)
{
    // Takes over from a FinishLater that still waits for the server.
    finishing_ = false;
    finished_ = nullptr;
    if (!Open())
        return;
    const int64_t id = downloadId_;
    // A failure told already is not told again, nor what follows from it.
    const bool toldBefore = told_;
    std::optional<ArchiveError> caught;
    caught_ = &caught;
    try {
        Commit();
        // Answers may send what waited behind them; all of it is answered before the end.
        while (inFlight_ || (!failed_ && (commitDue_ || !pending_.empty() || sent_ != 0))) {
            archive_.Wait();
            if (!inFlight_ && !failed_)
                Commit();
        }
    } catch (const ArchiveError& error) {
        Report(error);
    }
    caught_ = nullptr;
    downloadId_ = 0;
    Hold(false);
    // Recorded even after a failure, on a new connection where the old one was lost or given
    // up, as far as the archive still answers. The first failure tells the cause.
    try {
        RecordEnd(id, ending);
    } catch (const ArchiveError& error) {
        if (!caught) {
            caught = error;
            endFailureTold_ = !toldBefore && error.Why() != ArchiveError::Kind::Stopped;
        }
    }
    if (caught && !toldBefore) {
        told_ = true;
        throw *caught;
    }
}

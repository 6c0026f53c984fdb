#include "archive/ArchiveRecorder.h"

namespace {

// Bounds the memory of one interval at a very fast logger.
constexpr size_t MaxPendingRows = 50000;
// Rows that may wait behind a PostgreSQL commit in flight before the download waits too
// (about 14 MB). Waiting holds up every device of the event loop, so it is kept for a
// server that falls far behind.
constexpr size_t MaxWaitingRows = 4 * MaxPendingRows;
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
        if (sinceCommit_.elapsed() >= CommitIntervalMs || pending_.size() + sent_ >= MaxPendingRows)
            Commit();
        // A server that falls far behind holds the download up rather than the memory growing.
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

void ArchiveRecorder::Committed(size_t added, const ArchiveError* error)
{
    inFlight_ = false;
    if (error) {
        pending_.clear();
        Report(*error);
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
    ContinueFinish();
}

void ArchiveRecorder::Report(const ArchiveError& error)
{
    if (!failed_)
        failure_ = error.Why();
    failed_ = true;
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

std::string ArchiveRecorder::FailedEnding() const
{
    return failure_ == ArchiveError::Kind::TimedOut ? "archive timed out" : "archive write failed";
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
    const int64_t id = downloadId_;
    downloadId_ = 0;
    try {
        archive_.FinishDownload(id, failed_ ? FailedEnding() : ending_, received_);
    } catch (const ArchiveError& error) {
        Report(error);
    }
    const std::function<void()> done = std::move(finished_);
    finished_ = nullptr;
    done();
}

void ArchiveRecorder::Finish(const std::string& ending)
{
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
    // Recorded even after a failure, on a new connection where the old one was lost or given
    // up, as far as the archive still answers. The first failure tells the cause.
    try {
        archive_.FinishDownload(id, failed_ ? FailedEnding() : ending, received_);
    } catch (const ArchiveError& error) {
        if (!caught)
            caught = error;
    }
    if (caught && !toldBefore) {
        told_ = true;
        throw *caught;
    }
}

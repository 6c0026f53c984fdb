#include "archive/ArchiveRecorder.h"

namespace {

// Bounds the memory of one interval at a very fast logger.
constexpr size_t MaxPendingRows = 50000;

}  // namespace

ArchiveRecorder::ArchiveRecorder(Archive& archive, int64_t deviceId) : archive_(archive), deviceId_(deviceId)
{
    commitTimer_.setSingleShot(true);
    commitTimer_.setInterval(CommitIntervalMs);
    QObject::connect(&commitTimer_, &QTimer::timeout, [this] {
        try {
            Commit();
        } catch (const ArchiveError& error) {
            if (OnError)
                OnError(error);
        }
    });
}

ArchiveRecorder::~ArchiveRecorder() = default;

void ArchiveRecorder::Begin(const DownloadRequest& request)
{
    downloadId_ = archive_.BeginDownload(deviceId_, request);
    received_ = 0;
    added_ = 0;
    failed_ = false;
    pending_.clear();
    // Growing the buffer on the way copied it and touched fresh memory again and again.
    pending_.reserve(MaxPendingRows);
    sinceCommit_.start();
}

void ArchiveRecorder::Add(const DataSetRecord& record)
{
    if (!Open() || failed_)
        return;
    ++received_;
    pending_.push_back(record);
    if (!commitTimer_.isActive())
        commitTimer_.start();
    if (sinceCommit_.elapsed() >= CommitIntervalMs || pending_.size() >= MaxPendingRows)
        Commit();
}

void ArchiveRecorder::Commit()
{
    commitTimer_.stop();
    sinceCommit_.start();
    if (!Open() || failed_ || pending_.empty())
        return;
    try {
        added_ += static_cast<int64_t>(archive_.Store(deviceId_, downloadId_, pending_, received_));
        pending_.clear();
    } catch (const ArchiveError&) {
        failed_ = true;
        pending_.clear();
        throw;
    }
}

void ArchiveRecorder::Finish(const std::string& ending)
{
    if (!Open())
        return;
    const int64_t id = downloadId_;
    try {
        Commit();
    } catch (const ArchiveError&) {
        downloadId_ = 0;
        throw;
    }
    downloadId_ = 0;
    archive_.FinishDownload(id, failed_ ? "archive write failed" : ending, received_);
}

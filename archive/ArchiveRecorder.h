#pragma once
// Stores one device's downloads as the data sets arrive: rows wait in memory and are
// committed together at least every CommitIntervalMs while data flows, and at the end, so a
// cut download loses at most the last interval and the archive stays consistent.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include "archive/Archive.h"

class ArchiveRecorder {
public:
    static constexpr int CommitIntervalMs = 250;

    ArchiveRecorder(Archive& archive, int64_t deviceId);
    ~ArchiveRecorder();
    ArchiveRecorder(const ArchiveRecorder&) = delete;
    ArchiveRecorder& operator=(const ArchiveRecorder&) = delete;

    // Called with a commit's failure that no caller could catch (the interval's timer).
    std::function<void(const ArchiveError& error)> OnError;

    // Starts a download (its row is written at once). Throws ArchiveError.
    void Begin(const DownloadRequest& request);
    bool Open() const { return downloadId_ != 0; }

    // Keeps the data set for the next commit, committing when the interval has passed.
    // Throws ArchiveError on the first failure; after it, nothing more is stored.
    void Add(const DataSetRecord& record);

    // Commits what waits and records how the download ended. Throws ArchiveError.
    void Finish(const std::string& ending);

    int64_t DownloadId() const { return downloadId_; }
    int64_t Received() const { return received_; }
    int64_t Added() const { return added_; }
    bool Failed() const { return failed_; }

private:
    void Commit();

    Archive& archive_;
    const int64_t deviceId_;
    int64_t downloadId_ = 0;
    int64_t received_ = 0;
    int64_t added_ = 0;
    bool failed_ = false;
    std::vector<DataSetRecord> pending_;
    QElapsedTimer sinceCommit_;
    QTimer commitTimer_;  // commits what waits when the data stops flowing
};

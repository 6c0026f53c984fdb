#pragma once
// Stores one device's downloads as the data sets arrive: rows are committed together at least
// every CommitIntervalMs while data flows, and at the end, so a cut download loses at most
// the last interval and the archive stays consistent. Into SQLite a commit is written at
// once; into PostgreSQL rows go out in batches as they come and the server's answers are
// taken on the event loop, so the download goes on while the server stores. One transaction
// is answered before the next is sent: after a failure nothing later is committed.
#include <cstdint>
#include <functional>
#include <optional>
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

    // Called with a commit's failure that no caller could catch (the interval's timer, or
    // the server's answer to a commit sent earlier).
    std::function<void(const ArchiveError& error)> OnError;
    // Raised with true when a PostgreSQL server falls far behind the download: the download
    // then stops taking data sets until it is raised with false. Waiting instead would hold
    // up every download of the event loop. Without a listener the recorder waits.
    std::function<void(bool hold)> OnHold;
    bool Holding() const { return holding_; }

    // Starts a download (its row is written at once). Throws ArchiveError.
    void Begin(const DownloadRequest& request);
    bool Open() const { return downloadId_ != 0; }

    // Keeps the data set for the next commit, committing when the interval has passed. A
    // failure goes to OnError; after it, nothing more is stored, and data sets are counted.
    void Add(const DataSetRecord& record);

    // How the download ended, recorded by Finish with its key and reason unless the archive
    // failed it (the ending then says so). Cleared by Begin.
    void TellEnd(DownloadEnding ending, const std::string& reason)
    {
        endedBy_ = ending;
        endReason_ = reason;
    }

    // Commits what waits, waits for the server's answers, and records how the download
    // ended. Throws ArchiveError.
    void Finish(const std::string& ending);
    // As Finish, without holding up the event loop for the server: `done` runs once the
    // download's end is recorded (at once, or later on the event loop). A failure goes to
    // OnError and Failed().
    void FinishLater(const std::string& ending, std::function<void()> done);

    int64_t DownloadId() const { return downloadId_; }
    int64_t Received() const { return received_; }
    int64_t Added() const { return added_; }
    bool Failed() const { return failed_; }
    // Why the last download's end could not be recorded (the row still says "incomplete");
    // empty when it was.
    const std::string& EndFailure() const { return endFailure_; }
    // Whether that failure went out as the recording's error (thrown, or to OnError);
    // otherwise no one has said it yet.
    bool EndFailureTold() const { return endFailureTold_; }

private:
    void Commit();
    // PostgreSQL: sends the rows that wait into the transaction being built.
    void SendPending();
    void Committed(size_t added, const ArchiveError* error);
    // FinishLater's next step: another commit, or the end once all is answered.
    void ContinueFinish();
    // Marks the recording failed; the first failure goes to the caller waiting in Finish,
    // or else to OnError.
    void Report(const ArchiveError& error);
    // How the download is recorded: as it ended, or as the archive failed it.
    std::string Ending(const std::string& downloadEnding) const;
    // Records the download's end; a failure is kept for EndFailure() and thrown.
    void RecordEnd(int64_t id, const std::string& ending);
    // Asks for a hold, or ends it, as the rows waiting behind the server say.
    void Hold(bool hold);

    Archive& archive_;
    const int64_t deviceId_;
    int64_t downloadId_ = 0;
    int64_t received_ = 0;
    int64_t added_ = 0;
    bool failed_ = false;
    bool told_ = false;  // a failure went to OnError or was thrown
    ArchiveError::Kind failure_ = ArchiveError::Kind::Failed;
    std::vector<DataSetRecord> pending_;
    size_t sent_ = 0;          // rows sent into the transaction being built
    bool inFlight_ = false;    // a commit sent and not yet answered
    bool commitDue_ = false;   // the interval passed while a commit was in flight
    bool finishing_ = false;   // FinishLater waits for the server
    bool holding_ = false;     // the download was asked to stop taking data sets
    std::string ending_;
    DownloadEnding endedBy_ = DownloadEnding::None;
    std::string endReason_;
    std::string endFailure_;
    bool endFailureTold_ = false;
    std::function<void()> finished_;
    // While Finish waits: the first failure, thrown to its caller instead of going to OnError.
    std::optional<ArchiveError>* caught_ = nullptr;
    QElapsedTimer sinceCommit_;
    QTimer commitTimer_;  // commits what waits when the data stops flowing
};

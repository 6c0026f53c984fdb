#pragma once
// Ties the window's downloads to the archive: each Connect starts a download of the
// device, each data set is stored as it arrives, and the download's end is recorded with
// the status line's last text. Archive failures reach the window's error messages.
#include <functional>
#include <memory>
#include <string>

#include <QTimer>

#include "archive/Archive.h"
#include "archive/ArchiveRecorder.h"
#include "download/LoggerDownload.h"
#include "protocol/Packets.h"

class TForm1;

// The message refusing a range whose start, set by --since-archive, lies after its stop;
// "" when the range is in order (or a field does not convert, which is reported elsewhere).
std::string SinceArchiveRangeProblem(const TForm1& form);

// Sets the start fields to the moment `secs` (logger seconds), in the UTC offset field's
// time. Throws EConvertError for an offset field that is not a number.
void SetStartFields(TForm1& form, uint32_t secs);

// The line that says a download's end could not be recorded, where no error said so
// ("warning: NAME: ..."; without a name for a run of one device); "" when it was recorded.
std::string EndNotRecordedLine(const ArchiveRecorder& recorder, const std::string& device);

// Logger seconds of the moment now (seconds since 1 January 1970 UTC).
uint32_t NowLoggerSecs();

class FormArchive {
public:
    // Registers the device. Throws ArchiveError.
    FormArchive(TForm1& form, Archive& archive, const std::string& device);
    ~FormArchive();
    FormArchive(const FormArchive&) = delete;
    FormArchive& operator=(const FormArchive&) = delete;

    // Writes the next download's row now, before any connection, so that an archive that
    // cannot be written is found before the logger is asked. Throws ArchiveError.
    void Prepare();
    // Commits the rest and records the ending of the download that is open. Throws ArchiveError.
    void Finish(const std::string& ending);
    // As Finish, with the server's answers taken on the event loop; `done` runs after.
    void FinishLater(const std::string& ending, std::function<void()> done);

    // Sets the start fields to the second of the device's latest archived data set not later
    // than `nowSecs` (logger seconds), in the UTC offset field's time, so that the next
    // download asks only for what came since (the data sets of that very second again,
    // which are not stored twice). Leaves the fields as they are for a device without data
    // sets. Returns a warning line when archived data sets lie after now, or none up to now
    // (the range's own start then stands), else "". Throws ArchiveError, and EConvertError
    // for an offset field that is not a number.
    std::string StartAfterLatest(uint32_t nowSecs);
    // --since-archive, as every run does it: StartAfterLatest, its warning (if any) left in
    // `warning`; returns the refusal of a range that then starts after its stop, or "".
    std::string StartSinceArchive(uint32_t nowSecs, std::string& warning);
    // After StartAfterLatest found nothing up to now, where the download starts, for its
    // summary ("nothing archived before, asked from the range's start 2024-06-01T00:00:00Z");
    // else "".
    const std::string& SinceArchiveNote() const { return sinceArchiveNote_; }

    // Where the archive's failures go that no call returns (the window's error box by default).
    void SetOnError(std::function<void(const ArchiveError& error)> onError) { recorder_.OnError = std::move(onError); }

    const ArchiveRecorder& Recorder() const { return recorder_; }
    int64_t DeviceId() const { return deviceId_; }

private:
    // Tells the recorder how the download it finishes ended.
    void TellEnd();

    void ConnectClicked();
    void Ended();
    DownloadRequest RequestFromFields() const;

    TForm1& form_;
    Archive& archive_;
    const std::string device_;
    const int64_t deviceId_;
    ArchiveRecorder recorder_;
    std::string sinceArchiveNote_;
    bool prepared_ = false;  // a row was written before the first Connect
    bool clicked_ = false;   // Connect was clicked for the open download
    DownloadEnd lastEnd_;    // the download's end as it was told, until recorded
    QObject context_;  // the download's signals reach this tie through it
};

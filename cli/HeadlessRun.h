#pragma once
// One download without a display: the window's own Connect, handlers and log, with the
// log written to one stream and the status line, error messages and progress to another.
#include <cstdint>
#include <iosfwd>
#include <string>

#include <QObject>

#include "download/LoggerDownload.h"

class QEventLoop;
class TForm1;

// What a headless download went through, enough to tell how it ended.
struct HeadlessOutcome {
    bool dataRequested = false;  // the download asked for the data sets
    bool accessDenied = false;   // the download ended refused by the logger
    bool errorStatus = false;    // the connection was refused or failed (the socket said why)
    bool errorReported = false;  // an error message was shown
    bool stopped = false;        // Stop() ended the run early (a signal)
    uint64_t dataSetsCutShort = 0;  // data sets the logger sent short: said, not stored
    bool noAnswer = false;          // the no-answer interval ended it
    std::string socketError;        // the socket's own words for errorStatus
};

// 0: the data was requested and the download then ended by the logger closing or by the
// no-answer timeout, with no error and no data set cut short; 2: access denied; 1: any
// other ending.
int HeadlessExitStatus(const HeadlessOutcome& outcome);

// "[#######.............]  35%" for a fraction of 0..1 (clamped), `width` marks between the brackets.
std::string ProgressBarText(double fraction, int width);

// Whether the program's standard error is a terminal (where a progress bar can be redrawn).
bool StandardErrorIsTerminal();

class HeadlessRun {
public:
    // Attaches to the window's log, status line and error messages until destroyed.
    // `log` gets every log line; `status` the status changes ("status: ..."), the error
    // messages ("error: ...") and, when `progressBar`, a bar redrawn in place.
    HeadlessRun(TForm1& form, std::ostream& log, std::ostream& status, bool progressBar);
    // Detaches again; error messages go back to the modal box.
    ~HeadlessRun();
    HeadlessRun(const HeadlessRun&) = delete;
    HeadlessRun& operator=(const HeadlessRun&) = delete;

    // Clicks Connect, runs the event loop until the download has ended (Connect enabled
    // again, the socket closed) and returns the exit status.
    int Run();

    // Ends the download early (a stop signal): the current log line is already whole, the
    // log is flushed and Run() returns `exitStatus`. Safe before, during and after Run().
    void Stop(int exitStatus);

    // An error found outside the window (the archive's): "error: TEXT", and the run fails.
    void ReportError(const std::string& text);

    const HeadlessOutcome& Outcome() const { return outcome_; }
    // The status line's last text, as shown (for a summary of a download ended before its request).
    const std::string& LastStatus() const { return lastStatus_; }

private:
    void LinesAdded(const std::string& lines);
    void StatusSet(const std::string& text);
    void ErrorShown(const std::string& text);
    // Flushing, redrawing and the end check wait until the current handler has finished.
    void ScheduleRefresh();
    void Refresh();
    void EraseProgressBar();
    // Reports once that the log stream has failed and stops the download. Called right
    // after each write and flush, so that errno still holds that write's cause.
    void CheckLogStream();
    // The download has ended, or the run was stopped.
    bool RunEnded() const;
    // Takes the download's end into the outcome.
    void Ended(const DownloadEnd& end);
    // Drops the connection and ends the run with `exitStatus` (the first one given wins).
    void EndEarly(int exitStatus);

    TForm1& form_;
    std::ostream& log_;
    std::ostream& status_;
    const bool progressBar_;
    HeadlessOutcome outcome_;
    std::string lastStatus_;
    bool lastStatusExplained_ = false;  // the socket's words followed the status of the end
    std::string shownBar_;  // what the terminal shows now, empty when nothing
    bool refreshQueued_ = false;
    bool clicked_ = false;
    bool logFailed_ = false;
    int stopStatus_ = -1;  // set by Stop(): the run ends with it, whatever the download did
    QEventLoop* loop_ = nullptr;
    QObject context_;  // owns the queued refreshes; they die with the run
};

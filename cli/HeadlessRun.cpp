#include "cli/HeadlessRun.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>

// Neither Qt nor the C++ library can tell a terminal from a pipe; this is the one system
// call of the client, spelt for both systems it builds on.
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "platform/components/Application.h"
#include "platform/runtime/OneLine.h"
#include "ui/Unit1.h"

namespace {

constexpr int ProgressBarWidth = 30;

// The phases in which the progress bar means something.
bool ShowsProgress(DownloadState state)
{
    return state == DownloadState::Checking || state == DownloadState::DataRequested;
}

}  // namespace

int HeadlessExitStatus(const HeadlessOutcome& outcome)
{
    if (outcome.accessDenied)
        return 2;
    // With the data requested and no error, the download can only have ended by the
    // logger closing the connection or by the no-answer timeout.
    if (outcome.dataRequested && !outcome.errorStatus && !outcome.errorReported && outcome.dataSetsCutShort == 0)
        return 0;
    return 1;
}

std::string ProgressBarText(double fraction, int width)
{
    fraction = std::clamp(fraction, 0.0, 1.0);
    const int marks = static_cast<int>(fraction * width);
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(fraction * 100));
    return "[" + std::string(static_cast<size_t>(marks), '#') + std::string(static_cast<size_t>(width - marks), '.') +
           "] " + percent;
}

bool StandardErrorIsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

HeadlessRun::HeadlessRun(TForm1& form, std::ostream& log, std::ostream& status, bool progressBar)
    : form_(form), log_(log), status_(status), progressBar_(progressBar)
{
    // Nothing shows the log here: its lines go to the stream and are not kept.
    form_.mm_receive->SetKeepsText(false);
    form_.mm_receive->OnLinesAdded = [this](const std::string& lines) { LinesAdded(lines); };
    form_.StatusBar1->OnTextSet = [this](const std::string& text) { StatusSet(text); };
    // The window's failures, and any other error box of the run, are this run's errors.
    form_.OnError = [this](const std::string& text) { ErrorShown(text); };
    Application().SetErrorBox([this](const std::string&, const std::string& text) { ErrorShown(text); });
    LoggerDownload* download = form_.Download1.get();
    QObject::connect(download, &LoggerDownload::dataRequested, &context_, [this] { outcome_.dataRequested = true; });
    QObject::connect(download, &LoggerDownload::ended, &context_, [this](const DownloadEnd& end) { Ended(end); });
    // A packet cut off by the end of the connection is data lost: said, and not a clean end.
    // One that we cut off by ending early is not news.
    form_.OnPacketCut = [this](const std::string& what) {
        if (stopStatus_ < 0)
            ErrorShown(what);
    };
    // A data set sent short is lost, though the download goes on: said and counted.
    form_.OnDataSetCutShort = [this](const std::string& what) {
        ++outcome_.dataSetsCutShort;
        EraseProgressBar();
        status_ << "error: " << what << std::endl;
        ScheduleRefresh();
    };
}

HeadlessRun::~HeadlessRun()
{
    form_.mm_receive->OnLinesAdded = nullptr;
    form_.OnPacketCut = nullptr;
    form_.OnDataSetCutShort = nullptr;
    form_.mm_receive->SetKeepsText(true);
    form_.StatusBar1->OnTextSet = nullptr;
    form_.OnError = nullptr;
    QObject::disconnect(form_.Download1.get(), nullptr, &context_, nullptr);
    Application().SetErrorBox({});
}

int HeadlessRun::Run()
{
    QEventLoop loop;
    loop_ = &loop;
    // A stop that came before the run (while the archive was opened) asks no logger.
    if (stopStatus_ < 0)
        form_.bt_connect->Click();
    clicked_ = true;
    // A click that fails at once (a port that is not a number) has already ended it.
    if (!RunEnded())
        loop.exec();
    loop_ = nullptr;
    refreshQueued_ = false;
    errno = 0;
    log_.flush();
    CheckLogStream();
    EraseProgressBar();
    if (stopStatus_ >= 0)
        return stopStatus_;
    return HeadlessExitStatus(outcome_);
}

void HeadlessRun::Stop(int exitStatus)
{
    outcome_.stopped = true;
    EndEarly(exitStatus);
}

void HeadlessRun::EndEarly(int exitStatus)
{
    if (stopStatus_ < 0)
        stopStatus_ = exitStatus;
    form_.CloseConnection(DownloadEnding::StoppedByUser);
    ScheduleRefresh();
}

void HeadlessRun::LinesAdded(const std::string& lines)
{
    // Standard output may be the same terminal: no line may start behind the bar.
    EraseProgressBar();
    errno = 0;
    log_.write(lines.data(), static_cast<std::streamsize>(lines.size()));
    CheckLogStream();
    ScheduleRefresh();
}

void HeadlessRun::Ended(const DownloadEnd& end)
{
    outcome_.dataRequested = outcome_.dataRequested || end.dataRequested;
    outcome_.accessDenied = end.ending == DownloadEnding::AccessDenied;
    outcome_.noAnswer = end.ending == DownloadEnding::NoAnswer;
    outcome_.errorStatus = end.SocketFailedSilently();
    outcome_.socketError = outcome_.errorStatus ? end.text : std::string();
    ScheduleRefresh();
}

void HeadlessRun::StatusSet(const std::string& text)
{
    // The status line is set again for every data set; only a change is news.
    if (text != lastStatus_) {
        lastStatus_ = text;
        EraseProgressBar();
        status_ << "status: " << text;
        // The window shows the bare word; here the socket's own message says why.
        const DownloadEnd& end = form_.Download1->End();
        if (end.SocketFailed() && form_.Download1->State() == DownloadState::Ended && !end.text.empty() &&
            !lastStatusExplained_) {
            status_ << " (" << end.text << ")";
            lastStatusExplained_ = true;
        }
        status_ << std::endl;
    }
    ScheduleRefresh();
}

void HeadlessRun::ReportError(const std::string& text)
{
    ErrorShown(text);
}

void HeadlessRun::ErrorShown(const std::string& text)
{
    outcome_.errorReported = true;
    EraseProgressBar();
    status_ << "error: " << OneLine(text) << std::endl;
    ScheduleRefresh();
}

void HeadlessRun::CheckLogStream()
{
    // A stream without a buffer is the one that discards the log (--quiet): nothing to fail.
    if (log_ || logFailed_ || log_.rdbuf() == nullptr)
        return;
    // A full disk or a reader that has gone: the log is lost from here on, so the
    // download stops and the run fails.
    logFailed_ = true;
    const std::string reason = errno != 0 ? std::strerror(errno) : "write failed";
    ErrorShown("cannot write standard output: " + reason);
    EndEarly(1);
}

void HeadlessRun::ScheduleRefresh()
{
    if (refreshQueued_)
        return;
    refreshQueued_ = true;
    QTimer::singleShot(0, &context_, [this] { Refresh(); });
}

void HeadlessRun::Refresh()
{
    refreshQueued_ = false;
    errno = 0;
    log_.flush();
    CheckLogStream();
    if (clicked_ && RunEnded()) {
        if (loop_)
            loop_->quit();
        return;
    }
    if (!progressBar_ || !ShowsProgress(form_.Download1->State()))
        return;
    const std::string bar = ProgressBarText(form_.ProgressBar1->Fraction(), ProgressBarWidth);
    if (bar == shownBar_)
        return;
    status_ << '\r' << bar << std::flush;
    shownBar_ = bar;
}

void HeadlessRun::EraseProgressBar()
{
    if (shownBar_.empty())
        return;
    status_ << '\r' << std::string(shownBar_.size(), ' ') << '\r' << std::flush;
    shownBar_.clear();
}

bool HeadlessRun::RunEnded() const
{
    return stopStatus_ >= 0 || form_.Download1->State() == DownloadState::Ended;
}

/*
 * Follows one download from Start to a single `ended` signal. The step methods update the state or
 * the end record, several also emitting a signal. EndWith names the cause at once, but Leave tells
 * it only when no Step is held. Start must come first, since EndWith ignores an idle download or
 * one already told.
 */
#include "download/LoggerDownload.h"

LoggerDownload::LoggerDownload()
{
    qRegisterMetaType<DownloadEnd>();
}

LoggerDownload::~LoggerDownload() = default;

LoggerDownload::Step::Step(LoggerDownload& download) : download_(download)
{
    ++download_.depth_;
}

LoggerDownload::Step::~Step()
{
    // With a disconnect handler run inside a timeout handler, depth_ falls from 2 to 1 here and
    // nothing is told until it reaches 0.
    if (--download_.depth_ != 0)
        return;
    // Also while a handler's failure leaves it: no listener's may end the program then.
    try {
        download_.Leave();
    } catch (...) {
    }
}

void LoggerDownload::Start()
{
    state_ = DownloadState::Connecting;
    end_ = DownloadEnd();
    cause_ = DownloadEnding::None;
    causeText_.clear();
    accessDenied_ = false;
    told_ = false;
    framer_.Clear();
    requestUtcOffset_.reset();
    emit started();
}

void LoggerDownload::Connected()
{
    framer_.Clear();
    requestUtcOffset_.reset();
    if (Running())
        state_ = DownloadState::Connected;
}

void LoggerDownload::Requested(int32_t utcOffset)
{
    requestUtcOffset_ = utcOffset;
}

void LoggerDownload::Checking(uint32_t memorySize, uint32_t memoryProgress)
{
    // A check that comes after the data request does not move the state back.
    if (state_ == DownloadState::Connected || state_ == DownloadState::Connecting)
        state_ = DownloadState::Checking;
    emit checking(memorySize, memoryProgress);
}

void LoggerDownload::RequestedData()
{
    if (Running())
        state_ = DownloadState::DataRequested;
    end_.dataRequested = true;
    emit dataRequested();
}

void LoggerDownload::TookDataSet(const DataSetRecord& row, int32_t utcOffset)
{
    ++end_.dataSets;
    emit dataSetTaken(row, utcOffset);
}

void LoggerDownload::Refused()
{
    accessDenied_ = true;
    emit accessDenied();
}

void LoggerDownload::ReportedError(const std::string& text)
{
    end_.errors = true;
    emit errorReported(QString::fromStdString(text));
}

void LoggerDownload::EndWith(DownloadEnding ending, const std::string& text)
{
    if (told_ || state_ == DownloadState::Idle)
        return;
    // Over at once for whoever asks; told once the handlers that ended it are done.
    if (cause_ == DownloadEnding::None) {
        cause_ = ending;
        causeText_ = text;
        state_ = DownloadState::Ended;
        end_.ending = ending;
        end_.text = text;
    } else if (cause_ == ending && causeText_.empty()) {
        // The same cause named again may supply words the first naming lacked; a different cause
        // changes nothing.
        causeText_ = text;
        end_.text = text;
    }
    if (depth_ == 0)
        Leave();
}

void LoggerDownload::Leave()
{
    if (cause_ == DownloadEnding::None || told_)
        return;
    // Set before the signal, so a listener that holds a Step or calls EndWith does not raise it
    // again.
    told_ = true;
    // A refusal names the end, whatever closed the connection after it.
    const bool refused =
        accessDenied_ && (cause_ == DownloadEnding::ClosedByLogger || cause_ == DownloadEnding::NoAnswer);
    end_.ending = refused ? DownloadEnding::AccessDenied : cause_;
    end_.text = causeText_;
    emit ended(end_);
}

uint8_t* LoggerDownload::ReceiveBuffer(size_t size)
{
    // Only the first call allocates, so a later one must not ask for more; the read handler passes
    // the same constant each time.
    if (!receiveBuffer_)
        receiveBuffer_.reset(new uint8_t[size]);  // left uninitialised
    return receiveBuffer_.get();
}

#pragma once
// One download from the logger as an object that says what happens: its state while it runs
// and, at its end, one of a closed set of endings. The window's handlers tell it each step
// and show it in the designed texts; a run without a window, the archive and the menus
// follow its signals instead of reading the window's button, socket or status line.
// It also keeps what a download needs besides the window's designed socket and no-answer
// timer: the framing of the logger's bytes and the request's UTC offset.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "protocol/PacketFramer.h"
#include "protocol/Packets.h"
#include "records/DataSetTable.h"
#include "records/DownloadEnding.h"

struct DownloadEnd {
    DownloadEnding ending = DownloadEnding::None;
    std::string text;            // the socket's or the failure's own words, where there are any
    bool dataRequested = false;  // the data sets were asked for
    bool errors = false;         // a handler reported an error while it ran
    int64_t dataSets = 0;        // data sets taken

    // The socket refused or lost the connection (its words in `text`).
    bool SocketFailed() const
    {
        return ending == DownloadEnding::Refused || ending == DownloadEnding::ConnectionFailed;
    }
    // ... and nothing but the status line said so: a socket that failed at once was said in
    // an error message already.
    bool SocketFailedSilently() const { return SocketFailed() && !errors; }
    // "ended by the logger: 200,000 data sets", ...: DownloadEndText of this end.
    std::string Text() const { return DownloadEndText(ending, text, dataSets); }
};

enum class DownloadState { Idle, Connecting, Connected, Checking, DataRequested, Ended };

class LoggerDownload : public QObject {
    Q_OBJECT
public:
    LoggerDownload();
    ~LoggerDownload() override;

    DownloadState State() const { return state_; }
    // From the click on Connect until the download has ended.
    bool Running() const { return state_ != DownloadState::Idle && state_ != DownloadState::Ended; }
    bool DataRequested() const { return end_.dataRequested; }
    // The current or last download's end so far (ending None while it runs; named as soon as
    // its cause is, AccessDenied once told).
    const DownloadEnd& End() const { return end_; }

    // The steps, as the window's handlers meet them. A handler that may end the download
    // holds a Step for as long as it runs: the end is told once the outermost one is done,
    // with the first cause named inside them (a timeout's close raises the disconnect handler
    // within it, which does not make it the logger's close).
    class Step {
    public:
        explicit Step(LoggerDownload& download);
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        LoggerDownload& download_;
    };
    void Start();
    // The connection stands: a fresh framing, no request yet.
    void Connected();
    // The request went out with the range read at this UTC offset.
    void Requested(int32_t utcOffset);
    void Checking(uint32_t memorySize, uint32_t memoryProgress);
    void RequestedData();
    void TookDataSet(const DataSetRecord& row, int32_t utcOffset);
    void Refused();  // the logger denied access
    void ReportedError(const std::string& text);
    // Names the cause of the end; the first one named wins. Called inside a Step.
    void EndWith(DownloadEnding ending, const std::string& text = {});

    // The framing of this connection's bytes.
    PacketFramer& Framer() { return framer_; }
    // What one read takes off the connection, kept for the purpose.
    uint8_t* ReceiveBuffer(size_t size);
    // The UTC offset read when this connection's request was built (none before).
    const std::optional<int32_t>& RequestUtcOffset() const { return requestUtcOffset_; }

signals:
    void started();
    void checking(uint32_t memorySize, uint32_t memoryProgress);
    void dataRequested();
    // Each data set the window took, as a row of the table of data sets, with its UTC offset.
    void dataSetTaken(const DataSetRecord& row, int32_t utcOffset);
    void accessDenied();
    void errorReported(const QString& text);
    void ended(const DownloadEnd& end);

private:
    void Leave();

    DownloadState state_ = DownloadState::Idle;
    DownloadEnd end_;
    DownloadEnding cause_ = DownloadEnding::None;
    std::string causeText_;
    bool accessDenied_ = false;
    bool told_ = false;  // the end was told
    int depth_ = 0;
    PacketFramer framer_;
    std::unique_ptr<uint8_t[]> receiveBuffer_;
    std::optional<int32_t> requestUtcOffset_;
};

Q_DECLARE_METATYPE(DownloadEnd)

#pragma once
// What one download run measures, and what both runs share: the requested range and a
// digest of the data sets' log lines, so the window's log can be held to the floor's.
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// The range both runs ask for: wide enough for every record of the simulator, at UTC offset 0.
struct RequestRange {
    std::string day0 = "1", month0 = "1", year0 = "2000", hour0 = "0", minute0 = "0", second0 = "0";
    std::string day1 = "1", month1 = "1", year1 = "2037", hour1 = "0", minute1 = "0", second1 = "0";
    int32_t utcOffset = 0;
};

struct RunResult {
    bool ok = false;
    QString error;
    double wallSeconds = 0;
    // The client's processor time over the same span (user and system, all its threads):
    // a figure that a busy machine disturbs far less than the wall time.
    double cpuSeconds = 0;
    double peakMiB = 0;       // window and headless runs only
    double longestGapMs = 0;  // window run only
    // Window run only, after the download: the log scrolled from its start to its end and
    // painted, all of it selected, and all of it copied to the clipboard.
    double scrollEndMs = 0;
    double selectAllMs = 0;
    double copyMs = 0;
    double findMs = 0;  // and a find through all of it for a text that is not there
    // Window run only, after the download: the chart window opened over every data set and
    // drawn, and the slowest of a few zoom and pan steps, each repainted.
    double chartOpenMs = 0;
    // Following the download: how long after its last data set the chart had taken them all.
    double chartCatchUpSeconds = 0;
    double chartZoomMs = 0;
    double chartPanMs = 0;
    // The data window's table: scrolled to its end and painted; the slowest of a few row
    // selections until the chart's cursor is drawn there; the process's peak memory with the
    // data window open, what opening it added to what was resident, and what the table alone
    // (model and view) adds.
    double tableEndMs = 0;
    double selectCursorMs = 0;
    double dataViewResidentMiB = 0;
    double dataViewAddedMiB = 0;
    double tableAddedMiB = 0;
    uint64_t lines = 0;       // data-set lines
    uint64_t digest = 0;      // over the data-set lines
};

// FNV-1a over lines, each followed by "\n".
class LineDigest {
public:
    void Add(const char* text, size_t size);
    void Add(const std::string& line) { Add(line.data(), line.size()); }
    uint64_t Value() const { return hash_; }
    uint64_t Lines() const { return lines_; }

private:
    uint64_t hash_ = 14695981039346656037ull;
    uint64_t lines_ = 0;
};

// The real window: clicks Connect with the logger at 127.0.0.1:`port` and measures until
// the last of `sets` data sets is in the log.
// With `followChart` the chart window is open before Connect and follows the download.
RunResult RunWindowDownload(quint16 port, quint32 sets, const RequestRange& range, bool followChart = false);

class TForm1;
// After a download: opens the data window over every data set and times it, then a few
// zoom and pan steps with the keys (into result.chart...), the table to its end, and row
// selections that move the cursor.
void MeasureChartHandling(TForm1& form, RunResult& result);

// The floor: a plain loopback reader that only receives the same conversation's bytes.
RunResult RunFloorDownload(quint16 port, quint32 sets, const RequestRange& range);
// A plain loopback reader that also formats every data set's lines into a vector.
RunResult RunFormattingDownload(quint16 port, quint32 sets, const RequestRange& range);

// The client program run headless with its log to the null device (and the CSV file
// `csvPath` unless empty); wallSeconds and peakMiB are the child's.
RunResult RunHeadlessDownload(const QString& program, quint16 port, quint32 sets, const RequestRange& range,
                              const QString& csvPath);

// A flooding logger against the real window (see FloodPeer): unknown packets of 65535
// bytes, or checks of 65535 bytes whose echoes it never reads, `bytes` in all at most.
struct FloodResult {
    bool ok = false;
    QString error;
    double wallSeconds = 0;
    // The client's processor time over the same span (user and system, all its threads):
    // a figure that a busy machine disturbs far less than the wall time.
    double cpuSeconds = 0;
    double peakMiB = 0;
    qint64 bytesSent = 0;  // what the logger handed to its socket
    QString finalStatus;
    std::vector<std::string> statuses;
    uint64_t checks = 0;    // "-> receive LoggerCheck" in the log
    uint64_t dataSets = 0;  // "-> receive LoggerDataSet" in the log
};
FloodResult RunFlood(bool checksNeverRead, qint64 bytes);

#pragma once
// SIGINT and SIGTERM as events on the Qt loop, so that a stopped command line can end
// between two handlers: whole log lines, a flushed log, a closed CSV file.
#include <functional>
#include <memory>

class QSocketNotifier;

class StopSignals {
public:
    // Until destroyed, each SIGINT or SIGTERM calls `stopped` from the event loop with the
    // exit status the shells use for it (130, 143), and at once sets RequestedStop(), which
    // waits for an archive watch. Where there are no such signals (Windows) nothing changes.
    explicit StopSignals(std::function<void(int exitStatus)> stopped);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    std::function<void(int)> stopped_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

#pragma once
// Measures how long the event loop goes without a turn: a 1 ms timer notes the longest
// interval between two of its ticks while it runs.
#include <QElapsedTimer>
#include <QTimer>

class LoopGapMeter {
public:
    LoopGapMeter();

    void Start();
    // Stops ticking; the time since the last tick counts as a gap too.
    void Stop();
    double LongestGapMs() const { return longestNs_ / 1e6; }

private:
    void Tick();

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    qint64 longestNs_ = 0;
};

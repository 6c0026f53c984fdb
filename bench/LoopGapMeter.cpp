/*
 * Keeps the longest time between ticks of a repeating timer, so a blocked event loop shows up as
 * one late tick. Start() clears the earlier figures.
 */
#include "LoopGapMeter.h"

#include <algorithm>

LoopGapMeter::LoopGapMeter()
{
    timer_.setInterval(1);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
}

void LoopGapMeter::Start()
{
    longestNs_ = 0;
    clock_.start();
    lastNs_ = 0;
    timer_.start();
}

void LoopGapMeter::Stop()
{
    // A second Stop() must not add the idle time since the first one as a gap.
    if (!timer_.isActive())
        return;
    Tick();
    timer_.stop();
}

void LoopGapMeter::Tick()
{
    const qint64 now = clock_.nsecsElapsed();
    longestNs_ = std::max(longestNs_, now - lastNs_);
    lastNs_ = now;
}

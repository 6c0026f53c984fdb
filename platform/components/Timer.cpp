#include "platform/components/Timer.h"

#include <QTimer>

#include "platform/components/Application.h"

TTimer::TTimer() : timer_(new QTimer)
{
    // Coarse timers may fire up to 5 % early; a no-answer interval must not.
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setSingleShot(false);
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] {
        Application().Deliver([this] {
            if (OnTimer)
                OnTimer(this);
        }, this);
    });
}

TTimer::~TTimer()
{
    delete timer_;
}

void TTimer::SetInterval(int milliseconds)
{
    interval_ = milliseconds;
    if (enabled_ && interval_ > 0)
        timer_->start(interval_);  // a new interval starts afresh
    else
        timer_->stop();
}

bool TTimer::Enabled() const
{
    return enabled_;
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;  // enabling a running timer leaves its interval counting
    enabled_ = enabled;
    if (enabled_ && interval_ > 0)
        timer_->start(interval_);
    else
        timer_->stop();
}

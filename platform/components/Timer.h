#pragma once
// A repeating timer. Enabling a running timer does not restart its interval.
#include "platform/components/Component.h"

class QTimer;

class TTimer : public TComponent {
public:
    TTimer();
    ~TTimer() override;

    int Interval() const { return interval_; }
    void SetInterval(int milliseconds);
    bool Enabled() const;
    void SetEnabled(bool enabled);

    TNotifyEvent OnTimer;

private:
    QTimer* timer_;
    int interval_ = 1000;
    bool enabled_ = false;
};

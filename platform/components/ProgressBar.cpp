// The progress bar shows the fraction position / maximum on a fixed Qt range, so that no
// 32-bit value is ever out of range and a maximum of 0 never turns it into a busy indicator.
#include <QProgressBar>
#include <QTimer>

#include "platform/components/Controls.h"

namespace {

constexpr int Steps = 10000;

}  // namespace

TProgressBar::TProgressBar(TWinControl* parent) : TWinControl(parent, new QProgressBar)
{
    auto* bar = static_cast<QProgressBar*>(Widget());
    bar->setOrientation(Qt::Horizontal);
    bar->setRange(0, Steps);
    bar->setTextVisible(false);
    bar->setValue(0);
}

void TProgressBar::SetMax(uint32_t max)
{
    max_ = max;
    Show();
}

void TProgressBar::SetPosition(uint32_t position)
{
    position_ = position;
    Show();
}

double TProgressBar::Fraction() const
{
    if (max_ == 0)
        return 0.0;
    if (position_ >= max_)
        return 1.0;
    return static_cast<double>(position_) / static_cast<double>(max_);
}

void TProgressBar::Show()
{
    // QProgressBar repaints at once on every new value; a download sets one per data set,
    // so the bar is brought up to date once per turn of the event loop instead.
    if (showQueued_)
        return;
    showQueued_ = true;
    QTimer::singleShot(0, Widget(), [this] {
        showQueued_ = false;
        static_cast<QProgressBar*>(Widget())->setValue(static_cast<int>(Fraction() * Steps + 0.5));
    });
}

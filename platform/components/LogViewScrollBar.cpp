#include "platform/components/LogViewScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

LogViewScrollBar::LogViewScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

LogViewScrollBar::Look LogViewScrollBar::CurrentLook() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    Look look;
    look.handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    look.atMinimum = value() == minimum();
    look.atMaximum = value() == maximum();
    return look;
}

void LogViewScrollBar::sliderChange(SliderChange change)
{
    if (change == SliderOrientationChange || !paintedValid_) {
        QScrollBar::sliderChange(change);
        return;
    }
    // The log sets a new range and then the value that follows its end: only the state
    // both leave behind is worth a paint, so it is looked at once control is back.
    if (lookQueued_)
        return;
    lookQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            lookQueued_ = false;
            if (!(CurrentLook() == painted_))
                QScrollBar::sliderChange(SliderValueChange);
        },
        Qt::QueuedConnection);
}

void LogViewScrollBar::paintEvent(QPaintEvent* event)
{
    painted_ = CurrentLook();
    paintedValid_ = true;
    QScrollBar::paintEvent(event);
}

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
    // A new range or value that leaves the picture as painted needs no paint.
    if (paintedValid_ && change != SliderOrientationChange && CurrentLook() == painted_)
        return;
    QScrollBar::sliderChange(change);
}

void LogViewScrollBar::paintEvent(QPaintEvent* event)
{
    painted_ = CurrentLook();
    paintedValid_ = true;
    QScrollBar::paintEvent(event);
}

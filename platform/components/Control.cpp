// The base of every control: one owned widget in the parent's client area.
#include "platform/components/Controls.h"

#include "platform/components/TabOrder.h"

TControl::TControl(TWinControl* parent, QWidget* widget) : parent_(parent), widget_(widget)
{
    MarkAsControl(widget);
    if (parent) {
        widget->setParent(parent->ClientWidget());
        // Controls are visible as created, also when the window is already shown.
        widget->show();
    }
}

TControl::~TControl()
{
    delete widget_.data();
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    widget_->setGeometry(left, top, width, height);
}

int TControl::Left() const
{
    return widget_->x();
}

int TControl::Top() const
{
    return widget_->y();
}

int TControl::Width() const
{
    return widget_->width();
}

int TControl::Height() const
{
    return widget_->height();
}

bool TControl::Enabled() const
{
    // The control's own state, whatever its parent's.
    return widget_->isEnabledTo(widget_->parentWidget());
}

void TControl::SetEnabled(bool enabled)
{
    widget_->setEnabled(enabled);
}

void TWinControl::SetTabOrder(int order)
{
    tabOrder_ = order;
    SetTabOrderProperty(Widget(), order);
    TWinControl* root = this;
    while (root->Parent())
        root = root->Parent();
    ApplyTabOrder(root);
}

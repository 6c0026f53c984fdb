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
    // Qt passes the focus of a control being disabled on to the next one in the tab order;
    // here the focus stays with the disabled control (a plain parent holds it meanwhile,
    // taking no keys) and the control has it back when enabled again, unless it was moved
    // since. A group box would hand the focus on to its first field.
    QWidget* holder = widget_->parentWidget();
    while (holder && holder->inherits("QGroupBox"))
        holder = holder->parentWidget();
    if (!enabled && holder && widget_->hasFocus()) {
        holder->setFocus(Qt::OtherFocusReason);
        focusHolder_ = holder;
    }
    widget_->setEnabled(enabled);
    if (enabled && focusHolder_) {
        if (focusHolder_->hasFocus())
            widget_->setFocus(Qt::OtherFocusReason);
        focusHolder_ = nullptr;
    }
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

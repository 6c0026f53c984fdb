#include "platform/components/TabOrder.h"

#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/components/Controls.h"

namespace {

// Set on every control's widget: -1 until a tab order is given.
constexpr const char* TabOrderProperty = "kalvexTabOrder";

int OrderOf(const QWidget* widget)
{
    const int order = widget->property(TabOrderProperty).toInt();
    return order < 0 ? INT_MAX : order;
}

// The focusable controls below `container`, each followed by its own children.
void CollectFocusChain(QWidget* container, std::vector<QWidget*>& chain)
{
    std::vector<QWidget*> controls;
    for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->property(TabOrderProperty).isValid())
            controls.push_back(child);
    }
    // Stable: controls of equal order keep their creation order.
    std::stable_sort(controls.begin(), controls.end(),
                     [](const QWidget* a, const QWidget* b) { return OrderOf(a) < OrderOf(b); });
    for (QWidget* control : controls) {
        if (control->focusPolicy() & Qt::TabFocus)
            chain.push_back(control);
        CollectFocusChain(control, chain);
    }
}

// Makes `second` follow `first` directly in the focus chain.
void Link(QWidget* first, QWidget* second)
{
    if (first->nextInFocusChain() == second)
        return;
    QWidget::setTabOrder(first, second);
    if (first->nextInFocusChain() == second)
        return;
    // Qt leaves the chain alone when only unfocusable widgets (labels) lie between the two;
    // letting the one just before `second` count as focusable for a moment moves it anyway.
    QWidget* before = second->previousInFocusChain();
    if (before == first || before->focusProxy())
        return;
    const Qt::FocusPolicy policy = before->focusPolicy();
    before->setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(first, second);
    before->setFocusPolicy(policy);
}

}  // namespace

void MarkAsControl(QWidget* widget)
{
    widget->setProperty(TabOrderProperty, -1);
}

void SetTabOrderProperty(QWidget* widget, int order)
{
    widget->setProperty(TabOrderProperty, order);
}

void ApplyTabOrder(TWinControl* parent)
{
    std::vector<QWidget*> chain;
    CollectFocusChain(parent->ClientWidget(), chain);
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        Link(chain[i], chain[i + 1]);
}

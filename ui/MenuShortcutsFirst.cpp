#include "ui/MenuShortcutsFirst.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

MenuShortcutsFirst::MenuShortcutsFirst(QList<QAction*> entries, QObject* parent)
    : QObject(parent), entries_(std::move(entries))
{
    // Before any control: the focused one is asked first whether it takes a key itself
    // (QEvent::ShortcutOverride), and only a key it leaves becomes a shortcut.
    QCoreApplication::instance()->installEventFilter(this);
}

void MenuShortcutsFirst::AddWindow(QWidget* window)
{
    windows_.emplace_back(window);
}

bool MenuShortcutsFirst::IsEntryShortcut(const QKeyCombination& keys) const
{
    const QKeySequence pressed(QKeyCombination(keys.keyboardModifiers() & ~Qt::KeypadModifier, keys.key()));
    return std::any_of(entries_.begin(), entries_.end(), [&pressed](const QAction* entry) {
        return entry->isEnabled() && entry->shortcuts().contains(pressed);
    });
}

bool MenuShortcutsFirst::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
        return false;
    const QWidget* window = static_cast<QWidget*>(watched)->window();
    const bool ours = std::any_of(windows_.begin(), windows_.end(),
                                  [window](const QPointer<QWidget>& w) { return w == window; });
    if (!ours || !IsEntryShortcut(static_cast<QKeyEvent*>(event)->keyCombination()))
        return false;
    // Not taken by the control: the key goes on to the shortcut.
    event->ignore();
    return true;
}

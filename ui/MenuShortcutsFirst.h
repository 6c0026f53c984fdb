#pragma once
// Lets a set of menu entries answer their shortcuts wherever the focus is in the windows they
// belong to: a focused control does not get to take those keys as its own first (with X11's
// key bindings an edit field, and the log, read Ctrl+E as "end of line").
#include <QList>
#include <QObject>
#include <QPointer>

#include <vector>

class QAction;
class QWidget;

class MenuShortcutsFirst : public QObject {
public:
    // Watches every key the application delivers for as long as it lives.
    explicit MenuShortcutsFirst(QList<QAction*> entries, QObject* parent = nullptr);

    // The entries' shortcuts go first in `window` too (the entries must be added to it).
    void AddWindow(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsEntryShortcut(const QKeyCombination& keys) const;

    QList<QAction*> entries_;
    std::vector<QPointer<QWidget>> windows_;
};

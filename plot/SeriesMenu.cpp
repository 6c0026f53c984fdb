/*
 * Sorts the chart's traces by kind into submenus and turns ticks into calls of the owner's show
 * callback. The submenus are built once, in the constructor; which traces are shown is not stored
 * here but asked through isShown_ whenever a submenu opens. Each entry carries its trace's name in
 * the "trace" property, so SetLabels can change the text without losing the link to the trace. The
 * submenu handles clicks and choosing keys on marked entries itself, before QMenu would close it.
 */
#include "plot/SeriesMenu.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace {

// A menu whose entries marked so act without closing it.
class StayOpenMenu : public QMenu {
public:
    using QMenu::QMenu;

    static constexpr const char* KeepsOpen = "keepsMenuOpen";

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Returning without calling QMenu is what keeps the menu open; passing the release on as
        // well would act on the entry again.
        if (TriggerKeepingOpen(actionAt(event->position().toPoint())))
            return;
        QMenu::mouseReleaseEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const bool choose = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                            event->key() == Qt::Key_Space;
        if (choose && TriggerKeepingOpen(activeAction()))
            return;
        QMenu::keyPressEvent(event);
    }

private:
    bool TriggerKeepingOpen(QAction* action)
    {
        // Null means that no entry is under the mouse or active; it is left to QMenu, as are
        // disabled and unmarked entries.
        if (!action || !action->isEnabled() || !action->property(KeepsOpen).toBool())
            return false;
        // For a checkable entry this flips the tick first, so the handlers of triggered receive
        // the new state.
        action->trigger();
        return true;
    }
};

struct TraceGroup {
    const char* title;
    std::vector<TraceSource::Kind> kinds;
};

}  // namespace

SeriesMenu::SeriesMenu(const std::vector<TraceSource>& sources, ShowTraces show, IsShown isShown, QWidget* parent)
    : QMenu(QStringLiteral("Series"), parent), show_(std::move(show)), isShown_(std::move(isShown))
{
    using Kind = TraceSource::Kind;
    const TraceGroup groups[] = {{"Counters", {Kind::Counter}},
                            {"Error counters", {Kind::ErrorCounter}},
                            {"Outputs", {Kind::Output}},
                            {"Inputs", {Kind::Input}},
                            {"Alarms", {Kind::Alarm}}};
    for (const TraceGroup& group : groups) {
        std::vector<TraceSource> members;
        // Keeps the order of the sources within a group; a source whose kind is in no group gets
        // no entry.
        std::copy_if(sources.begin(), sources.end(), std::back_inserter(members), [&group](const TraceSource& source) {
            return std::find(group.kinds.begin(), group.kinds.end(), source.kind) != group.kinds.end();
        });
        AddGroup(QString::fromLatin1(group.title), members);
    }
}

void SeriesMenu::AddGroup(const QString& title, const std::vector<TraceSource>& sources)
{
    // Owned through its parent, as addMenu does not take ownership of a menu.
    auto* group = new StayOpenMenu(title, this);
    group->setObjectName(QStringLiteral("series-group-") + title);
    addMenu(group);

    std::vector<std::string> names;
    for (const TraceSource& source : sources)
        names.push_back(source.Name());
    for (const bool shown : {true, false}) {
        QAction* all = group->addAction(shown ? QStringLiteral("Show All") : QStringLiteral("Hide All"));
        all->setObjectName(QStringLiteral("series-") + (shown ? QStringLiteral("show-all-") : QStringLiteral("hide-all-")) + title);
        all->setProperty(StayOpenMenu::KeepsOpen, true);
        // The names are captured by value, since the local list is gone when the action fires.
        // setChecked emits toggled but not triggered, so show_ runs once for the whole group.
        connect(all, &QAction::triggered, this, [this, group, names, shown] {
            for (QAction* entry : group->actions())
                if (entry->isCheckable())
                    entry->setChecked(shown);
            show_(names, shown);
        });
    }
    group->addSeparator();
    for (const std::string& name : names) {
        QAction* entry = group->addAction(QString::fromStdString(name));
        entry->setObjectName(QStringLiteral("series-") + QString::fromStdString(name));
        entry->setProperty("trace", QString::fromStdString(name));
        entry->setCheckable(true);
        entry->setChecked(true);
        entry->setProperty(StayOpenMenu::KeepsOpen, true);
        // Only the user's ticks: Show All and Hide All set the ticks without one call each.
        connect(entry, &QAction::triggered, this, [this, name](bool shown) { show_({name}, shown); });
    }
    // The ticks follow what is shown, however it was switched.
    connect(group, &QMenu::aboutToShow, this, [this, group] {
        for (QAction* entry : group->actions())
            if (entry->isCheckable())
                entry->setChecked(isShown_(entry->property("trace").toString().toStdString()));
    });
}

QMenu* SeriesMenu::Group(const QString& title) const
{
    // Matches the submenu's title, which SetLabels leaves alone, so a group is still found after
    // its entries are renamed.
    for (QAction* action : actions())
        if (action->menu() && action->menu()->title() == title)
            return action->menu();
    return nullptr;
}

void SeriesMenu::SetLabels(const std::function<QString(const std::string& trace)>& label)
{
    for (QAction* groupAction : actions()) {
        if (!groupAction->menu())
            continue;
        for (QAction* entry : groupAction->menu()->actions()) {
            // Show All, Hide All and the separator have no such property and keep their text. A
            // label "A&B" is set as "A&&B".
            const QVariant trace = entry->property("trace");
            if (trace.isValid())  // '&' would mark a shortcut key: a name shows it as written
                entry->setText(label(trace.toString().toStdString()).replace(QLatin1Char('&'), QStringLiteral("&&")));
        }
    }
}

#pragma once
// The chart's Series menu: a submenu for each group of traces (Counters, Error counters,
// Outputs, Inputs, Alarms) with Show All and Hide All, then one entry per trace to tick. A
// submenu stays open while entries are ticked, so several can be switched in one go.
#include <QMenu>

#include <functional>
#include <string>
#include <vector>

#include "plot/TraceSource.h"

class SeriesMenu : public QMenu {
    Q_OBJECT
public:
    // Shows (true) or hides the traces of these names.
    using ShowTraces = std::function<void(const std::vector<std::string>& names, bool shown)>;
    // Whether the trace of this name is shown.
    using IsShown = std::function<bool(const std::string& name)>;

    SeriesMenu(const std::vector<TraceSource>& sources, ShowTraces show, IsShown isShown, QWidget* parent = nullptr);

    // The group's submenu by its title ("Alarms"), or null.
    QMenu* Group(const QString& title) const;
    // Names each trace's entry: `label` of the trace's name ("Outputs.3"), as written.
    void SetLabels(const std::function<QString(const std::string& trace)>& label);

private:
    void AddGroup(const QString& title, const std::vector<TraceSource>& sources);

    ShowTraces show_;
    IsShown isShown_;
};

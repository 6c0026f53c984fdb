// The data window's commands: the toolbar, and a menu bar that lists every command with its
// shortcut, and the keys that move between the window's parts.
#include "dataview/DataWindow.h"

#include <QAction>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QShortcut>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "dataview/ChartView.h"
#include "dataview/CursorPanel.h"
#include "dataview/DataContext.h"
#include "dataview/DataSetModel.h"
#include "dataview/FindBar.h"
#include "dataview/ReportHeader.h"
#include "dataview/StatisticsPanel.h"
#include "platform/components/Application.h"
#include "plot/ChartPage.h"
#include "plot/SeriesMenu.h"

// Puts the toolbar into the layout and ends by building the menu bar, which looks up the actions
// made here by object name. The table and the statistics panel must exist before this runs, and
// the chart too, since the menus take its series menu.
void DataWindow::BuildToolBar(QVBoxLayout* layout)
{
    auto* bar = new QToolBar(this);
    showChart_ = bar->addAction(QStringLiteral("Chart"));
    showChart_->setObjectName(QStringLiteral("show-chart"));
    showChart_->setShortcut(QKeySequence(QStringLiteral("Ctrl+1")));
    showChart_->setCheckable(true);
    // Checked before toggled is connected, so the starting state does not run ShowChart while the
    // window is still being built. The table's toggle keeps the same order.
    showChart_->setChecked(true);
    connect(showChart_, &QAction::toggled, this, &DataWindow::ShowChart);
    showTable_ = bar->addAction(QStringLiteral("Table"));
    showTable_->setObjectName(QStringLiteral("show-table"));
    showTable_->setShortcut(QKeySequence(QStringLiteral("Ctrl+2")));
    showTable_->setCheckable(true);
    showTable_->setChecked(true);
    connect(showTable_, &QAction::toggled, this, &DataWindow::ShowTable);
    bar->addAction(&statistics_->ToggleAction());
    AddUtcToggle(*bar);
    bar->addSeparator();

    // Makes one button: the name is what the menus find it by, and the shortcut is spelled out in
    // the tooltip, as in "Channels... (Ctrl+Shift+C)".
    const auto add = [this, bar](const QString& text, const char* name, const QKeySequence& keys,
                                 std::function<void()> handler) {
        QAction* action = bar->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(keys);
        action->setToolTip(text + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + QLatin1Char(')'));
        // The handler is captured by value, because the parameter is gone by the time the button
        // is pressed.
        connect(action, &QAction::triggered, this, [handler] { Application().Deliver(handler); });
        return action;
    };
    add(QStringLiteral("Open..."), "open-file", QKeySequence::Open, [this] {
        if (const auto path = OpenFileDialog())
            OpenFile(*path);
    });
    add(QStringLiteral("Open Archive..."), "open-archive", QKeySequence(QStringLiteral("Ctrl+Shift+O")), [this] { OpenArchive(); });
    // The toolbar and the File menu both show this menu's one action, so a single setVisible hides
    // or shows the entry in both. It starts hidden.
    earlier_ = new QMenu(QStringLiteral("Earlier Downloads"), this);
    earlier_->menuAction()->setObjectName(QStringLiteral("earlier-downloads"));
    earlier_->menuAction()->setVisible(false);
    bar->addAction(earlier_->menuAction());
    add(QStringLiteral("Go to Time..."), "go-to-time", QKeySequence(QStringLiteral("Ctrl+G")), [this] {
        if (const auto text = GoToTimeDialog())
            GoToTime(*text);
    });
    // With this context the key counts only while the focus is in a widget that holds the action,
    // or in a child of one. That is why the action is also added to the table: without it, the
    // copy key would do nothing there.
    QAction* copy = add(QStringLiteral("Copy Rows"), "copy-rows", QKeySequence::Copy, [this] { CopySelection(); });
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    tableView_->addAction(copy);
    add(QStringLiteral("Export Selection as CSV..."), "export-selection", QKeySequence(QStringLiteral("Ctrl+Shift+E")), [this] {
        // The rows are needed here only for the suggested file name: with nothing selected, the
        // name takes the range of the whole table. ExportSelection is given just the path.
        const auto rows = RowsOfRuns(SelectedRows());
        const DataRange range = rows ? RangeOf(table_, rows->first, rows->second, Zone())
                                     : RangeOf(table_, table_.Size(), Zone());
        const auto path = ExportSelectionDialog(SuggestedFileName(Device(), range, QStringLiteral("csv")));
        if (path)
            ExportSelection(*path);
    });
    add(QStringLiteral("Print..."), "print", QKeySequence::Print, [this] {
        QPrinter printer(QPrinter::HighResolution);
        // The page layout and the document name are set before the dialog opens, so it starts from
        // them. A cancelled dialog prints nothing.
        printer.setPageLayout(ReportPageLayout(QLocale()));
        printer.setDocName(chart_->ExportTitle());
        if (PrintDialog(printer))
            Print(printer);
    });
    add(QStringLiteral("Report Header..."), "report-header", QKeySequence(QStringLiteral("Ctrl+Shift+H")), [this] {
        if (const auto header = ReportHeaderDialog(Header()))
            SetReportHeader(*header);
    });
    add(QStringLiteral("Channels..."), "channels", QKeySequence(QStringLiteral("Ctrl+Shift+C")), [this] { OpenChannelsDialog(); });
    layout->addWidget(bar);
    // Last, because a name looked up before its action exists would be left out of the menus.
    BuildMenuBar(*layout);
}


// Fills the menus in two ways: put lists an action that already exists, command makes one that has
// no button. The chart and the earlier downloads menu are used at once, the find bar only when a
// command runs.
void DataWindow::BuildMenuBar(QVBoxLayout& layout)
{
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("data-menu"));
    // Every command is an action the toolbars already hold: the menus list the same objects.
    const auto put = [this](QMenu* menu, const char* name) {
        // The search goes through all the window's descendants, so an action held by a toolbar or
        // panel is found as well. A name that matches nothing is skipped without a word: renaming
        // an action's object drops it from its menu.
        if (QAction* action = findChild<QAction*>(QLatin1String(name)))
            menu->addAction(action);
    };
    const auto command = [this](const QString& text, const char* name, const QKeySequence& keys,
                                std::function<void()> handler) {
        auto* action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(keys);
        // Held by the window itself as well as by a menu, so the shortcut works wherever in the
        // window the focus is.
        addAction(action);
        connect(action, &QAction::triggered, this, [handler] { Application().Deliver(handler); });
        return action;
    };

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    put(file, "open-file");
    put(file, "open-archive");
    file->addMenu(earlier_);
    // A key of its own for the submenu above, which pops up at the middle of the window. While the
    // menu is empty the key does nothing.
    file->addAction(command(QStringLiteral("Earlier Downloads..."), "earlier-downloads-popup",
                            QKeySequence(QStringLiteral("Ctrl+Shift+D")), [this] {
                                if (!earlier_->isEmpty())
                                    earlier_->popup(mapToGlobal(rect().center()));
                            }));
    file->addSeparator();
    AddViewCommands(*file);
    file->addSeparator();
    put(file, "export-chart");
    put(file, "export-selection");
    put(file, "print");
    file->addSeparator();
    file->addAction(command(QStringLiteral("Close"), "close-window", QKeySequence::Close, [this] { close(); }));

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    put(edit, "copy-rows");
    put(edit, "go-to-time");
    edit->addSeparator();
    edit->addAction(command(QStringLiteral("Find..."), "find", QKeySequence(QStringLiteral("Ctrl+F")), [this] { find_->Open(); }));
    // With nothing to find yet, the bar opens to take it.
    const auto step = [this](bool forward) {
        // Blanks alone count as nothing: F3 with only spaces in the field opens the bar instead of
        // searching.
        if (find_->Field().text().trimmed().isEmpty())
            find_->Open();
        else if (forward)
            find_->FindNext();
        else
            find_->FindPrevious();
    };
    edit->addAction(command(QStringLiteral("Find Next"), "find-next", QKeySequence(Qt::Key_F3), [step] { step(true); }));
    edit->addAction(command(QStringLiteral("Find Previous"), "find-previous", QKeySequence(Qt::SHIFT | Qt::Key_F3),
                            [step] { step(false); }));

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    put(view, "show-chart");
    put(view, "show-table");
    put(view, "show-statistics");
    // The toggle was made without a shortcut. Setting it on the shared action serves the button
    // and the menu entry together.
    if (QAction* utc = findChild<QAction*>(QStringLiteral("show-utc")))
        utc->setShortcut(QKeySequence(QStringLiteral("Ctrl+U")));
    put(view, "show-utc");
    view->addSeparator();
    put(view, "fit-all");
    if (QAction* fold = findChild<QAction*>(QStringLiteral("fold-constant-bits")))
        fold->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    put(view, "fold-constant-bits");
    view->addMenu(chart_->Series());
    view->addAction(command(QStringLiteral("Series..."), "series-popup", QKeySequence(QStringLiteral("Ctrl+Shift+R")),
                            [this] { chart_->Series()->popup(chart_->mapToGlobal(chart_->rect().topLeft())); }));
    view->addSeparator();
    view->addAction(command(QStringLiteral("Next Part"), "next-part", QKeySequence(Qt::Key_F6), [this] { MoveFocus(1); }));
    view->addAction(
        command(QStringLiteral("Previous Part"), "previous-part", QKeySequence(Qt::SHIFT | Qt::Key_F6), [this] { MoveFocus(-1); }));
    // Ctrl+Tab does the same, as in other programs' windows of several parts.
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this, [this] { MoveFocus(1); });
    // Qt reports Tab with Shift held as Backtab, so a shortcut on Key_Tab with Shift would not be
    // the one to match.
    new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this, [this] { MoveFocus(-1); });

    // M alone: a marker is placed while the eyes stay on the chart.
    QMenu* markers = bar->addMenu(QStringLiteral("&Markers"));
    markers->addAction(command(QStringLiteral("Add Marker..."), "add-marker", QKeySequence(Qt::Key_M), [this] { AddMarker(); }));
    markers->addAction(command(QStringLiteral("Markers..."), "markers-list", QKeySequence(QStringLiteral("Ctrl+M")),
                               [this] { OpenMarkersList(); }));
    markers->addAction(command(QStringLiteral("Reload Markers"), "reload-markers", QKeySequence(Qt::Key_F5),
                               [this] { ReloadMarkers(); }));

    QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
    put(tools, "channels");
    put(tools, "report-header");
    // A layout keeps its menu bar above its own items, so this one sits over the toolbar although
    // the toolbar was added first.
    layout.setMenuBar(bar);
}

// The order of this list is the order F6 walks through. A part that is hidden, or whose parent is,
// is left out, so the focus cannot land on something unseen.
std::vector<QWidget*> DataWindow::Parts() const
{
    std::vector<QWidget*> parts;
    // The casts give the list one element type, which the braces need to be deduced. The
    // statistics panel is looked up by name and may come back null.
    for (QWidget* part : {static_cast<QWidget*>(chart_), static_cast<QWidget*>(tableView_),
                          static_cast<QWidget*>(&chart_->Panel()), findChild<QWidget*>(QStringLiteral("statistics-panel"))})
        if (part && part->isVisible())
            parts.push_back(part);
    return parts;
}

// Moves the focus by step, 1 or -1, among the visible parts and wraps round at both ends.
void DataWindow::MoveFocus(int step)
{
    const std::vector<QWidget*> parts = Parts();
    if (parts.empty())
        return;
    // The part that holds the focus now, or the one before the first.
    int at = -1;
    // The focus is usually on a child of a part, hence the ancestor test. The loop does not stop
    // at the first match: if one part lies inside another, the one later in the list wins.
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i] == focusWidget() || parts[i]->isAncestorOf(focusWidget()))
            at = static_cast<int>(i);
    const int count = static_cast<int>(parts.size());
    // The remainder of a negative number is negative in C++, so count is added before the second
    // one. With three parts, going back from 0 gives -1, then 2. With no part focused, forward
    // starts at 0 and back at 2.
    const int next = at < 0 ? (step > 0 ? 0 : count - 1) : ((at + step) % count + count) % count;
    parts[static_cast<size_t>(next)]->setFocus(Qt::TabFocusReason);
}

// The bar reaches the window only through the functions set here. ApplyZone uses the bar without a
// check, so it must be built before a zone is first applied.
QWidget* DataWindow::BuildFindBar()
{
    find_ = new FindBar(table_, this);
    find_->Rows = [this] {
        model_->AnnounceNow();  // what has arrived is searched, as Go to Time takes it
        return static_cast<size_t>(model_->rowCount());
    };
    // The current row, which is not the same as the selection; with no current row there is no
    // value.
    find_->ChosenRow = [this]() -> std::optional<size_t> {
        const QModelIndex current = tableView_->currentIndex();
        return current.isValid() ? std::optional<size_t>(static_cast<size_t>(current.row())) : std::nullopt;
    };
    find_->Go = [this](size_t row) { SelectRow(row); };
    find_->Channels = [this] { return chart_->Channels(); };
    // The model's zone to begin with; later changes come through ApplyZone.
    find_->SetZone(Zone());
    return find_;
}

/*
 * Holds a chart and a table view over one table of data sets and passes each change on one side to
 * the other. New rows come through the model: its signals scroll the table and rewrite the status
 * line and title. A row made current moves the chart's cursor, and a moved cursor makes its row
 * current, with `syncing_` stopping the echo between the two. Save messages and refusals go
 * through Say to the right half of the status line. The functions at the end build windows that
 * own their table.
 */
#include "dataview/DataWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <stdexcept>

#include "dataview/ChannelsPlace.h"
#include "dataview/GoToTimeDialog.h"
#include "dataview/MarkersPlace.h"
#include "dataview/ChartView.h"
#include "dataview/DataContext.h"
#include "dataview/DataSetModel.h"
#include "dataview/OpenArchiveDialog.h"
#include "dataview/ReportHeader.h"
#include "dataview/StatisticsPanel.h"
#include "platform/components/Application.h"
#include "platform/runtime/ProgramSettings.h"
#include "plot/ChartPage.h"
#include "plot/CursorPair.h"
#include "plot/TraceSource.h"
#include "records/AtomicSave.h"
#include "records/DataSetCsvReader.h"

// The order matters: BuildTable needs the model, the statistics need the table's selection model,
// and the settings can only be restored once both sides are in the splitter. Refresh comes last
// because it writes to the labels and the chart.
DataWindow::DataWindow(const DataSetTable& table, QWidget* parent) : QWidget(parent), table_(table)
{
    resize(1300, 800);
    model_ = new DataSetModel(table_, this);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("data-splitter"));
    chart_ = new ChartView(table_, splitter_);
    tableView_ = new QTableView(splitter_);
    splitter_->addWidget(chart_);
    splitter_->addWidget(tableView_);
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 2);
    splitter_->setChildrenCollapsible(false);
    BuildTable();
    // Follows the selection model that the view got with its model in BuildTable. Giving the view
    // another model later would create a new selection model, which the panel would not follow.
    statistics_ = new StatisticsPanel(table_, *model_, this);
    statistics_->FollowSelection(*tableView_->selectionModel(), [this] { return SelectedRows(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    BuildToolBar(layout);
    layout->addWidget(statistics_->BelowOf(splitter_), 1);
    layout->addWidget(BuildFindBar());
    auto* statusLine = new QHBoxLayout;
    held_ = new QLabel(this);
    held_->setObjectName(QStringLiteral("data-held"));
    saved_ = new QLabel(this);
    saved_->setObjectName(QStringLiteral("data-saved"));
    saved_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Ignored takes the text's width out of the layout, so a long path is cut off instead of
    // forcing the window wider.
    saved_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusLine->addWidget(held_);
    statusLine->addWidget(saved_, 1);
    layout->addLayout(statusLine);

    // The leading `::` picks the dialog class; the plain name is this member. The check gives an
    // empty text for a valid time and the refusal otherwise.
    GoToTimeDialog = [this]() -> std::optional<QString> {
        ::GoToTimeDialog dialog(this, GoToTimeSuggestion(), [this](const QString& text) {
            return ReadZoneTime(text, Zone()) ? QString() : NotATimeText(text);
        });
        return dialog.exec() == QDialog::Accepted ? std::optional<QString>(dialog.Text()) : std::nullopt;
    };
    ExportSelectionDialog = [this](const QString& suggested) -> std::optional<QString> {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Export Selection as CSV"), suggested,
                                                          QStringLiteral("CSV (*.csv)"));
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    };
    OpenFileDialog = [this]() -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open"), QString(), QStringLiteral("CSV (*.csv)"));
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    };
    SetReportDialogs();
    SetMarkerDialogs();
    SetViewDialogs();
    chart_->Saved = [this](const QString& path) { Saved(table_.Size(), path); };
    connect(&chart_->Cursors(), &CursorPair::Moved, this, &DataWindow::CursorsMoved);
    RestoreSettings();
    Refresh();
}

// Covers a window destroyed without being closed, which gets no close event. The child widgets
// still exist here, since QWidget's destructor deletes them later.
DataWindow::~DataWindow()
{
    SaveSettings();
}

void DataWindow::BuildTable()
{
    tableView_->setObjectName(QStringLiteral("data-table"));
    tableView_->setModel(model_);
    tableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tableView_->setWordWrap(false);
    // Tab leaves the table for the next part of the window; the arrows move among the cells.
    tableView_->setTabKeyNavigation(false);
    tableView_->setAlternatingRowColors(true);
    // Rows of one height, never measured one by one: a million rows cost nothing to lay out.
    tableView_->verticalHeader()->hide();
    tableView_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tableView_->verticalHeader()->setDefaultSectionSize(tableView_->fontMetrics().height() + 4);
    FitColumns();
    connect(tableView_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { RowChosen(current); });
    // Following a download: the view stays where the user scrolled unless it was at the end.
    connect(model_, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
        // Asked before the rows go in: afterwards the maximum may have grown, say from 500 to 520,
        // and a bar left at 500 would look scrolled up. An empty table has 0 for both and counts
        // as at its end.
        const QScrollBar* bar = tableView_->verticalScrollBar();
        wasAtEnd_ = bar->value() >= bar->maximum();
    });
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] {
        if (wasAtEnd_)
            tableView_->scrollToBottom();
        Refresh();
    });
    // A new download in the window: what the line said of the old table is no longer so.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        Say(QString());
        Refresh();
    });
}

QString DataWindow::Device() const
{
    return DeviceName ? DeviceName() : QStringLiteral("Data sets");
}

void DataWindow::Refresh()
{
    // Counts the model's rows, not the table's: with 1000 rows in the table and 950 announced, the
    // texts speak of the 950 that can be seen.
    const DataRange range = RangeOf(table_, static_cast<size_t>(model_->rowCount()), Zone());
    held_->setText(StatusText(range));
    const QString device = Device();
    chart_->SetDevice(device);
    setWindowTitle(WindowTitleText(device, range) + QStringLiteral(" - ") + QString::fromLatin1(ProgramTitle));
    // The rows the markers mark, among those shown now.
    if (!markers_.Empty())
        ShowMarkerRows();
}

QString DataWindow::StatusLineText() const
{
    return held_->text();
}

QString DataWindow::SavedText() const
{
    return saved_->text();
}

// Refresh runs here even when no row was waiting. OwnedDataWindow relies on that to get its name
// into the title.
void DataWindow::CatchUp()
{
    model_->AnnounceNow();
    chart_->ReplotNow();
    Refresh();
}

// A row the model has not announced yet has no valid index and is ignored. Making the row current
// also runs RowChosen, which moves the chart.
void DataWindow::SelectRow(size_t row)
{
    const QModelIndex index = model_->index(static_cast<int>(row), 0);
    if (!index.isValid())
        return;
    tableView_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tableView_->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void DataWindow::RowChosen(const QModelIndex& current)
{
    if (syncing_ || !current.isValid())
        return;
    const auto row = static_cast<size_t>(current.row());
    // While this is set, a cursor move caused by ShowTime still updates the marks and the
    // statistics in CursorsMoved, but leaves the table's selection alone.
    syncing_ = true;
    chart_->ShowTime(ChartTime(table_.Row(row)));
    syncing_ = false;
}

void DataWindow::CursorsMoved()
{
    const CursorPair& cursors = chart_->Cursors();
    const auto rows = static_cast<size_t>(model_->rowCount());
    const std::optional<size_t> first = cursors.First() ? RowAtOrBefore(table_, *cursors.First(), rows) : std::nullopt;
    const std::optional<size_t> second = cursors.Second() ? RowAtOrBefore(table_, *cursors.Second(), rows) : std::nullopt;
    // Done before the `syncing_` check, so the marks follow a cursor that was moved from the table
    // too. With only one cursor placed, the marks are removed.
    model_->SetMarked(first && second ? std::optional(std::make_pair(*first, *second)) : std::nullopt);
    statistics_->SetCursorRows(first && second ? std::optional(std::make_pair(*first, *second)) : std::nullopt);
    // A cursor that stays within the same row changes nothing, so small mouse moves neither select
    // again nor scroll. With no current row the index gives -1, which matches no row.
    if (syncing_ || !first || tableView_->currentIndex().row() == static_cast<int>(*first))
        return;
    syncing_ = true;
    const QModelIndex index = model_->index(static_cast<int>(*first), 0);
    // Rows the user picked (to copy, export or print them) stay selected while the mouse
    // crosses the chart: the cursor's row then only becomes the current one.
    const bool picked = RowCount(SelectedRows()) > 1;
    tableView_->selectionModel()->setCurrentIndex(
        index, picked ? QItemSelectionModel::NoUpdate : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tableView_->scrollTo(index);
    syncing_ = false;
}

RowRuns DataWindow::SelectedRows() const
{
    RowRuns runs;
    for (const QItemSelectionRange& range : tableView_->selectionModel()->selection())
        runs.emplace_back(static_cast<size_t>(range.top()), static_cast<size_t>(range.bottom()));
    // Sorted by first row, each run needs comparing only with the last merged one.
    std::sort(runs.begin(), runs.end());
    // Ranges of one row each column, or overlapping ones: one run per stretch of rows.
    RowRuns merged;
    // The + 1 joins neighbours too: (0,0), (0,0), (1,3), (5,6) become (0,3), (5,6). The larger end
    // is kept because a run may lie inside the one before: (2,9) then (4,5) stays (2,9).
    for (const auto& run : runs)
        if (!merged.empty() && run.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, run.second);
        else
            merged.push_back(run);
    return merged;
}

bool DataWindow::GoToTime(const QString& text)
{
    const std::optional<double> time = ReadZoneTime(text, Zone());
    if (!time) {
        Say(NotATimeText(text), true);
        return false;
    }
    // Clears only its own earlier refusal; a message about a save stays.
    if (saidNotATime_)
        Say(QString());
    // Announced first, so that rows which have just arrived are searched and SelectRow finds an
    // index for them. The result is true even when no row is found: it only tells that the text
    // was a time.
    model_->AnnounceNow();
    if (const auto row = RowForTime(table_, *time, static_cast<size_t>(model_->rowCount())))
        SelectRow(*row);
    return true;
}

// Unlike ExportSelection, does not widen an empty selection to all rows.
void DataWindow::CopySelection()
{
    QApplication::clipboard()->setText(RowsAsTsv(table_, SelectedRows(), Zone()));
}

void DataWindow::ExportSelection(const QString& path)
{
    RowRuns runs = SelectedRows();
    // Both ends of a run are included: 500 rows give 0 to 499. The check for an empty table keeps
    // the unsigned `Size() - 1` from wrapping round at 0.
    if (runs.empty() && !table_.Empty())
        runs.emplace_back(0, table_.Size() - 1);
    // Nothing is caught here: should the save throw, the caller gets the exception and the status
    // line keeps its old text.
    SaveAtomically(path, [this, &runs](QIODevice& file) { return WriteRowsCsv(table_, runs, file); });
    Saved(RowCount(runs), path);
}

DataWindow* DataWindow::OpenFile(const QString& path)
{
    try {
        // Released from the unique_ptr because the window deletes itself on closing; the pointer
        // returned is valid only until then.
        DataWindow* opened = OpenCsvWindow(path, channelsPlace_).release();
        opened->setAttribute(Qt::WA_DeleteOnClose);
        opened->show();
        return opened;
    } catch (const std::exception& error) {
        Say(QStringLiteral("Not opened: ") + QString::fromUtf8(error.what()));  // it names the file
        return nullptr;
    }
}

OpenArchiveDialog* DataWindow::OpenArchive()
{
    auto* dialog = new OpenArchiveDialog(this);
    // The window knows what it was read from, to save its view.
    dialog->Show = [dialog](std::shared_ptr<const DataSetTable> table, const QString& device,
                            const std::shared_ptr<ChannelsPlace>& place, const std::shared_ptr<MarkersPlace>& markers) {
        OwnedDataWindow* window = ShowArchiveWindow(std::move(table), device, place, markers);
        window->SetSource(dialog->Reading());
        return window;
    };
    dialog->SetZone(Zone());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Returns at once, with the dialog still open. It is deleted when closed, or with this window
    // as its parent, so callers must not keep the pointer longer.
    dialog->open();
    return dialog;
}

void DataWindow::ShowChart(bool shown)
{
    chart_->setVisible(shown);
    // Hiding the last side switches the other one on through its action. Setting an action to the
    // state it already has emits no toggle signal, so the final line cannot start a loop.
    if (!shown && !showTable_->isChecked())
        showTable_->setChecked(true);
    showChart_->setChecked(shown);
}

void DataWindow::ShowTable(bool shown)
{
    tableView_->setVisible(shown);
    if (!shown && !showChart_->isChecked())
        showChart_->setChecked(true);
    showTable_->setChecked(shown);
}

void DataWindow::Saved(size_t dataSets, const QString& path)
{
    // The three values are filled in together by one `arg` call, so a path that itself contains
    // "%1" is left as it is.
    Say(QStringLiteral("Saved %1 data set%2 to %3")
            .arg(CountText(dataSets), dataSets == 1 ? QString() : QStringLiteral("s"), QDir::toNativeSeparators(path)));
}

void DataWindow::Say(const QString& text, bool notATime)
{
    saved_->setText(text);
    // Set with every text, so that any later message ends the refusal and GoToTime will not wipe
    // it.
    saidNotATime_ = notATime;
}

QString DataWindow::GoToTimeSuggestion() const
{
    // The first cursor's time, else the chosen row's: where the user is looking.
    std::optional<double> time = chart_->Cursors().First();
    const QModelIndex current = tableView_->currentIndex();
    // The bound is the table's own size, since Row reads from the table and not from the model.
    if (!time && current.isValid() && static_cast<size_t>(current.row()) < table_.Size())
        time = ChartTime(table_.Row(static_cast<size_t>(current.row())));
    return time ? GoToTimeText(*time, Zone()) : QString();
}

void DataWindow::RestoreSettings()
{
    QSettings settings(SettingsOrganization, SettingsApplication);
    settings.beginGroup(QStringLiteral("DataWindow"));
    const QSize size = settings.value(QStringLiteral("size")).toSize();
    // With nothing stored the size is invalid, and the 1300 by 800 of the constructor stays.
    if (size.isValid())
        resize(size);
    // Within the screen it opens on, whatever its scale or the size kept from a larger one.
    if (const QScreen* shown = screen())
        resize(this->size().boundedTo(shown->availableGeometry().size()));
    // Missing or unreadable state is refused, and the width is split 3 to 2: 780 and 520 of 1300.
    if (!splitter_->restoreState(settings.value(QStringLiteral("split")).toByteArray()))
        splitter_->setSizes({width() * 3 / 5, width() * 2 / 5});
}

void DataWindow::SaveSettings() const
{
    QSettings settings(SettingsOrganization, SettingsApplication);
    settings.beginGroup(QStringLiteral("DataWindow"));
    settings.setValue(QStringLiteral("size"), size());
    settings.setValue(QStringLiteral("split"), splitter_->saveState());
}

void DataWindow::closeEvent(QCloseEvent* event)
{
    SaveSettings();
    // The destructor saves only the size and the split, so a window destroyed without closing does
    // not keep its view there.
    KeepLastView();
    QWidget::closeEvent(event);
}

OwnedDataWindow::OwnedDataWindow(std::shared_ptr<const DataSetTable> owned, const QString& name, QWidget* parent)
    : OwnedTable(std::move(owned)), DataWindow(*table, parent)
{
    // DataWindow's constructor has already written the title with the fallback name, so the name
    // is set first and CatchUp then writes the title again.
    DeviceName = [name] { return name; };
    CatchUp();
}

std::unique_ptr<OwnedDataWindow> OpenCsvWindow(const QString& path, std::shared_ptr<ChannelsPlace> place)
{
    auto table = std::make_unique<DataSetTable>();
    // Read before any window exists, so a file that is refused throws without leaving a window
    // behind.
    ReadDataSetsCsvFile(path, *table);
    auto window = std::make_unique<OwnedDataWindow>(std::move(table), QFileInfo(path).completeBaseName());
    if (!place)
        place = SettingsFileChannels();
    QStringList devices;
    // The lambda fills a local by reference and the next line reads it, so this relies on the call
    // having finished when Deliver returns.
    Application().Deliver([&] { devices = place->devices(); }, Application().Sender());
    window->UseChannels(place, DeviceOfFile(path, devices));
    window->UseMarkers(FileMarkersPlace(path));
    ViewSource source;
    // Made absolute so that the source still names the file when the working directory is another
    // one.
    source.csvPath = QFileInfo(path).absoluteFilePath();
    window->SetSource(source);
    return window;
}

std::unique_ptr<OwnedDataWindow> ArchiveWindow(std::shared_ptr<const DataSetTable> table, const QString& device,
                                              const std::shared_ptr<ChannelsPlace>& place,
                                              const std::shared_ptr<MarkersPlace>& markers)
{
    // `device` serves twice: as the name in the title and as the key under which the channels are
    // looked up.
    auto window = std::make_unique<OwnedDataWindow>(std::move(table), device);
    window->UseChannels(place, device);
    window->UseMarkers(markers);
    return window;
}

OwnedDataWindow* ShowArchiveWindow(std::shared_ptr<const DataSetTable> table, const QString& device,
                                   const std::shared_ptr<ChannelsPlace>& place,
                                   const std::shared_ptr<MarkersPlace>& markers)
{
    OwnedDataWindow* window = ArchiveWindow(std::move(table), device, place, markers).release();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}

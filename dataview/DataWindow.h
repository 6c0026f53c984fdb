#pragma once
// The data window of a download: the chart and a table of the data sets side by side in a
// splitter (either can be hidden), with a status line of its own that says what it holds and
// what the last save wrote. Both sides follow the table of data sets as it grows, and both
// follow the two cursors: selecting a row places the first cursor at its time, moving the
// cursor selects its row, and the rows between the two cursors are marked. The split and the
// window's size are kept in the user's settings.
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "dataview/DataSelection.h"
#include "records/ChannelSettings.h"
#include "records/DataSetTable.h"
#include "records/DisplayZone.h"
#include "records/Markers.h"
#include "records/ViewFile.h"

class Archive;
class ChannelsDialog;
class MarkersDialog;
struct MarkersPlace;
struct ChannelsPlace;
class ChartView;
class DataSetModel;
class FindBar;
class OpenArchiveDialog;
class QAction;
class QLabel;
class QMenu;
class QPrinter;
class QSplitter;
class QTableView;
struct ReportHeader;
class StatisticsPanel;

class DataWindow : public QWidget {
    Q_OBJECT
public:
    // Shows every row of `table` and follows it until destroyed; the table must outlive it.
    explicit DataWindow(const DataSetTable& table, QWidget* parent = nullptr);
    ~DataWindow() override;

    ChartView& Chart() const { return *chart_; }
    QTableView& Table() const { return *tableView_; }
    DataSetModel& Model() const { return *model_; }
    QSplitter& Splitter() const { return *splitter_; }
    // The statistics of the cursors' rows, the selection or all rows (toggled by Ctrl+I).
    StatisticsPanel& Statistics() const { return *statistics_; }
    // The Find bar under the chart and the table (Ctrl+F): a hit moves the first cursor to its
    // data set and selects its row. dataview/DataWindowCommands.cpp builds it.
    FindBar& Find() const { return *find_; }
    // Open > Earlier Downloads: hidden until whoever keeps them fills it.
    QMenu& EarlierDownloadsMenu() const { return *earlier_; }

    // Where the data comes from, asked whenever the title is written ("press-1", "address:port").
    std::function<QString()> DeviceName;

    // Takes in and shows everything that has arrived now (both sides otherwise wait a moment).
    void CatchUp();
    QString StatusLineText() const;
    QString SavedText() const;

    // Selects row `row` (from 0) and shows it, as a click on it does.
    void SelectRow(size_t row);
    // The rows selected in the table.
    RowRuns SelectedRows() const;
    // Selects the row of a wall time in the zone shown, typed as in Go to Time; false when the
    // text is no time (said in the status line until a time is gone to, or something else is said).
    bool GoToTime(const QString& text);
    // What Go to Time offers: the first cursor's time, else the chosen row's; "" for none.
    QString GoToTimeSuggestion() const;
    // Copies the selected rows to the clipboard as tab-separated text with a header line.
    void CopySelection();
    // Writes the selected rows (all when none is selected) as CSV to a path.
    void ExportSelection(const QString& path);
    // Opens a CSV of this program in a new data window of its own (deleted when closed), and
    // returns it; a file refused leaves this window as it was and says why in its status line.
    DataWindow* OpenFile(const QString& path);
    // Open Archive...: its dialog, window-modal and not waited for; a range it reads opens
    // in a data window of its own.
    OpenArchiveDialog* OpenArchive();
    // Prints the chart (its lanes on as many pages as they need), then the selected rows as a
    // table on the pages after it, every page titled with the range shown and the report's
    // header. More than MaxPagesUnasked pages only when ConfirmPrint agrees; false: nothing
    // printed. dataview/DataWindowPrint.cpp.
    bool Print(QPrinter& printer);
    static constexpr int MaxPagesUnasked = 20;
    // The lines under the title of every print and export, kept in the user's settings.
    void SetReportHeader(const ReportHeader& header);
    const ReportHeader& Header() const { return *header_; }
    // Names, units and scale of the channels, for the table, the chart and the prints, and
    // the device's zone (SetZone); the CSV keeps the raw values under the channels' ids.
    void SetChannels(const ChannelSettings& channels);
    // The Channels dialog, window-modal and not waited for; OK applies its settings and keeps
    // them for the device (KeepChannels, by default the user's settings file).
    ChannelsDialog* OpenChannelsDialog();
    std::function<void(const ChannelSettings&)> KeepChannels;
    // Shows the channels `place` has for `device` (an error loading them is shown, and the
    // ids stand for the names) and keeps the dialog's edits there; windows opened from this
    // one (Open...) find theirs there too. dataview/DataWindowChannels.cpp.
    void UseChannels(const std::shared_ptr<ChannelsPlace>& place, const QString& device);
    // The zone the device's times are shown in (the machine's until set); the UTC toggle
    // ("show-utc") shows UTC instead while it is on. dataview/DataWindowChannels.cpp.
    void SetZone(const DisplayZone& zone);
    void ShowUtc(bool utc);
    // The zone every time in the window, its exports and prints is written in now.
    const DisplayZone& Zone() const;
    // The user's markers (dataview/DataWindowMarkers.cpp): read from `place` now, on Reload
    // Markers and when the window comes to the front again, and kept there as they are made,
    // edited and deleted (without a place, for as long as the window is open). Drawn on the
    // chart, marked in the table (the row at or after each), listed in the Markers dialog.
    void UseMarkers(const std::shared_ptr<MarkersPlace>& place);
    void ReloadMarkers();
    const MarkerList& Markers() const { return markers_; }
    // Where M places a marker: at the first cursor, else the chosen row's time (UTC ms).
    std::optional<int64_t> MarkerTimeSuggestion() const;
    // M: asks the name and note (MarkerDialog) and keeps the marker; false when there is no
    // time to place it at, the dialog was cancelled or it could not be kept (said why).
    bool AddMarker();
    // Keeps a new marker; its id, or nothing when it could not be kept (said why).
    std::optional<int64_t> AddMarkerAt(int64_t timeMs, const MarkerWords& words);
    // Asks the marker's name and note again and keeps them.
    bool EditMarker(int64_t id);
    bool ChangeMarker(int64_t id, const MarkerWords& words);
    // Asks (ConfirmRemoveMarker) and deletes the marker.
    bool RemoveMarker(int64_t id);
    // Places the first cursor at the marker and chooses the row at or after it.
    void GoToMarker(int64_t id);
    // The Markers dialog, not modal; it follows the markers while it is open.
    MarkersDialog* OpenMarkersList();
    // A marker's time as the window writes it: "2010-05-01 08:00:00.250 +02:00".
    QString MarkerTimeText(int64_t timeMs) const;
    // The row a marker marks among those shown: the first at or after its time.
    std::optional<size_t> MarkerRow(int64_t timeMs) const;

    // Views (dataview/DataWindowViews.cpp). Where the window's data sets came from, to be
    // opened again: set where the window is opened; none for a live download's window.
    void SetSource(const ViewSource& source) { source_ = source; }
    const std::optional<ViewSource>& Source() const { return source_; }
    // What the window shows now: its source, the range shown, the series shown, the cursors,
    // the zone and the sides.
    SavedView CurrentView() const;
    // Shows the view's range, series, cursors and zone (and, with `sides`, its sides): all of
    // it, or nothing and why ("names no trace 'X'", "a zone this system does not know").
    QString ApplyView(const SavedView& view, bool sides = true);
    // File > Save View...: false, and why said, when the window has no source that can be
    // opened again (a live download: save it as CSV and open that) or the file is not written.
    bool SaveView(const QString& path);
    // File > Open View...: the view's window, opened as Open... or Open Archive... would open
    // its source, with the view applied; nothing, and why said, when it cannot be.
    DataWindow* OpenView(const QString& path);
    // The view the device's window had when it was last closed, if any (kept in the user's
    // settings); File > Restore Last View applies its range, series, cursors and zone.
    std::optional<SavedView> LastView() const;
    bool RestoreLastView();

    // Moves the focus to the next (or, `step` -1, the previous) shown part: the chart, the
    // table, the cursor panel, the statistics (F6, Ctrl+Tab).
    void MoveFocus(int step);
    // Shows or hides a side (the Chart and Table toggles); one always stays.
    void ShowChart(bool shown);
    void ShowTable(bool shown);

    // The dialogs; tests replace them. Nothing: cancelled.
    std::function<std::optional<QString>()> GoToTimeDialog;
    std::function<std::optional<QString>(const QString& suggested)> ExportSelectionDialog;
    std::function<std::optional<QString>()> OpenFileDialog;
    std::function<bool(QPrinter& printer)> PrintDialog;
    std::function<bool(int pages)> ConfirmPrint;  // "Print 47 pages?"
    std::function<std::optional<ReportHeader>(const ReportHeader& now)> ReportHeaderDialog;
    std::function<std::optional<MarkerWords>(const QString& when, const MarkerWords& now)> MarkerDialog;
    std::function<bool(const QString& name)> ConfirmRemoveMarker;
    std::function<std::optional<QString>(const QString& suggested)> SaveViewDialog;
    std::function<std::optional<QString>()> OpenViewDialog;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildToolBar(class QVBoxLayout* layout);
    // dataview/DataWindowCommands.cpp: the menu bar, and moving between the window's parts.
    void BuildMenuBar(class QVBoxLayout& layout);
    QWidget* BuildFindBar();
    std::vector<QWidget*> Parts() const;
    void AddUtcToggle(class QToolBar& bar);
    void ApplyZone();
    void BuildTable();
    // Each column as wide as its widest value in the channel's scale and decimals, or its
    // header in full, whichever is wider.
    void FitColumns();
    // The print and report header dialogs' defaults. dataview/DataWindowPrint.cpp.
    void SetReportDialogs();
    void RestoreSettings();
    void SaveSettings() const;
    void Refresh();
    void RowChosen(const class QModelIndex& current);
    void CursorsMoved();
    void Saved(size_t dataSets, const QString& path);
    // The status line's message, replacing the last; `notATime` when it is Go to Time's refusal.
    void Say(const QString& text, bool notATime = false);
    // The markers' dialogs' defaults. dataview/DataWindowMarkers.cpp.
    void SetMarkerDialogs();
    // The markers to the chart, the table and the list.
    void ShowMarkers();
    void ShowMarkerRows();
    // Runs a change of the marker `name` where the markers are kept; false (and why said)
    // when the name is none or the change failed.
    bool KeepMarkers(const QString& what, const QString& name, const std::function<void()>& change);
    QString Device() const;
    // The view commands' dialogs and menu entries; the last view offered for `device`, and
    // kept when the window closes.
    void SetViewDialogs();
    void AddViewCommands(class QMenu& file);
    void OfferLastView();
    void KeepLastView() const;

    const DataSetTable& table_;
    ChartView* chart_ = nullptr;
    QTableView* tableView_ = nullptr;
    DataSetModel* model_ = nullptr;
    QSplitter* splitter_ = nullptr;
    StatisticsPanel* statistics_ = nullptr;
    FindBar* find_ = nullptr;
    QLabel* held_ = nullptr;
    QLabel* saved_ = nullptr;
    QMenu* earlier_ = nullptr;
    QAction* showChart_ = nullptr;
    QAction* showTable_ = nullptr;
    QAction* showUtc_ = nullptr;
    DisplayZone deviceZone_;
    bool syncing_ = false;    // while one side follows the other
    bool wasAtEnd_ = true;    // the table was scrolled to its end when rows came
    bool saidNotATime_ = false;  // the status line holds Go to Time's refusal
    std::shared_ptr<ChannelsPlace> channelsPlace_;  // null: the user's settings file
    std::unique_ptr<ReportHeader> header_;
    MarkerList markers_;
    std::shared_ptr<MarkersPlace> markersPlace_;  // null: kept while the window is open
    int64_t nextMarkerId_ = 1;                   // without a place
    QElapsedTimer markersRead_;
    QPointer<MarkersDialog> markersList_;
    std::optional<ViewSource> source_;
    QString viewDevice_;  // whose last view is kept and offered: the channels' device
    QAction* restoreLast_ = nullptr;
};

// Data windows over tables of their own: a CSV of this program opened again, a range of the
// archive, an earlier download. The table lives at least as long as its window and never in
// the main window, so a Connect there, which clears its own table, leaves it as it is.
// Holds the table before the window is built and drops it after the window is gone.
struct OwnedTable {
    explicit OwnedTable(std::shared_ptr<const DataSetTable> owned) : table(std::move(owned)) {}
    std::shared_ptr<const DataSetTable> table;
};

class OwnedDataWindow : private OwnedTable, public DataWindow {
public:
    // Shows `table` under the name `name` (the file's or the device's).
    OwnedDataWindow(std::shared_ptr<const DataSetTable> table, const QString& name, QWidget* parent = nullptr);

    const DataSetTable& OwnTable() const { return *table; }
};

// Reads a CSV of this program into a window of its own, named after the file, showing the
// channels that `place` (null: the user's settings file) has for the file's device
// (DeviceOfFile), and the markers of the file beside it (FileMarkersPlace). Throws DataSetCsvError (line and column) or std::runtime_error ("Cannot
// open 'PATH': ...").
std::unique_ptr<OwnedDataWindow> OpenCsvWindow(const QString& path, std::shared_ptr<ChannelsPlace> place = nullptr);

// Opens an archive's target to read a view's range.
using ArchiveOpener = std::function<std::unique_ptr<Archive>(const QString& target)>;
// The window a view's source names, not shown, with the view applied: a CSV read as
// OpenCsvWindow reads it, or the device's range of the archive read as Open Archive... reads
// it (opened by `openArchive`, else read-only with PGPASSWORD or ~/.pgpass for a password).
// `channels` stand for those kept (--channels). Throws std::runtime_error with why.
std::unique_ptr<OwnedDataWindow> OpenViewWindow(const SavedView& view, const std::optional<ChannelSettings>& channels = {},
                                                const ArchiveOpener& openArchive = {});

// A data window of its own over `table`, named after the device, with the channels `place`
// keeps for it (ArchiveChannelsPlace: the archive's), and its markers those `markers` keeps
// (ArchiveMarkersPlace: the archive's); ShowArchiveWindow shows it, deleted when closed.
std::unique_ptr<OwnedDataWindow> ArchiveWindow(std::shared_ptr<const DataSetTable> table, const QString& device,
                                              const std::shared_ptr<ChannelsPlace>& place,
                                              const std::shared_ptr<MarkersPlace>& markers);
OwnedDataWindow* ShowArchiveWindow(std::shared_ptr<const DataSetTable> table, const QString& device,
                                   const std::shared_ptr<ChannelsPlace>& place,
                                   const std::shared_ptr<MarkersPlace>& markers);

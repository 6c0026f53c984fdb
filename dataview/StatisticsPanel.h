#pragma once
// The data window's statistics: the figures of the rows between the two cursors when both are
// placed, else of the rows selected (more than one), else of every row the table shows, in
// the channels' names and units, only the channels shown. Recomputed a moment after the
// cursors, the selection or the rows change, and only while it is shown; copied as
// tab-separated text.
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

#include "dataview/DataSelection.h"
#include "records/ChannelSettings.h"
#include "records/RangeStatistics.h"

class QAbstractItemModel;
class QAction;
class QItemSelectionModel;
class QSplitter;
class QLabel;
class QPlainTextEdit;
class QTimer;

class StatisticsPanel : public QWidget {
    Q_OBJECT
public:
    // Follows `model`'s rows of `table`; both must outlive the panel. Hidden at first.
    StatisticsPanel(const DataSetTable& table, const QAbstractItemModel& model, QWidget* parent = nullptr);

    // The toolbar's toggle: Statistics, Ctrl+I.
    QAction& ToggleAction() const { return *toggle_; }
    // Follows the table's selection, whose rows `selectedRows` gives.
    void FollowSelection(const QItemSelectionModel& selection, std::function<RowRuns()> selectedRows);
    // A splitter of `above` over the panel, as high as the user drags it.
    QSplitter* BelowOf(QWidget* above);
    // The rows of the two cursors when both are placed, in either order.
    void SetCursorRows(std::optional<std::pair<size_t, size_t>> rows);
    void SetChannels(const ChannelSettings& channels);
    // The zone its times are written in, as the window shows them.
    void SetZone(const DisplayZone& zone);

    // Something the figures depend on changed: they are made again once the events waiting now
    // are handled, so a burst of moves costs one computation.
    void Changed();
    // Makes the figures now (when shown).
    void Recompute();

    const RangeStatistics& Statistics() const { return stats_; }
    // Which rows the figures are of: "the rows between the cursors", "the selected rows", "all rows".
    QString Source() const { return source_; }
    // The figures as tab-separated text, as Copy puts them on the clipboard.
    QString Text() const;
    void Copy() const;

protected:
    void showEvent(class QShowEvent* event) override;

private:
    const DataSetTable& table_;
    const QAbstractItemModel& model_;
    ChannelSettings channels_;
    DisplayZone zone_;
    std::optional<std::pair<size_t, size_t>> cursorRows_;
    RangeStatistics stats_;
    QString source_;
    QAction* toggle_ = nullptr;
    QLabel* title_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QTimer* coalesce_ = nullptr;
    std::function<RowRuns()> selectedRows_;
};

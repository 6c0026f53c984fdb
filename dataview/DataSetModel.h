#pragma once
// The table of data sets as Qt's item model: one row a data set, answered from the table
// itself (no object per row), formatted on the way out. It follows a running download: the
// rows that arrived are announced together on a short timer, never one by one.
#include <QAbstractTableModel>

#include <cstddef>
#include <map>
#include <optional>
#include <utility>

#include "plot/PlotText.h"
#include "records/ChannelSettings.h"
#include "records/DataGaps.h"
#include "records/DataSetTable.h"
#include "records/DisplayZone.h"

class QTimer;

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        NumberColumn,
        TimeColumn,
        FirstCounterColumn,
        FirstErrorColumn = FirstCounterColumn + 6,
        OutputsColumn = FirstErrorColumn + 3,
        InputsColumn,
        AlarmsColumn,
        ColumnCount
    };
    // New rows are announced this long after the first of them arrived.
    static constexpr int AnnounceDelayMs = 100;

    // Follows `table`, which must outlive the model.
    explicit DataSetModel(const DataSetTable& table, QObject* parent = nullptr);
    ~DataSetModel() override;

    const DataSetTable& Table() const { return table_; }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Announces every row that has arrived now (the timer otherwise does it shortly).
    void AnnounceNow();
    // The row's data set came after a time without data (a gap): how long it was, in ms.
    std::optional<int64_t> GapBefore(size_t row) const;
    // The device's own gap in seconds (0: found from the data).
    void SetGapLimitSecs(uint32_t limitSecs);

    // Rows `from`..`to` (in either order) are marked: those between the two cursors.
    void SetMarked(std::optional<std::pair<size_t, size_t>> rows);
    bool Marked(size_t row) const;

    // The rows of the user's markers (each the first at or after its marker's time), with
    // what their tooltip says of them: their time cell is marked.
    void SetMarkerRows(std::map<size_t, QString> rows);
    // The tooltip of a marker's row, or nothing.
    std::optional<QString> MarkerAt(size_t row) const;

    // The text of a cell as the table shows it; a tab-separated line of a row.
    // The time in `zone` with its offset at that moment; counters and error counters in the
    // channels' names, units and scale; without settings the raw values under the channels'
    // ids (as the CSV has them).
    static QString CellText(const DataSetTable& table, size_t row, int column, const DisplayZone& zone,
                            const ChannelSettings& channels = ChannelSettings());
    static QString HeaderText(int column, const ChannelSettings& channels = ChannelSettings());

    // The channel of a counter or error counter column; nothing for the others.
    static std::optional<ChannelId> ChannelOfColumn(int column);
    // Names, units and scale of the channels, for the headers, cells and tooltips.
    void SetChannels(const ChannelSettings& channels);
    const ChannelSettings& Channels() const { return channels_; }
    // The zone of the Time column (the machine's until set).
    void SetZone(const DisplayZone& zone);
    const DisplayZone& Zone() const { return zone_; }

private:
    const DataSetTable& table_;
    int subscription_ = 0;
    QTimer* announceTimer_ = nullptr;
    size_t announced_ = 0;
    std::optional<std::pair<size_t, size_t>> marked_;
    std::map<size_t, QString> markerRows_;
    FollowedGapThreshold gaps_;
    ChannelSettings channels_;
    DisplayZone zone_;
};

// "Outputs.0, Valve 5 set", "No bit set": the tooltip of a bit field's cell, each bit by its
// name (plain text: the caller escapes it for a rich-text tooltip).
QString SetBitsText(ChannelId::Kind field, uint32_t value, const ChannelSettings& channels = ChannelSettings());

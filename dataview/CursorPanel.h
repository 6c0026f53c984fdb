#pragma once
// The cursors' panel under the chart: a row for the data set's number and time, and one for
// every shown channel (counters and error counters in their names, units and decimals, the
// bit fields, each bit), with its value at A, at B and B-A, all taken from the two data
// sets the cursors stand on. Nothing is cut off: the panel scrolls. Copies as tab-separated
// text (Ctrl+C, or its context menu).
#include <QTableWidget>

#include <cstddef>
#include <optional>

#include "records/ChannelSettings.h"
#include "records/DataSetTable.h"
#include "records/DisplayZone.h"

class CursorPanel : public QTableWidget {
    Q_OBJECT
public:
    enum Column { ChannelColumn, AColumn, BColumn, DifferenceColumn, ColumnCount };

    CursorPanel(const DataSetTable& table, QWidget* parent = nullptr);

    // The zone its times are written in.
    void SetZone(const DisplayZone& zone);
    // The channels whose rows are listed, named and scaled as they say.
    void SetChannels(const ChannelSettings& channels);
    // The rows the cursors stand on (none: that cursor is not placed or has no data set).
    void ShowRows(std::optional<size_t> rowA, std::optional<size_t> rowB);

    // The panel's row of a channel ("CounterValue3", "Inputs.2"), of "Data set" or "Time"; -1 when it is not listed.
    int RowOf(const QString& key) const;
    // The text of a cell.
    QString Cell(int row, Column column) const;
    // Every row, tab-separated, with a header line.
    QString Text() const;
    void CopyText() const;

private:
    void Fill();

    const DataSetTable& table_;
    ChannelSettings channels_;
    DisplayZone zone_;
    std::optional<size_t> rowA_;
    std::optional<size_t> rowB_;
};

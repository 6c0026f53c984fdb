#pragma once
// Rows of the table on paper: the table's columns with their header on every page, as many
// rows a page as its height holds.
#include <QRect>

#include "dataview/DataSelection.h"
#include "records/ChannelSettings.h"

class QPainter;

class RowPages {
public:
    // Pages of `area` (in the painter's units) in the painter's font, times in `zone`, the
    // channels named and scaled as `channels` say.
    RowPages(const DataSetTable& table, RowRuns runs, const QPainter& painter, const QRect& area,
             const DisplayZone& zone, const ChannelSettings& channels = ChannelSettings());

    int PageCount() const;
    // Draws page `page` (from 0) into the area.
    void Paint(QPainter& painter, int page) const;

private:
    // The table's row that is the `index`th selected one.
    size_t RowAt(size_t index) const;

    const DataSetTable& table_;
    RowRuns runs_;
    DisplayZone zone_;
    ChannelSettings channels_;
    QRect area_;
    int lineHeight_ = 1;
    size_t rowsPerPage_ = 1;
    std::vector<int> columnLeft_;  // where each column starts, and where the last one ends
};

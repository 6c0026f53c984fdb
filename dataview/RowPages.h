#pragma once
// Rows of the table on paper: the columns of the channels shown, each as wide as its header
// and its values, with the header on every page and as many rows a page as its height holds.
// Columns too many for the page's width go on pages of their own after it, each beginning
// with the data set's number and time again: nothing is clipped or squeezed.
#include <QRect>

#include <vector>

#include "dataview/DataSelection.h"
#include "records/ChannelSettings.h"

class QPainter;

class RowPages {
public:
    // Pages of `area` (in the painter's units) in the painter's font, times in `zone`, the
    // channels named, scaled and shown as `channels` say.
    RowPages(const DataSetTable& table, RowRuns runs, const QPainter& painter, const QRect& area,
             const DisplayZone& zone, const ChannelSettings& channels = ChannelSettings());

    int PageCount() const;
    // Draws page `page` (from 0) into the area.
    void Paint(QPainter& painter, int page) const;
    // The columns printed, each page's in turn: the table's column numbers.
    const std::vector<std::vector<int>>& ColumnBands() const { return bands_; }

private:
    // The table's row that is the `index`th selected one.
    size_t RowAt(size_t index) const;

    const DataSetTable& table_;
    RowRuns runs_;
    DisplayZone zone_;
    ChannelSettings channels_;
    QRect area_;
    int lineHeight_ = 1;
    int gap_ = 0;
    size_t rowsPerPage_ = 1;
    std::vector<int> width_;                // of each of the table's columns, 0 when not printed
    std::vector<std::vector<int>> bands_;   // the columns side by side on one page
};

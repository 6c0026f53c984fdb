#pragma once
// The chart's cursor: a line at one time across the plots, and under them a line of text with
// every value of the data set at or before that time. It names only a row the chart has taken
// from the table as it is now: clearing the table (Connect) takes the cursor away.
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

#include "records/DataSetTable.h"

class QCPAxisRect;
class QCPItemStraightLine;
class QCustomPlot;
class QLabel;
class QWidget;

class ChartCursor {
public:
    // A line in each of `rects`; the text goes to a label made for `parent`.
    ChartCursor(const DataSetTable& table, QCustomPlot* plot, const std::vector<QCPAxisRect*>& rects,
                QWidget* parent);

    // The text under the plots. It wraps, and what does not fit is cut (the whole text is its
    // tooltip): however long, it never widens the window.
    QLabel* Label() const { return label_; }

    // Places the cursor at `time` (local seconds) among the first `rows` rows of the table and
    // returns its text.
    QString Place(double time, size_t rows);
    // Names the row at or before the cursor's time again, among the first `rows` rows.
    void Refresh(size_t rows);
    // No cursor: the line goes and the text tells how to place it.
    void Clear();

    std::optional<double> Time() const { return time_; }
    // The table's row the cursor names, if any.
    std::optional<size_t> Row() const { return row_; }
    QString Text() const;

private:
    std::optional<size_t> RowAtOrBefore(double time, size_t rows) const;
    void ShowText(const QString& text);

    const DataSetTable& table_;
    std::vector<QCPItemStraightLine*> lines_;
    QLabel* label_;
    std::optional<double> time_;
    std::optional<size_t> row_;
};

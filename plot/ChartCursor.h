#pragma once
// The chart's side of the two cursors: a line at each cursor's time across the plots, and
// under them a line of text with every value of the data set at or before the first cursor,
// and, with the second placed, the time between the two and the difference of each counter
// and error counter, in the words its owner gives. It names only rows the chart has taken
// from the table as it is now.
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "records/DataSetTable.h"

class CursorPair;
class QCPAxisRect;
class QCPItemStraightLine;
class QCPLayer;
class QCustomPlot;
class QLabel;
class QWidget;

// What the text under the plots says of the cursors' rows.
struct CursorWords {
    // Every value of the data set in row `row`.
    std::function<std::string(size_t row)> values;
    // The second cursor's row `rowB` against the first's `rowA`, `gap` seconds after it.
    std::function<std::string(size_t rowA, size_t rowB, double gap)> difference;
};

class ChartCursor {
public:
    // Lines in each of `rects`; the text goes to a label made for `parent`.
    ChartCursor(const DataSetTable& table, const CursorPair& cursors, CursorWords words, QCustomPlot* plot,
                const std::vector<QCPAxisRect*>& rects, QWidget* parent);

    // The text under the plots. It wraps, and what does not fit is cut (the whole text is its
    // tooltip): however long, it never widens the window.
    QLabel* Label() const { return label_; }

    // Follows the cursors' times again, among the first `rows` rows of the table.
    void Refresh(size_t rows);
    // Lines drawn or not (an export draws none); the text stays.
    void SetLinesShown(bool shown);

    // The layer of the lines: redrawn alone when only the cursors moved.
    QCPLayer* Layer() const { return layer_; }

    std::optional<double> Time() const;
    // The table's rows the cursors name, if any.
    std::optional<size_t> Row() const { return row_; }
    std::optional<size_t> SecondRow() const { return secondRow_; }
    QString Text() const;

private:
    void ShowText(const QString& text);
    void PlaceLines(const std::vector<QCPItemStraightLine*>& lines, std::optional<double> time);

    const DataSetTable& table_;
    const CursorPair& cursors_;
    const CursorWords words_;
    std::vector<QCPItemStraightLine*> lines_;
    std::vector<QCPItemStraightLine*> secondLines_;
    QCPLayer* layer_ = nullptr;
    QLabel* label_;
    std::optional<size_t> row_;
    std::optional<size_t> secondRow_;
    bool linesShown_ = true;
};


#pragma once
// The chart's side of the two cursors: a line at each cursor's time across the plots, the
// rows they stand on told to the owner (the data window's cursor panel shows them), and a
// text with every value of the first cursor's data set and, with the second placed, the
// time between the two and the difference of each counter and error counter, in the words
// its owner gives. It names only rows the chart has taken from the table as it is now.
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

// What the cursors' text says of their rows, and who is told where they stand.
struct CursorWords {
    // Every value of the data set in row `row`.
    std::function<std::string(size_t row)> values;
    // The second cursor's row `rowB` against the first's `rowA`.
    std::function<std::string(size_t rowA, size_t rowB)> difference;
    // Told when a cursor comes to stand on another data set: the rows they stand on (none:
    // not placed, or no data set there).
    std::function<void(std::optional<size_t> rowA, std::optional<size_t> rowB)> moved;
};

class ChartCursor {
public:
    // Lines in each of `rects`.
    ChartCursor(const DataSetTable& table, const CursorPair& cursors, CursorWords words, QCustomPlot* plot,
                const std::vector<QCPAxisRect*>& rects);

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
    // The cursors' words, or what to do to place them.
    QString Text() const { return text_; }

private:
    void PlaceLines(const std::vector<QCPItemStraightLine*>& lines, std::optional<double> time);

    const DataSetTable& table_;
    const CursorPair& cursors_;
    const CursorWords words_;
    std::vector<QCPItemStraightLine*> lines_;
    std::vector<QCPItemStraightLine*> secondLines_;
    QCPLayer* layer_ = nullptr;
    QString text_;
    std::optional<size_t> row_;
    std::optional<size_t> secondRow_;
    bool linesShown_ = true;
};


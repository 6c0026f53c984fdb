#pragma once
// Finds the data sets where what a FindExpression describes happens, over the first `rows`
// rows of a table: the next after a row, the one before a row, the first, or all. A hit is
// the data set where a bit differs from the data set before it, where a counter or its rate
// crosses the limit from the data set before it (a range that starts beyond the limit is no
// hit), or, for a gap, the data set before the gap. One pass over the rows, reading the
// values in place: nothing is allocated per row.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "records/DataSetTable.h"
#include "records/FindExpression.h"

class DataSetFind {
public:
    // rows: how many of the table's first rows are searched (all it holds now by default);
    // firstRow: where they start, the steps from the rows before it left out too.
    DataSetFind(const DataSetTable& table, FindExpression expression, std::optional<size_t> rows = std::nullopt,
                size_t firstRow = 0);

    // The first hit after row `after`; from the start when nothing is given.
    std::optional<size_t> Next(std::optional<size_t> after) const;
    // The last hit before row `before`; from the end when nothing is given.
    std::optional<size_t> Previous(std::optional<size_t> before) const;
    std::optional<size_t> First() const { return Next(std::nullopt); }
    // Every hit, ascending.
    std::vector<size_t> All() const;

    const FindExpression& Expression() const { return expression_; }
    size_t Rows() const { return rows_; }

private:
    const DataSetTable& table_;
    FindExpression expression_;
    size_t rows_;
    size_t firstStep_;  // the first step searched: from firstRow to the row after it
};

// What a hit shows of its data set, in the unit the channel is shown in.
struct FindHitValues {
    std::string subject;  // "Valve 3", "Alarms", "CounterValue1", "gap"
    std::string before;   // the value in the data set before ("0", "0x0000", "845"; the gap's start)
    std::string after;    // in the hit's data set ("1", "0x0008", "851"; empty for a gap)
    std::string unit;     // a counter's unit, if it has one
    std::optional<double> rate;    // a rate's figure per the expression's unit
    std::optional<double> gapSeconds;
};

// The values of hit `row` under `expression` (made with `channels`).
FindHitValues HitValues(const DataSetTable& table, const FindExpression& expression, const ChannelSettings& channels,
                        size_t row);
// "Valve 3 0 -> 1", "CounterValue1 845 -> 851 kWh", "CounterValue0 120 -> 144 (24/h)", "gap of 5400.000 s".
std::string HitValuesText(const FindHitValues& values, const FindExpression& expression);

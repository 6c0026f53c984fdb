#pragma once
// The data window's two cursors as one object: the first follows the mouse over the chart or
// the row selected in the table, the second is set apart (Shift+click, or B) to measure from
// the first. Each stands on a data set: its time is that data set's. The chart and the table both listen to it; neither reaches into the other.
#include <QObject>

#include <cstddef>
#include <optional>

#include "records/DataSetTable.h"

class CursorPair : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Times as the chart's keys: UTC seconds.
    std::optional<double> First() const { return first_; }
    std::optional<double> Second() const { return second_; }
    // The time from the first cursor to the second, when both are placed.
    std::optional<double> Gap() const;

    void SetFirst(double time);
    void SetSecond(double time);
    void ClearSecond();
    // Both cursors go (a new download: nothing they named is there any more).
    void Clear();

signals:
    void Moved();

private:
    std::optional<double> first_;
    std::optional<double> second_;
};

// The last of the table's first `rows` rows (in time order) at or before `time`, if any.
std::optional<size_t> RowAtOrBefore(const DataSetTable& table, double time, size_t rows);
// The row of the table's first `rows` whose time is nearest to `time` (the earlier of two as
// near), if any: where a cursor put down at `time` stands.
std::optional<size_t> RowNearest(const DataSetTable& table, double time, size_t rows);

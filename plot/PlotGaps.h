#pragma once
// Where the data stop: between two data sets farther apart than the device's logging
// interval allows (records/DataGaps), the counters' lines break, the lanes stop, and a
// shaded "no data" band covers both plots, so an outage never looks like a device that ran
// on unchanged. The gaps are found as rows are taken into the chart, once each.
#include <QVector>

#include <cstddef>
#include <cstdint>
#include <vector>

#include <qcustomplot.h>

#include "records/DataGaps.h"

// A gap on the chart's time axis: from the data set before it to the one after it.
struct TimeGap {
    double from, to;
    size_t rowAfter;
    int64_t Milliseconds(const DataSetTable& table) const;
};

class PlotGaps : public QCPLayerable {
    Q_OBJECT
public:
    // Drawn over `counters` and `bits`, the two plots.
    PlotGaps(const DataSetTable& table, QCPAxisRect* counters, QCPAxisRect* bits);

    // The table's first `rows` rows are in the chart now.
    void Take(size_t rows);
    // A new download.
    void Clear();
    // The device's own limit in seconds; 0: found from the data (several times the median step).
    void SetLimitSecs(uint32_t limitSecs);

    const std::vector<TimeGap>& All() const { return gaps_; }
    // The gaps that reach into `from`..`to` and are at least `minWidth` long: those a drawing
    // of that range can show.
    std::vector<TimeGap> Between(double from, double to, double minWidth = 0) const;
    // The gap at `time`, if any.
    const TimeGap* At(double time) const;
    // Before a drawing: the gaps it shows.
    void SetShown(std::vector<TimeGap> shown) { shown_ = std::move(shown); }
    const std::vector<TimeGap>& Shown() const { return shown_; }

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;
    QRect clipRect() const override;

private:
    void Scan(size_t from, size_t to);

    const DataSetTable& table_;
    QCPAxisRect* counters_;
    QCPAxisRect* bits_;
    FollowedGapThreshold threshold_;
    size_t taken_ = 0;
    std::vector<TimeGap> gaps_;  // in the order of the rows after them
    std::vector<TimeGap> shown_;
};

// `points` (in time order, a step trace's) broken at each of `gaps` that lies between two of
// them: the value before a gap is held to its start, the line stops, and starts again at its
// end.
void BreakAtGaps(QVector<QCPGraphData>& points, const std::vector<TimeGap>& gaps);

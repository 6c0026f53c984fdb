#pragma once
// Where a bit lane changes more often than its pixels can show, a band of the lane's own
// colour over it: one rectangle for each run of such pixel columns, painted straight from the
// columns' counts. (A fill under the graph would make QCustomPlot trace the whole curve once
// more on every drawing.)
#include <vector>

#include <qcustomplot.h>

#include "plot/ChartTraces.h"

class LaneBands : public QCPLayerable {
    Q_OBJECT
public:
    // One run of columns of a lane where its bit changes more than once a column.
    struct Band {
        const Trace* trace;
        double from, to;  // times
    };

    // Drawn in `bits`, the timing diagram's axis rect, over the lanes.
    explicit LaneBands(QCPAxisRect* bits);

    const std::vector<Band>& Bands() const { return bands_; }
    // The bands of the bit traces shown in `columns`.
    void SetBands(const std::vector<Trace>& traces, const BitColumns& columns);

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;
    QRect clipRect() const override;

private:
    QCPAxisRect* rect_;
    std::vector<Band> bands_;
};

// Before a drawing `pixels` wide of the times `from`..`to`: every bit trace shown gets its
// points, broken at `gaps`, and `bands` the runs where a lane changes more often than a pixel shows.
void ShowBitLanes(std::vector<Trace>& traces, const BitChanges& changes, double from, double to, int pixels,
                  LaneBands& bands, const std::vector<TimeGap>& gaps = {});

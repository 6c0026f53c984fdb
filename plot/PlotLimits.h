#pragma once
// A counter's limits on the chart: a dashed line at each limit on the counter's value axis,
// in the trace's colour, and the time its value lay beyond them shaded in that colour, so an
// excursion shows at a glance however far the chart is zoomed out.
#include <cstddef>
#include <optional>
#include <vector>

#include <qcustomplot.h>

#include "records/LimitExcursions.h"

class Trace;

class PlotLimits : public QCPLayerable {
    Q_OBJECT
public:
    // Drawn over `counters`, the counter plot; `traces` must outlive it.
    PlotLimits(const DataSetTable& table, QCPAxisRect* counters, const std::vector<Trace>& traces);

    // The limits of traces[trace], in the units it is drawn in (none: nothing drawn).
    void SetLimits(size_t trace, std::optional<double> low, std::optional<double> high);
    // A new download: the excursions are found again.
    void Clear();
    // The excursions of traces[trace] over the table as it is now.
    const std::vector<Excursion>& ExcursionsOf(size_t trace);

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;
    QRect clipRect() const override;

private:
    struct Limited {
        ChannelSetting setting;  // scale, offset and the limits as drawn
        std::vector<Excursion> excursions;
        size_t foundFor = 0;  // the table's size when they were found
    };
    void DrawBands(QCPPainter* painter, const Trace& trace, Limited& limited);

    const DataSetTable& table_;
    QCPAxisRect* counters_;
    const std::vector<Trace>& traces_;
    std::vector<Limited> limited_;  // by trace
};

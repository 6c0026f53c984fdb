#pragma once
// The user's markers on the chart: a line at each marker's moment across both plots and its
// name at the top, on the screen, on paper and in files alike; what is kept and edited is the
// owner's business, the plot is told only where and what to write.
#include <QString>

#include <vector>

#include <qcustomplot.h>

// A marker as the chart draws it.
struct ChartMarker {
    double time = 0;  // UTC seconds, as the time axis
    QString name;
    friend bool operator==(const ChartMarker& a, const ChartMarker& b) { return a.time == b.time && a.name == b.name; }
};

class PlotMarkers : public QCPLayerable {
    Q_OBJECT
public:
    // Drawn over `counters` and `bits`, the two plots; the name over the first one shown.
    PlotMarkers(QCPAxisRect* counters, QCPAxisRect* bits);

    // The markers, in time order.
    void Set(std::vector<ChartMarker> markers);
    const std::vector<ChartMarker>& All() const { return markers_; }
    // Those within the time range the plots show now.
    std::vector<ChartMarker> Shown() const;

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;
    QRect clipRect() const override;

private:
    QCPAxisRect* counters_;
    QCPAxisRect* bits_;
    std::vector<ChartMarker> markers_;
};

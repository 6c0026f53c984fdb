/*
 * Finds the time gaps between neighbouring rows, answers queries about them and shades the shown
 * ones over both plots. Take feeds rows to Scan, which asks the followed threshold about each row
 * and appends the gaps in row order; the binary searches in Between and At rely on that order.
 * BreakAtGaps is separate: it edits a curve's points so that its line stops at the gaps it is
 * given.
 */
#include "plot/PlotGaps.h"

#include <algorithm>
#include <limits>

#include "plot/TraceSource.h"

int64_t TimeGap::Milliseconds(const DataSetTable& table) const
{
    const uint64_t step = StepMillis(table.Row(rowAfter - 1), table.Row(rowAfter));
    return step == BackwardStep ? 0 : static_cast<int64_t>(step);
}

PlotGaps::PlotGaps(const DataSetTable& table, QCPAxisRect* counters, QCPAxisRect* bits)
    : QCPLayerable(counters->parentPlot(), QStringLiteral("main")), table_(table), counters_(counters), bits_(bits)
{
}

void PlotGaps::Scan(size_t from, size_t to)
{
    // Row 0 has no row before it, so the scan starts at 1; this also keeps rowAfter - 1 valid for
    // every stored gap.
    for (size_t row = std::max<size_t>(from, 1); row < to; ++row)
        if (threshold_.GapBefore(table_, row))
            gaps_.push_back({ChartTime(table_.Row(row - 1)), ChartTime(table_.Row(row)), row});
}

void PlotGaps::Take(size_t rows)
{
    rows = std::min(rows, table_.Size());
    if (threshold_.Follow(table_)) {
        // Measured again: every row is judged by the new threshold.
        gaps_.clear();
        taken_ = 0;
    }
    Scan(taken_, rows);
    // Rows below taken_ are already judged, so a repeated or smaller count adds no gap twice.
    taken_ = std::max(taken_, rows);
}

void PlotGaps::Clear()
{
    threshold_.Reset();
    gaps_.clear();
    shown_.clear();
    taken_ = 0;
}

void PlotGaps::SetLimitSecs(uint32_t limitSecs)
{
    threshold_.SetLimitSecs(limitSecs);
    // Taking the same number of rows again lets Follow notice the new limit; if it reports a
    // change, all of them are scanned afresh.
    Take(taken_);
}

std::vector<TimeGap> PlotGaps::Between(double from, double to, double minWidth) const
{
    std::vector<TimeGap> found;
    // Rows come in time order: the gaps too, but for a clock set back, which is never one.
    auto first = std::lower_bound(gaps_.begin(), gaps_.end(), from, [](const TimeGap& gap, double t) { return gap.to < t; });
    // The search skips gaps that end before the range, and the loop stops at the first that starts
    // after it. For 15 to 55, gaps 10 to 20 and 50 to 60 are both found, at their full length.
    for (auto gap = first; gap != gaps_.end() && gap->from <= to; ++gap)
        if (gap->to - gap->from >= minWidth)
            found.push_back(*gap);
    return found;
}

const TimeGap* PlotGaps::At(double time) const
{
    auto gap = std::lower_bound(gaps_.begin(), gaps_.end(), time, [](const TimeGap& g, double t) { return g.to < t; });
    // Both ends count as inside. The pointer leads into gaps_, so it holds only until gaps are
    // next added or cleared.
    return gap != gaps_.end() && gap->from <= time ? &*gap : nullptr;
}

void PlotGaps::applyDefaultAntialiasingHint(QCPPainter* painter) const
{
    applyAntialiasingHint(painter, false, QCP::aePlottables);
}

void PlotGaps::draw(QCPPainter* painter)
{
    const QBrush shade(QColor(120, 120, 120, 70), Qt::BDiagPattern);
    const QColor fill(128, 128, 128, 40);
    const QString words = QStringLiteral("no data");
    for (QCPAxisRect* rect : {counters_, bits_}) {
        const QCPAxis* keys = rect->axis(QCPAxis::atBottom);
        painter->save();
        painter->setClipRect(rect->rect());
        for (const TimeGap& gap : shown_) {
            const double left = keys->coordToPixel(gap.from), right = keys->coordToPixel(gap.to);
            const QRectF band(QPointF(left, rect->top()), QPointF(std::max(right, left + 1), rect->bottom()));
            painter->fillRect(band, fill);
            painter->fillRect(band, shade);
            // The words go over the counter plot only, and only where the band leaves room for
            // them.
            if (rect == counters_ && band.width() > painter->fontMetrics().horizontalAdvance(words) + 8) {
                painter->setPen(QColor(80, 80, 80));
                painter->drawText(band, Qt::AlignHCenter | Qt::AlignTop, words);
            }
        }
        painter->restore();
    }
}

QRect PlotGaps::clipRect() const
{
    return parentPlot()->viewport();
}

void BreakAtGaps(QVector<QCPGraphData>& points, const std::vector<TimeGap>& gaps)
{
    if (gaps.empty() || points.size() < 2)
        return;
    QVector<QCPGraphData> out;
    out.reserve(points.size() + 3 * static_cast<qsizetype>(gaps.size()));
    const double none = std::numeric_limits<double>::quiet_NaN();
    size_t g = 0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QCPGraphData& point = points[i];
        // The gaps that end by this point: those after the point before lie between the two.
        for (; g < gaps.size() && gaps[g].to <= point.key; ++g) {
            // A gap that starts before the previous point does not lie between the two points, so
            // it leaves the curve whole.
            if (i == 0 || gaps[g].from < points[i - 1].key)
                continue;
            const double held = points[i - 1].value;
            // When the previous point already stands at the gap's start, a second one with the
            // same value is not needed.
            if (gaps[g].from > out.constLast().key)
                out.append(QCPGraphData(gaps[g].from, held));
            // QCustomPlot interrupts a graph's line at a NaN value. Points (0, 1) and (100, 0)
            // with a gap 40 to 60 become (0, 1), (40, 1), (40, NaN), (60, 1), (100, 0).
            out.append(QCPGraphData(gaps[g].from, none));
            if (gaps[g].to < point.key)
                out.append(QCPGraphData(gaps[g].to, held));
        }
        out.append(point);
    }
    points.swap(out);
}

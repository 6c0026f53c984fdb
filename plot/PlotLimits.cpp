/*
 * Draws each limited counter's dashed limit lines and shades its excursions. Excursions are found
 * lazily: SetLimits and Clear only drop them, and ExcursionsOf, which drawing calls through
 * DrawBands, brings them up to the table's present size. Each trace has its own settings and
 * results, matched to it by index.
 */
#include "plot/PlotLimits.h"

#include <algorithm>

#include "plot/ChartTraces.h"

// There is one entry per trace from here on, and drawing indexes both lists alike, so the traces
// must be in the vector before this is built and none may be added later.
PlotLimits::PlotLimits(const DataSetTable& table, QCPAxisRect* counters, const std::vector<Trace>& traces)
    : QCPLayerable(counters->parentPlot(), QStringLiteral("main")),
      table_(table),
      counters_(counters),
      traces_(traces),
      limited_(traces.size())
{
}

void PlotLimits::SetLimits(size_t trace, std::optional<double> low, std::optional<double> high)
{
    Limited& limited = limited_.at(trace);
    const TraceSource& source = traces_[trace].Source();
    // Unchanged limits keep the excursions already found. Scale and offset are compared too,
    // because the limits are in drawn units and a new scale moves the values against them.
    if (limited.setting.low == low && limited.setting.high == high && limited.setting.scale == source.scale &&
        limited.setting.offset == source.offset)
        return;
    limited.setting.scale = source.scale;
    limited.setting.offset = source.offset;
    limited.setting.low = low;
    limited.setting.high = high;
    limited.excursions.clear();
    limited.foundFor = 0;
}

void PlotLimits::Clear()
{
    for (Limited& limited : limited_) {
        limited.excursions.clear();
        // The limits stay. Without the reset, a new table that happened to have as many rows as
        // the old one would pass for already searched.
        limited.foundFor = 0;
    }
}

const std::vector<Excursion>& PlotLimits::ExcursionsOf(size_t trace)
{
    Limited& limited = limited_.at(trace);
    if (limited.foundFor != table_.Size() && HasLimits(limited.setting)) {
        // Found again from the start of the last one, which may go on in the rows since.
        size_t from = limited.foundFor;
        // An excursion that reached the end of the rows searched so far may continue. If 100 rows
        // were searched and the last excursion runs from row 90 to 100, the search resumes at 90,
        // so it comes out as one excursion and not two. Had it ended at 95, the search would
        // resume at 100.
        if (!limited.excursions.empty() && limited.excursions.back().endRow >= limited.foundFor) {
            from = limited.excursions.back().firstRow;
            limited.excursions.pop_back();
        }
        const std::vector<Excursion> found =
            FindExcursions(table_, traces_[trace].Source().Id(), limited.setting, from, table_.Size());
        limited.excursions.insert(limited.excursions.end(), found.begin(), found.end());
        limited.foundFor = table_.Size();
    }
    return limited.excursions;
}

void PlotLimits::applyDefaultAntialiasingHint(QCPPainter* painter) const
{
    applyAntialiasingHint(painter, false, QCP::aePlottables);
}

void PlotLimits::DrawBands(QCPPainter* painter, const Trace& trace, Limited& limited)
{
    // The index comes from the address, so the trace must be an element of traces_ itself, not a
    // copy.
    const size_t index = static_cast<size_t>(&trace - traces_.data());
    const QCPAxis* keys = counters_->axis(QCPAxis::atBottom);
    const QCPRange range = keys->range();
    QColor colour = trace.Graph()->pen().color();
    colour.setAlpha(40);
    double drawnTo = -1;  // the right edge of the band drawn last, in pixels
    for (const Excursion& excursion : ExcursionsOf(index)) {
        const double from = ChartTime(table_.Row(excursion.firstRow));
        // An excursion still open at the table's end has no row after it, so the band stops at the
        // last row.
        const double to = ChartTime(table_.Row(std::min(excursion.endRow, table_.Size() - 1)));
        if (to < range.lower || from > range.upper)
            continue;
        // Starting no further left than the last band's right edge keeps the translucent fills
        // from overlapping and darkening.
        const double left = std::max(keys->coordToPixel(from), drawnTo);
        const double right = std::max(keys->coordToPixel(to), left + 1);
        if (right <= drawnTo)
            continue;  // within a pixel already shaded: a dense signal draws once per column
        painter->fillRect(QRectF(QPointF(left, counters_->top()), QPointF(right, counters_->bottom())), colour);
        drawnTo = right;
    }
}

void PlotLimits::draw(QCPPainter* painter)
{
    painter->save();
    painter->setClipRect(counters_->rect());
    for (size_t i = 0; i < traces_.size(); ++i) {
        const Trace& trace = traces_[i];
        Limited& limited = limited_[i];
        // The empty table is left out here because DrawBands reads the last row as Size() - 1.
        if (!HasLimits(limited.setting) || !trace.Graph()->visible() || table_.Size() == 0)
            continue;
        DrawBands(painter, trace, limited);
        QPen pen(trace.Graph()->pen().color(), 1, Qt::DashLine);
        painter->setPen(pen);
        const QCPAxis* values = trace.Graph()->valueAxis();
        for (const std::optional<double>& limit : {limited.setting.low, limited.setting.high}) {
            if (!limit)
                continue;
            const double y = values->coordToPixel(*limit);
            painter->drawLine(QLineF(counters_->left(), y, counters_->right(), y));
        }
    }
    painter->restore();
}

QRect PlotLimits::clipRect() const
{
    return parentPlot()->viewport();
}

/*
 * Turns the per-column change counts of the bit traces into coloured rectangles over their lanes.
 * ShowBitLanes computes the columns once, hands them to every visible bit trace and then to
 * SetBands, so curves and bands agree on the pixel columns. The draw call only converts the stored
 * times and lane heights to pixels.
 */
#include "plot/LaneBands.h"

LaneBands::LaneBands(QCPAxisRect* bits) : QCPLayerable(bits->parentPlot(), QStringLiteral("main")), rect_(bits)
{
}

void LaneBands::SetBands(const std::vector<Trace>& traces, const BitColumns& columns)
{
    bands_.clear();
    for (const Trace& trace : traces) {
        if (trace.Bit() < 0 || !trace.Graph()->visible())
            continue;
        const uint64_t mask = uint64_t{1} << trace.Bit();
        for (size_t c = 0; c < columns.Columns();) {
            if (!(columns.counts[c].twos & mask)) {
                ++c;
                continue;
            }
            const size_t start = c;
            while (c < columns.Columns() && (columns.counts[c].twos & mask))
                ++c;
            // The run is half open: if columns 3, 4 and 5 are marked, the band goes from Start(3)
            // to Start(6). The band keeps a pointer into the caller's vector, so those traces must
            // stay in place until the bands are set again.
            bands_.push_back({&trace, columns.Start(start), columns.Start(c)});
        }
    }
}

void LaneBands::applyDefaultAntialiasingHint(QCPPainter* painter) const
{
    applyAntialiasingHint(painter, false, QCP::aePlottables);
}

void LaneBands::draw(QCPPainter* painter)
{
    const QCPAxis* keys = rect_->axis(QCPAxis::atBottom);
    const QCPAxis* values = rect_->axis(QCPAxis::atLeft);
    for (const Band& band : bands_) {
        const double left = keys->coordToPixel(band.from), right = keys->coordToPixel(band.to);
        const double top = values->coordToPixel(band.trace->Lane() + Trace::BitHeight);
        const double bottom = values->coordToPixel(band.trace->Lane());
        QColor fill = band.trace->Graph()->pen().color();
        fill.setAlpha(150);
        // A band narrower than a pixel is widened to one so that it stays visible.
        painter->fillRect(QRectF(QPointF(left, top), QPointF(std::max(right, left + 1), bottom)).normalized(), fill);
    }
}

QRect LaneBands::clipRect() const
{
    return rect_->rect();
}

void ShowBitLanes(std::vector<Trace>& traces, const BitChanges& changes, double from, double to, int pixels,
                  LaneBands& bands, const std::vector<TimeGap>& gaps)
{
    const BitColumns columns = ColumnsOf(changes, from, to, pixels);
    for (Trace& trace : traces)
        if (trace.Bit() >= 0 && trace.Graph()->visible())
            trace.ShowBitDetail(columns, gaps);
    bands.SetBands(traces, columns);
}

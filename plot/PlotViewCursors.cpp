// What the mouse and the table ask of the chart: the two cursors, how often a dense bit
// lane changed under the mouse, and the markers the owner shows.
#include "plot/PlotView.h"

#include <cmath>

#include <qcustomplot.h>

#include "plot/ChartCursor.h"
#include "plot/CursorPair.h"
#include "plot/PlotGaps.h"
#include "plot/PlotText.h"

namespace {

// Rounds down rather than towards zero, so moments before 1970 do not slip forward: -0.0005 s
// becomes -1 ms. The offset is asked for at that same moment, since a zone's offset can change
// over the year.
QString PreciseTime(double secs, const DisplayZone& zone)
{
    return zone.WallText(static_cast<int64_t>(std::floor(secs * 1000)), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
           QLatin1Char(' ') + zone.OffsetText(static_cast<int64_t>(std::floor(secs)));
}

}  // namespace

void PlotView::ShowLaneChanges(const QPointF& at)
{
    // Where a lane changes more often than its pixels show, the tooltip gives the number.
    QString text;
    if (bitRect_->rect().contains(at.toPoint())) {
        const double value = bitRect_->axis(QCPAxis::atLeft)->pixelToCoord(at.y());
        for (const Trace& trace : traces_) {
            // A lane covers BitHeight upwards from Lane(); the space between two lanes matches no
            // trace.
            if (!trace.Source().IsBit() || !trace.Graph()->visible() || value < trace.Lane() ||
                value > trace.Lane() + Trace::BitHeight)
                continue;
            // One pixel column around the mouse: at x = 200 the changes between 199.5 and 200.5
            // count. A single change gets no text.
            const double from = TimeAtPixel(at.x() - 0.5), to = TimeAtPixel(at.x() + 0.5);
            const size_t changes = trace.ChangesBetween(from, to);
            if (changes > 1)
                text = QStringLiteral("%1: %2 changes from %3 to %4")
                           .arg(trace.Graph()->name())
                           .arg(changes)
                           .arg(PreciseTime(from, zone_), PreciseTime(to, zone_));
        }
    }
    // Kept before the gap's text can replace it, so LaneChangesText() stays empty over a gap.
    laneChanges_ = text;
    // Over a time without data: how long it lasted.
    const double time = TimeAtPixel(at.x());
    if (const TimeGap* gap = text.isEmpty() ? gaps_->At(time) : nullptr)
        text = QStringLiteral("No data for %1: from %2 to %3")
                   .arg(GapText(gap->Milliseconds(table_)), PreciseTime(gap->from, zone_), PreciseTime(gap->to, zone_));
    plot_->setToolTip(PlainTip(text));
}

double PlotView::TimeAtPixel(double x) const
{
    return counterRect_->axis(QCPAxis::atBottom)->pixelToCoord(x);
}

// Passes rowsShown_ as the limit, so that a cursor does not land on a row the traces have not
// taken in yet.
double PlotView::DataSetTimeNear(double time) const
{
    const std::optional<size_t> row = RowNearest(table_, time, rowsShown_);
    return row ? ChartTime(table_.Row(*row)) : time;
}

QString PlotView::SetCursorTime(double time)
{
    cursors_->SetFirst(DataSetTimeNear(time));
    return cursor_->Text();
}

QString PlotView::SetSecondCursorTime(double time)
{
    cursors_->SetSecond(DataSetTimeNear(time));
    return cursor_->Text();
}

void PlotView::SetZone(const DisplayZone& zone)
{
    zone_ = zone;
    // Each plot's time axis is given the zone through its own ticker; one that is not a date
    // ticker is skipped.
    for (QCPAxisRect* rect : {counterRect_, bitRect_})
        if (auto ticker = qSharedPointerDynamicCast<QCPAxisTickerDateTime>(rect->axis(QCPAxis::atBottom)->ticker()))
            ticker->setTimeZone(zone.Zone());
    // Before the first rows the label is left alone; Redraw sets it once there are some.
    if (rowsShown_ > 0)
        bitRect_->axis(QCPAxis::atBottom)->setLabel(TimeAxisLabel(zone_));
    cursor_->Refresh(rowsShown_);  // its text names the time in the zone
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void PlotView::ShowTime(double time)
{
    QCPAxis* axis = counterRect_->axis(QCPAxis::atBottom);
    if (!axis->range().contains(time)) {
        // While following, the next Redraw would set the range back to the whole download.
        UserMovedView();
        // Keeps the zoom and centres the time: 100..160 asked for 200 becomes 170..230.
        axis->setRange(time - axis->range().size() / 2, time + axis->range().size() / 2);
        plot_->replot(QCustomPlot::rpQueuedReplot);
    }
    cursors_->SetFirst(time);
}

QString PlotView::CursorText() const
{
    return cursor_->Text();
}

// The replot is enough to show the new limit, as PrepareDrawing asks for the gaps before every
// drawing.
void PlotView::SetGapLimitSecs(uint32_t limitSecs)
{
    gaps_->SetLimitSecs(limitSecs);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void PlotView::SetMarkers(std::vector<ChartMarker> markers)
{
    markers_->Set(std::move(markers));
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

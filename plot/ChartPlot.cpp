/*
 * Builds the empty plot, adds a graph for each trace and arranges the legend and the bit lanes.
 * BuildChartPlot comes first, as the other steps work on its rects and legend. LayOutBitLanes
 * stacks the visible lanes and returns their total height, which ShowLanes turns into the range of
 * the bits' left axis. A trace takes its new lane only when its detail is next drawn, so the
 * traces must be filled again after the lanes are laid out.
 */
#include "plot/ChartPlot.h"

#include <QWidget>

#include <qcustomplot.h>

#include <algorithm>

namespace {

constexpr double BitLaneGap = 0.3;

QColor TraceColor(const TraceSource& source)
{
    // The index picks the colour directly, so it must stay below 6 for counters and below 3 for
    // error counters; a further counter needs a colour here.
    static const QColor counters[] = {QColor(31, 119, 180), QColor(255, 127, 14), QColor(44, 160, 44),
                                      QColor(148, 103, 189), QColor(140, 86, 75), QColor(23, 190, 207)};
    static const QColor errors[] = {QColor(214, 39, 40), QColor(227, 119, 194), QColor(127, 127, 127)};
    switch (source.kind) {
    case TraceSource::Kind::Counter:
        return counters[source.index];
    case TraceSource::Kind::ErrorCounter:
        return errors[source.index];
    case TraceSource::Kind::Output:
        return QColor(31, 119, 180);
    case TraceSource::Kind::Input:
        return QColor(44, 160, 44);
    case TraceSource::Kind::Alarm:
        return QColor(214, 39, 40);
    }
    return Qt::black;
}

QCPLegend* BuildLegend(QCustomPlot& plot, const QFont& font)
{
    // A row of its own above the counters, never over a curve.
    auto* legend = new QCPLegend;
    plot.plotLayout()->addElement(0, 0, legend);
    // Must follow addElement: the legend was made without a plot and gets one from the layout, and
    // only then can a layer be found by name.
    legend->setLayer(QStringLiteral("legend"));
    legend->setFont(font);
    legend->setBorderPen(Qt::NoPen);
    legend->setBrush(Qt::NoBrush);
    legend->setMargins(QMargins(4, 2, 4, 0));
    legend->setFillOrder(QCPLegend::foColumnsFirst);
    return legend;
}

}  // namespace

ChartPlot BuildChartPlot(QWidget* parent)
{
    ChartPlot chart;
    chart.plot = new QCustomPlot(parent);
    QCustomPlot& plot = *chart.plot;
    plot.setAutoAddPlottableToLegend(false);
    // This deletes the default axis rect and the default legend inside it, so entries go by hand
    // into the chart's own legend.
    plot.plotLayout()->clear();
    chart.counters = new QCPAxisRect(&plot);
    chart.bits = new QCPAxisRect(&plot);
    chart.legend = BuildLegend(plot, parent->font());
    plot.plotLayout()->addElement(1, 0, chart.counters);
    plot.plotLayout()->addElement(2, 0, chart.bits);
    plot.plotLayout()->setRowStretchFactors({0.001, 1.0, 1.6});  // the legend row as low as it can be
    // Shared left and right margins keep both plots equally wide, so the same time lies at the
    // same x in each.
    auto* margins = new QCPMarginGroup(&plot);
    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    ticker->setDateTimeFormat(QStringLiteral("yyyy-MM-dd\nHH:mm:ss"));
    ticker->setTimeZone(QTimeZone::utc());  // the keys are UTC moments; the view sets the zone shown
    for (QCPAxisRect* rect : {chart.counters, chart.bits}) {
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
        rect->axis(QCPAxis::atBottom)->setTicker(ticker);
        rect->setRangeDrag(Qt::Horizontal);
        rect->setRangeZoom(Qt::Horizontal);
        rect->setRangeDragAxes(rect->axis(QCPAxis::atBottom), nullptr);
        rect->setRangeZoomAxes(rect->axis(QCPAxis::atBottom), nullptr);
        rect->axis(QCPAxis::atRight)->setVisible(true);
    }
    // One time axis: a zoom or pan of either plot moves both.
    QCPAxis* top = chart.counters->axis(QCPAxis::atBottom);
    QCPAxis* bottom = chart.bits->axis(QCPAxis::atBottom);
    // The two connections do not run in a circle, because setRange emits nothing when the range is
    // already the one given.
    QObject::connect(top, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), bottom,
                     qOverload<const QCPRange&>(&QCPAxis::setRange));
    QObject::connect(bottom, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), top,
                     qOverload<const QCPRange&>(&QCPAxis::setRange));
    chart.counters->axis(QCPAxis::atLeft)->setLabel(QStringLiteral("Counter values"));
    chart.counters->axis(QCPAxis::atRight)->setLabel(QStringLiteral("Error counters"));
    chart.counters->axis(QCPAxis::atRight)->setTickLabels(true);
    chart.bits->axis(QCPAxis::atRight)->setTickLabels(false);
    chart.bits->axis(QCPAxis::atLeft)->setTicker(QSharedPointer<QCPAxisTickerText>::create());
    chart.bits->axis(QCPAxis::atLeft)->grid()->setVisible(false);
    QFont small = parent->font();
    small.setPixelSize(10);  // lanes are never lower than this; more than fit scroll
    chart.bits->axis(QCPAxis::atLeft)->setTickLabelFont(small);
    return chart;
}

QCPGraph* AddTraceGraph(const ChartPlot& chart, const TraceSource& source)
{
    QCPAxisRect* rect = source.IsBit() ? chart.bits : chart.counters;
    QCPAxis* valueAxis = rect->axis(source.kind == TraceSource::Kind::ErrorCounter ? QCPAxis::atRight : QCPAxis::atLeft);
    QCPGraph* graph = chart.plot->addGraph(rect->axis(QCPAxis::atBottom), valueAxis);
    graph->setName(QString::fromStdString(source.Name()));
    // A value holds from its point to the next, so points are needed only where the value changes.
    graph->setLineStyle(QCPGraph::lsStepLeft);
    QPen pen(TraceColor(source));
    pen.setWidthF(source.kind == TraceSource::Kind::ErrorCounter ? 1.5 : 1.0);
    if (source.kind == TraceSource::Kind::ErrorCounter)
        pen.setStyle(Qt::DashLine);
    graph->setPen(pen);
    if (!source.IsBit())
        graph->addToLegend(chart.legend);
    return graph;
}

void WrapLegend(QCPLegend& legend, int width)
{
    // The legend's cells, some of them empty once the entries wrap.
    int widest = 1, entries = 0;
    for (int i = 0; i < legend.itemCount(); ++i)
        if (const QCPAbstractLegendItem* item = legend.item(i)) {
            widest = std::max(widest, item->minimumOuterSizeHint().width());
            ++entries;
        }
    const int room = width - legend.margins().left() - legend.margins().right();
    // n entries need n widths and n - 1 spacings, hence one spacing added to the room. With a room
    // of 400, a widest entry of 90 and a spacing of 5, 405 / 95 gives 4 columns: they take 375,
    // and five would take 470.
    const int columns = std::max(1, (room + legend.columnSpacing()) / (widest + legend.columnSpacing()));
    // The wrap alone does not tell whether the entries already stand that way, so the columns in
    // use are compared too; three entries with room for ten must fill three.
    if (columns == legend.wrap() && legend.columnCount() == std::min(columns, entries))
        return;
    legend.setWrap(columns);
    legend.setFillOrder(QCPLegend::foColumnsFirst, true);  // the entries taken out and put in again
}

bool UserHidden(const Trace& trace)
{
    // Kept apart from the graph's visibility, which folding switches off as well. A graph without
    // the property reads as false, so a new trace is shown.
    return trace.Graph()->property("userHidden").toBool();
}

void SetUserHidden(const Trace& trace, bool hidden)
{
    trace.Graph()->setProperty("userHidden", hidden);
}

double LayOutBitLanes(std::vector<Trace>& traces, QCPAxisRect& bits, bool fold)
{
    // From the top: a heading for each kind that shows a lane, then its lanes.
    struct Slot {
        Trace* trace;
        QString heading;
    };
    std::vector<Slot> places;
    // No bit trace has this kind, so the first lane shown opens a heading.
    const TraceSource::Kind none = TraceSource::Kind::Counter;
    TraceSource::Kind kind = none;
    for (Trace& trace : traces) {
        if (!trace.Source().IsBit())
            continue;
        const bool visible = !UserHidden(trace) && !(fold && trace.Changes() == 0);
        trace.Graph()->setVisible(visible);
        if (!visible)
            continue;
        // The kind moves on only at a visible lane, so a kind with none gets no heading. The
        // traces must come grouped by kind, or a heading would appear twice.
        if (trace.Source().kind != kind) {
            kind = trace.Source().kind;
            const QString name = QString::fromStdString(trace.Source().Name());
            // The heading is the name up to its first dot, or the whole name if it has none.
            places.push_back({nullptr, QStringLiteral("[") + name.left(name.indexOf(QLatin1Char('.'))) + QStringLiteral("]")});
        }
        places.push_back({&trace, QString()});
    }
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    const double total = static_cast<double>(places.size());
    for (size_t i = 0; i < places.size(); ++i) {
        // The axis grows upwards, so the first place gets the highest value: of three places the
        // first stands at two steps, the last at 0. Headings take a place like lanes.
        const double lane = (total - 1 - static_cast<double>(i)) * (Trace::BitHeight + BitLaneGap);
        if (places[i].trace) {
            places[i].trace->SetLane(lane);
            ticker->addTick(lane + Trace::BitHeight / 2, places[i].trace->Graph()->name());
        } else {
            ticker->addTick(lane + Trace::BitHeight / 2, places[i].heading);
        }
    }
    bits.axis(QCPAxis::atLeft)->setTicker(ticker);
    return total * (Trace::BitHeight + BitLaneGap);
}

int LanePixels(const QCPAxisRect& bits)
{
    return QFontMetrics(bits.axis(QCPAxis::atLeft)->tickLabelFont()).height() + 3;
}

bool ShowLanes(QCPAxisRect& bits, double total, double fromTop, bool all)
{
    QCPAxis* axis = bits.axis(QCPAxis::atLeft);
    // The room is in axis units, LanePixels pixels each: 300 pixels at 15 hold 20. Before the
    // first layout the height can be 0, and then everything counts as fitting.
    const double room = bits.height() > 0 ? static_cast<double>(bits.height()) / LanePixels(bits) : total;
    if (all || total <= room + BitLaneGap) {
        // At least 1, so the axis keeps a usable range when no lane is shown.
        axis->setRange(-BitLaneGap, std::max(1.0, total));
        return false;
    }
    // Here total is larger than room, so the clamp's limits are in order. With total 26 and room
    // 20, fromTop 2 shows 4 to 24, while fromTop 10 is held at 6 and shows 0 to 20.
    const double top = total - std::clamp(fromTop, 0.0, total - room);
    axis->setRange(top - room, top);
    return true;
}

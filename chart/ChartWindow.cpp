/*
 * Shows the table's rows as counter curves above a timing diagram of bits and follows the table as
 * it grows. A table change starts a timer; FollowTurn then takes rows for a limited time through
 * TakeNewRows and AddRows, redraws, and starts the timer again while rows are left. rowsShown_ is
 * the border between rows the traces have and rows still to come. Redraw lays out the lanes and,
 * while following_ is set, fits the axes; the replot then has ShowDetail fill the graphs. Zooming,
 * panning or pressing a mouse button on the plot ends the following until FitAll or a cleared
 * table.
 */
#include "chart/ChartWindow.h"

#include <QAction>
#include <QElapsedTimer>
#include <QtAlgorithms>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "platform/components/Application.h"
#include "protocol/ValueFormat.h"
#include "records/AtomicSave.h"
#include "records/DataSetCsvFormat.h"

namespace {

// New data sets are taken and drawn this long after the first of them, so a fast download
// is drawn a few times a second, never once per data set.
constexpr int ReplotDelayMs = 250;
// While data sets arrive faster than the chart takes them in (a fast logger close by), a turn
// takes them in for this long at most, and the next turn waits this many times as long as the
// turn took: the download goes on at nearly its full speed, and the chart catches up as soon
// as the data sets stop coming.
constexpr int TurnIntakeMs = 20;
constexpr int RestPerTurn = 8;
// Rows taken in between two looks at the clock.
constexpr size_t IntakeSliceRows = DataSetTable::ChunkRows;
// Together with BitHeight this makes a lane 0.7 + 0.3 = 1.0 high.
constexpr double BitLaneGap = 0.3;

// The tables are indexed by the source's number, so they need an entry for each of the six
// counters and three error counters.
QColor TraceColor(const TraceSource& source)
{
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

// Whether every byte the painter gave the file was taken.
bool WroteAll(QIODevice& device)
{
    const auto* file = qobject_cast<QFileDevice*>(&device);
    return !file || file->error() == QFileDevice::NoError;
}

[[noreturn]] void Refuse(const QString& path, const char* cause)
{
    throw std::runtime_error("Cannot save '" + QDir::toNativeSeparators(path).toStdString() + "': " + cause);
}

}  // namespace

ChartWindow::ChartWindow(const DataSetTable& table, QWidget* parent)
    : QWidget(parent), table_(table), turnIntakeMs_(TurnIntakeMs)
{
    setWindowTitle(QStringLiteral("Kalvex Digital Logger Client - Chart"));
    resize(1100, 760);
    setFocusPolicy(Qt::StrongFocus);
    replotTimer_ = new QTimer(this);
    replotTimer_->setSingleShot(true);
    connect(replotTimer_, &QTimer::timeout, this, &ChartWindow::FollowTurn);
    // A cancelled dialog gives an empty path, which becomes nullopt so that ExportShown does
    // nothing.
    ExportDialog = [this]() -> std::optional<QString> {
        const QString path = QFileDialog::getSaveFileName(
            this, QStringLiteral("Export Chart"), QStringLiteral("chart.png"),
            QStringLiteral("PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)"));
        if (path.isEmpty())
            return std::nullopt;
        return path;
    };

    // The order matters: the tool bar lists the traces BuildPlot made and puts plot_ into the
    // layout.
    BuildPlot();
    BuildToolBar();
    // New rows only schedule work, but a cleared table empties the traces at once, because they
    // refer to its rows by index.
    subscription_ = table_.Subscribe(
        [this](size_t) { ScheduleReplot(); },
        [this] {
            ClearTraces();
            ScheduleReplot();
        });
    // Takes the rows the table already held before the window subscribed.
    ReplotNow();
}

ChartWindow::~ChartWindow()
{
    // The callbacks capture this window, so they must be gone before it is.
    table_.Unsubscribe(subscription_);
}

void ChartWindow::BuildPlot()
{
    plot_ = new QCustomPlot(this);
    plot_->setAutoAddPlottableToLegend(false);
    // Removes the axis rect a new QCustomPlot comes with; the two below take its place.
    plot_->plotLayout()->clear();
    counterRect_ = new QCPAxisRect(plot_);
    bitRect_ = new QCPAxisRect(plot_);
    plot_->plotLayout()->addElement(0, 0, counterRect_);
    plot_->plotLayout()->addElement(1, 0, bitRect_);
    plot_->plotLayout()->setRowStretchFactors({1.0, 1.6});
    auto* margins = new QCPMarginGroup(plot_);
    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    ticker->setDateTimeFormat(QStringLiteral("yyyy-MM-dd\nHH:mm:ss"));
    ticker->setDateTimeSpec(Qt::UTC);  // the keys are already local time
    for (QCPAxisRect* rect : {counterRect_, bitRect_}) {
        // One margin group gives both rects the same left and right edges, so a time stands at the
        // same x in both.
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
        rect->axis(QCPAxis::atBottom)->setTicker(ticker);
        rect->setRangeDrag(Qt::Horizontal);
        rect->setRangeZoom(Qt::Horizontal);
        rect->setRangeDragAxes(rect->axis(QCPAxis::atBottom), nullptr);
        rect->setRangeZoomAxes(rect->axis(QCPAxis::atBottom), nullptr);
        rect->axis(QCPAxis::atRight)->setVisible(true);
        auto* line = new QCPItemStraightLine(plot_);
        line->setClipAxisRect(rect);
        for (QCPItemPosition* point : {line->point1, line->point2}) {
            point->setAxisRect(rect);
            point->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
        }
        line->setPen(QPen(QColor(0, 0, 0, 140), 1, Qt::DashLine));
        line->setVisible(false);
        cursorLines_.push_back(line);
    }
    // One time axis: a zoom or pan of either plot moves both.
    QCPAxis* top = counterRect_->axis(QCPAxis::atBottom);
    QCPAxis* bottom = bitRect_->axis(QCPAxis::atBottom);
    // The two connections do not chase each other: setRange emits nothing when the range is
    // already the one given.
    connect(top, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), bottom, qOverload<const QCPRange&>(&QCPAxis::setRange));
    connect(bottom, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), top, qOverload<const QCPRange&>(&QCPAxis::setRange));
    counterRect_->axis(QCPAxis::atLeft)->setLabel(QStringLiteral("Counter values"));
    counterRect_->axis(QCPAxis::atRight)->setLabel(QStringLiteral("Error counters"));
    counterRect_->axis(QCPAxis::atRight)->setTickLabels(true);
    bitRect_->axis(QCPAxis::atRight)->setTickLabels(false);
    bitRect_->axis(QCPAxis::atLeft)->setTicker(QSharedPointer<QCPAxisTickerText>::create());
    bitRect_->axis(QCPAxis::atLeft)->grid()->setVisible(false);
    QFont small = font();
    small.setPixelSize(8);  // 64 lanes must fit their names
    bitRect_->axis(QCPAxis::atLeft)->setTickLabelFont(small);

    auto* legend = new QCPLegend;
    counterRect_->insetLayout()->addElement(legend, Qt::AlignTop | Qt::AlignLeft);
    legend->setLayer(QStringLiteral("legend"));
    legend->setFont(font());
    legend->setBrush(QColor(255, 255, 255, 200));

    // traces_ takes over the order of ChartTraceSources, and AddRows relies on it: nine counter
    // traces first, then the bits field by field.
    for (const TraceSource& source : ChartTraceSources()) {
        QCPAxisRect* rect = source.IsBit() ? bitRect_ : counterRect_;
        QCPAxis* valueAxis = rect->axis(source.kind == TraceSource::Kind::ErrorCounter ? QCPAxis::atRight : QCPAxis::atLeft);
        QCPGraph* graph = plot_->addGraph(rect->axis(QCPAxis::atBottom), valueAxis);
        graph->setName(QString::fromStdString(source.Name()));
        // A value holds until the next point, so a transition needs just one point and draws as a
        // step.
        graph->setLineStyle(QCPGraph::lsStepLeft);
        QPen pen(TraceColor(source));
        pen.setWidthF(source.kind == TraceSource::Kind::ErrorCounter ? 1.5 : 1.0);
        if (source.kind == TraceSource::Kind::ErrorCounter)
            pen.setStyle(Qt::DashLine);
        graph->setPen(pen);
        if (!source.IsBit())
            graph->addToLegend(legend);
        traces_.emplace_back(source, graph, table_);
    }
    // Sized before Relayout, which writes to it by index.
    changesAtLayout_.assign(traces_.size(), 0);
    Relayout();

    // Every drawing, however the range got there (keys, wheel, drag, fit all), shows each
    // trace at the detail its pixels can show.
    connect(plot_, &QCustomPlot::beforeReplot, this, [this] { ShowDetail(plot_->viewport().width()); });

    plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plot_->setNoAntialiasingOnDrag(true);
    // Step traces are only level and upright lines, which look the same without antialiasing,
    // and a dense one draws several times faster without it.
    plot_->setNotAntialiasedElements(QCP::aePlottables);
    plot_->setMouseTracking(true);
    plot_->installEventFilter(this);
    connect(plot_, &QCustomPlot::mouseMove, this, [this](QMouseEvent* event) {
        // The upper plot's axis serves both plots, as they share their range and their edges.
        SetCursorTime(counterRect_->axis(QCPAxis::atBottom)->pixelToCoord(event->position().x()));
        // Queued, so several mouse moves in one turn of the event loop cost one drawing.
        plot_->replot(QCustomPlot::rpQueuedReplot);
    });
}

void ChartWindow::BuildToolBar()
{
    auto* bar = new QToolBar(this);
    QAction* fit = bar->addAction(QStringLiteral("Fit All"), this, [this] { FitAll(); });
    fit->setObjectName(QStringLiteral("fit-all"));
    fit->setShortcut(Qt::Key_Home);
    fit->setToolTip(QStringLiteral("Fit All (Home); zoom with the wheel or +/-, pan by dragging or with the arrows"));

    auto* series = new QMenu(QStringLiteral("Series"), this);
    for (const Trace& trace : traces_) {
        const std::string name = trace.Source().Name();
        QAction* toggle = series->addAction(QString::fromStdString(name));
        toggle->setObjectName(QStringLiteral("series-") + QString::fromStdString(name));
        toggle->setCheckable(true);
        toggle->setChecked(true);
        // Captures the name and looks the trace up when toggled, so the action holds no reference
        // into traces_.
        connect(toggle, &QAction::toggled, this, [this, name](bool on) { SetTraceVisible(name, on); });
        // ErrorCounter2 is the last trace before the bits; the separator divides the two groups.
        if (trace.Source().kind == TraceSource::Kind::ErrorCounter && trace.Source().index == 2)
            series->addSeparator();
    }
    auto* seriesButton = new QToolButton(bar);
    seriesButton->setText(QStringLiteral("Series"));
    seriesButton->setMenu(series);
    seriesButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(seriesButton);

    QAction* fold = bar->addAction(QStringLiteral("Fold Constant Bits"));
    fold->setObjectName(QStringLiteral("fold-constant-bits"));
    fold->setCheckable(true);
    connect(fold, &QAction::toggled, this, [this](bool on) { SetFoldConstantBits(on); });

    QAction* save = bar->addAction(QStringLiteral("Export..."), this, [this] {
        Application().Deliver([this] { ExportShown(); });
    });
    save->setObjectName(QStringLiteral("export-chart"));
    save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));

    cursorLabel_ = new QLabel(this);
    cursorLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cursorLabel_->setText(QStringLiteral("Move the mouse over the chart to read every value at its time."));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(plot_, 1);
    layout->addWidget(cursorLabel_);
}

// The pointer leads into traces_ and is null for an unknown name.
const Trace* ChartWindow::TraceNamed(const std::string& name) const
{
    for (const Trace& trace : traces_)
        if (trace.Source().Name() == name)
            return &trace;
    return nullptr;
}

namespace {

// The bits of Outputs, Inputs and Alarms of `row` that differ from `before`'s; every bit for
// the first row.
std::array<uint32_t, 3> ChangedBits(const DataSetRecord& row, const DataSetRecord* before)
{
    // Marking all bits gives every bit trace its first point, also for the bits that are 0.
    if (!before)
        return {0xFFFFu, 0xFFFFu, 0xFFFFFFFFu};
    // Outputs of 0x0005 after 0x0004 give 0x0001, so only bit 0 is reported.
    return {static_cast<uint32_t>(row.Outputs ^ before->Outputs), static_cast<uint32_t>(row.Inputs ^ before->Inputs),
            row.Alarms ^ before->Alarms};
}

// Six counters and three error counters. This and the widths below must match the order in which
// traces_ was filled.
constexpr size_t CounterTraces = 9;
constexpr size_t FieldBits[3] = {16, 16, 32};

// Calls `bit(trace)` for the trace of every set bit of `changed`, traces counted from the
// first bit trace.
template <class Bit>
void ForEachChangedBit(const std::array<uint32_t, 3>& changed, Bit bit)
{
    // `first` is the trace of the field's bit 0: a change of Inputs bit 2 alone gives 9 + 16 + 2 =
    // 27.
    size_t first = CounterTraces;
    for (size_t field = 0; field < 3; ++field) {
        for (uint32_t mask = changed[field]; mask != 0; mask &= mask - 1)  // the lowest set bit cleared
            bit(first + qCountTrailingZeroBits(mask));
        first += FieldBits[field];
    }
}

}  // namespace

// Takes the rows [from, to), where `from` has to be rowsShown_ so that none is skipped or added
// twice. Changes are found against the row before in the table, not against remembered state, so a
// batch may be cut at any row.
void ChartWindow::AddRows(size_t from, size_t to)
{
    // A large batch (opening over a whole download): room for each bit trace's transitions at
    // once, counted first, rather than growing step by step. Counter traces read the table.
    if (to - from > DataSetTable::ChunkRows) {
        // The same walk over the changed bits as below, only counting, so the room reserved
        // matches the transitions added.
        std::vector<size_t> bitChanges(traces_.size(), 0);
        for (size_t i = from; i < to; ++i)
            ForEachChangedBit(ChangedBits(table_.Row(i), i > 0 ? &table_.Row(i - 1) : nullptr),
                              [&bitChanges](size_t trace) { ++bitChanges[trace]; });
        for (size_t k = CounterTraces; k < traces_.size(); ++k)
            traces_[k].Reserve(bitChanges[k]);
    }
    for (size_t i = from; i < to; ++i) {
        const DataSetRecord& row = table_.Row(i);
        const double time = ChartTime(row, table_.UtcOffset(i));
        const auto index = static_cast<uint32_t>(i);
        for (size_t k = 0; k < CounterTraces; ++k)
            traces_[k].Add(index, time, traces_[k].Source().ValueOf(row));
        // Only the bits that changed since the row before get a transition.
        ForEachChangedBit(ChangedBits(row, i > 0 ? &table_.Row(i - 1) : nullptr), [&](size_t trace) {
            traces_[trace].Add(index, time, traces_[trace].Source().ValueOf(row));
        });
        // Row 0 starts the time afresh; after that a row with an earlier time cannot pull the end
        // back.
        lastTime_ = i == 0 ? time : std::max(lastTime_, time);
    }
    rowsShown_ = to;
}

// A negative budget takes all rows in one batch. Otherwise at least one slice is taken, however
// small the budget, so each turn makes progress.
void ChartWindow::TakeNewRows(int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    while (rowsShown_ < table_.Size()) {
        const size_t to = budgetMs < 0 ? table_.Size() : std::min(table_.Size(), rowsShown_ + IntakeSliceRows);
        AddRows(rowsShown_, to);
        // Done after every slice, so the traces all reach the same end when the budget stops the
        // loop.
        for (Trace& trace : traces_)
            trace.Extend(lastTime_);
        if (budgetMs >= 0 && clock.elapsed() >= budgetMs)
            break;
    }
}

void ChartWindow::FollowTurn()
{
    QElapsedTimer turn;
    turn.start();
    // The table grows only between turns: rows since the last one mean the download runs on.
    const bool arriving = table_.Size() > sizeAtLastTurn_;
    TakeNewRows(turnIntakeMs_);
    const bool caughtUp = rowsShown_ == table_.Size();
    // A hidden window goes on taking rows but draws nothing. While behind, it draws again only
    // once ReplotDelayMs has passed since the last drawing; having caught up, it draws at once.
    if (isVisible() && (caughtUp || !sinceRedraw_.isValid() || sinceRedraw_.elapsed() >= ReplotDelayMs))
        Redraw();
    sizeAtLastTurn_ = table_.Size();
    // The turn's time includes the redraw. A turn of 40 ms rests max(250, 40 * 8) = 320 ms, one of
    // 20 ms rests 250. When no rows came in since the last turn there is nothing to make way for,
    // and the next turn starts as soon as the event loop is free.
    if (!caughtUp)
        replotTimer_->start(arriving ? std::max<int>(ReplotDelayMs, static_cast<int>(turn.elapsed()) * RestPerTurn) : 0);
}

// Hidden graphs are passed over and get their points in the first replot after they are shown.
// During an export exportPixels_ holds the file's width, so a replot meanwhile cannot bring the
// traces back to a narrower window's detail.
void ChartWindow::ShowDetail(int pixels)
{
    const QCPRange keys = counterRect_->axis(QCPAxis::atBottom)->range();
    for (Trace& trace : traces_)
        if (trace.Graph()->visible())
            trace.ShowDetailFor(keys.lower, keys.upper, std::max(pixels, exportPixels_));
}

void ChartWindow::ClearTraces()
{
    for (Trace& trace : traces_)
        trace.Clear();
    rowsShown_ = 0;
    sizeAtLastTurn_ = 0;
    lastTime_ = 0;
    // New data after a clear may lie at quite different times, so a view the user chose is given
    // up.
    following_ = true;
    changesAtLayout_.assign(traces_.size(), 0);
    relayoutNeeded_ = true;
}

void ChartWindow::ScheduleReplot()
{
    // A running timer is left alone: restarting it with each new row would put the drawing off for
    // as long as rows keep coming.
    if (!replotTimer_->isActive())
        replotTimer_->start(ReplotDelayMs);
}

void ChartWindow::ReplotNow()
{
    // The pending turn is dropped, as all rows are taken here.
    replotTimer_->stop();
    TakeNewRows();
    Redraw();
}

void ChartWindow::Redraw()
{
    sinceRedraw_.start();
    // Folding depends only on whether a trace has changed at all, so a new layout is due when one
    // goes from no changes to some, not at every transition.
    if (foldConstantBits_)
        for (size_t i = 0; i < traces_.size() && !relayoutNeeded_; ++i)
            relayoutNeeded_ = (traces_[i].Changes() > 0) != (changesAtLayout_[i] > 0);
    if (relayoutNeeded_)
        Relayout();
    if (following_ && rowsShown_ > 0) {
        // Starts at the latest time and goes down to the earliest first point of any trace.
        double first = lastTime_;
        for (const Trace& trace : traces_)
            if (!trace.Empty())
                first = std::min(first, trace.FirstTime());
        // At least one second wide: a single row at 100 gives 100 to 101. The lower plot follows
        // through the linked axes.
        counterRect_->axis(QCPAxis::atBottom)->setRange(first, std::max(lastTime_, first + 1));
        // Counters scale the left axis and error counters the right one; hidden traces do not
        // count.
        for (QCPAxis::AxisType side : {QCPAxis::atLeft, QCPAxis::atRight}) {
            bool any = false;
            double low = 0, high = 1;
            for (const Trace& trace : traces_) {
                if (trace.Source().IsBit() || trace.Empty() || !trace.Graph()->visible() ||
                    (trace.Source().kind == TraceSource::Kind::ErrorCounter) != (side == QCPAxis::atRight))
                    continue;
                // The first trace found replaces the default of 0 to 1, which is used only when
                // the axis has no visible trace with data.
                low = any ? std::min(low, trace.Min()) : trace.Min();
                high = any ? std::max(high, trace.Max()) : trace.Max();
                any = true;
            }
            // A flat curve has no height to take 5% of, so the margin is at least 1: a constant 7
            // is shown from 6 to 8.
            const double margin = std::max(1.0, (high - low) * 0.05);
            counterRect_->axis(side)->setRange(low - margin, high + margin);
        }
    }
    plot_->replot();
}

void ChartWindow::Relayout()
{
    relayoutNeeded_ = false;
    // Remembers what this layout was based on, for the comparison in Redraw.
    for (size_t i = 0; i < traces_.size(); ++i)
        changesAtLayout_[i] = traces_[i].Changes();
    // The first bit at the top: lanes count down.
    std::vector<Trace*> shown;
    for (Trace& trace : traces_) {
        if (!trace.Source().IsBit())
            continue;
        const bool folded = foldConstantBits_ && trace.Changes() == 0;
        // The user's choice is kept in a property of its own, apart from the graph's visibility,
        // so unfolding does not bring back a trace the user has hidden.
        const bool visible = trace.Graph()->property("userHidden").toBool() == false && !folded;
        trace.Graph()->setVisible(visible);
        if (visible)
            shown.push_back(&trace);
    }
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    const double lanes = static_cast<double>(shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        // Three shown bits get the lanes 2, 1 and 0, and the first one's name sits at 2 + 0.35.
        const double lane = (lanes - 1 - static_cast<double>(i)) * (Trace::BitHeight + BitLaneGap);
        shown[i]->SetLane(lane);
        ticker->addTick(lane + Trace::BitHeight / 2, QString::fromStdString(shown[i]->Source().Name()));
    }
    QCPAxis* axis = bitRect_->axis(QCPAxis::atLeft);
    axis->setTicker(ticker);
    // With no lane shown the upper end stays at 1, which keeps the range valid.
    axis->setRange(-BitLaneGap, std::max(1.0, lanes * (Trace::BitHeight + BitLaneGap)));
}

void ChartWindow::FitAll()
{
    following_ = true;
    ReplotNow();
}

void ChartWindow::SetFoldConstantBits(bool fold)
{
    foldConstantBits_ = fold;
    relayoutNeeded_ = true;
    ReplotNow();
}

void ChartWindow::SetTraceVisible(const std::string& name, bool visible)
{
    const Trace* trace = TraceNamed(name);
    if (!trace)
        return;
    // Relayout reads this for bit traces; a counter has no lane, so its graph is switched
    // directly.
    trace->Graph()->setProperty("userHidden", !visible);
    if (trace->Source().IsBit())
        relayoutNeeded_ = true;  // its lane closes or opens again
    else
        trace->Graph()->setVisible(visible);
    ReplotNow();
}

void ChartWindow::UserMovedView()
{
    following_ = false;
}

void ChartWindow::ZoomBy(double factor)
{
    UserMovedView();
    QCPAxis* axis = counterRect_->axis(QCPAxis::atBottom);
    // A factor below 1 zooms in around the middle of the range. Changing the upper axis is enough,
    // as the lower one is linked to it.
    axis->scaleRange(factor, axis->range().center());
    plot_->replot();
}

void ChartWindow::PanBy(double fraction)
{
    UserMovedView();
    QCPAxis* axis = counterRect_->axis(QCPAxis::atBottom);
    // The step is a share of what is visible: with 100 seconds in view, 0.1 moves by 10 seconds.
    axis->moveRange(axis->range().size() * fraction);
    plot_->replot();
}

void ChartWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        // 0.8 and 1.25 are reciprocal, so one key undoes the other.
        ZoomBy(0.8);
        break;
    case Qt::Key_Minus:
        ZoomBy(1.25);
        break;
    case Qt::Key_Left:
        PanBy(-0.1);
        break;
    case Qt::Key_Right:
        PanBy(0.1);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool ChartWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A drag or a wheel turn on the plot: the user looks at a part; stop following.
    if (watched == plot_ && (event->type() == QEvent::Wheel || event->type() == QEvent::MouseButtonPress))
        UserMovedView();
    // The event is passed on, so the plot still does the drag or zoom itself.
    return QWidget::eventFilter(watched, event);
}

std::optional<size_t> ChartWindow::RowAtOrBefore(double time) const
{
    // Rows arrive in time order; the last one at or before the time.
    size_t low = 0, high = rowsShown_;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (ChartTime(table_.Row(middle), table_.UtcOffset(middle)) <= time)
            low = middle + 1;
        else
            high = middle;
    }
    if (low == 0)
        return std::nullopt;
    return low - 1;
}

// Moves the lines and fills the label but does not draw; the caller has to replot, as the mouse
// handler does.
QString ChartWindow::SetCursorTime(double time)
{
    cursorTime_ = time;
    for (QCPItemStraightLine* line : cursorLines_) {
        line->point1->setCoords(time, 0);
        line->point2->setCoords(time, 1);
        line->setVisible(true);
    }
    const std::optional<size_t> index = RowAtOrBefore(time);
    if (!index) {
        cursorLabel_->setText(QStringLiteral("No data set before the cursor."));
        return cursorLabel_->text();
    }
    const DataSetRecord& row = table_.Row(*index);
    const int32_t offset = table_.UtcOffset(*index);
    // The row number is shown counting from 1. The unsigned arithmetic also serves offsets west of
    // UTC: -5 adds 2^32 - 18000, which wraps to five hours less.
    std::string text = "Data set " + std::to_string(*index + 1) + ": " +
                       IsoDateTimeText(row.TimeSecs + static_cast<uint32_t>(offset) * 3600u) + IsoOffsetText(offset) +
                       " +" + std::to_string(row.TimeMSecs) + " ms";
    for (int i = 0; i < 6; ++i)
        text += "  CounterValue" + std::to_string(i) + "=" + FormatDecimal(row.CounterValue[i]);
    text += "\n";
    for (int i = 0; i < 3; ++i)
        text += "ErrorCounter" + std::to_string(i) + "=" + FormatDecimal(row.ErrorCounter[i]) + "  ";
    text += "Outputs=" + FormatHex(row.Outputs) + "  Inputs=" + FormatHex(row.Inputs) + "  Alarms=" + FormatHex(row.Alarms);
    cursorLabel_->setText(QString::fromStdString(text));
    return cursorLabel_->text();
}

QString ChartWindow::CursorText() const
{
    return cursorLabel_->text();
}

void ChartWindow::ExportShown()
{
    const std::optional<QString> path = ExportDialog();
    if (path)
        Export(*path, plot_->width(), plot_->height());
}

void ChartWindow::Export(const QString& path, int width, int height)
{
    // Brings in rows still waiting for a turn, so the file shows the whole table as it is now.
    ReplotNow();
    // The file may have more pixels than the window: its traces are drawn in that detail.
    exportPixels_ = width;
    ShowDetail(width);
    try {
        WriteShown(path, width, height);
    } catch (...) {
        // A failed save must not leave the window drawing at the file's detail, so the width is
        // reset and the window replotted before the error goes on to the caller.
        exportPixels_ = 0;
        plot_->replot();
        throw;
    }
    exportPixels_ = 0;
    plot_->replot();
}

bool ChartWindow::PaintVectorized(QPaintDevice& device, int width, int height)
{
    QCPPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setMode(QCPPainter::pmVectorized);
    plot_->toPainter(&painter, width, height);
    // Has to end here: the SVG or PDF is completed by it, and the callers check the file for
    // errors right after.
    painter.end();
    return true;
}

void ChartWindow::WriteShown(const QString& path, int width, int height)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png")) {
        // Rendered before the save starts; the callback only encodes it.
        const QPixmap pixmap = plot_->toPixmap(width, height);
        SaveAtomically(path, [&pixmap](QIODevice& file) { return pixmap.save(&file, "PNG"); });
    } else if (suffix == QLatin1String("svg")) {
        SaveAtomically(path, [&](QIODevice& file) {
            QSvgGenerator svg;
            svg.setOutputDevice(&file);
            svg.setSize(QSize(width, height));
            svg.setViewBox(QRect(0, 0, width, height));
            svg.setTitle(windowTitle());
            return PaintVectorized(svg, width, height) && WroteAll(file);
        });
    } else if (suffix == QLatin1String("pdf")) {
        SaveAtomically(path, [&](QIODevice& file) {
            QPdfWriter pdf(&file);
            pdf.setResolution(96);
            // The page gets the picture's own size: 1200 pixels at 96 per inch are 900 points.
            pdf.setPageSize(QPageSize(QSizeF(width * 72.0 / 96, height * 72.0 / 96), QPageSize::Point));
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            pdf.setTitle(windowTitle());
            return PaintVectorized(pdf, width, height) && WroteAll(file);
        });
    } else {
        Refuse(path, "the chart is written as .png, .svg or .pdf");
    }
}

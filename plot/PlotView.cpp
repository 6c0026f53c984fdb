#include "plot/PlotView.h"

#include <QAction>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

#include "plot/ChartPlot.h"
#include "plot/CursorPair.h"
#include "plot/LaneBands.h"
#include "plot/PlotGaps.h"
#include "plot/PlotLimits.h"
#include "plot/PlotText.h"
#include "plot/SeriesMenu.h"
#include "plot/TraceIntake.h"
#include "plot/ValueAxes.h"

namespace {

// New data sets are taken and drawn this long after the first of them, so a fast download
// is drawn a few times a second, never once per data set.
constexpr int ReplotDelayMs = 250;
// While data sets arrive faster than the chart takes them in (a fast logger close by), a turn
// takes them in for this long at most, and the next turn waits this many times as long as the
// turn took: the download goes on at nearly its full speed, and the chart catches up as soon
// as the data sets stop coming.
constexpr int TurnIntakeMs = 20;
constexpr int RestPerTurn = 16;
// Rows taken in between two looks at the clock.
constexpr size_t IntakeSliceRows = DataSetTable::ChunkRows;
}  // namespace

PlotView::PlotView(const DataSetTable& table, CursorWords words, QWidget* parent)
    : QWidget(parent), table_(table), turnIntakeMs_(TurnIntakeMs)
{
    setFocusPolicy(Qt::StrongFocus);
    cursors_ = new CursorPair(this);
    replotTimer_ = new QTimer(this);
    replotTimer_->setSingleShot(true);
    connect(replotTimer_, &QTimer::timeout, this, &PlotView::FollowTurn);

    laneScroll_ = new QScrollBar(Qt::Vertical, this);
    laneScroll_->setObjectName(QStringLiteral("lane-scroll"));
    laneScroll_->hide();
    BuildPlot(std::move(words));
    BuildToolBar();
    connect(laneScroll_, &QScrollBar::valueChanged, this, [this] { plot_->replot(QCustomPlot::rpQueuedReplot); });
    subscription_ = table_.Subscribe(
        [this](size_t) { ScheduleReplot(); },
        [this] {
            // A new download (Connect): nothing the cursors named is there any more.
            cursors_->Clear();
            ClearTraces();
            ScheduleReplot();
        });
    ReplotNow();
}

PlotView::~PlotView()
{
    table_.Unsubscribe(subscription_);
}

void PlotView::BuildPlot(CursorWords words)
{
    const ChartPlot chart = BuildChartPlot(this);
    plot_ = chart.plot;
    counterRect_ = chart.counters;
    bitRect_ = chart.bits;
    legend_ = chart.legend;
    for (const TraceSource& source : ChartTraceSources())
        traces_.emplace_back(source, AddTraceGraph(chart, source), table_, &bitChanges_);
    bands_ = new LaneBands(bitRect_);
    gaps_ = new PlotGaps(table_, counterRect_, bitRect_);
    limits_ = new PlotLimits(table_, counterRect_, traces_);
    markers_ = new PlotMarkers(counterRect_, bitRect_);
    changesAtLayout_.assign(traces_.size(), 0);
    Relayout();
    cursor_ = std::make_unique<ChartCursor>(table_, *cursors_, std::move(words), plot_,
                                            std::vector<QCPAxisRect*>{counterRect_, bitRect_});
    connect(cursors_, &CursorPair::Moved, this, [this] {
        cursor_->Refresh(rowsShown_);
        cursor_->Layer()->replot();
    });
    valueAxes_ = new ValueAxes(plot_, counterRect_, traces_);

    // Every drawing, however the range got there (keys, wheel, drag, fit all), shows each
    // trace at the detail its pixels can show, with the value axes fitted to it.
    connect(plot_, &QCustomPlot::beforeReplot, this, [this] { PrepareDrawing(plot_->viewport().width()); });
    connect(plot_, &QCustomPlot::afterLayout, this, &PlotView::FitLanes);

    plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plot_->setNoAntialiasingOnDrag(true);
    // Step traces are only level and upright lines, which look the same without antialiasing,
    // and a dense one draws several times faster without it.
    plot_->setNotAntialiasedElements(QCP::aePlottables);
    plot_->setMouseTracking(true);
    plot_->installEventFilter(this);
    connect(plot_, &QCustomPlot::mouseMove, this, [this](QMouseEvent* event) {
        mouseX_ = event->position().x();
        SetCursorTime(TimeAtPixel(mouseX_));
        ShowLaneChanges(event->position());
    });
    // Shift+click sets the second cursor.
    connect(plot_, &QCustomPlot::mousePress, this, [this](QMouseEvent* event) {
        if (event->modifiers() & Qt::ShiftModifier)
            SetSecondCursorTime(TimeAtPixel(event->position().x()));
    });
}

void PlotView::BuildToolBar()
{
    auto* bar = toolBar_ = new QToolBar(this);
    QAction* fit = bar->addAction(QStringLiteral("Fit All"), this, [this] { FitAll(); });
    fit->setObjectName(QStringLiteral("fit-all"));
    fit->setShortcut(Qt::Key_Home);
    fit->setToolTip(QStringLiteral("Fit All (Home); zoom with the wheel or +/-, pan by dragging or with the arrows; "
                                   "Ctrl+wheel or a drag on a value axis sets that axis"));

    std::vector<TraceSource> sources;
    for (const Trace& trace : traces_)
        sources.push_back(trace.Source());
    series_ = new SeriesMenu(
        sources, [this](const std::vector<std::string>& names, bool shown) { SetTracesVisible(names, shown); },
        [this](const std::string& name) { return TraceShown(name); }, this);
    auto* seriesButton = new QToolButton(bar);
    seriesButton->setText(QStringLiteral("Series"));
    seriesButton->setMenu(series_);
    seriesButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(seriesButton);

    QAction* fold = bar->addAction(QStringLiteral("Fold Constant Bits"));
    fold->setObjectName(QStringLiteral("fold-constant-bits"));
    fold->setCheckable(true);
    fold->setChecked(foldConstantBits_);
    connect(fold, &QAction::toggled, this, [this](bool on) { SetFoldConstantBits(on); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    // The plot over its owner's panels, in a split the user can move.
    panels_ = new QSplitter(Qt::Vertical, this);
    panels_->setObjectName(QStringLiteral("plot-panels"));
    panels_->setChildrenCollapsible(false);
    auto* plotArea = new QWidget(panels_);
    // The legend wraps to the width it is given: the plot never sets the window's width.
    plotArea->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    auto* plotAndLanes = new QHBoxLayout(plotArea);
    plotAndLanes->setContentsMargins(0, 0, 0, 0);
    plotAndLanes->setSpacing(0);
    plotAndLanes->addWidget(plot_, 1);
    plotAndLanes->addWidget(laneScroll_);
    panels_->addWidget(plotArea);
    panels_->setStretchFactor(0, 1);
    layout->addWidget(panels_, 1);
}

void PlotView::AddPanel(QWidget* panel)
{
    panels_->addWidget(panel);
    panels_->setStretchFactor(panels_->count() - 1, 0);
}

const Trace* PlotView::TraceNamed(const std::string& name) const
{
    for (const Trace& trace : traces_)
        if (trace.Source().Name() == name)
            return &trace;
    return nullptr;
}

void PlotView::TakeNewRows(int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    while (rowsShown_ < table_.Size()) {
        const size_t to = budgetMs < 0 ? table_.Size() : std::min(table_.Size(), rowsShown_ + IntakeSliceRows);
        AddRowsToTraces(traces_, table_, rowsShown_, to, lastTime_);
        bitChanges_.Take(to);
        rowsShown_ = to;
        gaps_->Take(to);
        for (Trace& trace : traces_)
            trace.Extend(lastTime_);
        if (budgetMs >= 0 && clock.elapsed() >= budgetMs)
            break;
    }
}

void PlotView::FollowTurn()
{
    QElapsedTimer turn;
    turn.start();
    // The table grows only between turns: rows since the last one mean the download runs on.
    const bool arriving = table_.Size() > sizeAtLastTurn_;
    TakeNewRows(turnIntakeMs_);
    const bool caughtUp = rowsShown_ == table_.Size();
    if (isVisible() && (caughtUp || !sinceRedraw_.isValid() || sinceRedraw_.elapsed() >= ReplotDelayMs))
        Redraw();
    sizeAtLastTurn_ = table_.Size();
    if (!caughtUp)
        replotTimer_->start(arriving ? std::max<int>(ReplotDelayMs, static_cast<int>(turn.elapsed()) * RestPerTurn) : 0);
}

void PlotView::PrepareDrawing(int pixels)
{
    const QCPRange keys = counterRect_->axis(QCPAxis::atBottom)->range();
    const int width = std::max(pixels, exportPixels_);
    // The gaps a pixel can show: the lines break there and a band says no data came.
    std::vector<TimeGap> gaps = gaps_->Between(keys.lower, keys.upper, keys.size() / std::max(width, 1));
    for (Trace& trace : traces_)
        if (trace.Bit() < 0 && trace.Graph()->visible())
            trace.ShowDetailFor(keys.lower, keys.upper, width, gaps);
    // The lanes in columns of the plot's width, a little narrower than their pixels (the
    // axis rect's own width is known only once the drawing has laid it out).
    ShowBitLanes(traces_, bitChanges_, keys.lower, keys.upper, width, *bands_, gaps);
    gaps_->SetShown(std::move(gaps));
    valueAxes_->Fit();
}

void PlotView::ClearTraces()
{
    for (Trace& trace : traces_)
        trace.Clear();
    bitChanges_.Clear();
    gaps_->Clear();
    limits_->Clear();
    rowsShown_ = 0;
    sizeAtLastTurn_ = 0;
    lastTime_ = 0;
    following_ = true;
    changesAtLayout_.assign(traces_.size(), 0);
    relayoutNeeded_ = true;
}

void PlotView::ScheduleReplot()
{
    if (!replotTimer_->isActive())
        replotTimer_->start(ReplotDelayMs);
}

void PlotView::ReplotNow()
{
    replotTimer_->stop();
    TakeNewRows();
    Redraw();
}

void PlotView::Redraw()
{
    sinceRedraw_.start();
    if (foldConstantBits_)
        for (size_t i = 0; i < traces_.size() && !relayoutNeeded_; ++i)
            relayoutNeeded_ = (traces_[i].Changes() > 0) != (changesAtLayout_[i] > 0);
    if (relayoutNeeded_)
        Relayout();
    if (following_ && rowsShown_ > 0) {
        double first = lastTime_;
        for (const Trace& trace : traces_)
            if (!trace.Empty())
                first = std::min(first, trace.FirstTime());
        counterRect_->axis(QCPAxis::atBottom)->setRange(first, std::max(lastTime_, first + 1));
    }
    // Rows that arrived since may come at or before the cursor's time.
    cursor_->Refresh(rowsShown_);
    if (rowsShown_ > 0)
        bitRect_->axis(QCPAxis::atBottom)->setLabel(TimeAxisLabel(zone_));
    WrapLegend(*legend_, plot_->width());
    plot_->replot();
}

void PlotView::Relayout()
{
    relayoutNeeded_ = false;
    for (size_t i = 0; i < traces_.size(); ++i)
        changesAtLayout_[i] = traces_[i].Changes();
    laneHeight_ = LayOutBitLanes(traces_, *bitRect_, foldConstantBits_);
    FitLanes();
}

void PlotView::FitLanes()
{
    const double lane = Trace::BitHeight + 0.3;
    QCPAxis* axis = bitRect_->axis(QCPAxis::atLeft);
    const QCPRange before = axis->range();
    bool scrolls = false;
    if (exportPixels_ > 0)
        FitOutputLanes();  // a file or a page cannot scroll: the window's scroll bar stays as it is
    else
        scrolls = ShowLanes(*bitRect_, laneHeight_, laneScroll_->value() * lane);
    // The labels were placed for the range before: placed again for this one, or they land
    // outside the lanes (over the time axis) and lanes go without.
    if (axis->range() != before) {
        plot_->plotLayout()->update(QCPLayoutElement::upPreparation);
        plot_->plotLayout()->update(QCPLayoutElement::upMargins);
        plot_->plotLayout()->update(QCPLayoutElement::upLayout);
    }
    if (exportPixels_ > 0)
        return;
    if (scrolls) {
        const double room = static_cast<double>(bitRect_->height()) / LanePixels(*bitRect_);
        laneScroll_->setPageStep(std::max(1, static_cast<int>(room / lane)));
        laneScroll_->setMaximum(static_cast<int>(std::ceil((laneHeight_ - room) / lane)));
    }
    // Not while the plot lays itself out: the bar's width changes the plot's.
    if (scrolls == laneScroll_->isHidden())
        QTimer::singleShot(0, laneScroll_, [this, scrolls] { laneScroll_->setVisible(scrolls); });
}

void PlotView::FitAll()
{
    following_ = true;
    valueAxes_->Release();
    ReplotNow();
}

void PlotView::ShowTimeRange(double from, double to)
{
    UserMovedView();
    counterRect_->axis(QCPAxis::atBottom)->setRange(from, to);
    plot_->replot();
}

void PlotView::SetFoldConstantBits(bool fold)
{
    foldConstantBits_ = fold;
    relayoutNeeded_ = true;
    ReplotNow();
}

void PlotView::SetTraceVisible(const std::string& name, bool visible)
{
    SetTracesVisible({name}, visible);
}

void PlotView::SetTracesVisible(const std::vector<std::string>& names, bool visible)
{
    for (const std::string& name : names) {
        const Trace* trace = TraceNamed(name);
        if (!trace)
            continue;
        SetUserHidden(*trace, !visible);
        if (trace->Source().IsBit())
            relayoutNeeded_ = true;  // its lane closes or opens again
        else
            trace->Graph()->setVisible(visible);
    }
    // The legend names what is drawn: a hidden counter leaves it, in files and prints too.
    legend_->clearItems();
    for (const Trace& trace : traces_)
        if (!trace.Source().IsBit() && trace.Graph()->visible())
            trace.Graph()->addToLegend(legend_);
    WrapLegend(*legend_, plot_->width());
    ReplotNow();
}

bool PlotView::TraceShown(const std::string& name) const
{
    const Trace* trace = TraceNamed(name);
    return trace && !UserHidden(*trace);
}

void PlotView::UserMovedView()
{
    following_ = false;
}

void PlotView::ZoomBy(double factor)
{
    UserMovedView();
    QCPAxis* axis = counterRect_->axis(QCPAxis::atBottom);
    axis->scaleRange(factor, axis->range().center());
    plot_->replot();
}

void PlotView::PanBy(double fraction)
{
    UserMovedView();
    QCPAxis* axis = counterRect_->axis(QCPAxis::atBottom);
    axis->moveRange(axis->range().size() * fraction);
    plot_->replot();
}

void PlotView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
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
    case Qt::Key_B:
        // The second cursor at the mouse, or where the first one is.
        if (mouseX_ >= 0)
            SetSecondCursorTime(TimeAtPixel(mouseX_));
        else if (cursors_->First())
            SetSecondCursorTime(*cursors_->First());
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool PlotView::eventFilter(QObject* watched, QEvent* event)
{
    // A drag or a wheel turn on the plot: the user looks at a part; stop following. (A zoom
    // or drag of a value axis never gets here: the value axes take it first.)
    if (watched == plot_ && (event->type() == QEvent::Wheel || event->type() == QEvent::MouseButtonPress))
        UserMovedView();
    // The legend takes as many rows as the plot's width needs, so it never sets the width.
    if (watched == plot_ && event->type() == QEvent::Resize)
        WrapLegend(*legend_, static_cast<QResizeEvent*>(event)->size().width());
    return QWidget::eventFilter(watched, event);
}

#pragma once
// The plot of a download, the data window's left side (and what exports and prints draw),
// following the table of data sets live: the counters and error counters over time (a value
// axis for each unit), and a timing diagram of the output, input and alarm bits grouped by kind, all
// on one time axis of UTC moments, labelled in the zone the owner chooses. Zoom and pan with mouse wheel and drag or with the
// keys (+, -, arrows, Home fits all), value axes that fit what is shown, two cursors (the first
// shows every value at its time, the second measures from it). It draws what the table holds,
// named and scaled as its owner says; files, dialogs and settings are the data window's.
#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plot/ChartCursor.h"
#include "plot/ChartTraces.h"
#include "plot/PlotMarkers.h"
#include "records/DataSetTable.h"
#include "records/DisplayZone.h"

class CursorPair;
class LaneBands;
class PlotGaps;
class PlotLimits;
class QCPPainter;
class QScrollBar;
class QCPAxisRect;
class QCPLegend;
class QCustomPlot;
class QTimer;
class QToolBar;
class SeriesMenu;
class ValueAxes;

// How a trace is named and drawn: its channel's name and unit, a counter's scale and offset.
struct TraceLook {
    QString name;   // the Series menu's entry: "Pump 1 runtime"
    QString label;  // the legend's, the lane's and the tooltips': "Pump 1 runtime [h]"
    double scale = 1;
    double offset = 0;
    // A counter's value axis, shared with the traces in the same units: its title ("h"),
    // empty for raw counts.
    QString axis;
    // A counter's limits in the units it is drawn in: lines on its axis, the time beyond shaded.
    std::optional<double> low{};
    std::optional<double> high{};
};

class PlotView : public QWidget {
    Q_OBJECT
public:
    // Shows every row of `table` and follows it until destroyed; the table must outlive it.
    // The text under the plots says what `words` make of the cursors' rows.
    PlotView(const DataSetTable& table, CursorWords words, QWidget* parent = nullptr);
    ~PlotView() override;

    const DataSetTable& Table() const { return table_; }

    QCustomPlot* Plot() const { return plot_; }
    // Fit All, Series and Fold Constant Bits; the owner may add its own actions.
    QToolBar* ToolBar() const { return toolBar_; }
    QCPLegend* Legend() const { return legend_; }
    const std::vector<Trace>& Traces() const { return traces_; }
    // The trace of a source, by its name ("CounterValue0", "Outputs.3"), or null.
    const Trace* TraceNamed(const std::string& name) const;
    SeriesMenu* Series() const { return series_; }
    const ValueAxes& ValueAxisFit() const { return *valueAxes_; }
    // The tooltip over a bit lane where it changes more often than the pixels show: "Outputs.3:
    // 12 changes from ... to ...", empty elsewhere.
    QString LaneChangesText() const { return laneChanges_; }
    // The bands over the lanes where they change more often than a pixel shows.
    const LaneBands& DenseBands() const { return *bands_; }
    // Where no data came: the gaps found so far, and those the last drawing showed.
    const PlotGaps& Gaps() const { return *gaps_; }
    PlotLimits& Limits() { return *limits_; }
    // The device's own gap: a step longer than so many seconds (0: found from the data).
    void SetGapLimitSecs(uint32_t limitSecs);
    // The user's markers: a line across both plots at each one's time, with its name; drawn
    // in files and on paper too. plot/PlotViewCursors.cpp.
    void SetMarkers(std::vector<ChartMarker> markers);
    const PlotMarkers& Markers() const { return *markers_; }
    // The scroll bar of the bit lanes, shown when they do not all fit.
    QScrollBar* LaneScrollBar() const { return laneScroll_; }

    // Shows the whole download and follows it again as it grows; the value axes fit again.
    void FitAll();
    // Shows the times `from`..`to` (UTC seconds), as a zoom or pan by the user does.
    void ShowTimeRange(double from, double to);
    // Hides the bit traces that never changed, and closes their lanes (on from the start).
    void SetFoldConstantBits(bool fold);
    bool FoldConstantBits() const { return foldConstantBits_; }
    // Shows or hides traces (the "Series" menu does this).
    void SetTraceVisible(const std::string& name, bool visible);
    void SetTracesVisible(const std::vector<std::string>& names, bool visible);
    bool TraceShown(const std::string& name) const;
    // Draws everything that has arrived now (the window otherwise waits for a short pause).
    void ReplotNow();
    // One turn of following the table, as the window's timer runs it: takes in the rows that
    // arrived, for a limited time while they keep arriving, and draws them.
    void FollowTurn();
    // Rows of the table taken into the traces so far.
    size_t RowsTaken() const { return rowsShown_; }
    // How long a turn of following takes rows in at most; 0 takes one slice a turn.
    void SetTurnIntakeMs(int ms) { turnIntakeMs_ = ms; }

    // Places the first cursor on the data set nearest to a time (UTC seconds) and returns the
    // text it shows.
    QString SetCursorTime(double time);
    // Places the second cursor, to measure from the first, on the data set nearest to a time.
    QString SetSecondCursorTime(double time);
    QString CursorText() const;
    const ChartCursor& Cursor() const { return *cursor_; }
    // The two cursors; the data window's table listens to them too.
    CursorPair& Cursors() const { return *cursors_; }
    // The table's one call into the chart: the first cursor to `time`, the view moved to show
    // it when it lies outside.
    void ShowTime(double time);

    // The zone the time axis, its label and the tooltips write times in (the machine's
    // until set); the keys stay UTC moments.
    void SetZone(const DisplayZone& zone);
    const DisplayZone& Zone() const { return zone_; }

    // Names and scales every trace as `look` says and puts it on its value axis; a value axis
    // the user set in other units fits again.
    void SetLooks(const std::function<TraceLook(const TraceSource& source)>& look);

    // Puts a panel of the owner's under the plot, in a split the user can move.
    void AddPanel(QWidget* panel);

    // Around a drawing for a file or paper: the detail of `pixels`, no cursor lines, every
    // lane label at its window size. EndOutput lays the window out as it was.
    void BeginOutput(int pixels);
    void EndOutput();
    // Paper, between BeginOutput and EndOutput: the pages of `body` the chart takes. The first
    // holds the counters and the first lanes, each further page more lanes over the same time
    // axis, so that no label shrinks.
    int PageCount(const QSize& body);
    // Draws page `page` (from 0) of those into `body` of the painter.
    void PaintPage(QCPPainter& painter, const QRect& body, int page);
    // A single picture `width` wide (between BeginOutput and EndOutput): the height, at least
    // `height`, that shows every lane at its labels' size.
    int PictureHeight(int width, int height);
    // The time range shown (UTC seconds); whether it is the whole download's, following it.
    std::pair<double, double> ShownRange() const;
    bool Following() const { return following_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // While a file or a page is drawn: its width in pixels; 0 otherwise.
    int OutputPixels() const { return exportPixels_; }

private:
    void BuildPlot(CursorWords words);
    void BuildToolBar();
    // Takes the rows appended since the last time into the traces: all of them, or slices of
    // them until `budgetMs` have passed.
    void TakeNewRows(int budgetMs = -1);
    // Fits the view if following, and draws what is taken.
    void Redraw();
    // Before a drawing `pixels` wide: every trace gets the shown time range at the detail its
    // pixels can show, and the value axes fit it.
    void PrepareDrawing(int pixels);
    void ClearTraces();
    void ScheduleReplot();
    void Relayout();
    // After the plot's layout: as many lanes as fit, the rest reached by the scroll bar; the
    // bits' labels laid out again for the range that gives.
    void FitLanes();
    // FitLanes for a file or a page: every lane, or those of the page; true when the range changed.
    bool FitOutputLanes();
    // The plot laid out at `size` (afterLayout follows), without drawing it.
    void LayOutAt(const QSize& size);
    // Paper: the counters' rows out of the layout (a page of further lanes), or back in.
    void ShowCounters(bool shown);
    void ZoomBy(double factor);
    void PanBy(double fraction);
    void UserMovedView();
    double TimeAtPixel(double x) const;
    // The time of the data set taken so far that lies nearest to `time` (itself when none is).
    double DataSetTimeNear(double time) const;
    void ShowLaneChanges(const QPointF& at);

    const DataSetTable& table_;
    BitChanges bitChanges_{table_};  // where the bit traces change
    int subscription_ = 0;
    QCustomPlot* plot_ = nullptr;
    QCPAxisRect* counterRect_ = nullptr;
    QCPAxisRect* bitRect_ = nullptr;
    QCPLegend* legend_ = nullptr;
    LaneBands* bands_ = nullptr;
    PlotGaps* gaps_ = nullptr;
    PlotLimits* limits_ = nullptr;
    PlotMarkers* markers_ = nullptr;
    CursorPair* cursors_ = nullptr;
    std::unique_ptr<ChartCursor> cursor_;
    QString laneChanges_;
    double mouseX_ = -1;  // where the mouse was last over the plot, for B
    ValueAxes* valueAxes_ = nullptr;
    SeriesMenu* series_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QTimer* replotTimer_ = nullptr;
    QScrollBar* laneScroll_ = nullptr;  // when the lanes do not fit
    class QSplitter* panels_ = nullptr;  // the plot over the owner's panels
    double laneHeight_ = 0;             // of all lanes and headings, in the bits' axis units
    std::vector<Trace> traces_;
    size_t rowsShown_ = 0;    // rows of the table taken into the traces
    size_t sizeAtLastTurn_ = 0;  // the table's size when the last turn ended
    int turnIntakeMs_;
    QElapsedTimer sinceRedraw_;
    double lastTime_ = 0;     // of the latest row
    bool following_ = true;   // fit all on every replot until the user zooms or pans
    bool foldConstantBits_ = true;
    bool relayoutNeeded_ = false;
    DisplayZone zone_;
    int exportPixels_ = 0;  // while a file is written: its width
    double outputFrom_ = -1;   // paper: the lanes from this far below the top; < 0 every lane
    double outputRoom_ = 0;    // the lanes the last output layout had room for, in lanes
    double firstPageRoom_ = 1;  // whole lanes on the first page and on those after it
    double laterPageRoom_ = 1;
    std::vector<size_t> changesAtLayout_;  // each bit trace's changes when lanes were last laid out
};

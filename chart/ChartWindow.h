#pragma once
// The chart of a download, a window of its own that follows the table of data sets live:
// the counters and error counters over time (one value axis each), and a timing diagram of
// the output, input and alarm bits, all on one time axis in the log's local time. Zoom and
// pan with mouse wheel and drag or with the keys (+, -, arrows, Home fits all), value axes
// that fit what is shown, a cursor that shows every value at its time, and export as PNG,
// SVG or PDF.
#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chart/ChartTraces.h"
#include "records/DataSetTable.h"

class ChartCursor;
class QCPAxisRect;
class QCPLegend;
class QCustomPlot;
class QTimer;
class SeriesMenu;
class ValueAxes;

class ChartWindow : public QWidget {
    Q_OBJECT
public:
    // Shows every row of `table` and follows it until destroyed; the table must outlive it.
    explicit ChartWindow(const DataSetTable& table, QWidget* parent = nullptr);
    ~ChartWindow() override;

    QCustomPlot* Plot() const { return plot_; }
    QCPLegend* Legend() const { return legend_; }
    const std::vector<Trace>& Traces() const { return traces_; }
    // The trace of a source, by its name ("CounterValue0", "Outputs.3"), or null.
    const Trace* TraceNamed(const std::string& name) const;
    SeriesMenu* Series() const { return series_; }
    const ValueAxes& ValueAxisFit() const { return *valueAxes_; }

    // Shows the whole download and follows it again as it grows; the value axes fit again.
    void FitAll();
    // Shows the times `from`..`to` (local seconds), as a zoom or pan by the user does.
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

    // Places the cursor at a time (local seconds) and returns the text it shows.
    QString SetCursorTime(double time);
    QString CursorText() const;
    const ChartCursor& Cursor() const { return *cursor_; }

    // Writes what is shown, `width` x `height` pixels, as PNG, SVG or PDF by the file's
    // suffix, all or nothing. Throws std::runtime_error naming the file and the cause.
    void Export(const QString& path, int width, int height);

    // The export's file dialog: a path, or nothing when cancelled. Tests replace it.
    std::function<std::optional<QString>()> ExportDialog;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPlot();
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
    void ZoomBy(double factor);
    void PanBy(double fraction);
    void UserMovedView();
    void ExportShown();

    const DataSetTable& table_;
    int subscription_ = 0;
    QCustomPlot* plot_ = nullptr;
    QCPAxisRect* counterRect_ = nullptr;
    QCPAxisRect* bitRect_ = nullptr;
    QCPLegend* legend_ = nullptr;
    std::unique_ptr<ChartCursor> cursor_;
    ValueAxes* valueAxes_ = nullptr;
    SeriesMenu* series_ = nullptr;
    QTimer* replotTimer_ = nullptr;
    std::vector<Trace> traces_;
    size_t rowsShown_ = 0;    // rows of the table taken into the traces
    size_t sizeAtLastTurn_ = 0;  // the table's size when the last turn ended
    int turnIntakeMs_;
    QElapsedTimer sinceRedraw_;
    double lastTime_ = 0;     // of the latest row
    bool following_ = true;   // fit all on every replot until the user zooms or pans
    bool foldConstantBits_ = true;
    bool relayoutNeeded_ = false;
    int exportPixels_ = 0;  // while a file is written: its width
    std::vector<size_t> changesAtLayout_;  // each bit trace's changes when lanes were last laid out
};

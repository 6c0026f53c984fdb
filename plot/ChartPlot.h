#pragma once
// The chart's plot as it is laid out: a row for the legend, the counter plot (counters on the
// left axis, error counters on the right) and the timing diagram of the bits, one time axis.
#include <vector>

#include "plot/ChartTraces.h"

class QCPAxisRect;
class QCPGraph;
class QCPLegend;
class QCustomPlot;
class QWidget;

struct ChartPlot {
    QCustomPlot* plot = nullptr;
    QCPAxisRect* counters = nullptr;
    QCPAxisRect* bits = nullptr;
    QCPLegend* legend = nullptr;
};

// The plot and its parts, without traces, in `parent`'s font.
ChartPlot BuildChartPlot(QWidget* parent);

// A graph for the trace of `source`, in its colour, on its plot and axis; counters and error
// counters get a legend entry.
QCPGraph* AddTraceGraph(const ChartPlot& chart, const TraceSource& source);

// As many legend entries to a row as `width` pixels hold, so the legend never sets the width.
void WrapLegend(QCPLegend& legend, int width);

// Gives each bit trace that is shown a lane, the first at the top, grouped by kind under a
// heading each, and the bits' axis their names; a bit that never changed is left out when
// `fold`, one the user hid always. Returns the height of all lanes and headings.
double LayOutBitLanes(std::vector<Trace>& traces, QCPAxisRect& bits, bool fold);
// The fewest pixels a lane takes: never lower than its label, so labels never overlap.
int LanePixels(const QCPAxisRect& bits);
// Shows lanes of `total` height: all of them when the plot's height holds them at LanePixels
// a lane, else as many as it holds, `fromTop` below the top; with `all` every lane however
// low (a file or a page cannot scroll). True when they do not all fit.
bool ShowLanes(QCPAxisRect& bits, double total, double fromTop, bool all = false);

// Whether the user hid the trace (in the Series menu).
bool UserHidden(const Trace& trace);
void SetUserHidden(const Trace& trace, bool hidden);

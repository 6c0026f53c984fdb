// The chart window over a large download: opened from the log's menu and drawn, then
// zoomed and panned with the keys, each step repainted before the clock stops.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

#include <algorithm>

#include <qcustomplot.h>

#include "BenchDownload.h"
#include "chart/ChartView.h"
#include "chart/DataWindow.h"
#include "ui/LogMenu.h"
#include "ui/Unit1.h"

namespace {

double SlowestKeyStepMs(ChartView& chart, Qt::Key key, int steps)
{
    double slowest = 0;
    for (int i = 0; i < steps; ++i) {
        QElapsedTimer clock;
        clock.start();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&chart, &press);
        chart.Plot()->repaint();
        slowest = std::max(slowest, static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    return slowest;
}

}  // namespace

void MeasureChartHandling(TForm1& form, RunResult& result)
{
    QElapsedTimer clock;
    clock.start();
    form.LogMenu1->OpenChart();
    ChartView& chart = form.LogMenu1->Chart()->Chart();
    chart.Plot()->repaint();
    result.chartOpenMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    // Zoom steps from the whole download inwards, then pans at that zoom, then out again.
    result.chartZoomMs = SlowestKeyStepMs(chart, Qt::Key_Plus, 5);
    result.chartPanMs = SlowestKeyStepMs(chart, Qt::Key_Left, 5);
    result.chartZoomMs = std::max(result.chartZoomMs, SlowestKeyStepMs(chart, Qt::Key_Minus, 5));
    chart.close();
}

// The data window over a large download: opened from the log's menu and drawn, then zoomed
// and panned with the keys, the table scrolled to its end and rows selected, each step
// repainted before the clock stops.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

#include <qcustomplot.h>

#include "BenchDownload.h"
#include "ProcessMemory.h"
#include "dataview/ChartView.h"
#include "dataview/DataSetModel.h"
#include "dataview/DataWindow.h"
#include "ui/DataWindows.h"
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
    ReleaseFreeHeapMemory();
    const double residentBefore = ResidentMemoryMiB();
    QElapsedTimer clock;
    clock.start();
    form.LogMenu1->OpenChart();
    DataWindow& window = *form.DataWindows1->Chart();
    ChartView& chart = window.Chart();
    window.repaint();
    result.chartOpenMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;

    clock.restart();
    window.Table().scrollToBottom();
    window.Table().viewport()->repaint();
    result.tableEndMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    // Rows spread over the download, with all of it shown: each selection places the cursor
    // and draws it.
    chart.FitAll();
    QCoreApplication::processEvents();
    const size_t rows = form.DataSets.Size();
    for (size_t i = 1; i <= 5; ++i) {
        clock.restart();
        window.SelectRow(rows * i / 6);
        QCoreApplication::processEvents();
        chart.Plot()->repaint();
        window.Table().viewport()->repaint();
        result.selectCursorMs = std::max(result.selectCursorMs, static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    result.dataViewAddedMiB = ResidentMemoryMiB() - residentBefore;
    result.dataViewResidentMiB = ResidentMemoryMiB();
    // Zoom steps from the whole download inwards, then pans at that zoom, then out again.
    result.chartZoomMs = SlowestKeyStepMs(chart, Qt::Key_Plus, 5);
    result.chartPanMs = SlowestKeyStepMs(chart, Qt::Key_Left, 5);
    result.chartZoomMs = std::max(result.chartZoomMs, SlowestKeyStepMs(chart, Qt::Key_Minus, 5));
    window.close();

    // The table alone, as the data window holds it: what its model and view add.
    ReleaseFreeHeapMemory();
    const double beforeTable = ResidentMemoryMiB();
    {
        DataSetModel model(form.DataSets);
        QTableView view;
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.setModel(&model);
        view.resize(500, 700);
        view.show();
        view.scrollToBottom();
        view.repaint();
        result.tableAddedMiB = ResidentMemoryMiB() - beforeTable;
    }
}

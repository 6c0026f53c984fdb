// kalvex_screenshots FOLDER: downloads from a simulator in this process on 127.0.0.1 into
// the real window, opens the log's context menu and grabs the screen (window.png), then
// opens the chart, places its cursor and grabs it (chart.png), then measures in a data window
// over a device that stopped logging for hours: both cursors across the gap, the cursor panel
// and the statistics (measure.png), then finds the rises of a valve with a counter's limit and
// a marker shown (find.png). Meant for a virtual display.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <qcustomplot.h>

#include "bench/RunEvents.h"
#include "dataview/ChartView.h"
#include "plot/TraceSource.h"
#include "dataview/DataWindow.h"
#include "dataview/FindBar.h"
#include "records/ChannelSettingsFile.h"
#include "platform/components/ClientSocket.h"
#include "platform/components/LogView.h"
#include "simulator/lib/LoggerSimulator.h"
#include "ui/DataWindows.h"
#include "ui/LogMenu.h"
#include "ui/Unit1.h"

namespace {

// A shift of a press: a data set a minute, the runtime counter and the strokes rising, a
// valve's output and an input switching, and six hours without data in the middle.
std::shared_ptr<DataSetTable> PressShift()
{
    auto table = std::make_shared<DataSetTable>();
    uint32_t time = 1272693600;  // 1 May 2010 06:00 UTC
    for (uint32_t i = 0; i < 480; ++i) {
        time += i == 240 ? 6 * 3600 : 60;
        DataSetRecord row;
        row.TimeSecs = time;
        row.CounterValue[0] = 3600 * 1200 + (i < 240 ? i : i - 30) * 60;  // seconds of runtime
        row.CounterValue[1] = 15 * i + (i % 7) * 3;                       // strokes
        row.ErrorCounter[0] = i / 100;
        row.Outputs = (i / 20) % 2 ? 0x0005 : 0x0001;
        row.Inputs = (i / 45) % 2 ? 0x0008 : 0;
        table->Append(row, 2);
    }
    return table;
}

// The press's channels by name (`strokes` adds to the strokes' section) on a window shown at
// the size the pictures are taken in.
void ShowPress(DataWindow& window, const std::string& strokes)
{
    window.SetChannels(ReadChannelSettings("[CounterValue0]\nname=Pump 1 runtime\nunit=h\nscale=0.000277777778\n"
                                           "[CounterValue1]\nname=Strokes\n" + strokes +
                                           "[Outputs.2]\nname=Valve 3\n[Inputs.3]\nname=Door open\n"));
    window.resize(1280, 900);
    window.move(0, 0);
    window.show();
}

bool Save(const QPixmap& pixmap, const QString& path)
{
    if (pixmap.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "kalvex_screenshots: cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    RestrictConnectionsToLoopback();  // the simulator it starts, nothing else
    if (argc != 2) {
        std::fprintf(stderr, "usage: kalvex_screenshots FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));

    SimulatorOptions options;
    options.port = 0;
    options.checkRounds = 2;
    options.recordCount = 400;
    options.firstRecordSecs = 1272672000 + 3600;  // 1 May 2010 01:00 UTC
    options.recordIntervalSecs = 61;
    LoggerSimulator simulator(options);
    if (!simulator.start())
        return 1;

    TForm1 form;
    form.ed_ip->SetText("127.0.0.1");
    form.ed_port->SetText(std::to_string(simulator.port()));
    form.ed_month0->SetText("5");
    form.ed_year0->SetText("2010");
    for (const auto& [edit, text] : {std::pair<TEdit*, const char*>{form.ed_day1.get(), "31"}, {form.ed_month1.get(), "5"},
                               {form.ed_year1.get(), "2010"}, {form.ed_hour1.get(), "23"},
                               {form.ed_minute1.get(), "59"}, {form.ed_second1.get(), "59"}})
        edit->SetText(text);
    form.Show();
    RunEventsFor(300);
    form.bt_connect->Click();
    QElapsedTimer clock;
    clock.start();
    while (form.Download1->Running() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    // The log's context menu with the entries for saving, exporting, charting and stopping.
    QWidget* window = form.Widget();
    auto* log = static_cast<LogView*>(form.mm_receive->Widget());
    QMenu* menu = log->CreateContextMenu(log);
    menu->popup(log->mapToGlobal(QPoint(260, 150)));
    RunEventsFor(400);
    const QRect frame = window->frameGeometry();
    const bool windowSaved =
        Save(QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()),
             folder.filePath("window.png"));
    menu->close();
    delete menu;

    // The data window: chart and table, two cursors and the rows between them marked.
    form.LogMenu1->OpenChart();
    DataWindow& data = *form.DataWindows1->Chart();
    ChartView& chart = data.Chart();
    data.resize(1280, 800);
    data.move(0, 0);
    RunEventsFor(300);
    const QCPRange range = chart.Plot()->axisRect(0)->axis(QCPAxis::atBottom)->range();
    chart.SetCursorTime(range.lower + range.size() * 0.4);
    chart.SetSecondCursorTime(range.lower + range.size() * 0.45);
    chart.ReplotNow();
    RunEventsFor(300);
    const bool chartSaved = Save(data.grab(), folder.filePath("chart.png"));

    // Measuring: the cursors on two data sets across the gap, the panel and the statistics.
    OwnedDataWindow measure(PressShift(), QStringLiteral("press-1"));
    ShowPress(measure, "");
    measure.findChild<QAction*>(QStringLiteral("show-statistics"))->setChecked(true);
    RunEventsFor(300);
    const DataSetTable& shift = measure.OwnTable();
    measure.Chart().SetCursorTime(ChartTime(shift.Row(180)));
    measure.Chart().SetSecondCursorTime(ChartTime(shift.Row(330)));
    measure.CatchUp();
    RunEventsFor(400);
    const bool measureSaved = Save(measure.grab(), folder.filePath("measure.png"));
    measure.close();

    // Finding, limits and a marker: the strokes' high limit shaded where they went beyond it,
    // a marker where the valve was replaced, every rise of the valve listed by the Find bar.
    OwnedDataWindow find(PressShift(), QStringLiteral("press-1"));
    ShowPress(find, "high=6000\n");
    RunEventsFor(300);
    const DataSetTable& rows = find.OwnTable();
    find.AddMarkerAt(int64_t{rows.Row(300).TimeSecs} * 1000,
                     MarkerWords{QStringLiteral("Valve 3 replaced"), QStringLiteral("new seal, north side")});
    find.Find().Open();
    find.Find().Field().setText(QStringLiteral("Valve 3 rises"));
    find.Find().FindAll();
    find.Find().FindNext();
    find.CatchUp();
    RunEventsFor(400);
    const bool findSaved = Save(find.grab(), folder.filePath("find.png"));
    return windowSaved && chartSaved && measureSaved && findSaved ? 0 : 1;
}

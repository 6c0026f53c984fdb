// The real window on the offscreen platform: Connect clicked, the log filled by the read
// handler, the event loop watched for stalls, the process's peak memory read at the end.
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTimer>

#include <ctime>
#include <functional>
#include <memory>

#include "BenchDownload.h"
#include "LoopGapMeter.h"
#include "ProcessMemory.h"
#include "RunEvents.h"
#include "dataview/ChartView.h"
#include "dataview/DataWindow.h"
#include "platform/components/Application.h"
#include "platform/components/LogFind.h"
#include "platform/components/LogView.h"
#include "ui/DataWindows.h"
#include "ui/LogMenu.h"
#include "ui/Unit1.h"

namespace {

bool DownloadEnded(TForm1& form)
{
    return form.Download1->State() == DownloadState::Ended;
}

// The data-set lines of the log: everything from the first "-> receive LoggerDataSet" on.
void DigestDataSetLines(const std::string& text, LineDigest& digest)
{
    size_t start = text.find("-> receive LoggerDataSet\n");
    while (start != std::string::npos && start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            digest.Add(text.data() + start, text.size() - start);
            break;
        }
        digest.Add(text.data() + start, end - start);
        start = end + 1;
    }
}

double MillisecondsOf(const std::function<void()>& work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// What a user does next with a large log: back to its start, down to its end, select all, copy.
void MeasureLogHandling(LogView& view, RunResult& result)
{
    QScrollBar* bar = view.verticalScrollBar();
    bar->setValue(0);
    view.viewport()->repaint();
    result.scrollEndMs = MillisecondsOf([&] {
        bar->setValue(bar->maximum());
        view.viewport()->repaint();
    });
    result.selectAllMs = MillisecondsOf([&] {
        view.SelectAll();
        view.viewport()->repaint();
    });
    result.copyMs = MillisecondsOf([&] { view.Copy(); });
    // The copy would stay on the clipboard, in the memory of the runs that follow.
    QGuiApplication::clipboard()->clear();
    // Ctrl+F's search from the log's start: a text that is nowhere reads every line once.
    const LogNeedle absent(QStringLiteral("no such text"));
    result.findMs = MillisecondsOf([&] { FindInLog(view, absent, 0, true); });
}

}  // namespace

RunResult RunWindowDownload(quint16 port, quint32 sets, const RequestRange& range, bool followChart)
{
    RunResult result;
    ReleaseFreeHeapMemory();
    ResetPeakResidentMemory();

    std::string firstError;
    Application().SetErrorBox([&](const std::string&, const std::string& text) {
        if (firstError.empty())
            firstError = text;
    });

    auto form = std::make_unique<TForm1>();
    form->ed_ip->SetText("127.0.0.1");
    form->ed_port->SetText(std::to_string(port));
    form->ed_day0->SetText(range.day0);
    form->ed_month0->SetText(range.month0);
    form->ed_year0->SetText(range.year0);
    form->ed_hour0->SetText(range.hour0);
    form->ed_minute0->SetText(range.minute0);
    form->ed_second0->SetText(range.second0);
    form->ed_day1->SetText(range.day1);
    form->ed_month1->SetText(range.month1);
    form->ed_year1->SetText(range.year1);
    form->ed_hour1->SetText(range.hour1);
    form->ed_minute1->SetText(range.minute1);
    form->ed_second1->SetText(range.second1);
    form->ed_utcoffset->SetText(std::to_string(range.utcOffset));
    form->Show();
    if (followChart)
        form->LogMenu1->OpenChart();
    RunEventsFor(200);  // shown and painted before the clock starts

    QEventLoop loop;
    LoopGapMeter gaps;
    QElapsedTimer clock;
    quint32 dataSets = 0;
    qint64 doneNs = -1;
    std::clock_t cpuDone = 0;
    form->OnDataSet = [&](const LoggerDataSet&, int32_t) {
        // Raised once the data set's lines are in the log.
        if (++dataSets == sets) {
            doneNs = clock.nsecsElapsed();
            cpuDone = std::clock();
            gaps.Stop();
            loop.quit();
        }
    };
    // Ends the wait when the download stops short (an error, a timeout).
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (DownloadEnded(*form) || clock.elapsed() > 300000)
            loop.quit();
    });

    gaps.Start();
    const std::clock_t cpuStart = std::clock();
    clock.start();
    form->bt_connect->Click();
    watch.start();
    if (doneNs < 0)
        loop.exec();
    watch.stop();
    gaps.Stop();
    result.peakMiB = PeakResidentMemoryMiB();
    result.longestGapMs = gaps.LongestGapMs();

    if (doneNs < 0) {
        result.error = QStringLiteral("window: %1 of %2 data sets, status '%3'%4")
                           .arg(dataSets)
                           .arg(sets)
                           .arg(QString::fromStdString(form->StatusBar1->SimpleText()))
                           .arg(firstError.empty() ? QString() : QStringLiteral(", error '%1'").arg(
                                                                     QString::fromStdString(firstError)));
    } else {
        result.wallSeconds = static_cast<double>(doneNs) / 1e9;
        result.cpuSeconds = static_cast<double>(cpuDone - cpuStart) / CLOCKS_PER_SEC;
        if (followChart) {
            // A download faster than the chart takes its data sets in leaves it behind; it
            // catches up once they stop coming.
            const ChartView& chart = form->DataWindows1->Chart()->Chart();
            while (chart.RowsTaken() < sets && clock.elapsed() < 300000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            result.chartCatchUpSeconds = static_cast<double>(clock.nsecsElapsed() - doneNs) / 1e9;
        }
        // The logger closes after the last record; let the download end as it does for a user.
        QElapsedTimer wait;
        wait.start();
        while (!DownloadEnded(*form) && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (auto* view = qobject_cast<LogView*>(form->mm_receive->Widget()))
            MeasureLogHandling(*view, result);
        if (!followChart)
            MeasureChartHandling(*form, result);
        LineDigest digest;
        DigestDataSetLines(form->mm_receive->Text(), digest);
        result.lines = digest.Lines();
        result.digest = digest.Value();
        result.ok = firstError.empty();
        if (!firstError.empty())
            result.error = QStringLiteral("window: error box '%1'").arg(QString::fromStdString(firstError));
    }
    form.reset();
    Application().SetErrorBox({});
    QCoreApplication::processEvents();
    return result;
}

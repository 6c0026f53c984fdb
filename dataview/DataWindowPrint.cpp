// The data window on paper: the chart's pages, then the selected rows, counted before the
// printer starts so a print of many pages can be declined with nothing printed; and the
// report's header under every title.
#include "dataview/DataWindow.h"

#include <QImage>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

#include <qcustomplot.h>

#include <stdexcept>

#include "dataview/ChartView.h"
#include "dataview/DataContext.h"
#include "dataview/DataSetModel.h"
#include "dataview/ReportHeader.h"
#include "dataview/RowPages.h"
#include "plot/ChartPage.h"

namespace {

// The chart drawn for paper until the print ends, however it ends.
struct ChartOutput {
    explicit ChartOutput(ChartView& chart, int pixels) : chart(chart) { chart.BeginOutput(pixels); }
    ~ChartOutput() { chart.EndOutput(); }
    ChartView& chart;
};

}  // namespace

void DataWindow::SetReportDialogs()
{
    PrintDialog = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
    ConfirmPrint = [this](int pages) {
        return QMessageBox::question(this, QStringLiteral("Print"),
                                     QStringLiteral("Print %1 pages?").arg(CountText(static_cast<size_t>(pages)))) ==
               QMessageBox::Yes;
    };
    ReportHeaderDialog = [this](const ReportHeader& now) -> std::optional<ReportHeader> {
        ::ReportHeaderDialog dialog(now, this);
        return dialog.exec() == QDialog::Accepted ? std::optional<ReportHeader>(dialog.Header()) : std::nullopt;
    };
    header_ = std::make_unique<ReportHeader>(ReportHeader::Load());
    chart_->SetReportHeader(header_->Lines());
}

void DataWindow::SetReportHeader(const ReportHeader& header)
{
    *header_ = header;
    header.Save();
    chart_->SetReportHeader(header.Lines());
}

bool DataWindow::Print(QPrinter& printer)
{
    chart_->ReplotNow();
    // Drawn in the screen's units, as the chart's fonts and pens are measured in them.
    printer.setResolution(96);
    const QString title = chart_->PageTitle();
    // Counted in the page's units on a picture of the same resolution, before the printer starts.
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter measure(&probe);
    measure.setFont(font());
    const QRect area(0, 0, printer.width() * 96 / printer.logicalDpiX(), printer.height() * 96 / printer.logicalDpiY());
    const QRect body = PageBody(measure, area, title);
    const RowPages rows(table_, SelectedRows(), measure, body, Zone(), model_->Channels());
    measure.end();
    ChartOutput output(*chart_, body.width());
    const int chartPages = chart_->PageCount(body.size());
    const int pages = chartPages + rows.PageCount();
    if (pages > MaxPagesUnasked && !ConfirmPrint(pages))
        return false;

    QCPPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("The printer cannot be started.");
    painter.setMode(QCPPainter::pmVectorized);
    painter.setFont(font());
    ScaleToPageUnits(painter, printer);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            printer.newPage();
        PaintPageFrame(painter, area, title, QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages));
        if (page < chartPages)
            chart_->PaintPage(painter, body, page);
        else
            rows.Paint(painter, page - chartPages);
    }
    painter.end();
    return true;
}

/*
 * Turns a plot view into a picture or into pages and hands the bytes to an atomic save. The suffix
 * picks the path: PNG and SVG first work out a height that fits title and lanes and then paint
 * title and plot once, while PDF paints page after page. Both paths call the view's BeginOutput
 * with the width they will draw at before asking it for heights or page counts, so that order must
 * stay.
 */
#include "dataview/PlotFile.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <qcustomplot.h>

#include <algorithm>
#include <stdexcept>

#include "platform/runtime/ProgramSettings.h"

#include "plot/ChartPage.h"
#include "plot/PlotView.h"
#include "records/AtomicSave.h"

namespace {

// Whether every byte the painter gave the file was taken.
bool WroteAll(QIODevice& device)
{
    // A device that is not a file has no file error to ask for and counts as written.
    const auto* file = qobject_cast<QFileDevice*>(&device);
    return !file || file->error() == QFileDevice::NoError;
}

[[noreturn]] void Refuse(const QString& path, const char* cause)
{
    throw std::runtime_error("Cannot save '" + QDir::toNativeSeparators(path).toStdString() + "': " + cause);
}

// The height of a picture `width` wide, at least `height`, that shows every lane readably.
int PictureHeight(PlotView& view, int width, int height, const QString& title)
{
    // Nothing is drawn here: the one-pixel image only lends a painter with the plot's font, so the
    // title can be measured before the real device has a size.
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&probe);
    painter.setFont(view.Plot()->font());
    const int band = TitleHeight(painter, title, width - 2 * TitlePadding);
    painter.end();
    view.BeginOutput(width);
    // With a height of 600 and a title band of 40 the plot is asked for at least 560; if its lanes
    // need 900, the picture becomes 940 high.
    return band + view.PictureHeight(width, std::max(1, height - band));
}

bool PaintPicture(PlotView& view, QPaintDevice& device, int width, int height, const QString& title, bool vectorized)
{
    QCPPainter painter;
    if (!painter.begin(&device))
        return false;
    if (vectorized)
        painter.setMode(QCPPainter::pmVectorized);
    // A new QImage holds undefined pixels, so the ground is painted before anything else.
    painter.fillRect(QRect(0, 0, width, height), Qt::white);
    painter.setFont(view.Plot()->font());
    const int band = TitleHeight(painter, title, width - 2 * TitlePadding);
    PaintTitle(painter, QRect(TitlePadding, 0, width - 2 * TitlePadding, band), title);
    PaintPlot(*view.Plot(), painter, QRect(0, band, width, height - band));
    // Ending the painter makes the SVG generator write its document, so WroteAll can judge the
    // file only after this.
    painter.end();
    return true;
}

bool PaintPages(PlotView& view, QPagedPaintDevice& device, const QString& title)
{
    QCPPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setMode(QCPPainter::pmVectorized);
    painter.setFont(view.Plot()->font());
    const QRect area = ScaleToPageUnits(painter, device);
    const QRect body = PageBody(painter, area, title);
    // The lanes are laid out for the body's width, inside the page frame, before the pages are
    // counted.
    view.BeginOutput(body.width());
    const int pages = view.PageCount(body.size());
    for (int page = 0; page < pages; ++page) {
        // The device starts on its first page: three pages take two calls.
        if (page > 0)
            device.newPage();
        PaintPageFrame(painter, area, title, QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages));
        view.PaintPage(painter, body, page);
    }
    painter.end();
    return true;
}

}  // namespace

void WritePlotFile(PlotView& view, const QString& path, int width, int height, const QString& title)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png")) {
        // The image is finished in memory before the save begins, so a failed drawing never
        // reaches the file.
        const int total = PictureHeight(view, width, height, title);
        QImage image(width, total, QImage::Format_ARGB32_Premultiplied);
        if (!PaintPicture(view, image, width, total, title, false))
            Refuse(path, "the picture cannot be drawn");
        SaveAtomically(path, [&image](QIODevice& file) { return image.save(&file, "PNG"); });
    } else if (suffix == QLatin1String("svg")) {
        SaveAtomically(path, [&](QIODevice& file) {
            QSvgGenerator svg;
            const int total = PictureHeight(view, width, height, title);
            svg.setOutputDevice(&file);
            svg.setSize(QSize(width, total));
            // A view box equal to the size makes one drawing unit one pixel.
            svg.setViewBox(QRect(0, 0, width, total));
            svg.setTitle(title.section(QLatin1Char('\n'), 0, 0));
            return PaintPicture(view, svg, width, total, title, true) && WroteAll(file);
        });
    } else if (suffix == QLatin1String("pdf")) {
        // Width and height play no part here: the paper and its resolution set the size.
        SaveAtomically(path, [&](QIODevice& file) {
            QPdfWriter pdf(&file);
            pdf.setResolution(96);
            pdf.setPageLayout(ReportPageLayout(QLocale()));
            pdf.setTitle(title.section(QLatin1Char('\n'), 0, 0));
            pdf.setCreator(QString::fromLatin1(ProgramTitle));
            return PaintPages(view, pdf, title) && WroteAll(file);
        });
    } else {
        Refuse(path, "the chart is written as .png, .svg or .pdf");
    }
}

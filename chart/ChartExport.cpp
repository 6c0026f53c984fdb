/*
 * Renders a plot to PNG, SVG or PDF, chosen by the path's suffix in either case, and throws for
 * any other suffix. Each format hands SaveAtomically a callback that writes to the device it is
 * given and returns whether that worked. The vector formats share PaintVectorized and then ask the
 * device for write errors.
 */
#include "chart/ChartExport.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <qcustomplot.h>

#include <stdexcept>

#include "records/AtomicSave.h"

namespace {

// Whether every byte the painter gave the file was taken.
bool WroteAll(QIODevice& device)
{
    // A device that is no QFileDevice has no such error state to ask and counts as written.
    const auto* file = qobject_cast<QFileDevice*>(&device);
    return !file || file->error() == QFileDevice::NoError;
}

[[noreturn]] void Refuse(const QString& path, const char* cause)
{
    throw std::runtime_error("Cannot save '" + QDir::toNativeSeparators(path).toStdString() + "': " + cause);
}

// The plot drawn as vectors onto an SVG or PDF device, finished; false when it cannot be.
bool PaintVectorized(QCustomPlot& plot, QPaintDevice& device, int width, int height)
{
    QCPPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setMode(QCPPainter::pmVectorized);
    plot.toPainter(&painter, width, height);
    // Ending the painter makes the SVG or PDF device write out what is left, so it must come
    // before the caller's WroteAll.
    painter.end();
    return true;
}

}  // namespace

void WritePlotFile(QCustomPlot& plot, const QString& path, int width, int height, const QString& title)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png")) {
        const QPixmap pixmap = plot.toPixmap(width, height);
        SaveAtomically(path, [&pixmap](QIODevice& file) { return pixmap.save(&file, "PNG"); });
    } else if (suffix == QLatin1String("svg")) {
        SaveAtomically(path, [&](QIODevice& file) {
            QSvgGenerator svg;
            svg.setOutputDevice(&file);
            svg.setSize(QSize(width, height));
            svg.setViewBox(QRect(0, 0, width, height));
            svg.setTitle(title);
            return PaintVectorized(plot, svg, width, height) && WroteAll(file);
        });
    } else if (suffix == QLatin1String("pdf")) {
        SaveAtomically(path, [&](QIODevice& file) {
            QPdfWriter pdf(&file);
            pdf.setResolution(96);
            // Pixels at 96 per inch become points at 72 per inch: 960 pixels give a page 720
            // points wide, which at the resolution of 96 is 960 units again.
            pdf.setPageSize(QPageSize(QSizeF(width * 72.0 / 96, height * 72.0 / 96), QPageSize::Point));
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            pdf.setTitle(title);
            return PaintVectorized(plot, pdf, width, height) && WroteAll(file);
        });
    } else {
        Refuse(path, "the chart is written as .png, .svg or .pdf");
    }
}

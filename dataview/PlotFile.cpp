#include "dataview/PlotFile.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <qcustomplot.h>

#include <stdexcept>

#include "platform/runtime/ProgramSettings.h"

#include "plot/ChartPage.h"
#include "records/AtomicSave.h"

namespace {

// Whether every byte the painter gave the file was taken.
bool WroteAll(QIODevice& device)
{
    const auto* file = qobject_cast<QFileDevice*>(&device);
    return !file || file->error() == QFileDevice::NoError;
}

[[noreturn]] void Refuse(const QString& path, const char* cause)
{
    throw std::runtime_error("Cannot save '" + QDir::toNativeSeparators(path).toStdString() + "': " + cause);
}

}  // namespace

void WritePlotFile(QCustomPlot& plot, const QString& path, int width, int height, const QString& title,
                   const std::function<void(int)>& prepare)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png")) {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        if (!PaintPicture(plot, image, width, height, title, prepare, false))
            Refuse(path, "the picture cannot be drawn");
        SaveAtomically(path, [&image](QIODevice& file) { return image.save(&file, "PNG"); });
    } else if (suffix == QLatin1String("svg")) {
        SaveAtomically(path, [&](QIODevice& file) {
            QSvgGenerator svg;
            svg.setOutputDevice(&file);
            svg.setSize(QSize(width, height));
            svg.setViewBox(QRect(0, 0, width, height));
            svg.setTitle(title);
            return PaintPicture(plot, svg, width, height, title, prepare, true) && WroteAll(file);
        });
    } else if (suffix == QLatin1String("pdf")) {
        SaveAtomically(path, [&](QIODevice& file) {
            QPdfWriter pdf(&file);
            pdf.setResolution(96);
            pdf.setPageLayout(ReportPageLayout(QLocale()));
            pdf.setTitle(title);
            pdf.setCreator(QString::fromLatin1(ProgramTitle));
            return PaintPlotPage(plot, pdf, title, prepare) && WroteAll(file);
        });
    } else {
        Refuse(path, "the chart is written as .png, .svg or .pdf");
    }
}

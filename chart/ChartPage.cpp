/*
 * Paints a plot with a title above it, either as a picture of a given size or on a landscape page
 * with a frame and page number. WritePlotFile picks the form by suffix: PNG and SVG go through
 * PaintPicture, PDF through ScaleToPageUnits, PaintPageFrame and PaintPlot. Before the plot is
 * painted, the optional `prepare` callback gets the width it will have, so the caller can fit its
 * content to it. Heights are measured with the painter's current font, so the font has to be set
 * before the layout is asked for.
 */
#include "chart/ChartPage.h"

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
#include "records/AtomicSave.h"

namespace {

constexpr double MarginMm = 12;
// In units of 1/96 inch, unlike the margin above, which is in millimetres.
constexpr int TitlePadding = 6;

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

// Derived from the painter's current font; asking again while the bold font is set gives the same
// font.
QFont TitleFont(const QPainter& painter)
{
    QFont font = painter.font();
    font.setBold(true);
    return font;
}

// A picture: the title in a band at the top, the plot under it.
bool PaintPicture(QCustomPlot& plot, QPaintDevice& device, int width, int height, const QString& title,
                  const std::function<void(int)>& prepare, bool vectorized)
{
    QCPPainter painter;
    if (!painter.begin(&device))
        return false;
    if (vectorized)
        painter.setMode(QCPPainter::pmVectorized);
    // A new QImage holds undefined pixels, so the whole area is filled before anything else is
    // drawn.
    painter.fillRect(QRect(0, 0, width, height), Qt::white);
    painter.setFont(plot.font());
    const int band = TitleHeight(painter);
    painter.setFont(TitleFont(painter));
    painter.setPen(Qt::black);
    painter.drawText(QRect(TitlePadding, 0, width - 2 * TitlePadding, band), Qt::AlignLeft | Qt::AlignVCenter, title);
    // Must run before PaintPlot, which draws the plot as it is at that moment.
    if (prepare)
        prepare(width);
    PaintPlot(plot, painter, QRect(0, band, width, height - band));
    painter.end();
    return true;
}

}  // namespace

// The listed territories get Letter; any other, an unknown one included, gets A4.
QPageSize::PageSizeId LocalePaperSize(const QLocale& locale)
{
    switch (locale.territory()) {
    case QLocale::UnitedStates:
    case QLocale::Canada:
    case QLocale::Mexico:
    case QLocale::Philippines:
    case QLocale::Chile:
    case QLocale::Colombia:
    case QLocale::Venezuela:
    case QLocale::CostaRica:
    case QLocale::Guatemala:
    case QLocale::PuertoRico:
        return QPageSize::Letter;
    default:
        return QPageSize::A4;
    }
}

QPageLayout ReportPageLayout(const QLocale& locale)
{
    return QPageLayout(QPageSize(LocalePaperSize(locale)), QPageLayout::Landscape,
                       QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm), QPageLayout::Millimeter);
}

// Makes one painter unit 1/96 inch on any device and returns the page in those units. At 1200 dpi
// the scale is 12.5, so a device 13200 dots wide becomes 1056 units, which is 11 inches.
QRect ScaleToPageUnits(QPainter& painter, const QPaintDevice& device)
{
    const double x = device.logicalDpiX() / 96.0;
    const double y = device.logicalDpiY() / 96.0;
    painter.scale(x, y);
    return QRect(0, 0, static_cast<int>(device.width() / x), static_cast<int>(device.height() / y));
}

int TitleHeight(const QPainter& painter)
{
    return QFontMetrics(TitleFont(painter)).lineSpacing() + 2 * TitlePadding;
}

// Leaves room for the title band above and one line of page text below. With a height of 700 and
// both line spacings at 16, the band is 28 and the body 700 - 28 - 16 - 6 = 650 high.
QRect PageBody(const QPainter& painter, const QRect& area)
{
    const int line = painter.fontMetrics().lineSpacing();
    const int band = TitleHeight(painter);
    return QRect(area.left(), area.top() + band, area.width(), area.height() - band - line - TitlePadding);
}

QRect PaintPageFrame(QPainter& painter, const QRect& area, const QString& title, const QString& pageText)
{
    // Taken before the font turns bold, since the page text's line is measured with the painter's
    // own font.
    const QRect body = PageBody(painter, area);
    painter.save();
    painter.setPen(Qt::black);
    const int line = painter.fontMetrics().lineSpacing();
    painter.setFont(TitleFont(painter));
    const int band = TitleHeight(painter);
    painter.drawText(QRect(area.left(), area.top(), area.width(), band), Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.restore();
    // QRect::bottom() is top + height - 1, so a height of line + 1 starting at bottom - line ends
    // exactly on the area's last row.
    painter.drawText(QRect(area.left(), area.bottom() - line, area.width(), line + 1), Qt::AlignRight | Qt::AlignBottom,
                     pageText);
    return body;
}

void PaintPlot(QCustomPlot& plot, QCPPainter& painter, const QRect& area)
{
    // Saved and restored so that the shift and the clip do not reach what the caller paints next.
    // toPainter draws from the origin, hence the translation to the area's corner.
    painter.save();
    painter.translate(area.topLeft());
    painter.setClipRect(QRect(QPoint(0, 0), area.size()));
    plot.toPainter(&painter, area.width(), area.height());
    painter.restore();
}

void WritePlotFile(QCustomPlot& plot, const QString& path, int width, int height, const QString& title,
                   const std::function<void(int)>& prepare)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png")) {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        // Drawn before SaveAtomically is called, so a failure here is refused before the save
        // begins; the vector formats draw straight into the file instead.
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
            // The page comes from the locale's paper, so `width` and `height` have no effect on a
            // PDF.
            pdf.setPageLayout(ReportPageLayout(QLocale()));
            pdf.setTitle(title);
            pdf.setCreator(QString::fromLatin1(ProgramTitle));
            QCPPainter painter;
            if (!painter.begin(&pdf))
                return false;
            painter.setMode(QCPPainter::pmVectorized);
            painter.setFont(plot.font());
            const QRect area = ScaleToPageUnits(painter, pdf);
            const QRect body = PaintPageFrame(painter, area, title, QStringLiteral("Page 1 of 1"));
            if (prepare)
                prepare(body.width());
            PaintPlot(plot, painter, body);
            // The PDF is completed when the painter ends; only then can WroteAll tell about the
            // last bytes.
            painter.end();
            return WroteAll(file);
        });
    } else {
        Refuse(path, "the chart is written as .png, .svg or .pdf");
    }
}

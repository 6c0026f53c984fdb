/*
 * Picks the paper and paints title, page text and plot on it. PageBody and PaintPageFrame take the
 * title's height from the same TitleHeight, so the space reserved and the band painted agree as
 * long as the painter keeps its font and scale between the calls. A printed page is scaled by
 * ScaleToPageUnits first, since paddings and line heights count in the painter's units.
 */
#include "plot/ChartPage.h"

#include <QLocale>
#include <QPainter>
#include <QStringList>

#include <qcustomplot.h>

namespace {

constexpr double MarginMm = 12;

QFont TitleFont(const QPainter& painter)
{
    QFont font = painter.font();
    font.setBold(true);
    return font;
}

}  // namespace

QPageSize::PageSizeId LocalePaperSize(const QLocale& locale)
{
    // The territory decides, not the language: English set for Germany gives A4.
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

QRect ScaleToPageUnits(QPainter& painter, const QPaintDevice& device)
{
    const double x = device.logicalDpiX() / 96.0;
    const double y = device.logicalDpiY() / 96.0;
    painter.scale(x, y);
    // A page 3300 dots wide at 300 dpi has x = 3.125 and comes out 1056 units wide, which is 11
    // inches of 96. The cast rounds down, so the area never passes the page's edge.
    return QRect(0, 0, static_cast<int>(device.width() / x), static_cast<int>(device.height() / y));
}

int TitleHeight(const QPainter& painter, const QString& title, int width)
{
    const QStringList lines = title.split(QLatin1Char('\n'));
    int height = 2 * TitlePadding;
    for (int i = 0; i < lines.size(); ++i) {
        const QFontMetrics metrics(i == 0 ? TitleFont(painter) : painter.font(), painter.device());
        // The height of 1 << 20 sets no limit in practice, so only the width makes a line wrap and
        // the full wrapped height is counted.
        height += metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, lines[i]).height();
    }
    return height;
}

void PaintTitle(QPainter& painter, const QRect& band, const QString& title)
{
    // A line longer than the width wraps: the title is never cut off.
    const QStringList lines = title.split(QLatin1Char('\n'));
    // Kept because the first line makes the painter's font bold, and painter.font() would then be
    // bold for the lines after it too.
    const QFont rest = painter.font();
    painter.save();
    painter.setPen(Qt::black);
    int y = band.top() + TitlePadding;
    for (int i = 0; i < lines.size(); ++i) {
        painter.setFont(i == 0 ? TitleFont(painter) : rest);
        const QRect box(band.left(), y, band.width(), band.bottom() - y);
        QRect drawn;
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, lines[i], &drawn);
        y += drawn.height();
    }
    painter.restore();
}

QRect PageBody(const QPainter& painter, const QRect& area, const QString& title)
{
    const int line = painter.fontMetrics().lineSpacing();
    const int band = TitleHeight(painter, title, area.width());
    return QRect(area.left(), area.top() + band, area.width(), area.height() - band - line - TitlePadding);
}

QRect PaintPageFrame(QPainter& painter, const QRect& area, const QString& title, const QString& pageText)
{
    const QRect body = PageBody(painter, area, title);
    PaintTitle(painter, QRect(area.left(), area.top(), area.width(), TitleHeight(painter, title, area.width())), title);
    const int line = painter.fontMetrics().lineSpacing();
    painter.save();
    painter.setPen(Qt::black);
    // bottom() is the last row inside the area, so line + 1 rows starting at bottom() - line end
    // exactly on it.
    painter.drawText(QRect(area.left(), area.bottom() - line, area.width(), line + 1), Qt::AlignRight | Qt::AlignBottom,
                     pageText);
    painter.restore();
    return body;
}

void PaintPlot(QCustomPlot& plot, QCPPainter& painter, const QRect& area)
{
    painter.save();
    painter.translate(area.topLeft());
    // Set after the translation, so the clip is in the plot's own coordinates, which start at 0,
    // 0.
    painter.setClipRect(QRect(QPoint(0, 0), area.size()));
    plot.toPainter(&painter, area.width(), area.height());
    painter.restore();
}

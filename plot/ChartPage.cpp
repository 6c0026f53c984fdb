#include "plot/ChartPage.h"

#include <QLocale>
#include <QPagedPaintDevice>

#include <qcustomplot.h>

namespace {

constexpr double MarginMm = 12;
constexpr int TitlePadding = 6;

QFont TitleFont(const QPainter& painter)
{
    QFont font = painter.font();
    font.setBold(true);
    return font;
}

}  // namespace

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

QRect PageBody(const QPainter& painter, const QRect& area)
{
    const int line = painter.fontMetrics().lineSpacing();
    const int band = TitleHeight(painter);
    return QRect(area.left(), area.top() + band, area.width(), area.height() - band - line - TitlePadding);
}

QRect PaintPageFrame(QPainter& painter, const QRect& area, const QString& title, const QString& pageText)
{
    const QRect body = PageBody(painter, area);
    painter.save();
    painter.setPen(Qt::black);
    const int line = painter.fontMetrics().lineSpacing();
    painter.setFont(TitleFont(painter));
    const int band = TitleHeight(painter);
    painter.drawText(QRect(area.left(), area.top(), area.width(), band), Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.restore();
    painter.drawText(QRect(area.left(), area.bottom() - line, area.width(), line + 1), Qt::AlignRight | Qt::AlignBottom,
                     pageText);
    return body;
}

void PaintPlot(QCustomPlot& plot, QCPPainter& painter, const QRect& area)
{
    painter.save();
    painter.translate(area.topLeft());
    painter.setClipRect(QRect(QPoint(0, 0), area.size()));
    plot.toPainter(&painter, area.width(), area.height());
    painter.restore();
}

bool PaintPicture(QCustomPlot& plot, QPaintDevice& device, int width, int height, const QString& title,
                  const std::function<void(int)>& prepare, bool vectorized)
{
    QCPPainter painter;
    if (!painter.begin(&device))
        return false;
    if (vectorized)
        painter.setMode(QCPPainter::pmVectorized);
    painter.fillRect(QRect(0, 0, width, height), Qt::white);
    painter.setFont(plot.font());
    const int band = TitleHeight(painter);
    painter.setFont(TitleFont(painter));
    painter.setPen(Qt::black);
    painter.drawText(QRect(TitlePadding, 0, width - 2 * TitlePadding, band), Qt::AlignLeft | Qt::AlignVCenter, title);
    if (prepare)
        prepare(width);
    PaintPlot(plot, painter, QRect(0, band, width, height - band));
    painter.end();
    return true;
}

bool PaintPlotPage(QCustomPlot& plot, QPagedPaintDevice& device, const QString& title,
                   const std::function<void(int)>& prepare)
{
    QCPPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setMode(QCPPainter::pmVectorized);
    painter.setFont(plot.font());
    const QRect area = ScaleToPageUnits(painter, device);
    const QRect body = PaintPageFrame(painter, area, title, QStringLiteral("Page 1 of 1"));
    if (prepare)
        prepare(body.width());
    PaintPlot(plot, painter, body);
    painter.end();
    return true;
}

#pragma once
// The chart on paper and in pictures: a title that says what is shown (device, range, count,
// date of the export) over the plot; a page, printed or a PDF, is landscape in the locale's
// paper size with margins, the title and the page number.
#include <QPageLayout>
#include <QRect>
#include <QString>

#include <functional>

class QCPPainter;
class QCustomPlot;
class QLocale;
class QPagedPaintDevice;
class QPainter;
class QPaintDevice;

// Letter where the locale's paper is Letter (the United States, Canada, Mexico, ...), A4 elsewhere.
QPageSize::PageSizeId LocalePaperSize(const QLocale& locale);
// A landscape page of that size with margins of 12 mm.
QPageLayout ReportPageLayout(const QLocale& locale);

// Scales the painter so that a page of `device` is drawn in units of 1/96 inch, and returns
// the area to draw in, in those units.
QRect ScaleToPageUnits(QPainter& painter, const QPaintDevice& device);
// On a page of `area`: the title at the top, `pageText` at the bottom; returns what lies between.
QRect PaintPageFrame(QPainter& painter, const QRect& area, const QString& title, const QString& pageText);
// What lies between the title and the page number on a page of `area`.
QRect PageBody(const QPainter& painter, const QRect& area);
// The height the title takes above a picture in a file.
int TitleHeight(const QPainter& painter);

// Draws `plot` into `area` of the painter.
void PaintPlot(QCustomPlot& plot, QCPPainter& painter, const QRect& area);

// A picture of `width` x `height` pixels on `device`: the title in a band at the top, the plot
// under it (`vectorized` for a drawing such as SVG). `prepare` is called with the plot's
// width in pixels before it is drawn. False when the device cannot be painted on.
bool PaintPicture(QCustomPlot& plot, QPaintDevice& device, int width, int height, const QString& title,
                  const std::function<void(int plotWidth)>& prepare, bool vectorized);
// A page of `device` (a PDF) with the title, the plot and "Page 1 of 1"; as PaintPicture.
bool PaintPlotPage(QCustomPlot& plot, QPagedPaintDevice& device, const QString& title,
                   const std::function<void(int plotWidth)>& prepare);

#pragma once
// The chart on paper and in files: a title that says what is shown (device, range, count,
// date of the export) over the plot, as PNG, SVG, or PDF; a PDF, like a print, is a landscape
// page of the locale's paper size with margins, the title and the page number.
#include <QPageLayout>
#include <QRect>
#include <QString>

#include <functional>

class QCPPainter;
class QCustomPlot;
class QLocale;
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

// Writes `plot` to `path` as PNG, SVG or PDF by the file's suffix, all or nothing: a picture of
// `width` x `height` pixels with the title over the plot, or a PDF page. `prepare` is called
// with the plot's width in pixels before it is drawn. Throws std::runtime_error naming the file
// and the cause.
void WritePlotFile(QCustomPlot& plot, const QString& path, int width, int height, const QString& title,
                   const std::function<void(int plotWidth)>& prepare = {});
// Draws `plot` into `area` of the painter.
void PaintPlot(QCustomPlot& plot, QCPPainter& painter, const QRect& area);

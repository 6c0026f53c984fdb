#pragma once
// The chart on paper and in pictures: a title that says what is shown (device, range, count,
// date of the export) over the plot; a page, printed or a PDF, is landscape in the locale's
// paper size with margins, the title and the page number.
#include <QPageLayout>
#include <QRect>
#include <QString>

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
// Around the title's lines.
constexpr int TitlePadding = 6;
// A title is lines: the first in bold, those after it (the report's header) as the rest.
// The height the title takes above a page's body or a picture `width` wide, its lines wrapped.
int TitleHeight(const QPainter& painter, const QString& title, int width);
// Draws the title into `band` (TitleHeight high).
void PaintTitle(QPainter& painter, const QRect& band, const QString& title);
// On a page of `area`: the title at the top, `pageText` at the bottom; returns what lies between.
QRect PaintPageFrame(QPainter& painter, const QRect& area, const QString& title, const QString& pageText);
// What lies between the title and the page number on a page of `area`.
QRect PageBody(const QPainter& painter, const QRect& area, const QString& title);

// Draws `plot` into `area` of the painter.
void PaintPlot(QCustomPlot& plot, QCPPainter& painter, const QRect& area);

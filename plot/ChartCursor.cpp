/*
 * Shows two cursors as vertical lines across the plots and turns their times into table rows and a
 * text. Refresh carries the work through: it reads both times from the cursor pair, moves the
 * lines, looks up the rows, builds the text and tells the owner last, when all of these agree. The
 * pair and the table are held by reference and only read, so both must outlive the object. Nothing
 * here replots; a moved line appears with the next replot.
 */
#include "plot/ChartCursor.h"

#include <qcustomplot.h>


#include "plot/CursorPair.h"

namespace {

const char* const PlaceHint =
    "Move the mouse over the chart, or select a row, to read every value at its time; "
    "Shift+click or B sets a second cursor to measure from the first.";

std::vector<QCPItemStraightLine*> MakeLines(QCustomPlot* plot, const std::vector<QCPAxisRect*>& rects,
                                            const QPen& pen, QCPLayer* layer)
{
    std::vector<QCPItemStraightLine*> lines;
    for (QCPAxisRect* rect : rects) {
        auto* line = new QCPItemStraightLine(plot);
        line->setLayer(layer);
        line->setClipAxisRect(rect);
        // Both points use this rect's own axes, so a time given as the key keeps the line in place
        // at any zoom.
        for (QCPItemPosition* point : {line->point1, line->point2}) {
            point->setAxisRect(rect);
            point->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
        }
        line->setPen(pen);
        line->setVisible(false);
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

ChartCursor::ChartCursor(const DataSetTable& table, const CursorPair& cursors, CursorWords words, QCustomPlot* plot,
                         const std::vector<QCPAxisRect*>& rects)
    : table_(table), cursors_(cursors), words_(std::move(words)), text_(QString::fromLatin1(PlaceHint))
{
    // The lines on a layer of their own with its own buffer: a cursor that moves redraws only
    // its lines, never the traces.
    plot->addLayer(QStringLiteral("cursors"), plot->layer(QStringLiteral("main")), QCustomPlot::limAbove);
    // addLayer only returns whether it worked, so the layer is fetched by its name.
    layer_ = plot->layer(QStringLiteral("cursors"));
    layer_->setMode(QCPLayer::lmBuffered);
    lines_ = MakeLines(plot, rects, QPen(QColor(0, 0, 0, 140), 1, Qt::DashLine), layer_);
    secondLines_ = MakeLines(plot, rects, QPen(QColor(200, 0, 0, 160), 1, Qt::DashDotLine), layer_);
}

void ChartCursor::PlaceLines(const std::vector<QCPItemStraightLine*>& lines, std::optional<double> time)
{
    for (QCPItemStraightLine* line : lines) {
        if (time) {
            // The values 0 and 1 only have to differ: the straight line runs on through both
            // points, so it is vertical over the whole height whatever the value axis shows.
            line->point1->setCoords(*time, 0);
            line->point2->setCoords(*time, 1);
        }
        line->setVisible(time && linesShown_);
    }
}

void ChartCursor::Refresh(size_t rows)
{
    PlaceLines(lines_, cursors_.First());
    PlaceLines(secondLines_, cursors_.Second());
    const std::optional<size_t> before = row_, secondBefore = secondRow_;
    row_ = cursors_.First() ? RowAtOrBefore(table_, *cursors_.First(), rows) : std::nullopt;
    secondRow_ = cursors_.Second() ? RowAtOrBefore(table_, *cursors_.Second(), rows) : std::nullopt;
    if (!cursors_.First()) {
        text_ = QString::fromLatin1(PlaceHint);
    } else if (!row_) {
        text_ = QStringLiteral("No data set before the cursor.");
    } else {
        // The owner must have set values and difference, while moved may be left empty. With only
        // the second cursor placed this is not reached and the hint stays.
        std::string text = words_.values(*row_);
        if (secondRow_)
            text += "\n" + words_.difference(*row_, *secondRow_);
        else if (cursors_.Second())
            text += "\nB: no data set before the second cursor.";
        text_ = QString::fromStdString(text);
    }
    // Told only when a cursor stands on another data set (never while the plot is built).
    if (words_.moved && (row_ != before || secondRow_ != secondBefore))
        words_.moved(row_, secondRow_);
}

void ChartCursor::SetLinesShown(bool shown)
{
    linesShown_ = shown;
    PlaceLines(lines_, cursors_.First());
    PlaceLines(secondLines_, cursors_.Second());
}

std::optional<double> ChartCursor::Time() const
{
    return cursors_.First();
}

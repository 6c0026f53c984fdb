#include "plot/ChartCursor.h"

#include <QLabel>

#include <qcustomplot.h>

#include <cmath>

#include "plot/CursorPair.h"
#include "plot/PlotText.h"

namespace {

const char* const PlaceHint =
    "Move the mouse over the chart, or select a row, to read every value at its time; "
    "Shift+click or B sets a second cursor to measure from the first.";
// The text takes two lines in a wide window, a third with the second cursor; a narrow one
// wraps it into the fourth.
constexpr int TextLines = 4;

std::vector<QCPItemStraightLine*> MakeLines(QCustomPlot* plot, const std::vector<QCPAxisRect*>& rects,
                                            const QPen& pen, QCPLayer* layer)
{
    std::vector<QCPItemStraightLine*> lines;
    for (QCPAxisRect* rect : rects) {
        auto* line = new QCPItemStraightLine(plot);
        line->setLayer(layer);
        line->setClipAxisRect(rect);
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
                         const std::vector<QCPAxisRect*>& rects, QWidget* parent)
    : table_(table), cursors_(cursors), words_(std::move(words)), label_(new QLabel(parent))
{
    // The lines on a layer of their own with its own buffer: a cursor that moves redraws only
    // its lines, never the traces.
    plot->addLayer(QStringLiteral("cursors"), plot->layer(QStringLiteral("main")), QCustomPlot::limAbove);
    layer_ = plot->layer(QStringLiteral("cursors"));
    layer_->setMode(QCPLayer::lmBuffered);
    lines_ = MakeLines(plot, rects, QPen(QColor(0, 0, 0, 140), 1, Qt::DashLine), layer_);
    secondLines_ = MakeLines(plot, rects, QPen(QColor(200, 0, 0, 160), 1, Qt::DashDotLine), layer_);
    label_->setObjectName(QStringLiteral("cursor-text"));
    // The channels' names are plain text, whatever they look like.
    label_->setTextFormat(Qt::PlainText);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Neither the text's width nor its height may size the window.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    label_->setFixedHeight(label_->fontMetrics().lineSpacing() * TextLines + 2 * label_->margin());
    ShowText(QString::fromLatin1(PlaceHint));
}

void ChartCursor::PlaceLines(const std::vector<QCPItemStraightLine*>& lines, std::optional<double> time)
{
    for (QCPItemStraightLine* line : lines) {
        if (time) {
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
    row_.reset();
    secondRow_.reset();
    if (!cursors_.First()) {
        ShowText(QString::fromLatin1(PlaceHint));
        return;
    }
    row_ = RowAtOrBefore(table_, *cursors_.First(), rows);
    if (cursors_.Second())
        secondRow_ = RowAtOrBefore(table_, *cursors_.Second(), rows);
    if (!row_) {
        ShowText(QStringLiteral("No data set before the cursor."));
        return;
    }
    std::string text = words_.values(*row_);
    if (secondRow_)
        text += "\n" + words_.difference(*row_, *secondRow_, *cursors_.Gap());
    else if (cursors_.Second())
        text += "\nB: no data set before the second cursor.";
    ShowText(QString::fromStdString(text));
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

QString ChartCursor::Text() const
{
    return label_->text();
}

void ChartCursor::ShowText(const QString& text)
{
    label_->setText(text);
    label_->setToolTip(PlainTip(text));
}

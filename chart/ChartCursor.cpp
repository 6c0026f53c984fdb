/*
 * Marks one time with a dashed upright line in each axis rect and writes the values of the row at
 * or before it into a label. Place stores the time, moves the lines and calls Refresh, which
 * searches the row and builds the text. As the time is kept, Refresh can be called alone after
 * more rows were taken. Clear drops time and row, and Refresh then does nothing until the next
 * Place.
 */
#include "chart/ChartCursor.h"

#include <QLabel>

#include <qcustomplot.h>

#include "chart/TraceSource.h"
#include "protocol/ValueFormat.h"
#include "records/DataSetCsvFormat.h"

namespace {

const char* const PlaceHint = "Move the mouse over the chart to read every value at its time.";
// The text takes two lines in a wide window; a narrow one wraps it into the third.
constexpr int TextLines = 3;

// `index` counts from 0 and the text from 1. A negative offset works through unsigned wrapping: -1
// becomes 2^32 - 1, times 3600 wraps to 2^32 - 3600, and adding that takes one hour off.
std::string CursorText(const DataSetRecord& row, int32_t offset, size_t index)
{
    std::string text = "Data set " + std::to_string(index + 1) + ": " +
                       IsoDateTimeText(row.TimeSecs + static_cast<uint32_t>(offset) * 3600u) + IsoOffsetText(offset) +
                       " +" + std::to_string(row.TimeMSecs) + " ms";
    for (int i = 0; i < 6; ++i)
        text += "  CounterValue" + std::to_string(i) + "=" + FormatDecimal(row.CounterValue[i]);
    text += "\n";
    for (int i = 0; i < 3; ++i)
        text += "ErrorCounter" + std::to_string(i) + "=" + FormatDecimal(row.ErrorCounter[i]) + "  ";
    text += "Outputs=" + FormatHex(row.Outputs) + "  Inputs=" + FormatHex(row.Inputs) + "  Alarms=" + FormatHex(row.Alarms);
    return text;
}

}  // namespace

// The plot owns the lines and `parent` the label; the cursor only points to them. The table is
// held by reference and must outlive the cursor.
ChartCursor::ChartCursor(const DataSetTable& table, QCustomPlot* plot, const std::vector<QCPAxisRect*>& rects,
                         QWidget* parent)
    : table_(table), label_(new QLabel(parent))
{
    for (QCPAxisRect* rect : rects) {
        auto* line = new QCPItemStraightLine(plot);
        line->setClipAxisRect(rect);
        for (QCPItemPosition* point : {line->point1, line->point2}) {
            point->setAxisRect(rect);
            point->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
        }
        line->setPen(QPen(QColor(0, 0, 0, 140), 1, Qt::DashLine));
        line->setVisible(false);
        lines_.push_back(line);
    }
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Neither the text's width nor its height may size the window.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    label_->setFixedHeight(label_->fontMetrics().lineSpacing() * TextLines + 2 * label_->margin());
    ShowText(QString::fromLatin1(PlaceHint));
}

// Rows below `low` are at or before the time, rows from `high` on are after it. With times 10, 20,
// 30 and time 25, `low` ends at 2 and row 1 is returned.
std::optional<size_t> ChartCursor::RowAtOrBefore(double time, size_t rows) const
{
    // Rows arrive in time order; the last one at or before the time.
    size_t low = 0, high = std::min(rows, table_.Size());
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (ChartTime(table_.Row(middle), table_.UtcOffset(middle)) <= time)
            low = middle + 1;
        else
            high = middle;
    }
    if (low == 0)
        return std::nullopt;
    return low - 1;
}

QString ChartCursor::Place(double time, size_t rows)
{
    time_ = time;
    for (QCPItemStraightLine* line : lines_) {
        // Two points with the same time make the line upright; it runs on without end, so 0 and 1
        // only have to differ.
        line->point1->setCoords(time, 0);
        line->point2->setCoords(time, 1);
        line->setVisible(true);
    }
    Refresh(rows);
    return Text();
}

void ChartCursor::Refresh(size_t rows)
{
    if (!time_)
        return;
    row_ = RowAtOrBefore(*time_, rows);
    if (!row_) {
        ShowText(QStringLiteral("No data set before the cursor."));
        return;
    }
    ShowText(QString::fromStdString(CursorText(table_.Row(*row_), table_.UtcOffset(*row_), *row_)));
}

void ChartCursor::Clear()
{
    time_.reset();
    row_.reset();
    for (QCPItemStraightLine* line : lines_)
        line->setVisible(false);
    ShowText(QString::fromLatin1(PlaceHint));
}

QString ChartCursor::Text() const
{
    return label_->text();
}

void ChartCursor::ShowText(const QString& text)
{
    label_->setText(text);
    label_->setToolTip(text);
}

/*
 * Splits selected table rows into printed pages, in two directions: down by rows and across by
 * column bands. The constructor measures with the painter's font and device and fixes widths,
 * bands and rows per page; PageCount and Paint only use these results. Paint therefore needs a
 * painter with the same font and units as the one measured with.
 */
#include "dataview/RowPages.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <functional>

#include "dataview/DataSetModel.h"

namespace {

// Rows measured for the columns' widths; further rows are given the widest their column can hold.
constexpr size_t MeasuredRows = 5000;

// These texts are only measured, never printed.
QString WidestValue(int column)
{
    if (column == DataSetModel::NumberColumn)
        return QStringLiteral("99999999");
    if (column == DataSetModel::TimeColumn)
        return QStringLiteral("2010-05-01 00:00:00.000 +00:00");
    if (column >= DataSetModel::OutputsColumn)
        return QStringLiteral("FFFFFFFF");
    return QStringLiteral("4294967295");
}

// A column that belongs to no channel is always printed.
bool Printed(int column, const ChannelSettings& channels)
{
    const std::optional<ChannelId> channel = DataSetModel::ChannelOfColumn(column);
    return !channel || channels.Of(*channel).shown;
}

}  // namespace

// The table is kept by reference and must outlive this object; runs, zone and channels are its own
// copies.
RowPages::RowPages(const DataSetTable& table, RowRuns runs, const QPainter& painter, const QRect& area,
                   const DisplayZone& zone, const ChannelSettings& channels)
    : table_(table), runs_(std::move(runs)), zone_(zone), channels_(channels), area_(area)
{
    QFont bold = painter.font();
    bold.setBold(true);
    const QFontMetrics metrics(painter.font(), painter.device());
    const QFontMetrics header(bold, painter.device());
    lineHeight_ = metrics.lineSpacing();
    // Of the two lines taken off, one holds the header and one stays spare: 800 units at 16 a line
    // give 50 lines and 48 rows. A very low area still gets one row, so PageCount never divides by
    // zero.
    rowsPerPage_ = std::max(1, area.height() / lineHeight_ - 2);
    gap_ = metrics.horizontalAdvance(QStringLiteral("  "));
    const size_t rows = RowCount(runs_);
    width_.assign(DataSetModel::ColumnCount, 0);
    for (int column = 0; column < DataSetModel::ColumnCount; ++column) {
        if (!Printed(column, channels_))
            continue;
        int width = header.horizontalAdvance(DataSetModel::HeaderText(column, channels_));
        for (size_t i = 0; i < std::min(rows, MeasuredRows); ++i)
            width = std::max(width, metrics.horizontalAdvance(DataSetModel::CellText(table_, RowAt(i), column, zone_, channels_)));
        if (rows > MeasuredRows)
            width = std::max(width, metrics.horizontalAdvance(WidestValue(column)));
        // The gap is part of the width, and Paint takes it off again so neighbouring texts do not
        // touch.
        width_[static_cast<size_t>(column)] = width + gap_;
    }
    // Side by side as many as the page holds; the number and the time begin every band.
    const int keys = width_[DataSetModel::NumberColumn] + width_[DataSetModel::TimeColumn];
    std::vector<int> band;
    int used = keys;
    for (int column = DataSetModel::TimeColumn + 1; column < DataSetModel::ColumnCount; ++column) {
        const int width = width_[static_cast<size_t>(column)];
        if (width == 0)
            continue;
        // With 200 for number and time, 500 for the page and columns of 120, two columns reach 440
        // and the third starts a new band. A column too wide for any page still gets a band of its
        // own, since an empty band is never closed.
        if (!band.empty() && used + width > area.width()) {
            bands_.push_back(band);
            band.clear();
            used = keys;
        }
        band.push_back(column);
        used += width;
    }
    // With no other column to print, one empty band is kept, so number and time still appear and
    // Paint's modulo has a divisor.
    if (!band.empty() || bands_.empty())
        bands_.push_back(band);
    for (std::vector<int>& columns : bands_)
        columns.insert(columns.begin(), {DataSetModel::NumberColumn, DataSetModel::TimeColumn});
}

int RowPages::PageCount() const
{
    const size_t rows = RowCount(runs_);
    // The rows are rounded up to whole pages before the bands multiply them: 100 rows at 48 a page
    // in two bands make 3 * 2 = 6 pages. No rows make no pages.
    return static_cast<int>((rows + rowsPerPage_ - 1) / rowsPerPage_ * bands_.size());
}

size_t RowPages::RowAt(size_t index) const
{
    // Runs include both their ends. With runs 2-4 and 10-11, index 3 passes the three rows of the
    // first run and gives row 10. Callers keep the index below RowCount.
    for (const auto& run : runs_) {
        const size_t length = run.second - run.first + 1;
        if (index < length)
            return run.first + index;
        index -= length;
    }
    return 0;
}

void RowPages::Paint(QPainter& painter, int page) const
{
    // The bands of one block of rows follow each other: with two bands, page 3 shows the second
    // band of the second block, from selected row 48 on at 48 rows a page.
    const std::vector<int>& columns = bands_[static_cast<size_t>(page) % bands_.size()];
    const auto line = [&](int y, const std::function<QString(int column)>& text) {
        int x = area_.left();
        for (const int column : columns) {
            const int width = width_[static_cast<size_t>(column)];
            const QRect box(x, y, width - gap_, lineHeight_);
            painter.drawText(box, (column == DataSetModel::TimeColumn ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                             text(column));
            x += width;
        }
        return x;
    };
    int y = area_.top();
    painter.save();
    QFont bold = painter.font();
    bold.setBold(true);
    painter.setFont(bold);
    const int right = line(y, [&](int column) { return DataSetModel::HeaderText(column, channels_); });
    painter.restore();
    y += lineHeight_;
    painter.drawLine(area_.left(), y, right, y);
    const size_t total = RowCount(runs_);
    const size_t first = static_cast<size_t>(page) / bands_.size() * rowsPerPage_;
    // The last block may be short, so the end is held to the number of selected rows.
    for (size_t i = first; i < std::min(total, first + rowsPerPage_); ++i) {
        const size_t row = RowAt(i);
        line(y, [&](int column) { return DataSetModel::CellText(table_, row, column, zone_, channels_); });
        y += lineHeight_;
    }
}

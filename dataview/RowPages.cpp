#include "dataview/RowPages.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

#include "dataview/DataSetModel.h"

RowPages::RowPages(const DataSetTable& table, RowRuns runs, const QPainter& painter, const QRect& area,
                   const DisplayZone& zone, const ChannelSettings& channels)
    : table_(table), runs_(std::move(runs)), zone_(zone), channels_(channels), area_(area)
{
    const QFontMetrics metrics(painter.font());
    lineHeight_ = metrics.lineSpacing();
    rowsPerPage_ = std::max(1, area.height() / lineHeight_ - 2);
    // Each column as wide as its header or its widest value could be.
    const QString widest[] = {QStringLiteral("9999999"), QStringLiteral("2010-05-01 00:00:00.000 +00:00")};
    int left = area.left();
    const int gap = metrics.horizontalAdvance(QStringLiteral("  "));
    for (int column = 0; column < DataSetModel::ColumnCount; ++column) {
        columnLeft_.push_back(left);
        QString sample = column < 2 ? widest[column] : QStringLiteral("4294967295");
        if (column >= DataSetModel::OutputsColumn)
            sample = QStringLiteral("FFFFFFFF");
        left += std::max(metrics.horizontalAdvance(sample), metrics.horizontalAdvance(DataSetModel::HeaderText(column, channels_))) + gap;
    }
    columnLeft_.push_back(left);
    // Too wide for the page: the columns share it.
    if (left > area.right()) {
        const double scale = static_cast<double>(area.width()) / (left - area.left());
        for (int& x : columnLeft_)
            x = area.left() + static_cast<int>((x - area.left()) * scale);
    }
}

int RowPages::PageCount() const
{
    const size_t rows = RowCount(runs_);
    return static_cast<int>((rows + rowsPerPage_ - 1) / rowsPerPage_);
}

size_t RowPages::RowAt(size_t index) const
{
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
    const auto cell = [&](int column, int y, const QString& text) {
        const QRect box(columnLeft_[column], y, columnLeft_[column + 1] - columnLeft_[column] - 4, lineHeight_);
        painter.drawText(box, (column == DataSetModel::TimeColumn ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                         text);
    };
    int y = area_.top();
    painter.save();
    QFont bold = painter.font();
    bold.setBold(true);
    painter.setFont(bold);
    for (int column = 0; column < DataSetModel::ColumnCount; ++column)
        cell(column, y, DataSetModel::HeaderText(column, channels_));
    painter.restore();
    y += lineHeight_;
    painter.drawLine(area_.left(), y, columnLeft_.back(), y);
    const size_t total = RowCount(runs_);
    const size_t first = static_cast<size_t>(page) * rowsPerPage_;
    for (size_t i = first; i < std::min(total, first + rowsPerPage_); ++i) {
        const size_t row = RowAt(i);
        for (int column = 0; column < DataSetModel::ColumnCount; ++column)
            cell(column, y, DataSetModel::CellText(table_, row, column, zone_, channels_));
        y += lineHeight_;
    }
}

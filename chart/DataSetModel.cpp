/*
 * Presents a growing table of data sets to Qt views, one row per record, with cell text, bit
 * tooltips and a highlighted range of rows. Appended rows reach the views in batches: the table's
 * callback starts a timer, and its timeout inserts everything that has arrived by then. Between
 * the two, announced_ is the number of rows the views know of, and row count, cell access and
 * repaints keep to it rather than to the table's own size. When the table is cleared, the model
 * resets and drops count and marking together.
 */
#include "chart/DataSetModel.h"

#include <QBrush>
#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <limits>

#include "chart/DataContext.h"
#include "chart/TraceSource.h"
#include "protocol/ValueFormat.h"

DataSetModel::DataSetModel(const DataSetTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table)
{
    announceTimer_ = new QTimer(this);
    announceTimer_->setSingleShot(true);
    announceTimer_->setInterval(AnnounceDelayMs);
    connect(announceTimer_, &QTimer::timeout, this, &DataSetModel::AnnounceNow);
    // Rows already in the table count as announced from the start, since no view is attached yet
    // that would need an insert signal.
    announced_ = table_.Size();
    subscription_ = table_.Subscribe(
        [this](size_t) {
            // A running timer is left alone: restarting it on each append would put off the
            // announcement for as long as rows keep coming.
            if (!announceTimer_->isActive())
                announceTimer_->start();
        },
        [this] {
            // Connect: the rows are gone already; the view must forget them at once.
            announceTimer_->stop();
            beginResetModel();
            announced_ = 0;
            marked_.reset();
            endResetModel();
        });
}

DataSetModel::~DataSetModel()
{
    // The table's callbacks capture this model, so they must be gone before it is.
    table_.Unsubscribe(subscription_);
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    // A view counts rows in int: beyond that the table is shown up to there.
    return parent.isValid() ? 0 : static_cast<int>(std::min<size_t>(announced_, std::numeric_limits<int>::max()));
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

void DataSetModel::AnnounceNow()
{
    announceTimer_->stop();
    const size_t size = std::min<size_t>(table_.Size(), std::numeric_limits<int>::max());
    // Also keeps size - 1 below from wrapping around when the table is empty.
    if (size <= announced_)
        return;
    // Qt takes the last row inclusively: with 10 rows announced and 15 in the table, rows 10 to 14
    // are inserted. The count may change only between the begin and end calls.
    beginInsertRows(QModelIndex(), static_cast<int>(announced_), static_cast<int>(size - 1));
    announced_ = size;
    endInsertRows();
}

// Names the set bits from the lowest up: value 5 of "Outputs" gives "Outputs.0, Outputs.2 set".
// `bits` must not exceed 32, the width of the value shifted.
QString SetBitsText(const char* field, uint32_t value, int bits)
{
    QStringList set;
    for (int bit = 0; bit < bits; ++bit)
        if ((value >> bit) & 1u)
            set << QStringLiteral("%1.%2").arg(QLatin1String(field)).arg(bit);
    return set.isEmpty() ? QStringLiteral("No bit set") : set.join(QStringLiteral(", ")) + QStringLiteral(" set");
}

QString DataSetModel::HeaderText(int column)
{
    if (column == NumberColumn)
        return QStringLiteral("Data set");
    if (column == TimeColumn)
        return QStringLiteral("Time");
    if (column < FirstErrorColumn)
        return QStringLiteral("CounterValue%1").arg(column - FirstCounterColumn);
    if (column < OutputsColumn)
        return QStringLiteral("ErrorCounter%1").arg(column - FirstErrorColumn);
    if (column == OutputsColumn)
        return QStringLiteral("Outputs");
    if (column == InputsColumn)
        return QStringLiteral("Inputs");
    return QStringLiteral("Alarms");
}

// `row` counts from 0 and must exist in the table; the number shown counts from 1.
QString DataSetModel::CellText(const DataSetTable& table, size_t row, int column)
{
    const DataSetRecord& record = table.Row(row);
    if (column == NumberColumn)
        return QString::number(row + 1);
    if (column == TimeColumn) {
        const int32_t offset = table.UtcOffset(row);
        // The cast drops the fraction of a second; the milliseconds are added from the record,
        // padded to three digits, so 7 reads "007".
        const auto local = static_cast<uint32_t>(ChartTime(record, offset));
        return QStringLiteral("%1.%2 %3")
            .arg(LocalTimeText(local))
            .arg(record.TimeMSecs % 1000, 3, 10, QLatin1Char('0'))
            .arg(ZoneText(offset).mid(3));
    }
    if (column < FirstErrorColumn)
        return QString::number(record.CounterValue[column - FirstCounterColumn]);
    if (column < OutputsColumn)
        return QString::number(record.ErrorCounter[column - FirstErrorColumn]);
    const uint32_t bits = column == OutputsColumn ? record.Outputs : column == InputsColumn ? record.Inputs : record.Alarms;
    return QString::fromStdString(FormatHex(bits));
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    // A row the table holds but the views have not been told of yet yields nothing.
    if (!index.isValid() || static_cast<size_t>(index.row()) >= announced_)
        return {};
    const auto row = static_cast<size_t>(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return CellText(table_, row, index.column());
    case Qt::ToolTipRole: {
        const DataSetRecord& record = table_.Row(row);
        if (index.column() == OutputsColumn)
            return SetBitsText("Outputs", record.Outputs, 16);
        if (index.column() == InputsColumn)
            return SetBitsText("Inputs", record.Inputs, 16);
        if (index.column() == AlarmsColumn)
            return SetBitsText("Alarms", record.Alarms, 32);
        return {};
    }
    case Qt::TextAlignmentRole:
        return index.column() == TimeColumn ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                            : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (Marked(row))
            return QBrush(QColor(255, 236, 179));
        return {};
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return HeaderText(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool DataSetModel::Marked(size_t row) const
{
    return marked_ && row >= marked_->first && row <= marked_->second;
}

// Takes an inclusive range in either order, or nothing to clear the marking.
void DataSetModel::SetMarked(std::optional<std::pair<size_t, size_t>> rows)
{
    if (rows && rows->first > rows->second)
        std::swap(rows->first, rows->second);
    if (rows == marked_)
        return;
    // Repaints what was marked and what is now: the view draws only the rows it shows.
    size_t from = std::numeric_limits<size_t>::max(), to = 0;
    // Spans the old and new ranges in one signal: going from 2-4 to 10-12 repaints 2 to 12. This
    // has to read marked_ before it is replaced.
    for (const auto& range : {marked_, rows})
        if (range) {
            from = std::min(from, range->first);
            to = std::max(to, range->second);
        }
    marked_ = rows;
    // From here `to` is exclusive and limited to announced rows. Marked rows announced later get
    // their colour when the view asks for it.
    to = std::min(to + 1, announced_);
    if (from < to)
        emit dataChanged(index(static_cast<int>(from), 0), index(static_cast<int>(to - 1), ColumnCount - 1),
                         {Qt::BackgroundRole});
}

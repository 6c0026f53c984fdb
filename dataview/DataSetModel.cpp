/*
 * Presents a growing table to Qt views and announces new rows in batches. The table's callback
 * starts a single-shot timer, and AnnounceNow then inserts all that has arrived in one step.
 * announced_ is the number of rows the views know of, and cell access and change signals are
 * bounded by it instead of by the table's size. An emptied table resets the model at once. Zone,
 * channels, marks and gap limit affect only the display, and their setters signal the cells that
 * may look different.
 */
#include "dataview/DataSetModel.h"

#include <QBrush>
#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <limits>

#include "dataview/DataContext.h"
#include "platform/runtime/UtcOffset.h"
#include "records/ChannelValueText.h"
#include "plot/TraceSource.h"
#include "protocol/ValueFormat.h"

DataSetModel::DataSetModel(const DataSetTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table)
{
    announceTimer_ = new QTimer(this);
    announceTimer_->setSingleShot(true);
    announceTimer_->setInterval(AnnounceDelayMs);
    connect(announceTimer_, &QTimer::timeout, this, &DataSetModel::AnnounceNow);
    // Rows already in the table count as announced: no view is attached during construction, so
    // none needs an insert signal.
    announced_ = table_.Size();
    gaps_.Follow(table_);
    // Both callbacks capture this, so the destructor has to end the subscription before the object
    // is gone.
    subscription_ = table_.Subscribe(
        [this](size_t) {
            // A running timer is not started again. Otherwise rows arriving faster than the delay
            // would push the announcement back for as long as they come.
            if (!announceTimer_->isActive())
                announceTimer_->start();
        },
        [this] {
            // Connect: the rows are gone already; the view must forget them at once.
            announceTimer_->stop();
            // The state is emptied between begin and end, because views ask for the row count
            // again as soon as the reset ends.
            beginResetModel();
            announced_ = 0;
            marked_.reset();
            gaps_.Reset();
            endResetModel();
        });
}

DataSetModel::~DataSetModel()
{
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
    // A call made ahead of the timer does its work, so a pending timeout is dropped.
    announceTimer_->stop();
    const size_t size = std::min<size_t>(table_.Size(), std::numeric_limits<int>::max());
    // Nothing new means no insert: Qt does not accept a last row below the first.
    if (size <= announced_)
        return;
    // announced_ must change between begin and end, so that rowCount agrees with each signal. With
    // 100 rows announced and 130 in the table, rows 100 to 129 are inserted.
    beginInsertRows(QModelIndex(), static_cast<int>(announced_), static_cast<int>(size - 1));
    announced_ = size;
    endInsertRows();
    // Measured again as the download grows: the rows after a gap are marked anew.
    if (gaps_.Follow(table_))
        emit dataChanged(index(0, NumberColumn), index(static_cast<int>(announced_ - 1), NumberColumn));
}

QString SetBitsText(ChannelId::Kind field, uint32_t value, const ChannelSettings& channels)
{
    QStringList set;
    // A value of 5 names bits 0 and 2. Bits from CountOf on are not looked at, so a value with
    // only such bits reads as no bit set.
    for (int bit = 0; bit < ChannelId::CountOf(field); ++bit)
        if ((value >> bit) & 1u)
            set << QString::fromStdString(channels.DisplayName({field, bit}));
    return set.isEmpty() ? QStringLiteral("No bit set") : set.join(QStringLiteral(", ")) + QStringLiteral(" set");
}

std::optional<ChannelId> DataSetModel::ChannelOfColumn(int column)
{
    // Each kind counts from 0 again, so FirstErrorColumn is error counter 0. The number, the time
    // and the whole bit fields belong to no single channel and give nothing.
    if (column >= FirstCounterColumn && column < FirstErrorColumn)
        return ChannelId{ChannelId::Kind::Counter, column - FirstCounterColumn};
    if (column >= FirstErrorColumn && column < OutputsColumn)
        return ChannelId{ChannelId::Kind::ErrorCounter, column - FirstErrorColumn};
    return std::nullopt;
}

QString DataSetModel::HeaderText(int column, const ChannelSettings& channels)
{
    if (column == NumberColumn)
        return QStringLiteral("Data set");
    if (column == TimeColumn)
        return QStringLiteral("Time");
    if (const auto id = ChannelOfColumn(column)) {
        const QString name = QString::fromStdString(channels.DisplayName(*id));
        const std::string& unit = channels.Of(*id).unit;
        return unit.empty() ? name : QStringLiteral("%1 [%2]").arg(name, QString::fromStdString(unit));
    }
    if (column == OutputsColumn)
        return QStringLiteral("Outputs");
    if (column == InputsColumn)
        return QStringLiteral("Inputs");
    return QStringLiteral("Alarms");
}

QString DataSetModel::CellText(const DataSetTable& table, size_t row, int column, const DisplayZone& zone,
                               const ChannelSettings& channels)
{
    const DataSetRecord& record = table.Row(row);
    if (column == NumberColumn)
        return QString::number(row + 1);
    if (column == TimeColumn)
        return zone.TimeText(record.TimeSecs, record.TimeMSecs);
    if (const auto id = ChannelOfColumn(column)) {
        return QString::fromStdString(ChannelValueText(channels.Of(*id), id->RawValue(record)));
    }
    // What is neither Outputs nor Inputs is read as Alarms, so callers must pass a column below
    // ColumnCount.
    const uint32_t bits = column == OutputsColumn ? record.Outputs : column == InputsColumn ? record.Inputs : record.Alarms;
    return QString::fromStdString(FormatHex(bits));
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    // Tested against announced_, so rows still waiting for the timer stay unseen, and an index
    // from before a reset gives nothing instead of reading a row that is gone.
    if (!index.isValid() || static_cast<size_t>(index.row()) >= announced_)
        return {};
    const auto row = static_cast<size_t>(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return CellText(table_, row, index.column(), zone_, channels_);
    case Qt::ToolTipRole: {
        const DataSetRecord& record = table_.Row(row);
        // A marker's text comes ahead of the gap's: on a row with both, the number cell shows the
        // marker and the gap only by its pattern.
        if (index.column() <= TimeColumn)
            if (const auto marker = MarkerAt(row))
                return *marker;
        if (index.column() == NumberColumn)
            if (const auto gap = GapBefore(row))
                return QStringLiteral("After %1 without data").arg(GapText(*gap));
        if (index.column() == OutputsColumn)
            return PlainTip(SetBitsText(ChannelId::Kind::Output, record.Outputs, channels_));
        if (index.column() == InputsColumn)
            return PlainTip(SetBitsText(ChannelId::Kind::Input, record.Inputs, channels_));
        if (index.column() == AlarmsColumn)
            return PlainTip(SetBitsText(ChannelId::Kind::Alarm, record.Alarms, channels_));
        return {};
    }
    case Qt::TextAlignmentRole:
        return index.column() == TimeColumn ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                            : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // The order decides what wins: the gap's pattern in the number cell, a marker's colour in
        // the time cell, then the mark across the row. A marked row after a gap therefore keeps
        // the pattern in its number cell.
        if (index.column() == NumberColumn && GapBefore(row))
            return QBrush(QColor(120, 120, 120, 90), Qt::BDiagPattern);
        if (index.column() == TimeColumn && markerRows_.count(row))
            return QBrush(QColor(232, 200, 240));
        if (Marked(row))
            return QBrush(QColor(255, 236, 179));
        return {};
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < ColumnCount) {
        if (role == Qt::DisplayRole)
            return HeaderText(section, channels_);
        // The whole "name [unit]" when the user narrowed the column, a name's markup as text.
        if (role == Qt::ToolTipRole)
            return PlainTip(HeaderText(section, channels_));
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

void DataSetModel::SetChannels(const ChannelSettings& channels)
{
    // Equal settings end here, which spares the views a refresh of the header and every row.
    if (channels == channels_)
        return;
    channels_ = channels;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    // With no rows announced, announced_ - 1 would wrap, so the signal is left out.
    if (announced_ > 0)
        emit dataChanged(index(0, 0), index(static_cast<int>(announced_ - 1), ColumnCount - 1));
}

void DataSetModel::SetZone(const DisplayZone& zone)
{
    if (zone == zone_)
        return;
    zone_ = zone;
    if (announced_ > 0)
        emit dataChanged(index(0, TimeColumn), index(static_cast<int>(announced_ - 1), TimeColumn));
}

bool DataSetModel::Marked(size_t row) const
{
    return marked_ && row >= marked_->first && row <= marked_->second;
}

void DataSetModel::SetMarked(std::optional<std::pair<size_t, size_t>> rows)
{
    // The ends may come in either order. Sorting them before the comparison makes 9 to 4 the same
    // mark as 4 to 9.
    if (rows && rows->first > rows->second)
        std::swap(rows->first, rows->second);
    if (rows == marked_)
        return;
    // Repaints what was marked and what is now: the view draws only the rows it shows.
    size_t from = std::numeric_limits<size_t>::max(), to = 0;
    // One span covers both marks: 2 to 4 before and 10 to 12 now signal rows 2 to 12.
    for (const auto& range : {marked_, rows})
        if (range) {
            from = std::min(from, range->first);
            to = std::max(to, range->second);
        }
    marked_ = rows;
    // Turned into an exclusive end and cut to the announced rows. A mark wholly beyond them sends
    // no signal but is kept, and shows once its rows are inserted.
    to = std::min(to + 1, announced_);
    if (from < to)
        emit dataChanged(index(static_cast<int>(from), 0), index(static_cast<int>(to - 1), ColumnCount - 1),
                         {Qt::BackgroundRole});
}

void DataSetModel::SetMarkerRows(std::map<size_t, QString> rows)
{
    if (rows == markerRows_)
        return;
    // The changed rows are not worked out one by one: number and time cells of all announced rows
    // are signalled, since the tooltip belongs to both columns.
    markerRows_.swap(rows);
    if (announced_ > 0)
        emit dataChanged(index(0, NumberColumn), index(static_cast<int>(announced_ - 1), TimeColumn),
                         {Qt::BackgroundRole, Qt::ToolTipRole});
}

std::optional<QString> DataSetModel::MarkerAt(size_t row) const
{
    const auto found = markerRows_.find(row);
    if (found == markerRows_.end())
        return std::nullopt;
    return found->second;
}

std::optional<int64_t> DataSetModel::GapBefore(size_t row) const
{
    if (row >= announced_)
        return std::nullopt;
    const std::optional<uint64_t> gap = gaps_.GapBefore(table_, row);
    return gap ? std::optional<int64_t>(static_cast<int64_t>(*gap)) : std::nullopt;
}

void DataSetModel::SetGapLimitSecs(uint32_t limitSecs)
{
    gaps_.SetLimitSecs(limitSecs);
    // Follow stands first in the condition so that the gaps are brought up to date with the new
    // limit even when no row is announced.
    if (gaps_.Follow(table_) && announced_ > 0)
        emit dataChanged(index(0, NumberColumn), index(static_cast<int>(announced_ - 1), NumberColumn));
}

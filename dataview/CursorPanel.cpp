/*
 * Turns two row numbers of a data set table into a four-column grid of texts. Each setter stores
 * its argument and calls Fill, which rebuilds the whole list of lines from the table, the channel
 * settings and the zone, then writes it into the cells. The row lookup and the copied text read
 * those cells back, so they give what the last Fill wrote. The table is held by reference and must
 * outlive the panel; a change in it shows at the next setter call.
 */
#include "dataview/CursorPanel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>

#include "dataview/CursorText.h"
#include "protocol/ValueFormat.h"
#include "records/ChannelValueText.h"

namespace {

const QString DataSetKey = QStringLiteral("Data set");
const QString TimeKey = QStringLiteral("Time");

uint32_t BitField(const DataSetRecord& record, ChannelId::Kind kind)
{
    // A kind other than Output and Input falls through to Alarms, so this is meant for bit kinds
    // only.
    return kind == ChannelId::Kind::Output ? record.Outputs : kind == ChannelId::Kind::Input ? record.Inputs : record.Alarms;
}

const char* FieldName(ChannelId::Kind kind)
{
    return kind == ChannelId::Kind::Output ? "Outputs" : kind == ChannelId::Kind::Input ? "Inputs" : "Alarms";
}

QString FromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace

CursorPanel::CursorPanel(const DataSetTable& table, QWidget* parent) : QTableWidget(parent), table_(table)
{
    setObjectName(QStringLiteral("cursor-panel"));
    setColumnCount(ColumnCount);
    setHorizontalHeaderLabels({QStringLiteral("Channel"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("B-A")});
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setWordWrap(false);
    setAlternatingRowColors(true);
    // However many channels it lists, it never sizes the window: it scrolls.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setMinimumSize(120, fontMetrics().height() * 4);
    setToolTip(QStringLiteral("Move the mouse over the chart, or select a row, to place cursor A on a data set; "
                              "Shift+click or B places cursor B. Ctrl+C copies the panel."));
    // Tab moves on to the next part of the window instead of from cell to cell.
    setTabKeyNavigation(false);
    auto* copy = new QAction(QStringLiteral("Copy Cursor Values"), this);
    copy->setObjectName(QStringLiteral("copy-cursor-values"));
    copy->setShortcut(QKeySequence::Copy);
    // Ctrl+C acts only while the panel itself has the focus, so the same key stays free for the
    // other widgets of the window.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &CursorPanel::CopyText);
    addAction(copy);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // Filled once with no cursor placed, so the fixed rows exist before a setter is called.
    Fill();
    // Widths are measured on sample texts in the widget's font: a long name with its unit, and a
    // time with three-digit milliseconds. The last column gets none because it stretches.
    const int nameWidth = fontMetrics().horizontalAdvance(QStringLiteral("Pump 1 runtime, north hall [h]"));
    const int timeWidth = fontMetrics().horizontalAdvance(QStringLiteral("2010-05-01T00:00:00+00:00 +999 ms"));
    setColumnWidth(ChannelColumn, nameWidth);
    setColumnWidth(AColumn, timeWidth + 12);
    setColumnWidth(BColumn, timeWidth + 12);
}

void CursorPanel::SetChannels(const ChannelSettings& channels)
{
    channels_ = channels;
    Fill();
}

void CursorPanel::SetZone(const DisplayZone& zone)
{
    zone_ = zone;
    Fill();
}

void CursorPanel::ShowRows(std::optional<size_t> rowA, std::optional<size_t> rowB)
{
    rowA_ = rowA;
    rowB_ = rowB;
    Fill();
}

void CursorPanel::Fill()
{
    // One row of the panel per line of `values`: its key, the name shown, and the texts at
    // A, B and B-A.
    struct Line {
        QString key, name, a, b, difference;
    };
    std::vector<Line> lines;
    // A row number at or past the table's size counts as not placed, so a number kept from before
    // the table was emptied gives blank cells instead of a read out of range.
    const DataSetRecord* a = rowA_ && *rowA_ < table_.Size() ? &table_.Row(*rowA_) : nullptr;
    const DataSetRecord* b = rowB_ && *rowB_ < table_.Size() ? &table_.Row(*rowB_) : nullptr;
    const bool both = a && b;
    // Rows count from 0 and the shown numbers from 1, so row 4 reads 5. The difference is taken in
    // signed 64 bits: A on row 4 and B on row 1 give -3.
    lines.push_back({DataSetKey, DataSetKey, a ? QString::number(*rowA_ + 1) : QString(),
                     b ? QString::number(*rowB_ + 1) : QString(),
                     both ? QString::fromStdString(ChannelChangeText({}, int64_t(*rowB_) - int64_t(*rowA_))) : QString()});
    lines.push_back({TimeKey, TimeKey, a ? FromUtf8(CursorTimeText(table_, *rowA_, zone_)) : QString(),
                     b ? FromUtf8(CursorTimeText(table_, *rowB_, zone_)) : QString(),
                     both ? GapText(MillisecondsApart(table_, *rowA_, *rowB_)) : QString()});
    // Starts as a kind that is no bit field, so the first bit channel met differs from it and gets
    // its field row.
    ChannelId::Kind lastField = ChannelId::Kind::Counter;
    for (const ChannelId& id : AllChannels()) {
        const ChannelSetting& setting = channels_.Of(id);
        // Stands ahead of the test for shown channels, so a field is listed even when all its bits
        // are hidden. It relies on AllChannels giving the bits of one kind in a run: a kind met
        // again after another would get a second field row.
        if (id.IsBit() && id.kind != lastField) {
            // The whole field in hexadecimal before its bits.
            lastField = id.kind;
            const QString field = QString::fromLatin1(FieldName(id.kind));
            lines.push_back({field, field, a ? FromUtf8(FormatHex(BitField(*a, id.kind))) : QString(),
                             b ? FromUtf8(FormatHex(BitField(*b, id.kind))) : QString(), QString()});
        }
        if (!setting.shown)
            continue;
        // The key is the id's own text, which does not depend on the settings, so RowOf still
        // finds a channel after it was given another name or unit.
        Line line{FromUtf8(id.Text()), FromUtf8(channels_.DisplayName(id)), {}, {}, {}};
        if (!setting.unit.empty())
            line.name += QStringLiteral(" [%1]").arg(FromUtf8(setting.unit));
        if (id.IsBit()) {
            const auto value = [&](const DataSetRecord* record) { return record ? QString::number(id.RawValue(*record)) : QString(); };
            line.a = value(a);
            line.b = value(b);
            // An unchanged bit leaves the difference blank; 0 at A and 1 at B reads "rose", the
            // reverse "fell".
            if (both && id.RawValue(*a) != id.RawValue(*b))
                line.difference = id.RawValue(*b) ? QStringLiteral("rose") : QStringLiteral("fell");
        } else {
            const auto value = [&](const DataSetRecord* record) {
                return record ? FromUtf8(WithUnit(ChannelValueText(setting, id.RawValue(*record)), setting)) : QString();
            };
            line.a = value(a);
            line.b = value(b);
            // Both raw values are widened before the subtraction, so a counter that is lower at B
            // does not wrap: 10 at A and 7 at B give -3 before scaling.
            if (both)
                line.difference = FromUtf8(WithUnit(
                    ChannelChangeText(setting, int64_t{id.RawValue(*b)} - int64_t{id.RawValue(*a)}), setting));
        }
        lines.push_back(std::move(line));
    }
    // Fewer rows than before deletes the surplus items; the remaining rows keep theirs, which are
    // reused below.
    setRowCount(static_cast<int>(lines.size()));
    for (int row = 0; row < rowCount(); ++row) {
        const Line& line = lines[static_cast<size_t>(row)];
        const QString texts[ColumnCount] = {line.name, line.a, line.b, line.difference};
        for (int column = 0; column < ColumnCount; ++column) {
            QTableWidgetItem* cell = item(row, column);
            if (!cell) {
                cell = new QTableWidgetItem;
                setItem(row, column, cell);
            }
            // A text that stays the same is not set again, so moving a cursor changes only the
            // texts that differ.
            if (cell->text() != texts[column])
                cell->setText(texts[column]);
            // Set on each pass, since a reused row may now stand for another channel.
            if (column == ChannelColumn)
                cell->setData(Qt::UserRole, line.key);
        }
    }
}

int CursorPanel::RowOf(const QString& key) const
{
    // Fill creates an item for every cell of every row, so the item is read here without a test
    // for null.
    for (int row = 0; row < rowCount(); ++row)
        if (item(row, ChannelColumn)->data(Qt::UserRole).toString() == key)
            return row;
    return -1;
}

QString CursorPanel::Cell(int row, Column column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

QString CursorPanel::Text() const
{
    QStringList lines{QStringLiteral("Channel\tA\tB\tB-A")};
    for (int row = 0; row < rowCount(); ++row) {
        QStringList cells;
        // An empty cell still adds an empty string, so its tab is kept and the columns stay
        // aligned when pasted.
        for (int column = 0; column < ColumnCount; ++column)
            cells << Cell(row, static_cast<Column>(column));
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void CursorPanel::CopyText() const
{
    QApplication::clipboard()->setText(Text());
}

/*
 * Shows and copies figures for one range of a table's rows. New rows, selection, cursors, channels
 * and zone all pass through Changed, which starts a timer that ends in Recompute; showing the
 * panel calls Recompute directly, since changes made while hidden start nothing. Recompute picks
 * the range, stores the figures and their source, and fills the title and text. Text and Copy
 * format the stored figures and compute none.
 */
#include "dataview/StatisticsPanel.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "records/DataGaps.h"
#include "records/StatisticsTable.h"

StatisticsPanel::StatisticsPanel(const DataSetTable& table, const QAbstractItemModel& model, QWidget* parent)
    : QWidget(parent), table_(table), model_(model)
{
    setObjectName(QStringLiteral("statistics-panel"));
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("statistics-source"));
    auto* copy = new QPushButton(QStringLiteral("Copy"), this);
    copy->setObjectName(QStringLiteral("statistics-copy"));
    connect(copy, &QPushButton::clicked, this, &StatisticsPanel::Copy);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("statistics-text"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Ctrl+C inside the panel copies all its figures, not a part of the text.
    text_->setTextInteractionFlags(Qt::NoTextInteraction);
    auto* copyKeys = new QAction(QStringLiteral("Copy Statistics"), this);
    copyKeys->setShortcut(QKeySequence::Copy);
    // The shortcut counts only while the focus is in the panel, so Ctrl+C elsewhere in the window
    // stays free for other widgets.
    copyKeys->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copyKeys, &QAction::triggered, this, &StatisticsPanel::Copy);
    addAction(copyKeys);

    auto* header = new QHBoxLayout;
    header->addWidget(title_, 1);
    header->addWidget(copy);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(header);
    layout->addWidget(text_, 1);

    toggle_ = new QAction(QStringLiteral("Statistics"), this);
    toggle_->setObjectName(QStringLiteral("show-statistics"));
    toggle_->setCheckable(true);
    toggle_->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    toggle_->setToolTip(QStringLiteral("Statistics (Ctrl+I)"));
    connect(toggle_, &QAction::toggled, this, &QWidget::setVisible);

    coalesce_ = new QTimer(this);
    coalesce_->setSingleShot(true);
    // An interval of zero fires once the waiting events are handled, and starting it again before
    // that still gives a single timeout.
    coalesce_->setInterval(0);
    connect(coalesce_, &QTimer::timeout, this, &StatisticsPanel::Recompute);
    connect(&model_, &QAbstractItemModel::rowsInserted, this, &StatisticsPanel::Changed);
    connect(&model_, &QAbstractItemModel::modelReset, this, &StatisticsPanel::Changed);
    // Hidden explicitly, to match the unchecked toggle; otherwise the panel would appear together
    // with its parent.
    hide();
}

void StatisticsPanel::FollowSelection(const QItemSelectionModel& selection, std::function<RowRuns()> selectedRows)
{
    // The function is kept and called at each Recompute, so whatever it refers to must stay alive
    // as long as the panel does.
    selectedRows_ = std::move(selectedRows);
    connect(&selection, &QItemSelectionModel::selectionChanged, this, &StatisticsPanel::Changed);
}

QSplitter* StatisticsPanel::BelowOf(QWidget* above)
{
    // Adding the widgets makes the splitter their parent, so the old parent is read first, as the
    // splitter's own.
    auto* panes = new QSplitter(Qt::Vertical, above->parentWidget());
    panes->setObjectName(QStringLiteral("statistics-splitter"));
    panes->addWidget(above);
    panes->addWidget(this);
    panes->setStretchFactor(0, 3);
    panes->setStretchFactor(1, 1);
    return panes;
}

void StatisticsPanel::SetCursorRows(std::optional<std::pair<size_t, size_t>> rows)
{
    // Cursors at rows 9 and 4 are kept as 4 and 9; Recompute relies on the second being the
    // larger. A move that leaves both on the same rows costs nothing.
    if (rows && rows->first > rows->second)
        std::swap(rows->first, rows->second);
    if (rows == cursorRows_)
        return;
    cursorRows_ = rows;
    Changed();
}

void StatisticsPanel::SetChannels(const ChannelSettings& channels)
{
    channels_ = channels;
    Changed();
}

void StatisticsPanel::SetZone(const DisplayZone& zone)
{
    zone_ = zone;
    Changed();
}

void StatisticsPanel::Changed()
{
    if (isVisible())
        coalesce_->start();
}

void StatisticsPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Recompute();
}

void StatisticsPanel::Recompute()
{
    // Drops a waiting timeout, which would only repeat this computation.
    coalesce_->stop();
    if (!isVisible())
        return;
    // Only rows that the model shows and the table really holds count, whichever are fewer.
    const size_t rows = std::min(static_cast<size_t>(std::max(model_.rowCount(), 0)), table_.Size());
    size_t first = 0;
    size_t last = rows == 0 ? 0 : rows - 1;
    const RowRuns selected = selectedRows_ ? selectedRows_() : RowRuns();
    // Cursors beyond the last row are passed over: with 100 rows, cursors at 40 and 120 leave the
    // choice to the selection.
    if (cursorRows_ && cursorRows_->second < rows) {
        std::tie(first, last) = *cursorRows_;
        source_ = QStringLiteral("the rows between the cursors");
    } else if (RowCount(selected) > 1) {
        // From the first row selected to the last.
        first = selected.front().first;
        // Rows between the runs count as well: runs 2-4 and 10-11 give rows 2 to 11. Here last is
        // still the final row shown, which cuts off a selection reaching past it.
        last = std::min(selected.back().second, last);
        source_ = QStringLiteral("the selected rows");
    } else {
        source_ = QStringLiteral("all rows");
    }
    // The interval is judged from every row, so a short range is judged as the whole is.
    const GapFinder gaps(table_, GapLimitSecs(channels_.GapSeconds()));
    // Without rows, first and last are both 0 but name no row, so nothing is computed and the
    // count stays the default.
    stats_ = rows == 0 ? RangeStatistics() : ComputeRangeStatistics(table_, gaps, first, last, channels_);
    // Rows count from 0 inside and from 1 for the reader.
    title_->setText(stats_.count == 0 ? QStringLiteral("Statistics: no data sets")
                                      : QStringLiteral("Statistics of %1: data sets %2 to %3")
                                            .arg(source_)
                                            .arg(stats_.firstRow + 1)
                                            .arg(stats_.lastRow + 1));
    text_->setPlainText(QString::fromStdString(StatisticsReadable(stats_, channels_, &zone_)));
}

QString StatisticsPanel::Text() const
{
    // The figures date from the last Recompute, while names, units and zone are those set now.
    return QString::fromStdString(StatisticsTabSeparated(stats_, channels_, &zone_));
}

void StatisticsPanel::Copy() const
{
    QApplication::clipboard()->setText(Text());
}

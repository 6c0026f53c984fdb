/*
 * Keeps finished downloads in a list ordered oldest first and gives each a window of its own on
 * request. Adding one measures the whole list and drops from the front until it fits the budget,
 * then signals the change. Tables are shared with menu entries and windows, so dropping one from
 * the list does not take it from a window that shows it.
 */
#include "dataview/EarlierDownloads.h"

#include <QMenu>

#include "dataview/ChannelsPlace.h"
#include "dataview/DataContext.h"
#include "dataview/DataWindow.h"

EarlierDownloads::EarlierDownloads(size_t budgetBytes, QObject* parent) : QObject(parent), budget_(budgetBytes) {}

void EarlierDownloads::Add(std::unique_ptr<DataSetTable> table, const QString& device, const QString& ended,
                           const QDateTime& when)
{
    list_.push_back({when, device, ended, std::shared_ptr<const DataSetTable>(std::move(table))});
    size_t held = 0;
    for (const EarlierDownload& download : list_)
        held += download.table->MemoryBytes();
    // With a budget of 512 MB and tables of 300, 150 and 200 MB, dropping the first leaves 350 and
    // the loop ends. The new table is last in line, so it goes only after all the others.
    while (!list_.empty() && held > budget_) {
        held -= list_.front().table->MemoryBytes();
        list_.erase(list_.begin());
        ++dropped_;
    }
    emit Changed();
}

QString EarlierDownloads::EntryText(const EarlierDownload& download, const DisplayZone& zone)
{
    const DataRange range = RangeOf(*download.table, download.table->Size(), zone);
    const QString start =
        QStringLiteral("%1, %2, %3, ")
            .arg(zone.WallText(download.when.toMSecsSinceEpoch(), QStringLiteral("yyyy-MM-dd HH:mm:ss")), download.device,
                 MinuteRangeText(range));
    // An ending that counts the data sets says them; the others follow the table's count.
    if (download.ended.contains(QLatin1String(" data set")))
        return start + download.ended;
    return start + QStringLiteral("%1 data set%2, %3")
                       .arg(CountText(range.count), range.count == 1 ? QString() : QStringLiteral("s"),
                            download.ended.isEmpty() ? QStringLiteral("ended") : download.ended);
}

QString EarlierDownloads::DroppedText() const
{
    if (dropped_ == 0)
        return {};
    return QStringLiteral("%1 earlier download%2 dropped to stay within %3 MB")
        .arg(CountText(dropped_), dropped_ == 1 ? QString() : QStringLiteral("s"), CountText(budget_ >> 20));
}

DataWindow* EarlierDownloads::Open(size_t index) const
{
    // An index past the end throws std::out_of_range.
    return OpenDownload(list_.at(index), channels_);
}

DataWindow* OpenDownload(const EarlierDownload& download, std::shared_ptr<ChannelsPlace> place)
{
    auto* window = new OwnedDataWindow(download.table, download.device);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->UseChannels(place ? place : SettingsFileChannels(), download.device);
    window->show();
    return window;
}

void EarlierDownloads::FillMenu(QMenu& menu, const DisplayZone& zone) const
{
    menu.clear();
    // The test compares before it decrements, so the unsigned index runs from size - 1 down to 0
    // and an empty list is skipped.
    for (size_t i = list_.size(); i-- > 0;) {
        QAction* action = menu.addAction(EntryText(list_[i], zone));
        // Plain text: an ampersand in a device's name is no shortcut.
        action->setText(action->text().replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The entry is captured by value, not by index: a later Add may erase from the list while
        // this menu still stands.
        connect(action, &QAction::triggered, this,
                [download = list_[i], place = channels_] { OpenDownload(download, place); });
    }
    if (list_.empty())
        menu.addAction(QStringLiteral("No earlier downloads"))->setEnabled(false);
    if (dropped_ > 0)
        menu.addAction(DroppedText())->setEnabled(false);
}

#pragma once
// The earlier downloads of this run of the program: the tables that Connect took away from
// the main window, kept (moved, never copied) within a memory budget, the oldest dropped
// first. Each opens again in a data window of its own, as it was.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <vector>

#include "records/DataSetTable.h"
#include "records/DisplayZone.h"

class DataWindow;
class QMenu;
struct ChannelsPlace;

struct EarlierDownload {
    QDateTime when;   // when Connect put it aside
    QString device;   // as the data window named it
    QString ended;    // how it ended, with its count: "ended by the logger: 300 data sets"
    std::shared_ptr<const DataSetTable> table;  // shared with the windows that show it
};

// A data window of its own showing `download` as it was, with the channels `place` has for
// its device (null: the user's settings file); deleted when closed.
DataWindow* OpenDownload(const EarlierDownload& download, std::shared_ptr<ChannelsPlace> place = nullptr);

class EarlierDownloads : public QObject {
    Q_OBJECT
public:
    static constexpr size_t DefaultBudgetBytes = size_t{512} << 20;

    explicit EarlierDownloads(size_t budgetBytes = DefaultBudgetBytes, QObject* parent = nullptr);

    // Keeps `table`, then drops the oldest until all fit in the budget (a table larger than
    // the whole budget is not kept at all).
    void Add(std::unique_ptr<DataSetTable> table, const QString& device, const QString& ended, const QDateTime& when);
    const std::vector<EarlierDownload>& List() const { return list_; }
    size_t Dropped() const { return dropped_; }

    // "2026-12-16 20:11:05, 127.0.0.1:5000, 2010-05-01 01:00 +00:00 to 2010-05-01 06:04 +00:00,
    // ended by the logger: 300 data sets": one entry of the list, its times in `zone`.
    static QString EntryText(const EarlierDownload& download, const DisplayZone& zone);
    // "2 earlier downloads dropped to stay within 512 MB", or nothing when none was.
    QString DroppedText() const;

    // Where the windows opened from the list find the channels of their devices (by default
    // the user's settings file).
    void SetChannelsPlace(std::shared_ptr<ChannelsPlace> place) { channels_ = std::move(place); }
    // A data window of its own showing entry `index` as it was; deleted when closed.
    DataWindow* Open(size_t index) const;
    // Fills `menu` with the entries (newest first) and the dropped text, each opening its download.
    void FillMenu(QMenu& menu, const DisplayZone& zone) const;

signals:
    void Changed();

private:
    size_t budget_;
    size_t dropped_ = 0;
    std::vector<EarlierDownload> list_;  // oldest first
    std::shared_ptr<ChannelsPlace> channels_;
};

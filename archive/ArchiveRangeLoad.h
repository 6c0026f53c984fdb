#pragma once
// A device's archived data sets read into a table of their own for a data window: a range
// too large to hold lightly is asked about first (with the memory it takes), and the reading
// shows a progress dialog whose Cancel drops everything read so far. Shared by Open
// Archive... and the command line's --archive ... --open.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "archive/ArchiveDevices.h"
#include "archive/ArchiveReader.h"
#include "records/DataSetTable.h"

class Archive;
struct ChannelsPlace;
class QProgressDialog;
class QWidget;

// What the user picks in the dialog: a stretch up to the device's last record, all its
// data sets, or two moments.
enum class RangeChoice { LastDay, LastWeek, LastMonth, All, Dates };

// The logger seconds (UTC) of a choice for `device`; `from` and `to` are used for Dates only
// (a start after the stop holds nothing). The last day, week and month end at the device's
// last record, so an archive of old data sets still shows them.
ArchiveRange RangeOfChoice(RangeChoice choice, const ArchivedDevice& device, const QDateTime& from = {},
                           const QDateTime& to = {});

class ArchiveRangeLoad {
public:
    static constexpr int64_t DefaultLargeRange = 5000000;
    enum class Outcome { Loaded, Declined, Cancelled };

    // Reads from `archive`; the dialogs open over `parent`.
    ArchiveRangeLoad(Archive& archive, QWidget* parent);

    // Ranges of more data sets than this are asked about first.
    int64_t largeRange = DefaultLargeRange;
    // Asks the question (count and memory) and answers true to go on; a message box by default.
    std::function<bool(const QString& question)> ConfirmLarge;
    // Told after each batch with the progress dialog up; tests press its Cancel through it.
    std::function<void(QProgressDialog& progress)> OnProgress;

    // The device's data sets in the range, in the archive's order; nothing when the user
    // declined the question or cancelled (Last() says which). Throws ArchiveError.
    std::shared_ptr<DataSetTable> Load(int64_t deviceId, const QString& device, const ArchiveRange& range);
    Outcome Last() const { return last_; }

    // "The range holds 6,000,000 data sets of press-1, which take 344 MB of memory. Open them?"
    static QString LargeRangeQuestion(const QString& device, const RangeEstimate& estimate);

private:
    Archive& archive_;
    QWidget* parent_;
    Outcome last_ = Outcome::Loaded;
};

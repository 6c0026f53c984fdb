#pragma once
// The data window's side of reading an archive's range (archive/ArchiveRangeLoad): the
// question before a large range (with the memory it takes), and a progress dialog whose
// Cancel drops everything read so far. Shared by Open Archive... and the command line's
// --archive ... --open.
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "archive/ArchiveRangeLoad.h"
#include "records/ViewFile.h"

class QProgressDialog;
class QWidget;

class ArchiveRangeDialogs {
public:
    using Outcome = ArchiveRangeLoad::Outcome;

    // Reads from `archive`; the dialogs open over `parent`.
    ArchiveRangeDialogs(Archive& archive, QWidget* parent);

    // Ranges of more data sets than this are asked about first.
    int64_t largeRange = ArchiveRangeLoad::DefaultLargeRange;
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

// A device's range of an archive as a view keeps it: the target without a password, the
// range in UTC milliseconds.
ViewSource ArchiveViewSource(const ArchiveTarget& target, const QString& device, const ArchiveRange& range);

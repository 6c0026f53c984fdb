#include "chart/ArchiveRangeLoad.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>

#include <algorithm>
#include <limits>

#include "chart/DataContext.h"

namespace {

// The progress bar's steps: a fraction, whatever the number of data sets.
constexpr int ProgressSteps = 1000;
constexpr int SecsPerDay = 86400;

uint32_t LoggerSecs(qint64 secs)
{
    return static_cast<uint32_t>(std::clamp<qint64>(secs, 0, std::numeric_limits<uint32_t>::max()));
}

}  // namespace

ArchiveRange RangeOfChoice(RangeChoice choice, const ArchivedDevice& device, const QDateTime& from, const QDateTime& to)
{
    if (choice == RangeChoice::Dates) {
        const qint64 first = from.toSecsSinceEpoch();
        const qint64 last = to.toSecsSinceEpoch();
        if (!from.isValid() || !to.isValid() || first > last || last < 0)
            return {1, 0};  // holds nothing
        return {LoggerSecs(first), LoggerSecs(last)};
    }
    if (choice == RangeChoice::All || !device.lastRecordSecs)
        return {};
    const uint32_t last = *device.lastRecordSecs;
    qint64 first = last;
    if (choice == RangeChoice::LastDay)
        first -= SecsPerDay;
    else if (choice == RangeChoice::LastWeek)
        first -= 7 * SecsPerDay;
    else
        first = QDateTime::fromSecsSinceEpoch(last, Qt::UTC).addMonths(-1).toSecsSinceEpoch();
    return {LoggerSecs(first), last};
}

ArchiveRangeLoad::ArchiveRangeLoad(Archive& archive, QWidget* parent) : archive_(archive), parent_(parent)
{
    ConfirmLarge = [this](const QString& question) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Open Archive"), question,
                        QMessageBox::Yes | QMessageBox::No, parent_);
        box.setTextFormat(Qt::PlainText);  // the device's name is no markup
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };
}

QString ArchiveRangeLoad::LargeRangeQuestion(const QString& device, const RangeEstimate& estimate)
{
    const size_t megabytes = (estimate.tableBytes + (size_t{1} << 20) - 1) >> 20;
    return QStringLiteral("The range holds %1 data sets of %2, which take %3 MB of memory. Open them?")
        .arg(CountText(static_cast<size_t>(estimate.dataSets)), device, CountText(megabytes));
}

std::shared_ptr<DataSetTable> ArchiveRangeLoad::Load(int64_t deviceId, const QString& device, const ArchiveRange& range)
{
    ArchiveReader reader(archive_);
    const RangeEstimate estimate = reader.Estimate(deviceId, range);
    if (estimate.dataSets > largeRange && !ConfirmLarge(LargeRangeQuestion(device, estimate))) {
        last_ = Outcome::Declined;
        return nullptr;
    }

    QProgressDialog progress(parent_);
    auto* label = new QLabel(&progress);
    label->setTextFormat(Qt::PlainText);
    progress.setLabel(label);
    progress.setWindowTitle(QStringLiteral("Open Archive"));
    progress.setCancelButtonText(QStringLiteral("Cancel"));
    progress.setRange(0, ProgressSteps);
    // Modal to the window that asked: its events are taken in between two batches, so
    // Cancel answers, but nothing there can change while the rows come.
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setMinimumDuration(500);
    const auto expected = static_cast<size_t>(std::max<int64_t>(estimate.dataSets, 1));
    const auto tell = [&](size_t rows) {
        progress.setLabelText(QStringLiteral("Reading the data sets of %1: %2 of %3")
                                  .arg(device, CountText(rows), CountText(static_cast<size_t>(estimate.dataSets))));
        progress.setValue(static_cast<int>(std::min(rows, expected) * ProgressSteps / expected));
    };
    tell(0);

    auto table = std::make_shared<DataSetTable>();
    const ArchiveReader::Outcome outcome = reader.Read(deviceId, range, *table, [&](size_t rows) {
        tell(rows);
        if (OnProgress)
            OnProgress(progress);
        return !progress.wasCanceled();
    });
    if (outcome == ArchiveReader::Outcome::Cancelled) {
        last_ = Outcome::Cancelled;
        return nullptr;
    }
    last_ = Outcome::Loaded;
    return table;
}

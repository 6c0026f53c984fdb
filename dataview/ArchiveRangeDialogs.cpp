/*
 * Reads a device's range out of an archive, with a question before a large one and a progress
 * dialog while the rows arrive. Load() hands two callbacks to an ArchiveRangeLoad: one words the
 * question and passes it to ConfirmLarge, the other raises the dialog on its first call and
 * answers false once Cancel was pressed. The outcome is kept in last_ for Last().
 * ArchiveViewSource() describes such a range for a view.
 */
#include "dataview/ArchiveRangeDialogs.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>

#include <algorithm>

#include "dataview/DataContext.h"

namespace {

// The progress bar's steps: a fraction, whatever the number of data sets.
constexpr int ProgressSteps = 1000;

std::unique_ptr<QProgressDialog> MakeProgress(QWidget* parent)
{
    auto progress = std::make_unique<QProgressDialog>(parent);
    auto* label = new QLabel(progress.get());
    label->setTextFormat(Qt::PlainText);
    progress->setLabel(label);
    progress->setWindowTitle(QStringLiteral("Open Archive"));
    progress->setCancelButtonText(QStringLiteral("Cancel"));
    progress->setRange(0, ProgressSteps);
    // Modal to the window that asked: its events are taken in between two batches, so
    // Cancel answers, but nothing there can change while the rows come.
    progress->setWindowModality(Qt::WindowModal);
    // Without these two calls the dialog would reset and hide itself as soon as the value reaches
    // ProgressSteps, even if another batch is still reported.
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    progress->setMinimumDuration(500);
    return progress;
}

}  // namespace

ArchiveRangeDialogs::ArchiveRangeDialogs(Archive& archive, QWidget* parent) : archive_(archive), parent_(parent)
{
    ConfirmLarge = [this](const QString& question) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Open Archive"), question,
                        QMessageBox::Yes | QMessageBox::No, parent_);
        box.setTextFormat(Qt::PlainText);  // the device's name is no markup
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };
}

QString ArchiveRangeDialogs::LargeRangeQuestion(const QString& device, const RangeEstimate& estimate)
{
    // Rounded up to whole MB: one byte gives 1, and 1,048,577 bytes give 2.
    const size_t megabytes = (estimate.tableBytes + (size_t{1} << 20) - 1) >> 20;
    return QStringLiteral("The range holds %1 data sets of %2, which take %3 MB of memory. Open them?")
        .arg(CountText(static_cast<size_t>(estimate.dataSets)), device, CountText(megabytes));
}

std::shared_ptr<DataSetTable> ArchiveRangeDialogs::Load(int64_t deviceId, const QString& device,
                                                        const ArchiveRange& range)
{
    ArchiveRangeLoad load(archive_);
    load.largeRange = largeRange;
    load.ConfirmLarge = [&](const RangeEstimate& estimate) {
        return ConfirmLarge(LargeRangeQuestion(device, estimate));
    };
    // Up from the start of the reading to its end, however it ends.
    std::unique_ptr<QProgressDialog> progress;
    load.Progress = [&](size_t rows, const RangeEstimate& estimate) {
        const bool reading = progress != nullptr;
        if (!reading)
            progress = MakeProgress(parent_);
        // At least 1, since it is the divisor below and an estimate may be 0.
        const auto expected = static_cast<size_t>(std::max<int64_t>(estimate.dataSets, 1));
        progress->setLabelText(QStringLiteral("Reading the data sets of %1: %2 of %3")
                                   .arg(device, CountText(rows), CountText(static_cast<size_t>(estimate.dataSets))));
        // Rows beyond the estimate are capped, so the bar stops at 1000. With 12,000 expected,
        // 3,000 rows give 3,000 * 1000 / 12,000 = 250.
        progress->setValue(static_cast<int>(std::min(rows, expected) * ProgressSteps / expected));
        // The call that creates the dialog does not reach OnProgress; later ones do.
        if (reading && OnProgress)
            OnProgress(*progress);
        return !progress->wasCanceled();
    };
    auto table = load.Load(deviceId, range);
    // Not reached when the reading throws, so Last() then still gives the outcome of an earlier
    // call.
    last_ = load.Last();
    return table;
}

ViewSource ArchiveViewSource(const ArchiveTarget& target, const QString& device, const ArchiveRange& range)
{
    ViewSource source;
    source.archiveTarget = TargetWithoutPassword(target.text);
    source.device = device;
    source.startMs = int64_t{range.from} * 1000;
    source.stopMs = int64_t{range.to} * 1000;
    return source;
}

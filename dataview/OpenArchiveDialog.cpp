/*
 * Lets the user name an archive, lists its devices, and opens a chosen device's records over a
 * time range in a data window. Listing fills archive_ and devices_ together with the tree, and all
 * three are dropped whenever the target changes, so a device can't be opened from an archive other
 * than the one named. Choosing a row enables Open and presets the dates; Open loads the range and
 * closes the dialog if a window came of it. The date fields hold wall times of zone_, converted on
 * the way in and out. Failures end as a message in the dialog.
 */
#include "dataview/OpenArchiveDialog.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <stdexcept>

#include "archive/Archive.h"
#include "dataview/ArchiveChannelsPlace.h"
#include "dataview/MarkersPlace.h"
#include "dataview/ArchiveRangeDialogs.h"
#include "dataview/DataContext.h"
#include "platform/runtime/ProgramSettings.h"

namespace {

const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The order of the range box's entries.
const RangeChoice Choices[] = {RangeChoice::LastDay, RangeChoice::LastWeek, RangeChoice::LastMonth, RangeChoice::All,
                               RangeChoice::Dates};

QString RecordText(std::optional<uint32_t> secs, const DisplayZone& zone)
{
    // A device without records has no first or last time and shows a dash.
    return secs ? ZoneTimeText(zone, *secs) : QStringLiteral("-");
}

QString DownloadText(const ArchivedDevice& device, const DisplayZone& zone)
{
    if (!device.lastDownload)
        return QStringLiteral("none");
    const QDateTime started = QDateTime::fromString(QString::fromStdString(device.lastDownload->startedAt), Qt::ISODate);
    // A start time that can't be read as ISO is shown as it was stored rather than hidden.
    if (!started.isValid())
        return QString::fromStdString(device.lastDownload->startedAt);
    const int64_t secs = started.toSecsSinceEpoch();
    // WallText takes milliseconds and OffsetText seconds. The offset tells apart two downloads in
    // the hour that comes twice when clocks go back.
    return zone.WallText(secs * 1000, TimeFormat) + QLatin1Char(' ') + zone.OffsetText(secs);
}

QString EndingText(const ArchivedDevice& device)
{
    // Left blank, since the column before it already says "none".
    if (!device.lastDownload)
        return QString();
    const auto& download = *device.lastDownload;
    return QStringLiteral("%1 (%2 received, %3 new)")
        .arg(QString::fromStdString(download.ending.Shown(download.received)),
             CountText(static_cast<size_t>(download.received)),
             CountText(static_cast<size_t>(download.added)));
}

const QString LastArchiveKey = QStringLiteral("OpenArchive/lastArchive");

// The archive last listed, offered the next time; a password in a URL is never kept.
void RememberArchive(const QString& text)
{
    QUrl url(text);
    QString kept = text;
    // The prefix matches both the postgres and postgresql schemes. File paths and URLs without a
    // password are stored as typed, without a round trip through QUrl.
    if (url.isValid() && url.scheme().startsWith(QLatin1String("postgres")) && !url.password().isEmpty()) {
        url.setPassword(QString());
        kept = url.toString();
    }
    QSettings(SettingsOrganization, SettingsApplication).setValue(LastArchiveKey, kept);
}

// The target's own words ("--archive 'x': ...") said of the field instead.
QString ArchiveMessage(const std::exception& error)
{
    QString text = QString::fromUtf8(error.what());
    // Replaces the nine characters of "--archive" and leaves the quoted name: "--archive 'x': no
    // such file" becomes "The archive 'x': no such file".
    if (text.startsWith(QLatin1String("--archive '")))
        text.replace(0, 9, QStringLiteral("The archive"));
    return text;
}

}  // namespace

OpenArchiveDialog::OpenArchiveDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Open Archive"));
    resize(900, 480);
    auto* layout = new QVBoxLayout(this);

    auto* targetRow = new QHBoxLayout;
    target_ = new QLineEdit(this);
    target_->setObjectName(QStringLiteral("archive-target"));
    target_->setPlaceholderText(QStringLiteral("An SQLite file, or postgresql://user@host:port/dbname"));
    target_->setToolTip(QStringLiteral("A PostgreSQL archive's password comes from PGPASSWORD or ~/.pgpass."));
    auto* file = new QPushButton(QStringLiteral("File..."), this);
    file->setObjectName(QStringLiteral("archive-file"));
    auto* list = new QPushButton(QStringLiteral("List Devices"), this);
    list->setObjectName(QStringLiteral("list-devices"));
    // Qt makes a dialog's push buttons auto-default, which could let Return press one of these;
    // Return in the field has its own connection to ListDevices below.
    for (QPushButton* button : {file, list})
        button->setAutoDefault(false);
    targetRow->addWidget(new QLabel(QStringLiteral("Archive:"), this));
    targetRow->addWidget(target_, 1);
    targetRow->addWidget(file);
    targetRow->addWidget(list);
    layout->addLayout(targetRow);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("archive-devices"));
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHeaderLabels({QStringLiteral("Device"), QStringLiteral("Data sets"), QStringLiteral("First record"),
                            QStringLiteral("Last record"), QStringLiteral("Last download"), QStringLiteral("How it ended")});
    list_->header()->setStretchLastSection(true);
    layout->addWidget(list_, 1);

    auto* rangeRow = new QHBoxLayout;
    range_ = new QComboBox(this);
    range_->setObjectName(QStringLiteral("archive-range"));
    // Must stay in the same order and number as Choices: the box's index is used directly as an
    // index into that array.
    range_->addItems({QStringLiteral("Last day"), QStringLiteral("Last week"), QStringLiteral("Last month"),
                      QStringLiteral("All"), QStringLiteral("Dates")});
    range_->setToolTip(QStringLiteral("The last day, week and month end at the device's last record."));
    from_ = new QDateTimeEdit(this);
    from_->setObjectName(QStringLiteral("range-from"));
    to_ = new QDateTimeEdit(this);
    to_->setObjectName(QStringLiteral("range-to"));
    for (QDateTimeEdit* edit : {from_, to_}) {
        // Wall times of the zone shown, kept apart from the machine's zone and its changes.
        edit->setTimeSpec(Qt::UTC);
        edit->setDisplayFormat(TimeFormat);
        edit->setCalendarPopup(true);
        // Matches the first entry, which is not Dates. The connection that switches the fields is
        // made later and does not run for the initial entry.
        edit->setEnabled(false);
    }
    rangeRow->addWidget(new QLabel(QStringLiteral("Range:"), this));
    rangeRow->addWidget(range_);
    rangeRow->addWidget(new QLabel(QStringLiteral("from"), this));
    rangeRow->addWidget(from_);
    rangeRow->addWidget(new QLabel(QStringLiteral("to"), this));
    rangeRow->addWidget(to_);
    rangeRow->addStretch(1);
    zoneLabel_ = new QLabel(this);
    zoneLabel_->setObjectName(QStringLiteral("archive-zone"));
    rangeRow->addWidget(zoneLabel_);
    // Writes the label for the starting zone. It needs zoneLabel_ to exist, and with no devices
    // listed yet it leaves the tree alone.
    SetZone(zone_);
    layout->addLayout(rangeRow);

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("archive-message"));
    message_->setTextFormat(Qt::PlainText);  // the archive's words and device names are no markup
    message_->setWordWrap(true);
    layout->addWidget(message_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    open_ = buttons->addButton(QStringLiteral("Open"), QDialogButtonBox::AcceptRole);
    open_->setObjectName(QStringLiteral("open-range"));
    // Stays off until DeviceChosen finds a device with data sets.
    open_->setEnabled(false);
    layout->addWidget(buttons);

    // Kept as a function so that it can be replaced; the click below looks it up when it runs, so
    // a later replacement counts. An empty path means the user cancelled, and then the target
    // stays as it is.
    FileDialog = [this]() -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open Archive"), QString(),
                                                          QStringLiteral("SQLite archive (*.db *.sqlite *.sqlite3);;All files (*)"));
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    };
    connect(file, &QPushButton::clicked, this, [this] {
        if (const auto path = FileDialog()) {
            SetTarget(*path);
            ListDevices();
        }
    });
    connect(list, &QPushButton::clicked, this, [this] { ListDevices(); });
    connect(target_, &QLineEdit::returnPressed, this, [this] { ListDevices(); });
    // The list belongs to the archive it was read from.
    connect(target_, &QLineEdit::textEdited, this, [this] { ForgetArchive(); });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { DeviceChosen(); });
    connect(range_, &QComboBox::currentIndexChanged, this, [this](int index) {
        from_->setEnabled(Choices[index] == RangeChoice::Dates);
        to_->setEnabled(Choices[index] == RangeChoice::Dates);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &OpenArchiveDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &OpenArchiveDialog::reject);
    // Offered, not opened: the archive may be on a server that is away.
    target_->setText(QSettings(SettingsOrganization, SettingsApplication).value(LastArchiveKey).toString());
}

OpenArchiveDialog::~OpenArchiveDialog() = default;

void OpenArchiveDialog::SetTarget(const QString& text)
{
    target_->setText(text);
    // setText does not emit textEdited, so the connection that forgets the archive when the user
    // types is not reached from here.
    ForgetArchive();
}

void OpenArchiveDialog::ForgetArchive()
{
    archive_.reset();
    // Emptied before the tree, so that a selection change during clear() would find no device in
    // Chosen().
    devices_.clear();
    list_->clear();
    open_->setEnabled(false);
}

bool OpenArchiveDialog::ListDevices()
{
    // Dropped before the attempt, so after an empty field or a failed opening no devices of the
    // former archive remain to be chosen.
    ForgetArchive();
    const QString text = target_->text().trimmed();
    if (text.isEmpty()) {
        Say(QStringLiteral("Give an archive: an SQLite file, or postgresql://user@host:port/dbname."));
        return false;
    }
    try {
        // Taken into a local first: if this throws, the members are still empty from the
        // ForgetArchive above.
        ArchiveToPickFrom picked = OpenArchiveToPickFrom(text.toStdString());
        archive_ = std::move(picked.archive);
        devices_ = std::move(picked.devices);
    } catch (const std::exception& error) {
        ForgetArchive();
        Say(QStringLiteral("Not opened: ") + ArchiveMessage(error));
        return false;
    }
    FillDevices();
    // An empty text also wipes the message of an earlier failed attempt.
    Say(devices_.empty() ? QStringLiteral("The archive holds no devices.") : QString());
    // Reached after a successful listing, so a mistyped target does not replace the last one that
    // worked.
    RememberArchive(text);
    return true;
}

void OpenArchiveDialog::FillDevices()
{
    // Adds one row per device in the order of devices_. Chosen() turns a row's index back into an
    // index there, so the tree must not be sorted or given other top-level rows. The caller clears
    // the tree first.
    for (const ArchivedDevice& device : devices_) {
        auto* item = new QTreeWidgetItem(list_, {QString::fromStdString(device.name),
                                                 CountText(static_cast<size_t>(device.dataSets)),
                                                 RecordText(device.firstRecordSecs, zone_),
                                                 RecordText(device.lastRecordSecs, zone_), DownloadText(device, zone_),
                                                 EndingText(device)});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Stops before the last column, which stretches to fill the rest.
    for (int column = 0; column + 1 < list_->columnCount(); ++column)
        list_->resizeColumnToContents(column);
    // A sole device is selected at once, which runs DeviceChosen and so readies Open without a
    // click.
    if (devices_.size() == 1)
        list_->setCurrentItem(list_->topLevelItem(0));
}

std::optional<ArchivedDevice> OpenArchiveDialog::Chosen() const
{
    QTreeWidgetItem* item = list_->currentItem();
    // The current item can be unselected, for instance after a Ctrl+click, and then counts as no
    // choice.
    const int index = item && item->isSelected() ? list_->indexOfTopLevelItem(item) : -1;
    if (index < 0 || static_cast<size_t>(index) >= devices_.size())
        return std::nullopt;
    return devices_[static_cast<size_t>(index)];
}

void OpenArchiveDialog::DeviceChosen()
{
    const auto device = Chosen();
    // A device can be listed with no data sets; it can be selected but not opened.
    open_->setEnabled(device && device->dataSets > 0);
    // Dates start out as the device's whole range.
    if (device && device->firstRecordSecs) {
        from_->setDateTime(WallOf(QDateTime::fromSecsSinceEpoch(*device->firstRecordSecs, Qt::UTC)));
        // Relies on a device with a first record having a last one too; the condition above tests
        // the first alone.
        to_->setDateTime(WallOf(QDateTime::fromSecsSinceEpoch(*device->lastRecordSecs, Qt::UTC)));
    }
}

bool OpenArchiveDialog::SelectDevice(const QString& name)
{
    // Takes the first row whose name matches exactly, case included; with no match the selection
    // stays as it was.
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        if (list_->topLevelItem(i)->text(0) == name) {
            list_->setCurrentItem(list_->topLevelItem(i));
            return true;
        }
    return false;
}

// Sets the range as if the user had picked it; changing the box's entry also switches the date
// fields on or off. The dates are moments, turned into wall times here, and an invalid one leaves
// its field unchanged.
void OpenArchiveDialog::SetRange(RangeChoice choice, const QDateTime& from, const QDateTime& to)
{
    for (int i = 0; i < range_->count(); ++i)
        if (Choices[i] == choice)
            range_->setCurrentIndex(i);
    if (from.isValid())
        from_->setDateTime(WallOf(from));
    if (to.isValid())
        to_->setDateTime(WallOf(to));
}

void OpenArchiveDialog::SetZone(const DisplayZone& zone)
{
    zone_ = zone;
    zoneLabel_->setText(QStringLiteral("Times in ") + zone.Name());
    // The rows hold finished text, so a new zone means building them again from devices_; the
    // archive is not read again.
    if (!devices_.empty()) {
        // Taken before the tree is cleared, as the selection goes with the rows.
        const QString chosen = Chosen() ? QString::fromStdString(Chosen()->name) : QString();
        list_->clear();
        FillDevices();
        // Selecting the row again runs DeviceChosen, which writes the device's whole range into
        // the date fields in the new zone.
        SelectDevice(chosen);
    }
}

// Shifts a moment by the zone's offset and labels the result UTC, so the field shows the zone's
// clock without Qt converting it. With an offset of 7200 s, 08:00 UTC is 28800000 ms into the day,
// becomes 36000000 and shows as 10:00. The result is for display, not a real moment; MomentOf
// turns it back.
QDateTime OpenArchiveDialog::WallOf(const QDateTime& moment) const
{
    const int64_t msecs = moment.toMSecsSinceEpoch();
    return QDateTime::fromMSecsSinceEpoch(msecs + int64_t{zone_.OffsetSecs(msecs / 1000)} * 1000, Qt::UTC);
}

QDateTime OpenArchiveDialog::MomentOf(const QDateTimeEdit& edit) const
{
    const QDateTime wall = edit.dateTime();
    // Takes the bare date and time and lets the zone find the moment, ignoring the field's UTC
    // label: 10:00 at two hours ahead of UTC gives 08:00 UTC. The offset can't simply be
    // subtracted, since it depends on the moment being sought.
    return QDateTime::fromMSecsSinceEpoch(zone_.MomentOf(wall.date(), wall.time()), Qt::UTC);
}

// Returns the window, or null with the reason in the message line. It checks for a chosen device
// itself, so it can be called without the Open button having been enabled.
OwnedDataWindow* OpenArchiveDialog::OpenChosen()
{
    const auto device = Chosen();
    if (!archive_ || !device) {
        Say(QStringLiteral("Choose a device of the archive."));
        return nullptr;
    }
    const QString name = QString::fromStdString(device->name);
    const ArchiveRange range =
        RangeOfChoice(Choices[range_->currentIndex()], *device, MomentOf(*from_), MomentOf(*to_));
    ArchiveRangeDialogs load(*archive_, this);
    load.largeRange = largeRange;
    // Handed on only when set, so that the loader otherwise keeps the question it comes with.
    if (ConfirmLarge)
        load.ConfirmLarge = ConfirmLarge;
    load.OnProgress = OnProgress;
    try {
        const auto table = load.Load(device->id, name, range);
        // No table means the user stopped the load or the large range was not confirmed; Last()
        // tells which, for the message. Errors come as exceptions instead.
        if (!table) {
            Say(load.Last() == ArchiveRangeDialogs::Outcome::Cancelled ? QStringLiteral("Cancelled: nothing was opened.")
                                                                    : QStringLiteral("Not opened: the range is large."));
            return nullptr;
        }
        // A range that was read but holds nothing opens no window, and the dialog stays for
        // another range.
        if (table->Empty()) {
            Say(QStringLiteral("No data sets of %1 in that range.").arg(name));
            return nullptr;
        }
        Say(QString());
        // Set once there is a table with rows, so a cancelled, failed or empty load leaves the
        // former value.
        reading_ = ArchiveViewSource(archive_->Target(), name, range);
        // The markers' place copies the target and opening and connects anew for each call, so
        // markers can still be kept after this dialog has dropped archive_.
        return Show(table, name, ArchiveChannelsPlace(archive_->Target(), archive_->Opening()),
                    ArchiveMarkersPlace(archive_->Target(), archive_->Opening(), name));
    } catch (const std::exception& error) {
        // Covers the steps after loading too, so an exception while the places or the window are
        // made is also reported here.
        Say(QStringLiteral("Not opened: ") + ArchiveMessage(error));
        return nullptr;
    }
}

void OpenArchiveDialog::accept()
{
    // Without a window the dialog stays open, with the message saying why.
    if (OpenChosen())
        QDialog::accept();
}

void OpenArchiveDialog::Say(const QString& text)
{
    message_->setText(text);
}

QString OpenArchiveDialog::MessageText() const
{
    return message_->text();
}

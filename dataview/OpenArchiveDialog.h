#pragma once
// Open Archive... of the data window: an archive (an SQLite file, or a postgresql:// URL
// whose password comes from PGPASSWORD or ~/.pgpass, as for --archive), its devices listed
// with their data sets, first and last record and last download, and a range of the one
// picked read into a data window of its own. The archive is opened read-only: nothing in it
// changes. Errors are shown with the archive's own message, never with a password.
#include <QDateTime>
#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "archive/ArchiveDevices.h"
#include "archive/ArchiveRangeLoad.h"
#include "records/DisplayZone.h"
#include "records/ViewFile.h"

class Archive;
struct ChannelsPlace;
struct MarkersPlace;
class OwnedDataWindow;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QTreeWidget;

class OpenArchiveDialog : public QDialog {
    Q_OBJECT
public:
    explicit OpenArchiveDialog(QWidget* parent = nullptr);
    ~OpenArchiveDialog() override;

    // The archive as typed into its field.
    void SetTarget(const QString& text);
    // Opens the archive of the field read-only and lists its devices; false, with the
    // reason in the dialog, when it cannot.
    bool ListDevices();
    const std::vector<ArchivedDevice>& Devices() const { return devices_; }
    // Picks the device of that name in the list; false when the list has none.
    bool SelectDevice(const QString& name);
    // The zone the listing and the range's fields write times in (the machine's until set),
    // named beside the range.
    void SetZone(const DisplayZone& zone);
    const DisplayZone& Zone() const { return zone_; }
    // The range to read; the two moments count for Dates only.
    void SetRange(RangeChoice choice, const QDateTime& from = {}, const QDateTime& to = {});
    // Reads the picked device's range into a data window of its own (shown, deleted when
    // closed) and returns it; nothing when declined, cancelled, empty or failed, the dialog
    // then saying why.
    OwnedDataWindow* OpenChosen();
    // What the dialog last said (an error, a cancel), as shown.
    QString MessageText() const;
    // The archive, device and range last read, as a view keeps them (set before Show runs).
    const ViewSource& Reading() const { return reading_; }

    // The file dialog of File...; tests replace it. Nothing: cancelled.
    std::function<std::optional<QString>()> FileDialog;
    // Handed to the reading (see ArchiveRangeDialogs): the question for a large range, when
    // set, the threshold, and the progress dialog after each batch.
    std::function<bool(const QString& question)> ConfirmLarge;
    int64_t largeRange = ArchiveRangeLoad::DefaultLargeRange;
    std::function<void(QProgressDialog& progress)> OnProgress;
    // Shows what was read: a data window of its own over the table, named after the device,
    // with the channels and markers the archive keeps (set by the window that opens the dialog).
    std::function<OwnedDataWindow*(std::shared_ptr<const DataSetTable> table, const QString& device,
                                   const std::shared_ptr<ChannelsPlace>& place,
                                   const std::shared_ptr<MarkersPlace>& markers)>
        Show;

public slots:
    // Open: reads the range; the dialog closes once a window shows it.
    void accept() override;

private:
    void Say(const QString& text);
    void FillDevices();
    void DeviceChosen();
    std::optional<ArchivedDevice> Chosen() const;
    void ForgetArchive();
    // A moment as the range's fields show it, and back: wall times of the zone.
    QDateTime WallOf(const QDateTime& moment) const;
    QDateTime MomentOf(const QDateTimeEdit& edit) const;

    std::unique_ptr<Archive> archive_;
    std::vector<ArchivedDevice> devices_;
    QLineEdit* target_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QComboBox* range_ = nullptr;
    QDateTimeEdit* from_ = nullptr;
    QDateTimeEdit* to_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* open_ = nullptr;
    QLabel* zoneLabel_ = nullptr;
    DisplayZone zone_;
    ViewSource reading_;
};

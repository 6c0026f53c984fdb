// Open Archive... of the data window on both back ends: the devices listed, each range read
// into a window of its own with the rows as archived, Cancel leaving nothing behind, a large
// range asked about first, errors in the archive's words without a password, and an SQLite
// file left byte for byte as it was.
#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTableWidget>
#include <QTreeWidget>

#include <memory>

#include "archive/ArchiveChannels.h"
#include "archive/ArchiveFixture.h"
#include "dataview/ChannelsDialog.h"
#include "dataview/DataSetModel.h"
#include "dataview/DataWindow.h"
#include "dataview/OpenArchiveDialog.h"
#include "dataview/DataWindow.h"

namespace {

// 2010-05-01 03:00 UTC; every three hours for 40 days, the last at 2010-06-10 00:00 UTC.
constexpr uint32_t First = 1272682800;
constexpr uint32_t Step = 3 * 3600;
constexpr size_t Rows = 320;
constexpr int32_t Offset = 2;

class OpenArchiveTest : public ArchiveFixture {
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        if (IsSkipped())
            return;
        for (size_t i = 0; i < Rows; ++i)
            stored.push_back(Record(First + static_cast<uint32_t>(i) * Step, static_cast<uint32_t>(i)));
        Archive archive(Target());
        Store(archive, "press-1", stored);
        Store(archive, "press-2", {Record(First, 1)});
        window = std::make_unique<DataWindow>(empty);
    }

    void TearDown() override
    {
        // One at a time: a window takes the top-level widgets it owns with it.
        for (auto opened = OpenedWindows(); !opened.empty(); opened = OpenedWindows())
            delete opened.front();
        window.reset();
        ArchiveFixture::TearDown();
    }

    static DataSetRecord Record(uint32_t secs, uint32_t n)
    {
        DataSetRecord record;
        record.MaxCount = 1000;
        record.ProcessCount = n;
        record.TimeSecs = secs;
        record.TimeMSecs = 250;
        record.Outputs = static_cast<uint16_t>(n);
        record.Alarms = 0xFFFFFFFFu - n;
        record.CounterValue[0] = n * 7;
        record.ErrorCounter[2] = 0x80000000u;
        return record;
    }

    static void Store(Archive& archive, const std::string& device, const std::vector<DataSetRecord>& rows)
    {
        const int64_t id = archive.DeviceId(device);
        DownloadRequest request;
        request.utcOffset = Offset;
        const int64_t download = archive.BeginDownload(id, request);
        archive.Store(id, download, rows, static_cast<int64_t>(rows.size()));
        archive.FinishDownload(download, "Download complete", static_cast<int64_t>(rows.size()));
    }

    // The dialog as the data window's Open Archive... opens it, with the archive listed.
    OpenArchiveDialog* Dialog()
    {
        window->findChild<QAction*>("open-archive")->trigger();
        auto* dialog = window->findChild<OpenArchiveDialog*>();
        if (!dialog)
            return nullptr;
        dialog->findChild<QLineEdit*>("archive-target")->setText(QString::fromStdString(target));
        dialog->findChild<QPushButton*>("list-devices")->click();
        return dialog;
    }

    static std::vector<OwnedDataWindow*> OpenedWindows()
    {
        std::vector<OwnedDataWindow*> opened;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* owned = dynamic_cast<OwnedDataWindow*>(widget))
                opened.push_back(owned);
        return opened;
    }

    // The window holds exactly stored rows [first, first + count), each at the download's offset.
    void ExpectRows(const OwnedDataWindow& opened, size_t first, size_t count)
    {
        const DataSetTable& table = opened.OwnTable();
        ASSERT_EQ(table.Size(), count);
        for (size_t i = 0; i < count; ++i) {
            ASSERT_EQ(table.Row(i), stored[first + i]) << "row " << i;
            ASSERT_EQ(table.UtcOffset(i), Offset) << "row " << i;
        }
    }

    QByteArray FileHash() const
    {
        QFile file(QString::fromStdString(target));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }

    std::vector<DataSetRecord> stored;
    DataSetTable empty;
    std::unique_ptr<DataWindow> window;
};

TEST_P(OpenArchiveTest, ListsTheDevicesAndOpensEachRangeWithTheRowsAsArchived)
{
    const QByteArray before = GetParam() == Backend::Sqlite ? FileHash() : QByteArray();
    // The listing is in the window's zone, which it names, each time with its offset.
    window->SetZone(*DisplayZone::Named(QStringLiteral("America/New_York")));
    OpenArchiveDialog* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->MessageText(), "");

    const auto* list = dialog->findChild<QTreeWidget*>("archive-devices");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    const QTreeWidgetItem* press1 = list->topLevelItem(0);
    EXPECT_EQ(press1->text(0), "press-1");
    EXPECT_EQ(press1->text(1), "320");
    EXPECT_EQ(press1->text(2), "2010-04-30 23:00:00 -04:00");
    EXPECT_EQ(press1->text(3), "2010-06-09 20:00:00 -04:00");
    EXPECT_EQ(dialog->findChild<QLabel*>("archive-zone")->text(), "Times in America/New_York");
    EXPECT_FALSE(press1->text(4).isEmpty());
    EXPECT_EQ(press1->text(5), "Download complete (320 received, 320 new)");
    EXPECT_EQ(list->topLevelItem(1)->text(1), "1");

    ASSERT_TRUE(dialog->SelectDevice("press-1"));
    const auto utc = [](uint32_t secs) { return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC); };
    const struct {
        const char* name;
        RangeChoice choice;
        QDateTime from, to;
        size_t first, count;
    } cases[] = {
        // Up to the last record: a day is 8 steps of three hours, a week 56, the month
        // from 10 May to 10 June 248; both ends count.
        {"last day", RangeChoice::LastDay, {}, {}, Rows - 9, 9},
        {"last week", RangeChoice::LastWeek, {}, {}, Rows - 57, 57},
        {"last month", RangeChoice::LastMonth, {}, {}, Rows - 249, 249},
        {"all", RangeChoice::All, {}, {}, 0, Rows},
        {"dates on records", RangeChoice::Dates, utc(First + 10 * Step), utc(First + 20 * Step), 10, 11},
        {"dates between records", RangeChoice::Dates, utc(First + 10 * Step + 1), utc(First + 20 * Step - 1), 11, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialog->SetRange(c.choice, c.from, c.to);
        OwnedDataWindow* opened = dialog->OpenChosen();
        ASSERT_NE(opened, nullptr) << dialog->MessageText().toStdString();
        EXPECT_TRUE(opened->isVisible());
        EXPECT_TRUE(opened->testAttribute(Qt::WA_DeleteOnClose));
        EXPECT_TRUE(opened->windowTitle().startsWith("press-1, ")) << opened->windowTitle().toStdString();
        ExpectRows(*opened, c.first, c.count);
        delete opened;
    }

    // A range with nothing in it opens no window and says so.
    dialog->SetRange(RangeChoice::Dates, utc(First - 100), utc(First - 1));
    EXPECT_EQ(dialog->OpenChosen(), nullptr);
    EXPECT_EQ(dialog->MessageText(), "No data sets of press-1 in that range.");
    EXPECT_TRUE(OpenedWindows().empty());

    // The Open button: the window opens and the dialog closes.
    const QPointer<OpenArchiveDialog> guard(dialog);
    dialog->SetRange(RangeChoice::LastDay);
    dialog->findChild<QPushButton*>("open-range")->click();
    const auto opened = OpenedWindows();
    ASSERT_EQ(opened.size(), 1u) << (guard ? guard->MessageText().toStdString() : "");
    ExpectRows(*opened[0], Rows - 9, 9);
    EXPECT_TRUE(WaitUntil([&] { return guard.isNull(); }, 2000)) << "the dialog stayed";

    if (GetParam() == Backend::Sqlite) {
        EXPECT_EQ(FileHash(), before) << "the file changed";
        const QFileInfo log(QString::fromStdString(target) + "-wal");
        EXPECT_TRUE(!log.exists() || log.size() == 0) << log.size() << " bytes in the log";
    }
}

TEST_P(OpenArchiveTest, CancelShowsNothingAndTheArchiveReadsAgain)
{
    std::vector<DataSetRecord> many;
    for (size_t i = 0; i < ArchiveReader::BatchRows + 500; ++i)
        many.push_back(Record(First + static_cast<uint32_t>(i), static_cast<uint32_t>(i)));
    {
        Archive archive(Target());
        Store(archive, "big", many);
    }
    OpenArchiveDialog* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->SelectDevice("big"));
    dialog->SetRange(RangeChoice::All);

    // Cancel pressed after the first batch, while rows are still to come.
    std::vector<size_t> shown;
    bool cancel = true;
    dialog->OnProgress = [&](QProgressDialog& progress) {
        shown.push_back(static_cast<size_t>(progress.value()));
        if (cancel)
            progress.findChild<QPushButton*>()->click();
    };
    EXPECT_EQ(dialog->OpenChosen(), nullptr);
    EXPECT_EQ(shown.size(), 1u) << "read on after Cancel";
    EXPECT_GT(shown.front(), 0u);
    EXPECT_LT(shown.front(), 1000u) << "the first batch is not the whole range";
    EXPECT_EQ(dialog->MessageText(), "Cancelled: nothing was opened.");
    EXPECT_TRUE(OpenedWindows().empty());
    EXPECT_TRUE(dialog->isVisible());

    shown.clear();
    cancel = false;
    OwnedDataWindow* opened = dialog->OpenChosen();
    ASSERT_NE(opened, nullptr) << dialog->MessageText().toStdString();
    EXPECT_EQ(opened->OwnTable().Size(), many.size());
    EXPECT_EQ(opened->OwnTable().Row(many.size() - 1), many.back());
    EXPECT_EQ(shown.back(), 1000u) << "the bar ends full";
}

TEST_P(OpenArchiveTest, ARangeAboveTheLimitIsAskedAboutWithTheMemoryItTakes)
{
    OpenArchiveDialog* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->SelectDevice("press-1"));
    dialog->SetRange(RangeChoice::All);
    std::vector<QString> asked;
    bool answer = false;
    dialog->ConfirmLarge = [&](const QString& question) {
        asked.push_back(question);
        return answer;
    };

    dialog->largeRange = Rows;  // at the limit: not asked
    OwnedDataWindow* opened = dialog->OpenChosen();
    ASSERT_NE(opened, nullptr);
    delete opened;
    EXPECT_TRUE(asked.empty());

    dialog->largeRange = Rows - 1;
    EXPECT_EQ(dialog->OpenChosen(), nullptr);
    ASSERT_EQ(asked.size(), 1u);
    const size_t megabytes = (DataSetTable::BytesForRows(Rows) + (1 << 20) - 1) >> 20;
    EXPECT_EQ(asked[0], QString("The range holds 320 data sets of press-1, which take %1 MB of memory. Open them?")
                            .arg(megabytes));
    EXPECT_EQ(dialog->MessageText(), "Not opened: the range is large.");
    EXPECT_TRUE(OpenedWindows().empty());

    answer = true;
    opened = dialog->OpenChosen();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(asked.size(), 2u);
    ExpectRows(*opened, 0, Rows);
}

TEST_P(OpenArchiveTest, ErrorsSayTheArchivesWordsAndNeverAPassword)
{
    OpenArchiveDialog* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<QLineEdit*>("archive-target");
    auto* list = dialog->findChild<QTreeWidget*>("archive-devices");
    auto* open = dialog->findChild<QPushButton*>("open-range");
    EXPECT_FALSE(open->isEnabled()) << "no device chosen yet";
    EXPECT_EQ(dialog->OpenChosen(), nullptr);
    EXPECT_EQ(dialog->MessageText(), "Choose a device of the archive.");

    // Where the archive is not: nothing is made there.
    const QString missing = GetParam() == Backend::Sqlite
                                ? dir.filePath("missing.db")
                                : QString::fromStdString(PostgresUrl(database + "_missing"));
    dialog->SetTarget(missing);
    EXPECT_FALSE(dialog->ListDevices());
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_TRUE(dialog->MessageText().startsWith("Not opened: ")) << dialog->MessageText().toStdString();
    EXPECT_TRUE(dialog->MessageText().contains(GetParam() == Backend::Sqlite ? "missing.db" : "does not exist"))
        << dialog->MessageText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing.db")));

    // A password in the URL is refused as --archive refuses it, and never repeated.
    field->setText("postgresql://kalvex:s3cret-word@localhost:5432/plant");
    dialog->findChild<QPushButton*>("list-devices")->click();
    EXPECT_FALSE(dialog->MessageText().contains("s3cret-word")) << dialog->MessageText().toStdString();
    EXPECT_EQ(dialog->MessageText(),
              "Not opened: The archive 'postgresql://kalvex:***@localhost:5432/plant': the URL carries a password; "
              "give it in PGPASSWORD or ~/.pgpass instead.");

    // Editing the field drops the list of the archive before.
    dialog->SetTarget(QString::fromStdString(target));
    ASSERT_TRUE(dialog->ListDevices());
    ASSERT_TRUE(dialog->SelectDevice("press-2"));
    EXPECT_TRUE(open->isEnabled());
    QTest::keyClick(field, Qt::Key_X);
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_FALSE(open->isEnabled());
}

TEST_P(OpenArchiveTest, AWindowFromTheArchiveShowsAndKeepsTheChannelsTheArchiveHasForItsDevice)
{
    ChannelSettings kept;
    kept.Set({ChannelId::Kind::Counter, 0}, ChannelSetting{"Strokes", "k", 0.001, 0, true});
    {
        Archive archive(Target());
        ArchiveChannels(archive).Keep("press-1", kept);
    }
    OpenArchiveDialog* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->SelectDevice("press-1"));
    dialog->SetRange(RangeChoice::All, {}, {});
    OwnedDataWindow* opened = dialog->OpenChosen();
    ASSERT_NE(opened, nullptr) << dialog->MessageText().toStdString();
    const auto header = [&] {
        return opened->Model().headerData(DataSetModel::FirstCounterColumn, Qt::Horizontal).toString().toStdString();
    };
    EXPECT_EQ(header(), "Strokes [k]");
    EXPECT_EQ(opened->Model().data(opened->Model().index(100, DataSetModel::FirstCounterColumn)).toString(), "0.700");  // the three decimals of a scale of 0.001

    // Edited there: kept in the archive for the device.
    ChannelsDialog* channels = opened->OpenChannelsDialog();
    channels->Table().item(0, ChannelsDialog::NameColumn)->setText(QStringLiteral("Press strokes"));
    channels->accept();
    EXPECT_EQ(header(), "Press strokes [k]");
    Archive archive(Target());
    EXPECT_EQ(ArchiveChannels(archive).Load("press-1").Of({ChannelId::Kind::Counter, 0}).name, "Press strokes");
    delete opened;
}

// The archive last listed is offered the next time the dialog opens, not one that failed.
TEST_P(OpenArchiveTest, TheLastArchiveListedIsOfferedAgain)
{
    OpenArchiveDialog* first = Dialog();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->MessageText(), "");
    first->reject();
    QApplication::processEvents();
    delete window->findChild<OpenArchiveDialog*>();

    window->findChild<QAction*>("open-archive")->trigger();
    OpenArchiveDialog* again = window->findChild<OpenArchiveDialog*>();
    ASSERT_NE(again, nullptr);
    QLineEdit* field = again->findChild<QLineEdit*>("archive-target");
    EXPECT_EQ(field->text().toStdString(), target);

    // A target that cannot be opened is not remembered.
    field->setText(dir.filePath("missing.db"));
    again->findChild<QPushButton*>("list-devices")->click();
    EXPECT_NE(again->MessageText(), "");
    delete again;
    window->findChild<QAction*>("open-archive")->trigger();
    OpenArchiveDialog* third = window->findChild<OpenArchiveDialog*>();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->findChild<QLineEdit*>("archive-target")->text().toStdString(), target);
    delete third;
}

INSTANTIATE_TEST_SUITE_P(Backends, OpenArchiveTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

}  // namespace

// Views of an archive's range: the window Open Archive... opens knows the archive, device and
// range it was read from; its view saved and opened again (Open View, --view) reads the same
// rows and shows the same range, series, cursors' rows, zone and sides; --view --chart draws it
// without a window, and a file that is no view or a view with other options is refused.
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

#include "archive/ProgramFixture.h"
#include "dataview/DataWindow.h"
#include "dataview/OpenArchiveDialog.h"
#include "support/ViewState.h"

namespace {

// 2010-05-01 03:00 UTC, a data set every ten minutes.
constexpr uint32_t First = 1272682800;
constexpr uint32_t Step = 600;

// Each test starts with an archive holding one device, press-1, with 100 data sets, and reads rows
// 20 to 79 of them into a window of its own. The records stay in stored, so a test can compare
// what a window shows with what was written.
class ArchiveViewsTest : public ArchiveProgramFixture {
protected:
    void SetUp() override
    {
        ArchiveProgramFixture::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the code
        // below would go on to fill an archive that was not set up.
        if (IsSkipped())
            return;
        // Row i differs from every other row in its count, time and counter, so a range shifted by
        // one row cannot pass for the right one. Row 21 has time First + 12600, counter 105 and
        // Inputs 1, as 21 & 3 is 1.
        for (uint32_t i = 0; i < 100; ++i) {
            DataSetRecord record;
            record.ProcessCount = i;
            record.TimeSecs = First + i * Step;
            record.CounterValue[0] = i * 5;
            record.Inputs = static_cast<uint16_t>(i & 3);
            stored.push_back(record);
        }
        Archive archive(Target());
        const int64_t id = archive.DeviceId("press-1");
        DownloadRequest request;
        request.utcOffset = 2;
        const int64_t download = archive.BeginDownload(id, request);
        archive.Store(id, download, stored, static_cast<int64_t>(stored.size()));
        archive.FinishDownload(download, "Download complete", static_cast<int64_t>(stored.size()));
    }

    void TearDown() override
    {
        // Each pass asks for the top-level widgets afresh, because a list taken before a delete
        // would still hold the deleted window. The windows go before the base fixture is torn
        // down, also when an assertion ended the test early.
        for (auto opened = Opened(nullptr); opened; opened = Opened(nullptr))
            delete opened;
        window.reset();
        ArchiveProgramFixture::TearDown();
    }

    // A top-level data window of its own other than `besides`.
    static OwnedDataWindow* Opened(const QWidget* besides)
    {
        // The main window is created as a plain DataWindow, so the cast passes over it and
        // TearDown does not delete what the unique_ptr owns.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* owned = dynamic_cast<OwnedDataWindow*>(widget); owned && owned != besides)
                return owned;
        return nullptr;
    }

    // Rows 20 to 79 read through Open Archive..., as a user picks them.
    OwnedDataWindow* OpenRange()
    {
        window->findChild<QAction*>("open-archive")->trigger();
        auto* dialog = window->findChild<OpenArchiveDialog*>();
        if (!dialog)
            return nullptr;
        dialog->SetTarget(QString::fromStdString(target));
        // The device is selected only after the listing succeeded; either failure gives a null
        // pointer, which the tests assert against.
        if (!dialog->ListDevices() || !dialog->SelectDevice("press-1"))
            return nullptr;
        // Both ends fall exactly on a data set and both are included: 79 - 20 + 1 gives the 60
        // rows the tests expect.
        dialog->SetRange(RangeChoice::Dates, QDateTime::fromSecsSinceEpoch(First + 20 * Step, Qt::UTC),
                         QDateTime::fromSecsSinceEpoch(First + 79 * Step, Qt::UTC));
        return dialog->OpenChosen();
    }

    // Declared before window, which is constructed from it, and so destroyed after it.
    DataSetTable empty;
    std::unique_ptr<DataWindow> window = std::make_unique<DataWindow>(empty);
    std::vector<DataSetRecord> stored;
};

}  // namespace

TEST_P(ArchiveViewsTest, AViewOfAnArchivesRangeOpensTheSameRowsAndStateAgain)
{
    OwnedDataWindow* opened = OpenRange();
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(opened->Source());
    // A copy, since the window it comes from is deleted before the last comparison.
    const ViewSource source = *opened->Source();
    EXPECT_EQ(source.archiveTarget.toStdString(), target);
    EXPECT_EQ(source.device, "press-1");
    // Widened to 64 bits before the multiplication: 1272694800 * 1000 does not fit in 32 bits.
    EXPECT_EQ(source.startMs, int64_t{First + 20 * Step} * 1000);
    EXPECT_EQ(source.stopMs, int64_t{First + 79 * Step} * 1000);
    ASSERT_EQ(opened->OwnTable().Size(), 60u);

    opened->SetZone(*DisplayZone::Named(QStringLiteral("Asia/Kolkata")));
    opened->Chart().SetTracesVisible({"Inputs.0", "ErrorCounter0"}, false);
    // Archive row 33 is row 13 of this window, whose table starts at row 20; the saved state is
    // checked for that 13 below.
    opened->Chart().SetCursorTime(First + 33 * Step);
    // The end lies half a second past row 50, so a view that kept only whole seconds would not
    // compare equal.
    opened->Chart().ShowTimeRange(First + 25 * Step, First + 50 * Step + 0.5);
    opened->ShowChart(false);
    const WindowState saved = StateOf(*opened);
    ASSERT_EQ(saved.firstRow, std::optional<size_t>(13));
    const QString path = dir.filePath("range.view.json");
    ASSERT_TRUE(opened->SaveView(path)) << opened->SavedText().toStdString();
    // The password the archive was opened with is nowhere in the file.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray json = file.readAll();
    if (qEnvironmentVariableIsSet("PGPASSWORD") && GetParam() == Backend::Postgres)
        EXPECT_FALSE(json.contains(qgetenv("PGPASSWORD"))) << json.toStdString();
    // With the first window gone, the one found after Open View can only be the reopened one.
    delete opened;

    // Open View: the same rows of the archive and the same state.
    window->OpenViewDialog = [&] { return std::optional<QString>(path); };
    // The replaced dialog function answers with the saved path, so no file dialog waits for a
    // user.
    window->findChild<QAction*>("open-view")->trigger();
    OwnedDataWindow* again = Opened(nullptr);
    ASSERT_NE(again, nullptr) << window->SavedText().toStdString();
    ASSERT_EQ(again->OwnTable().Size(), 60u);
    // Compared with the records as they were written, not with the first window, so an error
    // common to both readings would show.
    for (size_t i = 0; i < 60; ++i)
        ASSERT_EQ(again->OwnTable().Row(i), stored[20 + i]) << i;
    EXPECT_EQ(StateOf(*again), saved);
    EXPECT_EQ(again->Source(), std::optional<ViewSource>(source));
}

TEST_P(ArchiveViewsTest, ViewOnTheCommandLineDrawsTheViewsChartAndRefusesWhatIsNoView)
{
    OwnedDataWindow* opened = OpenRange();
    ASSERT_NE(opened, nullptr);
    opened->Chart().ShowTimeRange(First + 25 * Step, First + 50 * Step);
    const QString view = dir.filePath("range.view.json");
    ASSERT_TRUE(opened->SaveView(view)) << opened->SavedText().toStdString();
    const QString chart = dir.filePath("range.png");
    Outcome outcome = Run({"--view", view, "--chart", chart, "--chart-size", "800x500"});
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_NE(outcome.err.find("status: chart written"), std::string::npos) << outcome.err;
    const QImage image(chart);
    EXPECT_EQ(image.width(), 800);
    EXPECT_GE(image.height(), 500);

    // --archive names where the range is read from instead.
    const QString other = dir.filePath("other.png");
    // The same archive is named here, so this shows that the option is accepted together with
    // --view.
    outcome = Run({"--view", view, "--archive", QString::fromStdString(target), "--chart", other});
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_TRUE(QFile::exists(other));

    QFile damaged(dir.filePath("damaged.view.json"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{\"version\": 7}");
    damaged.close();
    // A view that cannot be read ends with status 1, options that contradict each other with 64,
    // the customary status for a usage error.
    const struct {
        QStringList arguments;
        int status;
        const char* said;
    } cases[] = {
        {{"--view", damaged.fileName(), "--chart", dir.filePath("x.png")}, 1,
         "damaged.view.json': a view of version 7, which this program does not read"},
        {{"--view", dir.filePath("none.view.json"), "--chart", dir.filePath("x.png")}, 1, "none.view.json'"},
        {{"--view", view, "--open", dir.filePath("a.csv")}, 64, "--view opens a saved view as it was saved: it cannot go with --open."},
        {{"--view", view, "--chart", dir.filePath("x.png"), "--time-zone", "UTC"}, 64, "cannot go with --time-zone."},
        {{"--view", view, "--archive", QString::fromStdString(target), "--device", "press-1"}, 64, "cannot go with --device."},
    };
    // The cases that draw share the name x.png, so a chart written by one refused run would also
    // fail the cases after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        outcome = Run(c.arguments);
        EXPECT_EQ(outcome.exitStatus, c.status);
        EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
        EXPECT_FALSE(QFile::exists(dir.filePath("x.png")));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveViewsTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

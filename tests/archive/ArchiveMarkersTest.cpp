// The markers kept in the archive on both back ends: per device, in time order, back exactly
// after the archive is closed and opened again, seen, changed and deleted through another
// connection, and an archive read as it is never asked for a table it may lack; a window of
// the archive shows another user's markers when it opens and on Reload Markers.
#include <QApplication>
#include <QTest>

#include "archive/ArchiveFixture.h"
#include "archive/ProgramFixture.h"
#include "records/DataSetCsvExport.h"
#include "records/MarkersFile.h"
#include "support/FileText.h"
#include "archive/ArchiveMarkers.h"
#include "archive/ArchiveSchema.h"
#include "dataview/ArchiveChannelsPlace.h"
#include "dataview/DataSetModel.h"
#include "dataview/DataWindow.h"
#include "dataview/MarkersPlace.h"
#include "ui/DataWindows.h"
#include "ui/LogMenu.h"

namespace {

constexpr int64_t May2010Ms = int64_t{1272672000} * 1000;

class ArchiveMarkersTest : public ArchiveFixture {
protected:
    static Marker Made(int64_t timeMs, const QString& name, const QString& note = {})
    {
        Marker marker;
        marker.timeMs = timeMs;
        marker.name = name;
        marker.note = note;
        marker.createdMs = marker.changedMs = May2010Ms + 86400000 + 7;
        marker.createdBy = marker.changedBy = QStringLiteral("ana");
        return marker;
    }

    static ArchiveOpening ReadOnly()
    {
        ArchiveOpening opening;
        opening.readOnly = true;
        return opening;
    }
};

TEST_P(ArchiveMarkersTest, MarkersAreKeptPerDeviceAndComeBackExactlyWhenOpenedAgain)
{
    const Marker valve = Made(May2010Ms + 6 * 3600000 + 250, QStringLiteral("Valve replaced"),
                              QStringLiteral("north line\n'old' one \"leaked\"; \u00b0C \u2013 ok"));
    const Marker start = Made(May2010Ms + 999, QStringLiteral("Start"));
    std::vector<Marker> press1;
    Marker other;
    {
        Archive archive(Target());
        ArchiveMarkers markers(archive);
        EXPECT_TRUE(markers.Kept());
        const Marker a = markers.Add("press-1", valve);
        const Marker b = markers.Add("press-1", start);
        other = markers.Add("press-2", Made(May2010Ms, QStringLiteral("Other")));
        EXPECT_NE(a.id, b.id);
        EXPECT_EQ(a.name, valve.name);
        press1 = {b, a};  // in time order
        EXPECT_TRUE(markers.Load("press-3").empty());
        EXPECT_FALSE(archive.FindDevice("press-3")) << "loading registered a device";
    }
    Archive archive(Target());
    ArchiveMarkers markers(archive);
    EXPECT_EQ(markers.Load("press-1"), press1);
    EXPECT_EQ(markers.Load("press-2"), std::vector<Marker>{other});

    // Plain rows a query can join to the data sets' times.
    EXPECT_EQ(Column("SELECT d.name || '|' || m.time_ms || '|' || m.name || '|' || m.created_by FROM markers m "
                     "JOIN devices d ON d.id = m.device_id ORDER BY m.time_ms"),
              (std::vector<std::string>{"press-2|1272672000000|Other|ana", "press-1|1272672000999|Start|ana",
                                        "press-1|1272693600250|Valve replaced|ana"}));
    EXPECT_EQ(Column("SELECT created_at FROM markers WHERE name = 'Start'"),
              std::vector<std::string>{"2010-05-02T00:00:00.007Z"});

    // Changed: moved in time, renamed, by another user; the making stays as it was.
    Marker changed = press1[1];
    changed.timeMs = May2010Ms;
    changed.name = QStringLiteral("Valve 3 replaced");
    changed.changedMs += 5000;
    changed.changedBy = QStringLiteral("bo");
    markers.Change(changed);
    EXPECT_EQ(markers.Load("press-1"), (std::vector<Marker>{changed, press1[0]}));

    markers.Remove(press1[0].id);
    markers.Remove(press1[0].id);  // gone already: no error
    EXPECT_EQ(markers.Load("press-1"), std::vector<Marker>{changed});
    EXPECT_EQ(markers.Load("press-2"), std::vector<Marker>{other});
    try {
        markers.Change(press1[0]);
        ADD_FAILURE() << "a deleted marker was changed";
    } catch (const ArchiveError& error) {
        EXPECT_NE(std::string(error.what()).find("\"Start\" in the archive"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("it was deleted there"), std::string::npos) << error.what();
    }
    EXPECT_THROW(markers.Add("press-1", Made(May2010Ms, QStringLiteral("two\nlines"))), ArchiveError);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM markers"), 2);
    if (GetParam() == Backend::Sqlite) {
        EXPECT_EQ(Column("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    }
}

// Two users of one archive: each on a connection of its own, each sees what the other did
// as soon as it reads again.
TEST_P(ArchiveMarkersTest, AnotherConnectionSeesEveryMarkerMadeChangedAndDeleted)
{
    Archive first(Target());
    Archive second(Target());
    ArchiveMarkers mine(first);
    ArchiveMarkers theirs(second);
    EXPECT_TRUE(theirs.Load("press-1").empty());

    const Marker made = mine.Add("press-1", Made(May2010Ms + 1, QStringLiteral("Valve replaced")));
    EXPECT_EQ(theirs.Load("press-1"), std::vector<Marker>{made});

    Marker edited = made;
    edited.note = QStringLiteral("and the gasket");
    edited.changedBy = QStringLiteral("bo");
    theirs.Change(edited);
    EXPECT_EQ(mine.Load("press-1"), std::vector<Marker>{edited});

    const Marker second2 = theirs.Add("press-1", Made(May2010Ms, QStringLiteral("Shift start")));
    EXPECT_EQ(mine.Load("press-1"), (std::vector<Marker>{second2, edited}));
    mine.Remove(second2.id);
    EXPECT_EQ(theirs.Load("press-1"), std::vector<Marker>{edited});
}

TEST_P(ArchiveMarkersTest, AnArchiveReadAsItIsIsNeverAskedForTheTableItMayLack)
{
    Old(MarkersSchemaVersion - 1).AddDevice("press-1");
    {
        Archive reading(Target(), ReadOnly());
        ArchiveMarkers markers(reading);
        EXPECT_FALSE(markers.Kept());
        EXPECT_TRUE(markers.Load("press-1").empty());
        EXPECT_THROW(markers.Add("press-1", Made(May2010Ms, QStringLiteral("x"))), ArchiveError);
    }
    EXPECT_EQ(Column("SELECT value FROM archive_meta WHERE name = 'schema_version'"),
              std::vector<std::string>{std::to_string(MarkersSchemaVersion - 1)});

    Marker kept;
    {
        Archive upgraded(Target());
        kept = ArchiveMarkers(upgraded).Add("press-1", Made(May2010Ms, QStringLiteral("Valve replaced")));
    }
    Archive reading(Target(), ReadOnly());
    ArchiveMarkers markers(reading);
    EXPECT_TRUE(markers.Kept());
    EXPECT_EQ(markers.Load("press-1"), std::vector<Marker>{kept});
    for (const auto& write : std::vector<std::function<void()>>{
             [&] { markers.Add("press-1", Made(May2010Ms, QStringLiteral("x"))); }, [&] { markers.Change(kept); },
             [&] { markers.Remove(kept.id); }}) {
        try {
            write();
            ADD_FAILURE() << "written while reading only";
        } catch (const ArchiveError& error) {
            EXPECT_NE(std::string(error.what()).find("open for reading only"), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(markers.Load("press-1"), std::vector<Marker>{kept});
}

// A window of the archive's range reads the device's markers when it opens and again on
// Reload Markers (F5): what another user made, changed or deleted meanwhile shows there.
TEST_P(ArchiveMarkersTest, AWindowReadsAnotherUsersMarkersWhenItOpensAndOnReload)
{
    Archive mine(Target());
    auto table = std::make_shared<DataSetTable>();
    for (uint32_t n = 0; n < 10; ++n) {
        DataSetRecord row;
        row.TimeSecs = static_cast<uint32_t>(May2010Ms / 1000) + 60 * n;
        table->Append(row, 0);
    }
    const Marker before = ArchiveMarkers(mine).Add("plant-1", Made(May2010Ms + 90000, QStringLiteral("Before")));
    const auto open = [&] {
        OwnedDataWindow* window = ShowArchiveWindow(table, QStringLiteral("plant-1"),
                                                    ArchiveChannelsPlace(mine.Target(), mine.Opening()),
                                                    ArchiveMarkersPlace(mine.Target(), mine.Opening(), "plant-1"));
        window->ConfirmRemoveMarker = [](const QString&) { return true; };
        return std::unique_ptr<OwnedDataWindow>(window);
    };
    auto window = open();
    ASSERT_EQ(window->Markers().All(), std::vector<Marker>{before});
    EXPECT_TRUE(window->Model().MarkerAt(2)) << "the row after 90 s";

    // Made in the window: a row of the archive, by this system's user.
    const auto made = window->AddMarkerAt(May2010Ms + 300000, {QStringLiteral("Valve replaced"), QStringLiteral("north")});
    ASSERT_TRUE(made);
    EXPECT_TRUE(window->SavedText().contains(QStringLiteral("kept in the archive"))) << window->SavedText().toStdString();
    EXPECT_EQ(Column("SELECT name || '|' || note || '|' || time_ms || '|' || created_by FROM markers ORDER BY time_ms"),
              (std::vector<std::string>{"Before||1272672090000|ana",
                                        "Valve replaced|north|1272672300000|" + SystemUserName().toStdString()}));

    // Another user, on a connection of their own: seen on F5.
    {
        Archive theirs(Target());
        ArchiveMarkers markers(theirs);
        markers.Add("plant-1", Made(May2010Ms + 420000, QStringLiteral("Theirs")));
        Marker edited = before;
        edited.name = QStringLiteral("Before, edited");
        markers.Change(edited);
    }
    EXPECT_EQ(window->Markers().Size(), 2u) << "read again only when asked";
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_F5);
    ASSERT_EQ(window->Markers().Size(), 3u);
    EXPECT_EQ(window->Markers().At(0).name, QStringLiteral("Before, edited"));
    EXPECT_EQ(window->Markers().At(2).name, QStringLiteral("Theirs"));
    EXPECT_TRUE(window->Model().MarkerAt(7));

    // Deleted in the window: gone for the other user, and after closing and opening again.
    EXPECT_TRUE(window->RemoveMarker(*made));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM markers WHERE name = 'Valve replaced'"), 0);
    window.reset();
    window = open();
    ASSERT_EQ(window->Markers().Size(), 2u);
    EXPECT_EQ(window->Markers().At(1).name, QStringLiteral("Theirs"));

    // Another user deleted one this window still shows: its change is refused and said.
    Execute("DELETE FROM markers WHERE name = 'Theirs'");
    EXPECT_FALSE(window->ChangeMarker(window->Markers().At(1).id, {QStringLiteral("Mine now"), QString()}));
    EXPECT_TRUE(window->SavedText().contains(QStringLiteral("it was deleted there"))) << window->SavedText().toStdString();
}

// The data window of a run with an archive shows the downloaded device's markers and keeps
// those made there in the archive, under that device.
TEST_P(ArchiveMarkersTest, TheWindowOfARunWithAnArchiveKeepsTheDevicesMarkersThere)
{
    Archive archive(Target());
    ArchiveMarkers(archive).Add("plant-1", Made(May2010Ms, QStringLiteral("Kept before")));
    ArchiveMarkers(archive).Add("plant-2", Made(May2010Ms, QStringLiteral("Another device's")));
    form->LogMenu1->DeviceName = [] { return std::string("plant-1"); };
    form->DataWindows1->SetMarkersPlace([&](const QString& device) {
        return ArchiveMarkersPlace(archive.Target(), archive.Opening(), device);
    });
    StartSimulator(Logger(3));
    Download();
    form->LogMenu1->OpenChart();
    DataWindow* window = form->DataWindows1->Chart();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->Markers().Size(), 1u);
    EXPECT_EQ(window->Markers().At(0).name, QStringLiteral("Kept before"));
    ASSERT_TRUE(window->AddMarkerAt(May2010Ms + 5000, {QStringLiteral("Made here"), QString()}));
    EXPECT_EQ(Column("SELECT m.name FROM markers m JOIN devices d ON d.id = m.device_id WHERE d.name = 'plant-1' "
                     "ORDER BY m.time_ms"),
              (std::vector<std::string>{"Kept before", "Made here"}));
}

// The program in a process of its own draws the markers this process kept: those of the
// archive with --export --chart, those beside a CSV with --open --chart.
class ArchiveMarkersProgramTest : public ArchiveProgramFixture {};

TEST_P(ArchiveMarkersProgramTest, AChartWrittenByAnotherProcessDrawsTheMarkers)
{
    DataSetTable table;
    {
        Archive archive(Target());
        const int64_t device = archive.DeviceId("plant-1");
        std::vector<DataSetRecord> rows;
        for (uint32_t n = 0; n < 5; ++n) {
            DataSetRecord row;
            row.TimeSecs = May2010 + 60 * n;
            row.CounterValue[0] = n;
            rows.push_back(row);
            table.Append(row, 0);
        }
        archive.Store(device, archive.BeginDownload(device, {}), rows, 5);
        Marker valve;
        valve.timeMs = int64_t{May2010 + 90} * 1000;
        valve.name = QStringLiteral("Valve replaced");
        ArchiveMarkers(archive).Add("plant-1", valve);
    }
    const QString svg = dir.filePath("archive.svg");
    Outcome outcome = Run({"--archive", QString::fromStdString(target), "--device", "plant-1", "--export",
                           dir.filePath("out.csv"), "--chart", svg});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_NE(ReadFileText(svg).find(">Valve replaced<"), std::string::npos);

    const QString csv = dir.filePath("press-1.csv");
    {
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(WriteDataSetsCsv(table, file, ','));
    }
    Marker pump;
    pump.id = 1;
    pump.timeMs = int64_t{May2010 + 150} * 1000;
    pump.name = QStringLiteral("Pump on");
    SaveMarkersFile(MarkersFilePath(csv), {pump});
    const QString opened = dir.filePath("opened.svg");
    outcome = Run({"--open", csv, "--chart", opened});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_NE(ReadFileText(opened).find(">Pump on<"), std::string::npos);

    // A damaged file beside it: said, and the chart drawn without.
    {
        QFile file(MarkersFilePath(csv));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{\"markers\": 5}");
    }
    outcome = Run({"--open", csv, "--chart", opened});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_NE(outcome.err.find("warning: markers not drawn: '"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("press-1.csv.markers.json': no list \"markers\""), std::string::npos) << outcome.err;
    EXPECT_EQ(ReadFileText(opened).find("Pump on"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveMarkersProgramTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveMarkersTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

}  // namespace

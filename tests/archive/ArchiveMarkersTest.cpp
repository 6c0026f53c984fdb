// The markers kept in the archive on both back ends: per device, in time order, back exactly
// after the archive is closed and opened again, seen, changed and deleted through another
// connection, and an archive read as it is never asked for a table it may lack.
#include "archive/ArchiveFixture.h"
#include "archive/ArchiveMarkers.h"
#include "archive/ArchiveSchema.h"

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

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveMarkersTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

}  // namespace

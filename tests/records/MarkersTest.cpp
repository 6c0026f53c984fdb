// Markers in time order, and the file beside a CSV: what is written reads back exactly, a
// file anyone edited into something else is refused with why, and a save replaces the file
// whole.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include "records/MarkersFile.h"

namespace {

constexpr int64_t May2010Ms = 1272672000000;  // 2010-05-01T00:00:00Z

Marker Make(int64_t id, int64_t timeMs, const QString& name)
{
    Marker marker;
    marker.id = id;
    marker.timeMs = timeMs;
    marker.name = name;
    return marker;
}

std::vector<int64_t> Ids(const MarkerList& list)
{
    std::vector<int64_t> ids;
    for (const Marker& marker : list.All())
        ids.push_back(marker.id);
    return ids;
}

// The steps build on one another: every expected order includes the changes made before it.
TEST(MarkersTest, TheListKeepsTimeOrderThroughPutsReplacesAndRemoves)
{
    MarkerList list;
    list.Reset({Make(1, May2010Ms + 500, "b"), Make(2, May2010Ms, "a"), Make(3, May2010Ms + 500, "c")});
    EXPECT_EQ(Ids(list), (std::vector<int64_t>{2, 1, 3})) << "by time, a tie by id";
    // Put returns the index where the marker landed: 250 ms falls between id 2 at 0 and id 1 at
    // 500, so 1.
    EXPECT_EQ(list.Put(Make(4, May2010Ms + 250, "d")), 1u);
    EXPECT_EQ(list.Put(Make(5, May2010Ms + 500, "e")), 4u) << "after those of the same time";
    EXPECT_EQ(Ids(list), (std::vector<int64_t>{2, 4, 1, 3, 5}));

    // This is a copy; the list changes only when Replace finds the marker with the same id. The
    // new time of 900 ms is the latest, so the marker moves from the front to the end.
    Marker moved = list.At(0);
    moved.timeMs = May2010Ms + 900;
    moved.note = QStringLiteral("moved");
    EXPECT_TRUE(list.Replace(moved));
    EXPECT_EQ(Ids(list), (std::vector<int64_t>{4, 1, 3, 5, 2}));
    EXPECT_EQ(list.At(4), moved);
    // An unknown id is refused, not added, and the size stays at 5.
    EXPECT_FALSE(list.Replace(Make(99, 0, "x"))) << "no marker has id 99";
    EXPECT_EQ(list.Size(), 5u);

    EXPECT_TRUE(list.Remove(3));
    EXPECT_FALSE(list.Remove(3));
    EXPECT_EQ(Ids(list), (std::vector<int64_t>{4, 1, 5, 2}));
    // The index is the present place in time order, so any put, move or removal can make an
    // earlier one stale. A removed id has none.
    EXPECT_EQ(list.IndexOf(5), 2u);
    EXPECT_FALSE(list.IndexOf(3));
}

// The result is a half-open pair of indexes, with both times included in the search. From 150 to
// 200 takes both markers at 200, indexes 1 and 2, hence {1, 3}. When nothing matches, both are the
// place where such a marker would stand: 1 for 101..199, and 4, the size, after the last.
TEST(MarkersTest, BetweenTakesBothEndsAndNothingOutside)
{
    MarkerList list;
    list.Reset({Make(1, 100, "a"), Make(2, 200, "b"), Make(3, 200, "c"), Make(4, 300, "d")});
    const struct {
        int64_t from, to;
        size_t first, end;
    } cases[] = {
        {0, 99, 0, 0}, {100, 100, 0, 1}, {101, 199, 1, 1}, {150, 200, 1, 3},
        {200, 300, 1, 4}, {301, 400, 4, 4}, {0, 1000, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
        EXPECT_EQ(list.Between(c.from, c.to), std::make_pair(c.first, c.end));
    }
}

// An empty problem text means the name is accepted. The greatest length is itself allowed, blanks
// alone are no name, and letters outside ASCII are fine.
TEST(MarkersTest, ANameIsOneShortLine)
{
    const struct {
        QString name;
        bool taken;
    } cases[] = {
        {QStringLiteral("Valve replaced"), true},
        {QString(MaxMarkerNameLength, QLatin1Char('x')), true},
        {QString(MaxMarkerNameLength + 1, QLatin1Char('x')), false},
        {QString(), false},
        {QStringLiteral("   "), false},
        {QStringLiteral("two\nlines"), false},
        {QStringLiteral("two\rlines"), false},
        {QStringLiteral("Ventil \u00fc \u2013 Nord"), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkerNameProblem(c.name).isEmpty(), c.taken) << c.name.toStdString();
}

// Two markers picked to strain the file format. The later one comes first and the ids are not
// consecutive, so sorting or renumbering on the way would show. The note holds a line break,
// quotes, a tab and a degree sign, which have to survive JSON's escapes. The times end in 250 ms
// and in 1 ms before midnight, which rounding to seconds would lose.
std::vector<Marker> Two()
{
    Marker valve = Make(1, May2010Ms + 6 * 3600000 + 250, QStringLiteral("Valve replaced"));
    valve.note = QStringLiteral("north line\n\"old\" one leaked\t\u00b0C");
    valve.createdMs = May2010Ms + 86400000;
    valve.createdBy = QStringLiteral("ana");
    valve.changedMs = May2010Ms + 2 * 86400000 + 1;
    valve.changedBy = QStringLiteral("bo");
    Marker start = Make(7, May2010Ms - 1, QStringLiteral("Start {x}"));
    start.createdMs = start.changedMs = May2010Ms;
    return {valve, start};
}

TEST(MarkersTest, WhatIsWrittenReadsBackExactlyWithUtcMilliseconds)
{
    const std::vector<Marker> markers = Two();
    const QByteArray json = MarkersJson(markers);
    EXPECT_TRUE(json.contains("\"time\": \"2010-05-01T06:00:00.250Z\"")) << json.toStdString();
    EXPECT_TRUE(json.contains("\"time\": \"2010-04-30T23:59:59.999Z\"")) << json.toStdString();
    // The markers come back in the order written, not in time order.
    EXPECT_EQ(ReadMarkersJson(json), markers);
    EXPECT_TRUE(ReadMarkersJson(MarkersJson({})).empty());
    // Written by hand: the times of making and changing may be left out.
    const auto minimal = ReadMarkersJson(R"({"markers": [{"id": 3, "time": "2010-05-01T00:00:01.000Z", "name": "x"}]})");
    ASSERT_EQ(minimal.size(), 1u);
    EXPECT_EQ(minimal[0].timeMs, May2010Ms + 1000);
    EXPECT_EQ(minimal[0].note, QString());
}

TEST(MarkersTest, AFileThatIsNoListOfMarkersIsRefusedWithWhy)
{
    // Puts the given fields into a second marker after a good one with id 1. The errors therefore
    // say "marker 2", counted from 1, and an id of 1 is a duplicate.
    const auto entry = [](const char* fields) {
        return QByteArray(R"({"markers": [{"id": 1, "time": "2010-05-01T00:00:00.000Z", "name": "ok"}, {)") + fields +
               "}]}";
    };
    // An id has to be whole and above 0, and a time has to be a real date in UTC with its Z: an
    // offset is refused even though it names an exact moment. Fields that may be left out, such as
    // the note and the time of change, are still checked when present. The \n in "a\nb" is JSON's
    // own escape, so the name holds a real line break once parsed.
    const struct {
        QByteArray json;
        const char* why;
    } cases[] = {
        {"", "no JSON at byte"},
        {R"({"markers": [)", "no JSON at byte"},
        {"[]", "no list \"markers\""},
        {R"({"markers": {}})", "no list \"markers\""},
        {R"({"markers": [1]})", "marker 1: no object"},
        {entry(R"("time": "2010-05-01T00:00:00.000Z", "name": "x")"), "marker 2: \"id\" is no whole number"},
        {entry(R"("id": 0, "time": "2010-05-01T00:00:00.000Z", "name": "x")"), "marker 2: \"id\" is no whole number"},
        {entry(R"("id": 1.5, "time": "2010-05-01T00:00:00.000Z", "name": "x")"), "marker 2: \"id\" is no whole number"},
        {entry(R"("id": 1, "time": "2010-05-01T00:00:00.000Z", "name": "x")"), "marker 2: id 1 is taken twice"},
        {entry(R"("id": 2, "name": "x")"), "marker 2: \"time\" is no UTC time"},
        {entry(R"("id": 2, "time": "2010-05-01 00:00:00", "name": "x")"), "marker 2: \"time\" is no UTC time"},
        {entry(R"("id": 2, "time": "2010-05-01T00:00:00.000+02:00", "name": "x")"), "marker 2: \"time\" is no UTC time"},
        {entry(R"("id": 2, "time": "2010-02-30T00:00:00.000Z", "name": "x")"), "marker 2: \"time\" is no UTC time"},
        {entry(R"("id": 2, "time": "2010-05-01T00:00:00.000Z")"), "marker 2: \"name\" is no text"},
        {entry(R"("id": 2, "time": "2010-05-01T00:00:00.000Z", "name": 5)"), "marker 2: \"name\" is no text"},
        {entry(R"("id": 2, "time": "2010-05-01T00:00:00.000Z", "name": "")"), "marker 2: a marker needs a name"},
        {entry(R"("id": 2, "time": "2010-05-01T00:00:00.000Z", "name": "a\nb")"), "marker 2: a marker's name is one line"},
        {entry(R"("id": 2, "time": "2010-05-01T00:00:00.000Z", "name": "x", "note": [])"), "marker 2: \"note\" is no text"},
        {entry(R"("id": 2, "time": "2010-05-01T00:00:00.000Z", "name": "x", "changed": "yesterday")"),
         "marker 2: \"changed\" is no UTC time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        try {
            ReadMarkersJson(c.json);
            // Reached only when the bad text was read without an error; the loop then goes on to
            // the next case.
            ADD_FAILURE() << "read";
        } catch (const MarkersFileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.why), std::string::npos) << error.what();
        }
    }
}

TEST(MarkersTest, TheFileLiesBesideTheCsvAndIsReplacedWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString csv = dir.filePath("press-1.csv");
    const QString path = MarkersFilePath(csv);
    EXPECT_EQ(path, dir.filePath("press-1.csv.markers.json"));
    EXPECT_TRUE(LoadMarkersFile(path).empty()) << "no file: no markers";

    SaveMarkersFile(path, Two());
    EXPECT_EQ(LoadMarkersFile(path), Two());
    // A link to the file as it was keeps it: the new one is another file renamed over it,
    // never the old one written over in place, so a reader never sees half of it.
    const QString before = dir.filePath("before.json");
    // A hard link gives the same file a second name. Had the save written in place, both names
    // would show the new content; with a rename, this one still holds the two old markers.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(before).constData()), 0);
    SaveMarkersFile(path, {Two()[1]});
    EXPECT_EQ(LoadMarkersFile(path), std::vector<Marker>{Two()[1]});
    EXPECT_EQ(LoadMarkersFile(before), Two());
    // The two are the markers file and the link, as the CSV itself was never made. Hidden files
    // are counted so that a leftover under a dotted name shows too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";

    // Damaged: refused naming the file, and left as it is.
    QFile damaged(path);
    // Written in place on purpose, to leave JSON that breaks off in the middle of a marker.
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("{\"markers\": [{\"id\": 1,");
    damaged.close();
    try {
        LoadMarkersFile(path);
        ADD_FAILURE() << "read";
    } catch (const MarkersFileError& error) {
        EXPECT_NE(std::string(error.what()).find("press-1.csv.markers.json': no JSON"), std::string::npos) << error.what();
    }
    // The 22 bytes are the broken text just written, so the failed load neither emptied nor
    // rewrote the file.
    EXPECT_EQ(QFileInfo(path).size(), 22);
}

}  // namespace

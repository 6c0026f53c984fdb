// --find as its own process without a display: the hits of a saved CSV of the hand-worked
// table as lines and as JSON, in the zone asked for, within a range, its exit statuses, and
// the command lines it refuses.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "cli/CommandLine.h"
#include "headless/ClientRun.h"
#include "records/FindFixture.h"

namespace {

namespace fx = find_fixture;

using client_run::Outcome;
using client_run::RunClient;

// Each test runs the client as its own process on files saved in SetUp: the fixture's table as CSV
// and a channels file that names two channels. Find builds the command line, and the tests compare
// standard output, standard error and exit status. Command-line refusals are tested in process
// through ParseCommandLine further down.
class FindProgramTest : public client_run::SavedCsvTest {
protected:
    void SetUp() override
    {
        SaveCsv(fx::Fill);
        QFile ini(Path("channels.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // CounterValue2 is shown as raw * 0.5 + 10 in h, so a raw 850 reads 435.0 and 851 reads
        // 435.5. The expected texts below depend on these names and figures.
        ini.write("[Inputs.3]\nname=Valve 3\n[CounterValue2]\nname=Pump 1 runtime\nunit=h\nscale=0.5\noffset=10\n");
    }
    Outcome Find(const char* expression, QStringList more = {}) const
    {
        return RunClient(QStringList{"--open", Path("fixture.csv"), "--channels", Path("channels.ini"), "--find",
                                     QString::fromUtf8(expression)} +
                         more);
    }
};

TEST_F(FindProgramTest, ALinePerHitWithItsTimeInTheZoneItsNumberAndItsValues)
{
    // A step is shown with the time and number of the data set it arrives at, a gap with those of
    // the data set before it: data set 1 at 01:00:00 and the next at 03:00:00 give 7200 s. Above
    // means crossing the limit, so 435.0 to 435.5 is a hit for 435. New York's -04:00 moves
    // 03:00:20 UTC to the evening before. A channel can be given by its id or by its name from the
    // channels file.
    const struct {
        const char* expression;
        const char* zone;
        const char* out;
    } cases[] = {
        {"Inputs.3 rises", "Europe/Berlin",
         "2010-05-01T05:00:00.000+02:00 data set 2: Valve 3 0 -> 1\n"
         "2010-05-01T06:31:30.000+02:00 data set 12: Valve 3 0 -> 1\n"},
        {"Valve 3 rises", "UTC",
         "2010-05-01T03:00:00.000+00:00 data set 2: Valve 3 0 -> 1\n"
         "2010-05-01T04:31:30.000+00:00 data set 12: Valve 3 0 -> 1\n"},
        {"Inputs.3 falls", "America/New_York", "2010-04-30T23:00:20.000-04:00 data set 4: Valve 3 1 -> 0\n"},
        {"Pump 1 runtime above 435", "UTC",
         "2010-05-01T03:00:20.000+00:00 data set 4: Pump 1 runtime 435.0 -> 435.5 h\n"
         "2010-05-01T04:30:50.000+00:00 data set 8: Pump 1 runtime 59.5 -> 435.5 h\n"},
        {"gap > 1h", "UTC",
         "2010-05-01T01:00:00.000+00:00 data set 1: gap of 7200 s\n"
         "2010-05-01T03:00:50.000+00:00 data set 7: gap of 5400 s\n"},
        {"Alarms rises", "UTC",
         "2010-05-01T03:00:40.000+00:00 data set 6: Alarms 0x00000000 -> 0x80000000\n"
         "2010-05-01T03:00:50.000+00:00 data set 7: Alarms 0x80000000 -> 0x80000001\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        // The zone is given in each case so that the expected times do not depend on the machine's
        // own.
        const Outcome outcome = Find(c.expression, {"--time-zone", c.zone});
        EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
        EXPECT_EQ(outcome.out, c.out);
    }
}

TEST_F(FindProgramTest, TheJsonObjectListsEveryHitWithItsFigures)
{
    const Outcome rate = Find("CounterValue0 rate above 30/min", {"--json", "--time-zone", "UTC"});
    ASSERT_EQ(rate.exitStatus, 0) << rate.err;
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(rate.out), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << rate.out;
    EXPECT_EQ(json["expression"].toString(), "CounterValue0 rate above 30/min");
    EXPECT_EQ(json["count"].toInt(), 3);
    const QJsonArray hits = json["hits"].toArray();
    ASSERT_EQ(hits.size(), 3);
    // The rate is the step divided by the time since the data set before, in ms, scaled to a
    // minute: 10 in 10250 ms is about 58.5, 2974 in 5400000 ms about 33.0, just over the limit of
    // 30, and 99 in 10 s is 594. Values are compared as text, the rate as a number.
    const struct {
        int dataSet;
        const char* time;
        const char* before;
        const char* after;
        double rate;
    } expected[] = {
        {5, "2010-05-01T03:00:30.250+00:00", "5", "15", 10 * 60000.0 / 10250},
        {8, "2010-05-01T04:30:50.000+00:00", "26", "3000", 2974 * 60000.0 / 5400000},
        {12, "2010-05-01T04:31:30.000+00:00", "1", "100", 99 * 6.0},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject hit = hits[i].toObject();
        EXPECT_EQ(hit["data_set"].toInt(), expected[i].dataSet);
        EXPECT_EQ(hit["time"].toString(), expected[i].time);
        EXPECT_EQ(hit["subject"].toString(), "CounterValue0");
        EXPECT_EQ(hit["before"].toString(), expected[i].before);
        EXPECT_EQ(hit["after"].toString(), expected[i].after);
        EXPECT_DOUBLE_EQ(hit["rate"].toDouble(), expected[i].rate);
        EXPECT_EQ(hit["per"].toString(), "min");
    }

    const Outcome gap = Find("gap > 1h", {"--json", "--time-zone", "UTC"});
    ASSERT_EQ(gap.exitStatus, 0) << gap.err;
    const QJsonArray gaps = QJsonDocument::fromJson(QByteArray::fromStdString(gap.out)).object()["hits"].toArray();
    ASSERT_EQ(gaps.size(), 2);
    EXPECT_EQ(gaps[0].toObject()["data_set"].toInt(), 1);
    EXPECT_EQ(gaps[0].toObject()["gap_seconds"].toDouble(), 7200.0);
    EXPECT_EQ(gaps[1].toObject()["gap_seconds"].toDouble(), 5400.0);
    EXPECT_FALSE(gaps[0].toObject().contains("before"));

    // Finding nothing still writes a whole object, with count 0 and an empty array, so a reader of
    // the JSON needs no special case; the exit status 1 tells the same.
    const Outcome none = Find("Outputs.0 changes", {"--json"});
    EXPECT_EQ(none.exitStatus, 1);
    const QJsonObject empty = QJsonDocument::fromJson(QByteArray::fromStdString(none.out)).object();
    EXPECT_EQ(empty["count"].toInt(), 0);
    EXPECT_TRUE(empty["hits"].toArray().isEmpty());
}

TEST_F(FindProgramTest, ExitStatusSaysWhetherAnythingWasFound)
{
    // 0 means hits, 1 no hits and 64 an expression that cannot be used. The limit itself is no
    // hit: the longest gap is 7200 s, so gap > 2h finds nothing.
    const struct {
        const char* expression;
        QStringList more;
        int status;
        bool out;          // anything on standard output
        const char* err;   // in standard error, "" for nothing
    } cases[] = {
        {"Inputs.3 changes", {}, 0, true, ""},
        {"Outputs.0 changes", {}, 1, false, ""},
        {"gap > 2h", {}, 1, false, ""},
        {"Inputs.33 rises", {}, 64, false, "--find 'Inputs.33 rises': unknown channel 'Inputs.33'"},
        {"CounterValue0 rate above 20", {}, 64, false, "a rate needs a time unit"},
        {"Inputs.3 rises", {"--start", "2010-05-02", "--stop", "2010-05-03"}, 1, false, "the range holds no data set"},
        // A bad expression is told even when the range is empty.
        {"Nothing rises", {"--start", "2010-05-02", "--stop", "2010-05-03"}, 64, false, "unknown channel 'Nothing'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        const Outcome outcome = Find(c.expression, c.more);
        EXPECT_EQ(outcome.exitStatus, c.status) << outcome.err;
        EXPECT_EQ(!outcome.out.empty(), c.out) << outcome.out;
        // Without an expected text only the word error is ruled out, so other output on standard
        // error does not fail the case.
        if (*c.err)
            EXPECT_NE(outcome.err.find(c.err), std::string::npos) << outcome.err;
        else
            EXPECT_EQ(outcome.err.find("error"), std::string::npos) << outcome.err;
    }
    // A file that cannot be read shares exit status 1 with a search without hits; the error line
    // is what tells them apart.
    const Outcome missing = RunClient({"--open", Path("missing.csv"), "--find", "Inputs.3 rises"});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("error: "), std::string::npos);
}

// The file's range by the local times it shows (+02:00): data set 2 at 05:00:00 starts it, so
// its rise from data set 1, outside, is no hit.
TEST_F(FindProgramTest, StartAndStopKeepTheStepsWithinTheRange)
{
    // --time-zone changes how times are written, not how the range is read: 05:00:00 is 03:00:00
    // UTC here. Read as UTC it would lie after data set 12 at 04:31:30 and leave no hit at all.
    const Outcome outcome = Find("Inputs.3 rises", {"--start", "2010-05-01T05:00:00", "--time-zone", "UTC"});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "2010-05-01T04:31:30.000+00:00 data set 12: Valve 3 0 -> 1\n");
    // The stop is 03:00:50 UTC, the time of data set 7. That data set is in the range, but its gap
    // ends at data set 8, 5400 s later, so only the first gap counts.
    const Outcome gap =
        Find("gap > 1h", {"--start", "2010-05-01", "--stop", "2010-05-01T05:00:50", "--time-zone", "UTC"});
    ASSERT_EQ(gap.exitStatus, 0) << gap.err;
    EXPECT_EQ(gap.out, "2010-05-01T01:00:00.000+00:00 data set 1: gap of 7200 s\n") << "the second gap ends past the stop";
}

TEST(FindCommandLineTest, FindNeedsDataToReadAndGoesWithNoOtherRun)
{
    // ParseCommandLine takes the whole argument list, program name first, so the name is put in
    // front here.
    const auto parse = [](QStringList arguments) {
        arguments.prepend(QStringLiteral("kalvex_logger_client"));
        return ParseCommandLine(arguments);
    };
    const CommandLine opened =
        parse({"--open", "f.csv", "--find", "gap > 1h", "--json", "--start", "2010-05-01", "--time-zone", "UTC"});
    ASSERT_EQ(opened.error, "");
    EXPECT_EQ(opened.options.find, "gap > 1h");
    EXPECT_TRUE(opened.options.json);
    const CommandLine archived = parse({"--archive", "a.db", "--device", "press", "--find", "Alarms rises"});
    ASSERT_EQ(archived.error, "");
    EXPECT_EQ(archived.options.utcOffset, "0") << "an archive's range is read in UTC unless told";

    // The texts are compared whole. An archive without a device is refused with the same words as
    // no source at all, since --archive needs --device with it.
    const struct {
        QStringList arguments;
        const char* error;
    } refused[] = {
        {{"--find", "gap > 1h"}, "--find needs --open FILE, or --archive and --device."},
        {{"--archive", "a.db", "--find", "gap > 1h"}, "--find needs --open FILE, or --archive and --device."},
        {{"--open", "f.csv", "--find", "gap > 1h", "--stats"}, "--stats writes the figures of saved data sets: it cannot go with --find."},
        {{"--open", "f.csv", "--find", "gap > 1h", "--export", "o.csv"}, "--find searches saved data sets: it cannot go with --export."},
        {{"--open", "f.csv", "--find", "gap > 1h", "--chart", "o.png"}, "--find searches saved data sets: it cannot go with --chart."},
        {{"--archive", "a.db", "--device", "p", "--find", "x", "--headless"}, "--find searches saved data sets: it cannot go with --headless."},
        {{"--open", "f.csv", "--find", "gap > 1h", "--utc-offset", "2"}, "--open shows a saved CSV file without connecting: it cannot go with --utc-offset."},
        {{"--open", "f.csv", "--find"}, "Missing value after '--find'."},
    };
    for (const auto& c : refused)
        EXPECT_EQ(parse(c.arguments).error, c.error) << c.arguments.join(' ').toStdString();
}

}  // namespace

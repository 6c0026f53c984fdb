// --stats as its own process without a display: the figures of a saved CSV of the hand-worked
// table as text and as JSON, a range cut by the local times the file shows, and the ranges
// and command lines it refuses.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "headless/ClientRun.h"
#include "cli/CommandLine.h"
#include "cli/StatsCommand.h"
#include "records/StatisticsFixture.h"

namespace {

namespace fx = statistics_fixture;

using client_run::Outcome;
using client_run::RunClient;

// Runs --stats on a CSV saved from a fixed table of twelve data sets, with a counter wrap, a
// counter reset and one gap of four days, and compares text and JSON with figures worked out by
// hand. SetUp saves the file before each test of the class, and RunClient returns the program's
// status and output. The last two tests need no process: they call the command-line parser and the
// row search directly. Across the tests, counter rates are taken over the whole duration including
// the gap, while the time a bit is on and its share leave the gap out.
class StatsProgramTest : public client_run::SavedCsvTest {
protected:
    void SetUp() override { SaveCsv(fx::Fill); }
};

// One line of the text, found by how it starts, its cells split at runs of blanks.
std::vector<std::string> Cells(const std::string& text, const std::string& start)
{
    // The leading line break ties the match to the start of a line. Callers end `start` with a
    // blank, so "Inputs.3 " does not find Inputs.30.
    const size_t at = text.find("\n" + start);
    // No such line gives no cells, which then differs from any expected row.
    if (at == std::string::npos)
        return {};
    // Takes the line without its breaks; on a last line without one, the length becomes huge and
    // substr stops at the end of the text.
    const std::string line = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    std::vector<std::string> cells;
    size_t from = 0;
    while (from < line.size()) {
        // Two blanks end a cell and a single one belongs to it, so "wrapped at data set 4" stays
        // whole.
        const size_t end = line.find("  ", from);
        cells.push_back(line.substr(from, end - from));
        if (end == std::string::npos)
            break;
        // Blanks at the end of the line give npos here, which ends the loop without an empty cell.
        from = line.find_first_not_of(' ', end);
    }
    return cells;
}

TEST_F(StatsProgramTest, TheTextHasTheRangeAndATablePerKindOfChannel)
{
    const Outcome outcome = RunClient({"--open", Path("fixture.csv"), "--stats", "--time-zone", "Europe/Berlin"});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    // Everything before the first blank line, with its last line break. Without a blank line, npos
    // + 1 is 0 and the comparison is with an empty text, so it fails.
    EXPECT_EQ(outcome.out.substr(0, outcome.out.find("\n\n") + 1),
              "First:     2010-05-01T03:00:00.000+02:00\n"
              "Last:      2010-05-05T03:00:11.000+02:00\n"
              "Duration:  345611.000 s\n"
              "Data sets: 12\n"
              "Gaps:      1, 345600.000 s\n");
    // The delta of 66 goes through the wrap: 6 counts from 4294967290 to 2^32, then 60 more. The
    // rate is 66 counts over the full 345611 s, or 0.687 per hour.
    const std::vector<std::string> wrapped = {"CounterValue0", "CounterValue0", "2", "4294967295", "1073741841.92",
                                              "4294967290", "60", "66", "0.687478118463", "wrapped at data set 4"};
    EXPECT_EQ(Cells(outcome.out, "CounterValue0 "), wrapped);
    // On throughout, yet 11.000 s and not 345611: the 345600 s of the gap count neither as on nor
    // as off. For Outputs.0 likewise, 6 s of 11 give 0.545.
    EXPECT_EQ(Cells(outcome.out, "Inputs.3 "),
              (std::vector<std::string>{"Inputs.3", "Inputs.3", "11.000", "1", "0", "0"}));
    EXPECT_EQ(Cells(outcome.out, "Outputs.0 "),
              (std::vector<std::string>{"Outputs.0", "Outputs.0", "6.000", "0.545454545455", "5", "6"}));
    EXPECT_NE(outcome.out.find("\nCounters\n"), std::string::npos);
    EXPECT_NE(outcome.out.find("\nBits\n"), std::string::npos);
}

TEST_F(StatsProgramTest, TheJsonObjectHoldsEveryFigureInTheChannelsUnits)
{
    QFile ini(Path("press.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Scale and offset both apply to values, so raw 100 shows as 60, but a difference takes the
    // scale alone. The limits are in the scaled unit, too.
    ini.write("[CounterValue1]\nname=Strokes\nunit=kst\nscale=0.5\noffset=10\nlow=20\nhigh=74\n[Alarms.0]\nshown=false\n");
    ini.close();
    const Outcome outcome = RunClient({"--open", Path("fixture.csv"), "--stats", "--json", "--channels", Path("press.ini"),
                                       "--time-zone", "Europe/Berlin"});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(outcome.out), &error).object();
    // Checked before the figures are read, since a text that does not parse gives an empty object
    // and a flood of misleading failures.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << outcome.out;

    const QJsonObject range = json["range"].toObject();
    EXPECT_EQ(range["first"].toString(), "2010-05-01T03:00:00.000+02:00");
    EXPECT_EQ(range["last"].toString(), "2010-05-05T03:00:11.000+02:00");
    EXPECT_EQ(range["seconds"].toDouble(), 345611.0);
    EXPECT_EQ(json["count"].toInt(), 12);
    const QJsonObject gaps = json["gaps"].toObject();
    EXPECT_EQ(gaps["count"].toInt(), 1);
    EXPECT_EQ(gaps["seconds"].toDouble(), 345600.0);
    // The length of step above which a gap is counted, in seconds.
    EXPECT_EQ(gaps["longer_than_seconds"].toDouble(), 5.0);

    const QJsonObject channels = json["channels"].toObject();
    // A channel hidden by the channels file is left out entirely, not listed with empty figures.
    EXPECT_EQ(channels.size(), ChannelCount - 1) << "Alarms.0 is not shown";
    EXPECT_FALSE(channels.contains("Alarms.0"));
    const QJsonObject strokes = channels["CounterValue1"].toObject();
    // The counter climbs from 60 to 85, falls to 15 at the reset and climbs to 40: 25 and 25 make
    // the delta of 50, and the fall itself takes nothing away. The rate divides by the 11 s of
    // recording plus the gap.
    const struct {
        const char* key;
        double value;
    } figures[] = {{"min", 15}, {"max", 85}, {"mean", 50}, {"first", 60}, {"last", 40}, {"delta", 50},
                   {"rate_per_hour", 50 * 3600000.0 / (11000 + fx::GapMs)}, {"wraps", 0}, {"resets", 1}};
    for (const auto& figure : figures)
        EXPECT_DOUBLE_EQ(strokes[figure.key].toDouble(), figure.value) << figure.key;
    EXPECT_EQ(strokes["name"].toString(), "Strokes");
    EXPECT_EQ(strokes["unit"].toString(), "kst");
    // An index beyond the array gives an undefined value, so a missing fall fails the checks below
    // and does not crash the test.
    const QJsonObject reset = strokes["falls"].toArray().at(0).toObject();
    EXPECT_EQ(reset["kind"].toString(), "reset");
    // Data sets are counted from 1 here, as in the text output.
    EXPECT_EQ(reset["data_set"].toInt(), 7);
    // 75, 80, 85 above 74, straight on across the gap to 15 below 20: one excursion.
    const QJsonObject limits = strokes["limits"].toObject();
    EXPECT_EQ(limits["low"].toDouble(), 20);
    EXPECT_EQ(limits["high"].toDouble(), 74);
    EXPECT_EQ(limits["excursions"].toInt(), 1);
    EXPECT_EQ(limits["above_seconds"].toDouble(), 2.25);
    EXPECT_EQ(limits["below_seconds"].toDouble(), 1.0);
    // The sum of both sides, 2.25 and 1.0; the gap between 85 and 15 adds no time to either.
    EXPECT_EQ(limits["beyond_seconds"].toDouble(), 3.25);
    // The key is absent, not zero, for a channel without limits.
    EXPECT_FALSE(channels["CounterValue2"].toObject().contains("limits"));
    const QJsonObject wrap = channels["CounterValue0"].toObject()["falls"].toArray().at(0).toObject();
    EXPECT_EQ(wrap["kind"].toString(), "wrapped");
    EXPECT_EQ(wrap["data_set"].toInt(), 4);
    // A double holds every 32-bit integer exactly, so plain equality is right.
    EXPECT_EQ(channels["CounterValue0"].toObject()["max"].toDouble(), 4294967295.0);

    const QJsonObject alarm = channels["Alarms.31"].toObject();
    EXPECT_EQ(alarm["on_seconds"].toDouble(), 3.25);
    // The share's divisor is the 11000 ms outside the gap: 3250 / 11000 is about 0.295.
    EXPECT_DOUBLE_EQ(alarm["share"].toDouble(), 3250.0 / 11000);
    EXPECT_EQ(alarm["rising"].toInt(), 1);
    EXPECT_EQ(alarm["falling"].toInt(), 1);
    EXPECT_EQ(channels["Inputs.3"].toObject()["share"].toDouble(), 1.0);
}

TEST_F(StatsProgramTest, StartAndStopCutTheFileByTheLocalTimesItShows)
{
    // 2010-05-01T03:00:02.250 local is data set 3; the stop's whole second takes in 03:00:04.500.
    const Outcome before = RunClient({"--open", Path("fixture.csv"), "--stats", "--json", "--time-zone", "Europe/Berlin", "--start", "2010-05-01T03:00:02",
                                "--stop", "2010-05-01T03:00:04"});
    ASSERT_EQ(before.exitStatus, 0) << before.err;
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(before.out)).object();
    // Data sets 3, 4 and 5.
    EXPECT_EQ(json["count"].toInt(), 3);
    EXPECT_EQ(json["range"].toObject()["first"].toString(), "2010-05-01T03:00:02.250+02:00");
    EXPECT_EQ(json["range"].toObject()["last"].toString(), "2010-05-01T03:00:04.500+02:00");
    EXPECT_EQ(json["gaps"].toObject()["count"].toInt(), 0);
    // The gap is found from all the file's steps, not from the three of the range.
    EXPECT_EQ(json["gaps"].toObject()["longer_than_seconds"].toDouble(), 5.0);
    // The wrap at data set 4 lies inside the range; its position in the file does not keep it from
    // being counted in a part.
    EXPECT_EQ(json["channels"].toObject()["CounterValue0"].toObject()["falls"].toArray().size(), 1);

    // Both days fall into the gap between 1 May and 5 May, so the range is valid but empty. That
    // is an error with status 1 and nothing on standard output, not a table of zeros.
    const Outcome none = RunClient({"--open", Path("fixture.csv"), "--stats", "--start", "2010-05-02", "--stop", "2010-05-04"});
    EXPECT_EQ(none.exitStatus, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("error: the range holds no data set"), std::string::npos) << none.err;
}

TEST_F(StatsProgramTest, AFileThatCannotBeReadEndsWithStatusOne)
{
    const Outcome outcome = RunClient({"--open", Path("missing.csv"), "--stats"});
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("error: "), std::string::npos);
}

TEST(StatsCommandLineTest, StatsNeedsDataToReadAndGoesWithNoOtherRun)
{
    // The parser expects the program's name first, as in argv, so the cases can leave it out. An
    // empty error means the line was accepted.
    const auto parse = [](QStringList arguments) {
        arguments.prepend(QStringLiteral("kalvex_logger_client"));
        return ParseCommandLine(arguments);
    };
    const CommandLine opened = parse({"--open", "f.csv", "--stats", "--json", "--start", "2010-05-01"});
    ASSERT_EQ(opened.error, "");
    EXPECT_TRUE(opened.options.stats && opened.options.json);
    // --utc-offset is accepted with an archive, though the same option is refused below beside
    // --open with a file.
    const CommandLine archived = parse({"--archive", "a.db", "--device", "press", "--stats", "--utc-offset", "2"});
    ASSERT_EQ(archived.error, "");
    EXPECT_TRUE(archived.options.stats);
    // --open without a file means the archive's device, so it may stand beside --archive.
    EXPECT_EQ(parse({"--archive", "a.db", "--device", "press", "--open", "--stats"}).error, "");

    // One message is reported per line. The case with --archive, --stats and --status also lacks
    // --device, and the conflict with --status is what it names. --start goes with --open only
    // when --stats is there, as the accepted line above shows.
    const struct {
        QStringList arguments;
        const char* error;
    } refused[] = {
        {{"--stats"}, "--stats needs --open FILE, or --archive and --device."},
        {{"--archive", "a.db", "--stats"}, "--stats needs --open FILE, or --archive and --device."},
        {{"--open", "f.csv", "--stats", "--export", "o.csv"}, "--stats writes the figures of saved data sets: it cannot go with --export."},
        {{"--open", "f.csv", "--stats", "--chart", "o.png"}, "--stats writes the figures of saved data sets: it cannot go with --chart."},
        {{"--archive", "a.db", "--stats", "--status"}, "--stats writes the figures of saved data sets: it cannot go with --status."},
        {{"--archive", "a.db", "--device", "p", "--stats", "--address", "127.0.0.1"}, "--stats writes the figures of saved data sets: it cannot go with --address."},
        {{"--open", "f.csv", "--stats", "--utc-offset", "2"}, "--open shows a saved CSV file without connecting: it cannot go with --utc-offset."},
        {{"--open", "f.csv", "--start", "2010-05-01"}, "--open shows a saved CSV file without connecting: it cannot go with --start."},
        {{"--open", "f.csv", "--json"}, "--json needs --status, --stats or --find."},
    };
    for (const auto& c : refused)
        EXPECT_EQ(parse(c.arguments).error, c.error) << c.arguments.join(' ').toStdString();
}

TEST(StatsCommandLineTest, ARangeOfAFileRunsFromTheFirstToTheLastRowWhoseLocalTimeLiesWithin)
{
    DataSetTable table;
    DataSetRecord row;
    // Local seconds 100, 7300 (3700 at +1 h), 300, 400.
    for (const auto& [secs, offset] : {std::pair{100u, 0}, std::pair{3700u, 1}, std::pair{300u, 0}, std::pair{400u, 0}}) {
        row.TimeSecs = secs;
        table.Append(row, offset);
    }
    using Rows = std::optional<std::pair<size_t, size_t>>;
    // The extreme values stand for a range without a start or a stop. Row numbers count from 0.
    EXPECT_EQ(RowsWithinLocal(table, INT64_MIN, INT64_MAX), Rows({0, 3}));
    // Both bounds are inclusive: rows at exactly 100 and 400 belong to the range.
    EXPECT_EQ(RowsWithinLocal(table, 100, 400), Rows({0, 3}));
    // Only 300 lies within; 7300 in row 1 does not, so the range begins at row 2.
    EXPECT_EQ(RowsWithinLocal(table, 101, 399), Rows({2, 2}));
    // Row 1 at 7300 opens the range and row 3 at 400 closes it, though 400 is the smaller time.
    EXPECT_EQ(RowsWithinLocal(table, 300, 7300), Rows({1, 3}));
    EXPECT_EQ(RowsWithinLocal(table, 7300, 7300), Rows({1, 1}));
    EXPECT_EQ(RowsWithinLocal(table, 100, 300), Rows({0, 2})) << "row 1 lies between two rows within";
    // No row within is told apart from a range of one row, which has equal ends as above.
    EXPECT_EQ(RowsWithinLocal(table, 401, 500), std::nullopt);
    EXPECT_EQ(RowsWithinLocal(table, 0, 99), std::nullopt);
}

}  // namespace

// The program's options: what each one sets, what is refused, and how they fill the window.
#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/components/Application.h"
#include "platform/runtime/Clock.h"
#include "cli/CommandLine.h"
#include "cli/CommandLineHelp.h"
#include "simulator/lib/SimulatorCommandLine.h"
#include "support/TextLines.h"
#include "ui/Unit1.h"

namespace {

// The parser expects the program's own path as the first argument, as main receives it, so the
// cases below list just what a user types after it. The list comes by value: prepending to it
// leaves the caller's list as it was, which matters where a test parses the same list twice.
CommandLine Parse(QStringList arguments)
{
    arguments.prepend(QStringLiteral("/opt/kalvex/kalvex_logger_client"));
    return ParseCommandLine(arguments);
}

// Puts the six texts in the order day, month, year, hour, minute, second, so that one comparison
// covers them and a failure prints the whole moment. The expected vectors in the tests below are
// written in this order.
std::vector<std::string> Fields(const DateTimeFields& f)
{
    return {f.day, f.month, f.year, f.hour, f.minute, f.second};
}

// The split looks for the separators and leaves the parts as they are, even empty or senseless
// ones. In "..  ::" the first blank ends the date, so the second blank belongs to the time and
// becomes the hour " ", with empty minute and second.
TEST(SplitDateTimeTextTest, SplitsIntoTheSixFieldTextsUnchecked)
{
    const struct {
        const char* text;
        std::vector<std::string> fields;
    } cases[] = {
        {"1.5.2010 0:0:0", {"1", "5", "2010", "0", "0", "0"}},
        {"31.12.1999 23:59:59", {"31", "12", "1999", "23", "59", "59"}},
        // Not checked: the window's own conversion reports what it cannot read.
        {"x.13.-1 99:a:", {"x", "13", "-1", "99", "a", ""}},
        {"..  ::", {"", "", "", " ", "", ""}},
        // Only the first blank separates date and time.
        {"1.5.2010 0:0:0 1", {"1", "5", "2010", "0", "0", "0 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto fields = SplitDateTimeText(c.text);
        // This must stop the test, since the next line reads through the optional.
        ASSERT_TRUE(fields.has_value());
        EXPECT_EQ(Fields(*fields), c.fields);
    }
}

// The number of parts must fit exactly: three around dots, one blank, three around colons. "
// 1.5.2010 0:0:0" fails because its leading blank already counts as the separator and leaves an
// empty date. "2010-05-01 00:00:00" fails here for want of dots, although --start and --stop do
// take ISO forms: those are read apart from this split.
TEST(SplitDateTimeTextTest, RefusesTextsThatDoNotSplitIntoSixParts)
{
    for (const char* text : {"", "1.5.2010", "1.5.2010T0:0:0", "1.5 0:0:0", "1.5.2010.1 0:0:0", "1.5.2010 0:0",
                             "1.5.2010 0:0:0:0", "2010-05-01 00:00:00", " 1.5.2010 0:0:0"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(SplitDateTimeText(text).has_value());
    }
}

TEST(ParseCommandLineTest, NoArgumentsLeaveEverythingAsDesigned)
{
    const CommandLine commandLine = Parse({});
    EXPECT_TRUE(commandLine.error.empty());
    EXPECT_FALSE(commandLine.helpRequested);
    const ClientOptions& options = commandLine.options;
    EXPECT_FALSE(options.headless);
    // These members are optionals, so this asks whether they were set and not what they hold. An
    // unset option is what later lets PrefillForm leave the window's field alone.
    EXPECT_FALSE(options.address || options.port || options.start || options.stop || options.utcOffset ||
                 options.csvPath);
}

TEST(ParseCommandLineTest, ReadsEveryOptionAsGiven)
{
    const CommandLine commandLine =
        Parse({"--headless", "--address", "127.0.0.1", "--port=049153", "--start", "1.5.2010 0:0:0", "--stop",
               "20.5.2010 14:5:9", "--utc-offset", "-3", "--csv", "out dir/records.csv"});
    ASSERT_TRUE(commandLine.error.empty()) << commandLine.error;
    const ClientOptions& options = commandLine.options;
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.address, "127.0.0.1");
    EXPECT_EQ(options.port, "049153");  // decimal, leading zeros and all: no octal for a port
    // Both ends must be there before they are dereferenced below.
    ASSERT_TRUE(options.start && options.stop);
    EXPECT_EQ(Fields(*options.start), (std::vector<std::string>{"1", "5", "2010", "0", "0", "0"}));
    EXPECT_EQ(Fields(*options.stop), (std::vector<std::string>{"20", "5", "2010", "14", "5", "9"}));
    EXPECT_EQ(options.utcOffset, "-3");
    // A typed number is kept apart from the machine's own offset, which a headless run takes when
    // the option is left out.
    EXPECT_FALSE(options.utcOffsetLocal);
    EXPECT_EQ(options.csvPath, "out dir/records.csv");
}

// The expected texts are fragments of the message, so its wording may change around them. The year
// in "1.5.20100" has five digits; "1.5.2010" alone would be taken as a whole day.
TEST(ParseCommandLineTest, RefusesWhatItCannotRead)
{
    const struct {
        QStringList arguments;
        const char* errorPart;
    } cases[] = {
        {{"--csv"}, "--csv"},
        {{"--bogus"}, "bogus"},
        {{"--headless", "extra"}, "'extra'"},
        {{"--start", "1.5.20100"}, "--start '1.5.20100' is not of the form"},
        {{"--stop", "20.5.2010 14:5"}, "--stop '20.5.2010 14:5'"},
        {{"--headless", "--address", "127.0.0.1", "--chart-all-bits"}, "--chart-all-bits needs --chart"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CommandLine commandLine = Parse(c.arguments);
        EXPECT_NE(commandLine.error.find(c.errorPart), std::string::npos) << commandLine.error;
        // A refusal must not look like a request for help as well.
        EXPECT_FALSE(commandLine.helpRequested);
    }
}

// Parses `arguments`: with an `error`, checks that they are refused with a text holding it
// and gives nothing; without, checks that they are taken and gives the parse.
std::optional<CommandLine> AcceptedOrRefused(const QStringList& arguments, const char* error)
{
    // Shared by the table tests whose cases hold either an error or the expected values. An empty
    // `error` stands for an accepted case; it must not be null, because its first character is
    // read.
    const CommandLine commandLine = Parse(arguments);
    if (*error) {
        EXPECT_NE(commandLine.error.find(error), std::string::npos) << commandLine.error;
        // Nothing is left to check for a refused case, so the caller goes on to its next one.
        return std::nullopt;
    }
    EXPECT_EQ(commandLine.error, "");
    // EXPECT does not end the function, so a parse refused against expectation also gives nothing
    // back. The failure is recorded by then, and the caller does not go on to check options that
    // were never filled.
    return commandLine.error.empty() ? std::optional<CommandLine>(commandLine) : std::nullopt;
}

// --time-zone: UTC, local (the machine's) or a name the system knows, for a chart; anything
// else is refused naming the option and what to write.
TEST(ParseCommandLineTest, TimeZoneIsUtcLocalOrAnIanaName)
{
    // TZ belongs to the whole process, so its state is noted before it is changed. Whether it was
    // set is kept separately because an empty TZ is not the same as none.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    const QByteArray before = qgetenv("TZ");
    // A known zone makes the answer for "local" the same on whatever machine runs the test.
    qputenv("TZ", "Asia/Tokyo");
    // A command line that --time-zone may join. The cases append to copies of it, so it still
    // lacks the option when it is parsed by itself after the loop.
    const QStringList chart{"--open", "saved.csv", "--chart", "a.svg"};
    // "UTC+02:00" is refused although it begins with an accepted word: an offset is not a zone's
    // name. An empty value is refused too and does not count as the option left out.
    const struct {
        QStringList arguments;
        const char* zone;   // its name when accepted
        const char* error;  // "": accepted
    } cases[] = {
        {QStringList(chart) << "--time-zone" << "UTC", "UTC", ""},
        {QStringList(chart) << "--time-zone=local", "Asia/Tokyo", ""},
        {QStringList(chart) << "--time-zone" << "America/New_York", "America/New_York", ""},
        {QStringList{"--archive", "plant.db", "--device", "press-1", "--open", "--chart", "a.png", "--time-zone",
                     "Europe/Berlin"},
         "Europe/Berlin", ""},
        {QStringList(chart) << "--time-zone" << "Europe/Atlantis", nullptr,
         "--time-zone 'Europe/Atlantis' is not a time zone: write UTC, local or an IANA name such as Europe/Berlin."},
        {QStringList(chart) << "--time-zone" << "UTC+02:00", nullptr, "--time-zone 'UTC+02:00' is not a time zone"},
        {QStringList(chart) << "--time-zone" << "", nullptr, "--time-zone '' is not a time zone"},
        {{"--open", "saved.csv", "--time-zone", "UTC"}, nullptr, "--time-zone needs --chart, --stats or --find."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const auto commandLine = AcceptedOrRefused(c.arguments, c.error);
        if (!commandLine)
            continue;
        // Without a zone the next line would read through an empty optional.
        ASSERT_TRUE(commandLine->options.timeZone);
        EXPECT_EQ(commandLine->options.timeZone->Name().toStdString(), c.zone);
    }
    EXPECT_FALSE(Parse(chart).options.timeZone) << "without the option, the device's zone";
    if (hadZone)
        qputenv("TZ", before);
    else
        qunsetenv("TZ");
}

// An unknown option names the nearest one it may have meant, and only one that is near.
TEST(ParseCommandLineTest, AnUnknownOptionSuggestsTheNearest)
{
    // A suggestion needs a likely slip: swapped letters as in "prot", a missing one as in
    // "adress", or a shortened word as in "dev". "x" and "colour" get none, and valid options in
    // front of "bogus" do not alter its message.
    const struct {
        QStringList arguments;
        const char* error;
    } cases[] = {
        {{"--adress", "127.0.0.1"}, "Unknown option 'adress'. Did you mean --address?"},
        {{"--headles"}, "Unknown option 'headles'. Did you mean --headless?"},
        {{"--archvie", "plant.db"}, "Unknown option 'archvie'. Did you mean --archive?"},
        {{"--utcoffset", "2"}, "Unknown option 'utcoffset'. Did you mean --utc-offset?"},
        {{"--prot", "5000"}, "Unknown option 'prot'. Did you mean --port?"},
        {{"--dev", "press-1"}, "Unknown option 'dev'. Did you mean --device?"},
        {{"--headless", "--address", "127.0.0.1", "--bogus"}, "Unknown option 'bogus'."},
        {{"--x"}, "Unknown option 'x'."},
        {{"--colour"}, "Unknown option 'colour'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // The whole message is compared, so an unwanted suggestion fails the test just as a
        // missing one does.
        EXPECT_EQ(Parse(c.arguments).error, c.error);
    }
}

// --open without a file reads the archive: given as --open= or bare, at the end or before
// another option; a file after it is still a file. The archive's form needs its device and
// takes no option of a download.
TEST(ParseCommandLineTest, OpenWithoutAFileReadsTheArchive)
{
    // The two options the archive's form needs. Cases put --open before or after them on a copy,
    // to show that the order does not matter.
    const QStringList archive{"--archive", "plant.db", "--device", "press-1"};
    // What follows --open decides: "--chart" is another option and leaves --open bare, while "-"
    // and "saved.csv" are taken as its file. A file together with --archive is refused, since the
    // two name different sources.
    const struct {
        QStringList arguments;
        bool openArchive;
        const char* openPath;  // nullptr: none
        const char* error;     // "": accepted
    } cases[] = {
        {QStringList(archive) << "--open", true, nullptr, ""},
        {QStringList{"--open"} + archive, true, nullptr, ""},
        {QStringList{"--open="} + archive << "--export" << "-", true, nullptr, ""},
        {QStringList(archive) << "--open" << "--chart" << "a.png", true, nullptr, ""},
        {{"--open", "-", "--export", "out.csv"}, false, "-", ""},
        {{"--open", "saved.csv"}, false, "saved.csv", ""},
        {{"--open"}, false, nullptr,
         "--open without a file reads a device's data sets from the archive: it needs --archive and --device."},
        {{"--archive", "plant.db", "--open"}, false, nullptr, "it needs --archive and --device."},
        {QStringList(archive) << "--open" << "--headless", false, nullptr,
         "--open without a file shows archived data sets without connecting: it cannot go with --headless."},
        {QStringList(archive) << "--open" << "--address" << "127.0.0.1", false, nullptr, "cannot go with --address."},
        {QStringList(archive) << "--open" << "--status", false, nullptr, "cannot go with --status."},
        {QStringList(archive) << "--open" << "saved.csv", false, nullptr,
         "--open shows a saved CSV file without connecting: it cannot go with --archive."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const auto commandLine = AcceptedOrRefused(c.arguments, c.error);
        if (!commandLine)
            continue;
        // In the accepted cases the flag and the path exclude each other: reading the archive
        // leaves the path unset, and a path leaves the flag false.
        EXPECT_EQ(commandLine->options.openArchive, c.openArchive);
        // A null openPath must become an empty optional here, because a std::string cannot be made
        // from a null pointer.
        EXPECT_EQ(commandLine->options.openPath, c.openPath ? std::optional<std::string>(c.openPath) : std::nullopt);
    }
    // Without a window the range is read in the machine's time unless told otherwise.
    const CommandLine ranged = Parse(QStringList(archive) << "--open" << "--start" << "2010-05-01");
    ASSERT_EQ(ranged.error, "");
    EXPECT_TRUE(ranged.options.utcOffsetLocal);
    // A typed offset is kept as given and is not replaced by the machine's.
    EXPECT_EQ(Parse(QStringList(archive) << "--open" << "--utc-offset" << "-3").options.utcOffset, "-3");
}

// The options of collecting on a schedule: read as given, and refused with the option that
// is missing or the value that cannot be.
TEST(ParseCommandLineTest, ReadsAndChecksTheCollectingOptions)
{
    // Zero retries is a valid choice and differs from leaving the option out, which gives 2. The
    // delay is typed in seconds and kept in milliseconds: "0.25" becomes 250, and the default of
    // 30000 is half a minute.
    const CommandLine devices = Parse({"--devices", "d.txt", "--archive", "postgresql://k@127.0.0.1:5432/plant",
                                       "--retries", "0", "--retry-delay", "0.25", "--collector", "hall-2",
                                       "--archive-password-file", "/run/credentials/pw"});
    ASSERT_EQ(devices.error, "");
    EXPECT_EQ(devices.options.retries, 0);
    EXPECT_EQ(devices.options.retryDelayMs, 250);
    EXPECT_EQ(devices.options.collector, "hall-2");
    EXPECT_EQ(devices.options.archivePasswordFile, "/run/credentials/pw");
    EXPECT_EQ(Parse({"--devices", "d.txt", "--archive", "a.db"}).options.retries, 2);
    EXPECT_EQ(Parse({"--devices", "d.txt", "--archive", "a.db"}).options.retryDelayMs, 30000);
    const CommandLine status = Parse({"--archive", "a.db", "--status", "--json", "--stale", "1.5"});
    ASSERT_EQ(status.error, "");
    EXPECT_TRUE(status.options.status && status.options.json);
    // 1.5 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(status.options.staleHours, 1.5);

    // Two kinds of refusal: an option without the one it depends on, and a value out of range. For
    // --retries, -1 and 101 lie just outside the limits 0 and 100. --status takes neither --device
    // nor --devices, since it reports on all devices.
    const struct {
        QStringList arguments;
        const char* errorPart;
    } refused[] = {
        {{"--archive", "a.db", "--retries", "1"}, "--retries needs --devices"},
        {{"--archive", "a.db", "--headless", "--address", "127.0.0.1", "--collector", "x"}, "--collector needs --devices"},
        {{"--devices", "d.txt", "--archive", "a.db", "--retries", "-1"}, "--retries '-1' is not a number from 0 to 100"},
        {{"--devices", "d.txt", "--archive", "a.db", "--retries", "101"}, "from 0 to 100"},
        {{"--devices", "d.txt", "--archive", "a.db", "--retry-delay", "soon"}, "--retry-delay 'soon' is not a number"},
        {{"--devices", "d.txt", "--archive", "a.db", "--collector", ""}, "--collector needs a name"},
        {{"--status"}, "--status needs --archive"},
        {{"--archive-password-file", "pw"}, "--archive-password-file needs --archive"},
        {{"--archive", "a.db", "--json"}, "--json needs --status"},
        {{"--archive", "a.db", "--status", "--stale", "0"}, "--stale '0' is not a positive number of hours"},
        {{"--archive", "a.db", "--status", "--device", "p"}, "--status reads every device's downloads"},
        {{"--archive", "a.db", "--status", "--devices", "d.txt"}, "--status reads every device's downloads"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // The parse after << runs only when the check fails, to show the message that came
        // instead.
        EXPECT_NE(Parse(c.arguments).error.find(c.errorPart), std::string::npos) << Parse(c.arguments).error;
    }
}

// An address a script names must reach that host and no other: only four plain decimal
// parts pass; the message says why not, where the classic reading would go, what to write.
TEST(ParseCommandLineTest, AcceptsOnlyPlainDottedDecimalAddresses)
{
    for (const char* address : {"127.0.0.1", "192.168.1.10", "10.0.0.255", "0.0.0.0"}) {
        SCOPED_TRACE(address);
        const CommandLine commandLine = Parse({"--address", address});
        EXPECT_EQ(commandLine.error, "");
        EXPECT_EQ(commandLine.options.address, address);
    }
    const struct {
        const char* address;
        std::vector<std::string> parts;  // of the message, in order
    } refused[] = {
        {"127.0.0.010", {"a part with a leading zero (010)", "takes the address as 127.0.0.8", "such as 127.0.0.10."}},
        {"192.168.001.010", {"leading zero (001)", "as 192.168.1.8", "such as 192.168.1.10."}},
        {"127.1", {"two parts instead of four", "as 127.0.0.1", "such as 127.0.0.1."}},
        {"2130706433", {"one part instead of four", "as 127.0.0.1"}},
        {"0x7f.0.0.1", {"not a decimal number (0x7f)", "as 127.0.0.1"}},
        {"256.1.1.1", {"a part above 255 (256)", "write four decimal numbers 0-255"}},
        {"1.2.3.4.5", {"5 parts instead of four"}},
        {"1.2.3.", {"an empty part"}},
        {" 1.2.3.4", {"not a decimal number ( 1)"}},
        {"logger.example", {"not a decimal number (logger)"}},
        {"", {"no address given", "such as 192.168.1.10"}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.address);
        const std::string error = Parse({"--address", c.address}).error;
        size_t at = error.find(std::string("--address ") + c.address + ": not a plain dotted-decimal IPv4 address");
        // An empty address has a message of its own, so the general opening would not be found.
        if (c.address[0] == '\0')
            at = error.find("--address : no address given");
        // Position 0 means that the message begins with the option and the address as typed.
        EXPECT_EQ(at, 0u) << error;
        // Each search starts where the last part was found, which checks the order as well as the
        // presence. After a miss the position is npos and the remaining parts miss too, so the
        // first failure is the one to read.
        for (const std::string& part : c.parts) {
            at = error.find(part, at);
            EXPECT_NE(at, std::string::npos) << part << " in " << error;
        }
    }
}

TEST(ParseCommandLineTest, APortIsADecimalNumberFrom1To65535)
{
    // 1 and 65535 are the ends of the range.
    for (const char* port : {"1", "65535", "49153"})
        EXPECT_EQ(Parse({"--port", port}).error, "") << port;
    // 0 and 65536 lie just outside the range. 4294967297 is 2^32 + 1 and would pass as port 1 if
    // the number were cut to 32 bits. Signs and hexadecimal are refused even where the value would
    // fit.
    for (const char* port : {"0", "65536", "99999", "-1", "49x", "0x10", "+5", "", "4294967297"}) {
        SCOPED_TRACE(port);
        EXPECT_EQ(Parse({"--port", port}).error, std::string("--port ") + port + ": not a TCP port (1-65535)");
    }
}

// Beside the window's "D.M.Y h:m:s", a start or stop in ISO 8601 local time; a date alone
// is the whole day.
TEST(ParseCommandLineTest, StartAndStopTakeIso8601)
{
    // A date alone depends on its side: as start it means 0:0:0, as stop 23:59:59. A time without
    // seconds gets 0 on both sides, so a stop of "09:05" ends at 9:05:00 and not at 9:05:59.
    // Leading zeros are dropped on the way: "01.05.2010 08:00" gives "1", "5" and "8".
    const struct {
        const char* start;
        const char* stop;
        std::vector<std::string> startFields, stopFields;
    } cases[] = {
        {"2010-05-01T08:00:00", "2010-05-01T17:30:15", {"1", "5", "2010", "8", "0", "0"},
         {"1", "5", "2010", "17", "30", "15"}},
        {"2010-05-01 08:00", "2010-05-01 09:05", {"1", "5", "2010", "8", "0", "0"}, {"1", "5", "2010", "9", "5", "0"}},
        {"2010-05-01", "2010-05-31", {"1", "5", "2010", "0", "0", "0"}, {"31", "5", "2010", "23", "59", "59"}},
        {"2012-02-29", "2012-02-29", {"29", "2", "2012", "0", "0", "0"}, {"29", "2", "2012", "23", "59", "59"}},
        {"1.5.2010 0:0:0", "2010-05-01", {"1", "5", "2010", "0", "0", "0"}, {"1", "5", "2010", "23", "59", "59"}},
        // A date alone in the window's form is the whole day as the ISO date is.
        {"1.5.2010", "31.5.2010", {"1", "5", "2010", "0", "0", "0"}, {"31", "5", "2010", "23", "59", "59"}},
        {"01.05.2010 08:00", "1.5.2010 9:05", {"1", "5", "2010", "8", "0", "0"}, {"1", "5", "2010", "9", "5", "0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " to " + c.stop);
        const CommandLine commandLine = Parse({"--start", c.start, "--stop", c.stop});
        ASSERT_EQ(commandLine.error, "");
        EXPECT_EQ(Fields(*commandLine.options.start), c.startFields);
        EXPECT_EQ(Fields(*commandLine.options.stop), c.stopFields);
    }
    // Near misses of ISO 8601: a month or hour of one digit, an hour without minutes, a zone, a
    // fraction of a second, two blanks. A zone has no place here because the time is local and
    // --utc-offset says how it is shifted.
    for (const char* text : {"2010-5-1", "2010-05-01T8:00", "2010-05-01T08", "2010-05-01T08:00:00Z",
                             "2010-05-01T08:00:00+02:00", "2010-05-01T08:00:00.5", "2010-05-01  08:00"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Parse({"--start", text}).error,
                  std::string("--start '") + text +
                      "' is not of the form \"D.M.Y h:m:s\" nor ISO 8601 (2010-05-01T08:00:00, \"2010-05-01 "
                      "08:00\", 2010-05-01) nor a date alone (1.5.2010).");
    }
    // These have the right form but name no moment, and get a different message for it. 2011 is no
    // leap year, whereas 2012-02-29 is accepted above; hour 24 and minute 60 do not exist either.
    for (const char* text :
         {"2010-02-30", "2011-02-29", "2010-13-01", "2010-05-01T24:00:00", "2010-05-01 23:60", "30.2.2010"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Parse({"--stop", text}).error, std::string("--stop '") + text + "' names no date or time that exists.");
    }
}

// A typed range that holds no moment is a usage error; the defaults (this month to now,
// under the fixed clock 20.5.2010 14:05:09) count where only one end is typed.
TEST(ParseCommandLineTest, AStartAfterTheStopIsRefused)
{
    // The defaults are derived from the clock, and the expected messages quote them, so the time
    // must stand still.
    SetClockSource([] { return TSystemTime{2010, 5, 20, 14, 5, 9, 0}; });
    // Equal ends are accepted: 14:05:09 is the fixed now and passes as a start, one second later
    // is refused. The message writes both ends in the window's form however they were typed, and
    // marks an end that was not typed as "now" or "the default". "31.2.2010 0:0:0" passes here
    // although "30.2.2010" alone is refused above, because the full window form is left unchecked.
    const struct {
        QStringList arguments;
        const char* error;  // empty: accepted
    } cases[] = {
        {{"--start", "2.5.2010 0:0:0", "--stop", "1.5.2010 23:59:59"},
         "the start (2.5.2010 0:0:0) is after the stop (1.5.2010 23:59:59): the range holds nothing to download."},
        {{"--start", "2010-05-01T08:00:01", "--stop", "2010-05-01 08:00"},
         "the start (1.5.2010 8:0:1) is after the stop (1.5.2010 8:0:0): the range holds nothing to download."},
        {{"--start", "2010-05-20T14:05:10"},
         "the start (20.5.2010 14:5:10) is after the stop (20.5.2010 14:5:9, now): the range holds nothing to "
         "download."},
        {{"--stop", "2010-04-30"},
         "the start (1.5.2010 0:0:0, the default) is after the stop (30.4.2010 23:59:59): the range holds nothing "
         "to download."},
        {{"--start", "2010-05-01T08:00", "--stop", "2010-05-01T08:00"}, ""},
        {{"--start", "2010-05-20T14:05:09"}, ""},
        // The window's conversion reports a text it cannot read, not this check.
        {{"--start", "31.2.2010 0:0:0", "--stop", "1.1.2000 0:0:0"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(Parse(c.arguments).error, c.error);
    }
    // Takes the fixed clock away again, so that it does not reach into later tests.
    SetClockSource({});
}

TEST(ParseCommandLineTest, UtcOffsetIsWholeHoursOrLocal)
{
    // A fraction gets its own message, with a point or a comma, because whole hours are a limit of
    // the logger and not a slip in typing. "2 " fails for its trailing blank, and 99999999999 does
    // not fit 32 bits.
    const struct {
        const char* text;
        const char* error;  // empty: accepted as the same number
    } cases[] = {
        {"2", ""},
        {"-5", ""},
        {"+14", ""},
        {"0", ""},
        {"5.5", "--utc-offset 5.5: not a whole number of hours: the logger's time is shifted by whole hours only"},
        {"-3,5", "--utc-offset -3,5: not a whole number of hours"},
        {".5", "--utc-offset .5: not a whole number of hours"},
        {"two", "--utc-offset two: neither a whole number of hours (e.g. 2 or -5) nor local."},
        {"0x10", "--utc-offset 0x10: neither"},
        {"2 ", "--utc-offset 2 : neither"},
        {"99999999999", "--utc-offset 99999999999: neither"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const CommandLine commandLine = Parse({"--utc-offset", c.text});
        // Compares just as many characters as the case gives, so a case may hold only the start of
        // a message. With an empty expectation this compares nothing, which is why the branches
        // below check for an error separately.
        EXPECT_EQ(commandLine.error.substr(0, std::strlen(c.error)), c.error);
        if (*c.error == '\0') {
            EXPECT_EQ(commandLine.error, "");
            // The offset is kept as a plain number: "+14" becomes "14".
            EXPECT_EQ(commandLine.options.utcOffset, std::to_string(std::stoi(c.text)));
        } else {
            EXPECT_NE(commandLine.error, "");
        }
    }
    // The window keeps its designed 2 unless told; runs without it take the machine's offset
    // at the start of the range (by default day 1 of this month, 0:00). The programs' tests
    // try other zones.
    EXPECT_FALSE(Parse({"--address", "127.0.0.1"}).options.utcOffset);
    const QDate today = QDate::currentDate();
    // The offset in seconds at the start of the default range and not now, since the clocks may
    // change within the month.
    const int machine = QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)).offsetFromUtc();
    // The first three cases leave the offset out, the last asks for it by name; capitals are
    // accepted.
    for (const QStringList& windowless : {QStringList{"--headless", "--address", "127.0.0.1"},
                                          QStringList{"--devices", "d.txt", "--archive", "a.db"},
                                          QStringList{"--export", "e.csv", "--archive", "a.db"},
                                          QStringList{"--utc-offset", "LOCAL"}}) {
        SCOPED_TRACE(windowless.join(' ').toStdString());
        const CommandLine commandLine = Parse(windowless);
        // The outcome depends on the machine that runs the test. A zone at UTC+5:30 gives 19800
        // seconds, which leaves 1800 over a whole hour, so the parse must be refused. At 7200
        // seconds it must be accepted and give "2".
        if (machine % 3600 != 0) {
            EXPECT_EQ(commandLine.error.rfind("--utc-offset local: the time zone ", 0), 0u) << commandLine.error;
            continue;
        }
        ASSERT_EQ(commandLine.error, "");
        EXPECT_TRUE(commandLine.options.utcOffsetLocal);
        EXPECT_EQ(commandLine.options.utcOffset, std::to_string(machine / 3600));
    }
}

// Both programs' --help fits a terminal of 80 columns, with every option under a heading.
TEST(ParseCommandLineTest, HelpFitsEightyColumnsWithTheOptionsUnderHeadings)
{
    EXPECT_TRUE(Parse({"-h"}).helpRequested);
    // Help is granted beside other options too, not just alone.
    const CommandLine commandLine = Parse({"--headless", "--help"});
    ASSERT_TRUE(commandLine.helpRequested);
    const std::string& client = commandLine.helpText;
    const std::string simulator = parseSimulatorCommandLine({"/opt/kalvex/kalvex_logger_sim", "--help"})
                                      .helpText.toStdString();
    // With position 0, rfind finds the text only at the very beginning.
    EXPECT_EQ(client.rfind("Usage: kalvex_logger_client [options]\n", 0), 0u) << client;
    EXPECT_EQ(simulator.rfind("Usage: kalvex_logger_sim [options]\n", 0), 0u) << simulator;
    for (const std::string* help : {&client, &simulator}) {
        // size() counts bytes, so a character outside ASCII would weigh more than the one column
        // it takes.
        for (const std::string& line : SplitLines(*help))
            EXPECT_LE(line.size(), 80u) << line;
        EXPECT_NE(help->find("\nExamples:\n"), std::string::npos);
    }
    // The headings in their order, each option under its own.
    size_t at = 0;
    // The search goes on from the last match, so the parts must appear in this order. A heading
    // and its first option are one text, such as "\nRange:\n  --start", which allows nothing
    // between them.
    for (const char* part : {"\nConnection:\n  --address <address>", "\n  --port <port>", "\nRange:\n  --start",
                             "\n  --stop", "\n  --utc-offset", "\nOutput:\n  --headless", "\nChart:\n  --chart",
                             "\nArchive:\n  --archive", "\nSeveral devices:\n  --devices", "\n  --jobs",
                             "\nOther:\n  -h, --help", "\n  --version", "\nExit status:\n", "\n  64   a usage error",
                             "\nExamples:\n"}) {
        SCOPED_TRACE(part);
        at = client.find(part, at);
        EXPECT_NE(at, std::string::npos);
    }
}

// Each source of the archive's password is named where --archive says where it comes from.
TEST(ParseCommandLineTest, HelpOfArchiveNamesEverySourceOfThePassword)
{
    const auto& table = ClientOptionTable();
    // The names are compared as a whole list, so that an option such as "archive-password-file" is
    // not taken for this one.
    const auto archive = std::find_if(table.begin(), table.end(), [](const HelpOption& option) {
        return option.names == std::vector<std::string>{"archive"};
    });
    // The loop below reads through the iterator, which must not be the end.
    ASSERT_NE(archive, table.end());
    for (const char* source : {"PGPASSWORD", "~/.pgpass", "--archive-password-file"})
        EXPECT_NE(archive->description.find(source), std::string::npos) << source;
}

// Checks how parsed options reach the window's fields. The fixed clock keeps whatever the forms
// take from the time equal between two of them, and the error box is replaced by one that does
// nothing, so no box waits for a user.
class PrefillFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetClockSource([] { return TSystemTime{2010, 5, 20, 14, 5, 9, 0}; });
        Application().SetErrorBox([](const std::string&, const std::string&) {});
    }
    // Both replacements are global and outlive the test unless they are taken back here.
    void TearDown() override
    {
        Application().SetErrorBox({});
        SetClockSource({});
    }

    // The pointers are borrowed from a form, which must still exist while this runs.
    static std::vector<std::string> Texts(const std::vector<TEdit*>& edits)
    {
        std::vector<std::string> texts;
        for (const TEdit* edit : edits)
            texts.push_back(edit->Text());
        return texts;
    }
    // The fields ending in 0 are the start of the range, those ending in 1 the stop. Both lists
    // use the order of Fields, so the expected vectors look alike.
    static std::vector<std::string> StartTexts(const TForm1& f)
    {
        return Texts({f.ed_day0.get(), f.ed_month0.get(), f.ed_year0.get(), f.ed_hour0.get(), f.ed_minute0.get(),
                      f.ed_second0.get()});
    }
    static std::vector<std::string> StopTexts(const TForm1& f)
    {
        return Texts({f.ed_day1.get(), f.ed_month1.get(), f.ed_year1.get(), f.ed_hour1.get(), f.ed_minute1.get(),
                      f.ed_second1.get()});
    }
};

TEST_F(PrefillFormTest, OptionsFillTheirFieldsAndNothingElse)
{
    // A form that is never prefilled, as the measure of what an untouched field holds.
    TForm1 designed;
    TForm1 form;
    PrefillForm(Parse({"--port", "1234", "--stop", "2.6.2011 3:4:5"}).options, form);
    EXPECT_EQ(form.ed_port->Text(), "1234");
    EXPECT_EQ(StopTexts(form), (std::vector<std::string>{"2", "6", "2011", "3", "4", "5"}));
    EXPECT_EQ(form.ed_ip->Text(), designed.ed_ip->Text());
    // For a window the parse leaves the offset unset, so the designed 2 stays.
    EXPECT_EQ(form.ed_utcoffset->Text(), "2");
    EXPECT_EQ(StartTexts(form), StartTexts(designed));

    // A second prefill of the same form, with other options. The port must still read 1234
    // afterwards: an option that is not given leaves its field as it stands and does not set it
    // back to the designed text.
    PrefillForm(Parse({"--address", "127.0.0.1", "--start", "3.4.2009 1:2:3", "--utc-offset", "-7"}).options, form);
    EXPECT_EQ(form.ed_ip->Text(), "127.0.0.1");
    EXPECT_EQ(StartTexts(form), (std::vector<std::string>{"3", "4", "2009", "1", "2", "3"}));
    EXPECT_EQ(form.ed_utcoffset->Text(), "-7");
    EXPECT_EQ(form.ed_port->Text(), "1234");
}

}  // namespace

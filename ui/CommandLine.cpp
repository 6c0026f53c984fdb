/*
 * Turns the program's arguments into a CommandLine result and copies the field options into a
 * TForm1. ParseCommandLine strips Qt's own options, parses the rest, then fills ClientOptions in
 * stages: plain values, archive options, chart options and last the date ranges. A stage that
 * refuses something leaves its message in result.error and ends the parsing there, so the options
 * are complete only when that text is empty and neither help nor version was requested.
 * PrefillForm is a separate step that needs a finished ClientOptions and leaves a field alone when
 * its option was not given.
 */
#include "ui/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

#include <vector>

#include "chart/ChartFile.h"
#include "ui/Unit1.h"

namespace {

constexpr const char* Description =
    "Kalvex Digital Logger Client: downloads the records of a time range from the data logger "
    "of a Kalvex Digital I/O device over TCP.\n"
    "Without options the window opens as designed; the field options prefill it.";

// HelpText appends this after the parser's list of options, while Description goes to the parser,
// which prints it above that list. The defaults, limits and exit statuses named here are plain
// text, so a change to them in the code has to be repeated here by hand.
constexpr const char* HeadlessNotes =
    "\n"
    "Headless mode (--headless):\n"
    "  Runs the same window and download on Qt's offscreen platform, without a display,\n"
    "  clicks Connect once and ends when the download has ended. Fields without an option\n"
    "  keep the window's defaults (start: day 1 of this month 0:0:0, stop: now, UTC offset 2).\n"
    "  Standard output: every line of the log, as it is written.\n"
    "  Standard error:  every status line text (\"status: ...\"), the text of every error\n"
    "                   message (\"error: ...\"), and a progress bar when it is a terminal.\n"
    "  --quiet drops the log lines; with --csv - standard output holds the CSV alone.\n"
    "  When the download has ended, one summary line on standard error: data sets\n"
    "  received, the time range they span, and how it ended.\n"
    "  The start, stop and UTC offset fields are checked before connecting.\n"
    "  Exit status:\n"
    "    0  the data was requested, and the download then ended with the logger closing\n"
    "       the connection or with the no-answer timeout, and no error was reported\n"
    "    2  the logger denied access (\"Access Denied\")\n"
    "    1  every other ending: refused or failed connection, socket error, timeout\n"
    "       before the data request, an error message, or refused fields\n"
    "\n"
    "Exit status 64 in any mode: a usage error (unknown option, missing or malformed\n"
    "value, --headless without --address); the message goes to standard error.\n"
    "\n"
    "CSV export (--csv FILE, with or without --headless):\n"
    "  Creates or empties FILE (\"-\": standard output) and writes one row per data set as it arrives (RFC 4180,\n"
    "  CRLF line ends, header row), the rows of each read handed to the system together, so an ended\n"
    "  connection or program keeps every whole row that came. Columns: MaxCount,\n"
    "  ProcessCount, TimeSecs (logger seconds), TimeUtc (ISO 8601, e.g.\n"
    "  2010-05-01T01:00:00Z), TimeLocal (ISO 8601 of the time shifted by the UTC offset\n"
    "  the log shows it with, that offset stated, e.g. 2010-05-01T03:00:00+02:00),\n"
    "  UtcOffset, TimeMSecs, Outputs, OutputsHex, Inputs, InputsHex, Alarms, AlarmsHex,\n"
    "  CounterValue0..5, ErrorCounter0..2; numbers in decimal, the *Hex columns in\n"
    "  hexadecimal as the log shows them (00A5).\n"
    "\n"
    "Archive (--archive TARGET, with or without --headless):\n"
    "  TARGET is a file (SQLite) or postgresql://user@host:port/dbname (add ?host=/folder\n"
    "  for a Unix socket); the password comes from PGPASSWORD or ~/.pgpass only.\n"
    "  Every data set is stored as it arrives, once per device (--device NAME, default\n"
    "  address:port), with a row per download; commits at least every 250 ms.\n"
    "  --since-archive (headless) starts at the device's latest archived data set.\n"
    "  --export FILE.csv reads the device's archived data sets (within --start/--stop\n"
    "  when given) into a CSV file as --csv writes it, without connecting.\n"
    "  --devices FILE downloads from every device of FILE (one \"name address port\" a\n"
    "  line, # for comments) into the archive, at most --jobs N at once, and prints one\n"
    "  summary line per device; exit status 0 only if every device ended with 0.\n"
    "  An archive that cannot be used ends the program with status 1 before any\n"
    "  connection to a logger. Every wait for the archive ends after --archive-timeout\n"
    "  seconds (default 30) with status 1; SIGINT and SIGTERM end a wait at once.\n";

// Empty parts are kept, so n separators give n + 1 parts: "1.5.2010" split on '.' gives three,
// "1..2010" also gives three with an empty middle one, and an empty text gives one empty part.
// SplitDateTimeText relies on this count.
std::vector<std::string> SplitOn(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        // After a trailing separator start equals text.size(), which find and substr both accept:
        // the next round adds an empty last part and returns.
        start = end + 1;
    }
}

// QCommandLineParser names the program only when an application object exists.
std::string ProgramName(const QStringList& arguments)
{
    // The folder is cut off, so "/opt/bin/client" becomes "client"; an empty argument list gets a
    // fixed name instead of a call to first() on nothing.
    return arguments.isEmpty() ? "kalvex_logger_client" : QFileInfo(arguments.first()).fileName().toStdString();
}

std::string HelpText(const QCommandLineParser& parser, const QStringList& arguments)
{
    QString text = parser.helpText();
    const int firstLineEnd = text.indexOf(QLatin1Char('\n'));
    // Only the parser's first line, its usage line, is replaced. The kept text begins with the
    // line break itself, so the new line needs none of its own.
    text = QStringLiteral("Usage: %1 [options]").arg(QString::fromStdString(ProgramName(arguments))) +
           text.mid(firstLineEnd);
    return text.toStdString() + HeadlessNotes;
}

// Qt's own options, which the application takes out of the arguments itself; a double
// dash is accepted for them too.
QStringList WithoutQtOptions(const QStringList& arguments)
{
    // Names are listed without dashes, and each of these takes a value. An option of this program
    // must not share a name with either list, or it would be dropped before the parser sees it.
    static const QStringList withValue{"platform", "platformpluginpath", "platformtheme", "plugin",
                                       "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "display",
                                       "name", "geometry", "style", "stylesheet", "qmljsdebugger"};
    // These stand alone: only the option itself is dropped and the argument after it is kept.
    static const QStringList flags{"reverse", "widgetcount", "nograb", "dograb", "sync"};
    QStringList rest;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // The program name, plain values and a bare "--" pass through unchanged. The lone "-" of
        // "--csv -" goes on to the name check, where its name is empty, matches neither list and
        // is kept too.
        if (i == 0 || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("--")) {
            rest << argument;
            continue;
        }
        QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        // "-platform=offscreen" carries its value, while "-platform offscreen" spends the next
        // argument on it. This must be read before the name is cut at the '=', because afterwards
        // the two forms look alike.
        const bool inlineValue = name.contains(QLatin1Char('='));
        name = name.section(QLatin1Char('='), 0, 0);
        if (withValue.contains(name)) {
            // Steps over the separate value as well; left in, it would reach the parser as a
            // positional argument and be refused. If the value is missing at the end of the list,
            // the loop simply ends.
            if (!inlineValue)
                ++i;
        } else if (!flags.contains(name)) {
            rest << argument;
        }
    }
    return rest;
}

// No value means the option was not given, which differs from an option given with an empty text:
// --port "" yields an empty string that is present. The checks on these optionals therefore test
// presence, not content. When an option is repeated, the parser's value() returns the last one.
std::optional<std::string> ValueOf(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    if (!parser.isSet(option))
        return std::nullopt;
    return parser.value(option).toStdString();
}

// toInt clears ok for text that is no number and for one beyond the range of int, so "abc", "0",
// "-3" and "2147483648" all give no value.
std::optional<int> PositiveNumber(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value > 0 ? std::optional<int>(value) : std::nullopt;
}

// The archive's options, in the order the parser lists them; an error text or "".
std::string ReadArchiveOptions(const QCommandLineParser& parser, const std::vector<const QCommandLineOption*>& list,
                               ClientOptions& options)
{
    // The list is read by position, 0 for --archive up to 7 for --archive-timeout, and must hold
    // all eight. A new order in ParseCommandLine's call without the same change here would read
    // one option's value as another's.
    const QCommandLineOption& archive = *list[0];
    options.archive = ValueOf(parser, archive);
    options.device = ValueOf(parser, *list[1]);
    options.sinceArchive = parser.isSet(*list[2]);
    options.exportPath = ValueOf(parser, *list[3]);
    options.devicesFile = ValueOf(parser, *list[4]);
    // Starts at 1 because entry 0 is --archive itself. This runs before the values are looked at,
    // so "--jobs x" without an archive is told about the missing archive, not about the number.
    for (size_t i = 1; i < list.size(); ++i)
        if (parser.isSet(*list[i]) && !options.archive)
            return "--" + list[i]->names().first().toStdString() + " needs --archive.";
    if (parser.isSet(*list[5])) {
        // The number is judged before the need for --devices, so "--jobs 0" alone with an archive
        // complains about the 0. Without --jobs, options.jobs keeps the value ClientOptions starts
        // with; the two timeouts below work the same way.
        const auto jobs = PositiveNumber(parser.value(*list[5]));
        if (!jobs)
            return "--jobs '" + parser.value(*list[5]).toStdString() + "' is not a positive number.";
        if (!options.devicesFile)
            return "--jobs needs --devices.";
        options.jobs = *jobs;
    }
    if (parser.isSet(*list[6])) {
        const auto ms = PositiveNumber(parser.value(*list[6]));
        if (!ms)
            return "--archive-busy-timeout '" + parser.value(*list[6]).toStdString() + "' is not a positive number.";
        options.busyTimeoutMs = *ms;
    }
    if (parser.isSet(*list[7])) {
        const auto seconds = PositiveNumber(parser.value(*list[7]));
        // The upper bound also keeps the conversion to milliseconds within int: 86400 * 1000 is
        // 86,400,000, whereas 2,147,484 seconds would already overflow a 32-bit int.
        if (!seconds || *seconds > 86400)
            return "--archive-timeout '" + parser.value(*list[7]).toStdString() +
                   "' is not a number of seconds from 1 to 86400.";
        options.archiveTimeoutMs = *seconds * 1000;
    }
    // Depends on headless and csvPath, which ParseCommandLine has to set before calling this.
    // --start, --stop and --device are not refused, since they select what is exported.
    if (options.exportPath && (options.headless || options.csvPath || options.sinceArchive || options.devicesFile))
        return "--export reads the archive without connecting: it cannot go with --headless, --csv, "
               "--since-archive or --devices.";
    // DevicesRun::Start overwrites address and port with those of each entry and names the device
    // from it, so values given on the command line would have no effect there.
    if (options.devicesFile && (options.address || options.port || options.device || options.csvPath))
        return "--devices takes each device's name, address and port from its file: it cannot go with --address, "
               "--port, --device or --csv.";
    // With --devices the option is accepted without --headless, because DevicesRun::Start applies
    // it to each device itself.
    if (options.sinceArchive && !options.headless && !options.devicesFile)
        return "--since-archive needs --headless.";
    return {};
}

// --chart FILE, --chart-size WxH and --chart-all-bits; an error text when refused.
std::string ReadChartOptions(const QCommandLineParser& parser, const QCommandLineOption& chart,
                             const QCommandLineOption& chartSize, const QCommandLineOption& chartAllBits,
                             ClientOptions& options)
{
    options.chartPath = ValueOf(parser, chart);
    // Reads exportPath, so ReadArchiveOptions must have run first; otherwise --chart together with
    // --export would be refused.
    if (options.chartPath && !options.headless && !options.exportPath)
        return "--chart needs --headless or --export (the window opens the chart from the log's menu).";
    // The file name is judged during parsing, so an unsupported ending is reported at once and not
    // after a whole download.
    if (options.chartPath && !IsChartFileName(QString::fromStdString(*options.chartPath)))
        return "--chart '" + *options.chartPath + "' must end in .png, .svg or .pdf.";
    // Without --chart-size, chartWidth and chartHeight keep the values ClientOptions starts with.
    if (parser.isSet(chartSize)) {
        const auto size = ReadChartSize(parser.value(chartSize).toStdString());
        if (!size)
            return "--chart-size '" + parser.value(chartSize).toStdString() +
                   "' is not of the form WxH (16 to 10000 pixels each).";
        if (!options.chartPath)
            return "--chart-size needs --chart.";
        options.chartWidth = size->width();
        options.chartHeight = size->height();
    }
    options.chartAllBits = parser.isSet(chartAllBits);
    if (options.chartAllBits && !options.chartPath)
        return "--chart-all-bits needs --chart.";
    return {};
}

}  // namespace

// Splits the text without reading any number: "1.5.2010 0:0:0" gives day "1", month "5", year
// "2010" and three times "0". The parts stay text because they go into the form's edit fields as
// they are.
std::optional<DateTimeFields> SplitDateTimeText(const std::string& text)
{
    // The first blank divides date from time; a text without one, such as "1.5.2010", is refused.
    const size_t blank = text.find(' ');
    if (blank == std::string::npos)
        return std::nullopt;
    const auto date = SplitOn(text.substr(0, blank), '.');
    const auto time = SplitOn(text.substr(blank + 1), ':');
    // Checked before the parts are indexed below, so a short text such as "1.5 0:0:0" is refused
    // and not read past its end.
    if (date.size() != 3 || time.size() != 3)
        return std::nullopt;
    return DateTimeFields{date[0], date[1], date[2], time[0], time[1], time[2]};
}

// The outcomes are tested in a fixed order: parse error, help, version, stray argument, then the
// options' own rules. "--help --jobs 0" therefore shows the help, while "--help" beside an unknown
// option is an error.
CommandLine ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(Description));
    const QCommandLineOption help({"h", "help"}, "Show these options and what headless mode and CSV export do.");
    const QCommandLineOption version("version", "Show the program's name and version.");
    const QCommandLineOption quiet("quiet", "Headless: write no log lines to standard output.");
    const QCommandLineOption address("address", "Prefill the IP Address field with <address>.", "address");
    const QCommandLineOption port("port", "Prefill the Port field with <port>.", "port");
    const QCommandLineOption start("start",
                                   "Prefill the six Start fields (day, month, year, hour, minute, second) "
                                   "from one text, e.g. \"1.5.2010 0:0:0\".",
                                   "D.M.Y h:m:s");
    const QCommandLineOption stop("stop", "Prefill the six Stop fields the same way.", "D.M.Y h:m:s");
    const QCommandLineOption utcOffset("utc-offset", "Prefill the UTC Offset field with <hours>.", "hours");
    const QCommandLineOption csv("csv",
                                 "Also write every data set as a row to the CSV file <file> (\"-\": standard "
                                 "output, and no log lines there).",
                                 "file");
    const QCommandLineOption headless("headless",
                                      "Download once without a display: log to standard output, status and "
                                      "errors to standard error (see below).");
    const QCommandLineOption archive("archive", "Store every data set in the archive <target>: a file (SQLite) or "
                                     "postgresql://user@host:port/dbname.", "target");
    const QCommandLineOption device("device", "The device's name in the archive (default: address:port).", "name");
    const QCommandLineOption sinceArchive("since-archive",
                                          "Headless: start at the device's latest archived data set.");
    const QCommandLineOption exportTo("export", "Write the device's archived data sets to the CSV file <file>, "
                                      "without connecting.", "file");
    const QCommandLineOption devices("devices", "Download from every device listed in <file> into the archive.",
                                     "file");
    const QCommandLineOption jobs("jobs", "With --devices: at most <n> downloads at once (default 4).", "n");
    const QCommandLineOption busyTimeout("archive-busy-timeout",
                                         "Wait at most <ms> for an SQLite archive that another process is "
                                         "writing (default 5000); for PostgreSQL, the time to connect, "
                                         "in whole seconds (at least 2).", "ms");
    const QCommandLineOption archiveTimeout("archive-timeout",
                                            "Wait at most <seconds> for the archive at every step: connecting, "
                                            "each answer and commit of the server (default 30); past it the "
                                            "program ends with status 1.", "seconds");
    const QCommandLineOption chart("chart", "Headless: write the chart of the whole download to <file> (.png, "
                                   ".svg or .pdf) when it ends; with --export, the chart of the archived "
                                   "selection.", "file");
    const QCommandLineOption chartSize("chart-size", "The chart's size in pixels (default 1200x800).", "WxH");
    const QCommandLineOption chartAllBits("chart-all-bits", "A lane for every bit in the chart, also for the bits "
                                          "that never changed (folded away by default).");
    // The help lists the options in the order they are added here. An option left out of this list
    // would be unknown to the parser, and its use an error.
    for (const auto* option : {&help, &version, &address, &port, &start, &stop, &utcOffset, &csv, &headless, &archive,
                               &device, &sinceArchive, &exportTo, &devices, &jobs, &busyTimeout, &archiveTimeout, &chart,
                               &chartSize, &chartAllBits, &quiet})
        parser.addOption(*option);

    CommandLine result;
    // parse() reports failure through its return value, where process() would print a message and
    // end the program itself; this way the caller receives every outcome.
    const bool parsed = parser.parse(WithoutQtOptions(arguments));
    // Built after the options are added, because the text lists them, and before the first return,
    // so both texts are filled whatever the outcome.
    result.helpText = HelpText(parser, arguments);
    result.versionText = ProgramName(arguments) + " " KALVEX_VERSION "\n";
    if (!parsed) {
        result.error = parser.errorText().toStdString();
        return result;
    }
    if (parser.isSet(help)) {
        result.helpRequested = true;
        return result;
    }
    if (parser.isSet(version)) {
        result.versionRequested = true;
        return result;
    }
    // This also catches a date and time given without quotes: in --start 1.5.2010 0:0:0 the option
    // takes "1.5.2010" and the leftover "0:0:0" is reported here.
    if (!parser.positionalArguments().isEmpty()) {
        result.error = "Unexpected argument '" + parser.positionalArguments().first().toStdString() + "'.";
        return result;
    }

    ClientOptions& options = result.options;
    // These plain values are set before the two readers below, which judge combinations by looking
    // at them in options.
    options.headless = parser.isSet(headless);
    options.address = ValueOf(parser, address);
    options.port = ValueOf(parser, port);
    options.utcOffset = ValueOf(parser, utcOffset);
    options.csvPath = ValueOf(parser, csv);
    result.error = ReadArchiveOptions(parser, {&archive, &device, &sinceArchive, &exportTo, &devices, &jobs, &busyTimeout,
                                                        &archiveTimeout},
                                      options);
    if (!result.error.empty())
        return result;
    result.error = ReadChartOptions(parser, chart, chartSize, chartAllBits, options);
    if (!result.error.empty())
        return result;
    options.quiet = parser.isSet(quiet);
    // The window's default address is a private one of its own; a command line names its logger.
    if (options.headless && !options.address && !options.devicesFile && !options.exportPath) {
        result.error = "--headless needs --address: the logger to download from.";
        return result;
    }
    // Pairs each option with the address of the field it fills, so the loop writes straight into
    // result.options. --start comes first and is the one named when both are malformed.
    const std::pair<const QCommandLineOption*, std::optional<DateTimeFields>*> ranges[] = {
        {&start, &options.start}, {&stop, &options.stop}};
    for (const auto& [option, fields] : ranges) {
        const auto text = ValueOf(parser, *option);
        if (!text)
            continue;
        *fields = SplitDateTimeText(*text);
        // fields points to an optional, so this asks whether the split failed, not whether the
        // pointer is null.
        if (!*fields) {
            result.error = "--" + option->names().first().toStdString() + " '" + *text +
                           "' is not of the form \"D.M.Y h:m:s\".";
            return result;
        }
    }
    return result;
}

// Texts are copied without a check, and an option given as an empty text empties its field.
// DevicesRun::Start also calls this for each device's window, with the address and port replaced
// by the entry's.
void PrefillForm(const ClientOptions& options, TForm1& form)
{
    if (options.address)
        form.ed_ip->SetText(*options.address);
    if (options.port)
        form.ed_port->SetText(*options.port);
    if (options.utcOffset)
        form.ed_utcoffset->SetText(*options.utcOffset);
    // One helper serves both rows of edits: names ending in 0 belong to the start and those ending
    // in 1 to the stop. All six are the same type, so the compiler would not notice two of them
    // swapped in a call.
    const auto fill = [](const DateTimeFields& fields, TEdit& day, TEdit& month, TEdit& year, TEdit& hour,
                         TEdit& minute, TEdit& second) {
        day.SetText(fields.day);
        month.SetText(fields.month);
        year.SetText(fields.year);
        hour.SetText(fields.hour);
        minute.SetText(fields.minute);
        second.SetText(fields.second);
    };
    if (options.start)
        fill(*options.start, *form.ed_day0, *form.ed_month0, *form.ed_year0, *form.ed_hour0, *form.ed_minute0,
             *form.ed_second0);
    if (options.stop)
        fill(*options.stop, *form.ed_day1, *form.ed_month1, *form.ed_year1, *form.ed_hour1, *form.ed_minute1,
             *form.ed_second1);
}

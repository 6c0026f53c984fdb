/*
 * Turns the argument list into a CommandLine: the help or version text asked for, an error text,
 * or filled ClientOptions. The arguments are first rewritten so that the parser can take them,
 * then a chain of readers, one per group of options, works on the same ClientOptions. A reader
 * returns an error text or an empty string, and the first text ends the parsing. Later readers
 * test fields that earlier ones have stored, so their order matters. PrefillForm then carries the
 * accepted values into a window's fields, where the rest of the program reads them.
 */
#include "cli/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

#include <string_view>
#include <tuple>
#include <vector>

#include "archive/Archive.h"
#include "dataview/ChartFile.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/DateTimeReader.h"
#include "platform/runtime/ProgramSettings.h"
#include "protocol/LoggerTime.h"
#include "cli/CommandLineHelp.h"
#include "cli/CommandLineValues.h"
#include "cli/SavedDataOptions.h"
#include "ui/Unit1.h"

namespace {

// QCommandLineParser names the program only when an application object exists.
std::string ProgramName(const QStringList& arguments)
{
    // Only the file name of the first argument is shown, without its directories; an empty list
    // falls back to the fixed command name.
    return arguments.isEmpty() ? std::string(ProgramCommand) : QFileInfo(arguments.first()).fileName().toStdString();
}

// Qt's own options, which the application takes out of the arguments itself; a double
// dash is accepted for them too.
QStringList WithoutQtOptions(const QStringList& arguments)
{
    // Options that take a value, which may be the next argument or follow an equals sign; the list
    // below holds those that stand alone. An option in the wrong list would make the loop swallow,
    // or leave behind, the argument after it.
    static const QStringList withValue{"platform", "platformpluginpath", "platformtheme", "plugin",
                                       "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "display",
                                       "name", "geometry", "style", "stylesheet", "qmljsdebugger"};
    static const QStringList flags{"reverse", "widgetcount", "nograb", "dograb", "sync"};
    QStringList rest;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // The program's name, plain values and the bare double dash go through as they are, so the
        // value of one of this program's own options is kept on its own turn of the loop.
        if (i == 0 || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("--")) {
            rest << argument;
            continue;
        }
        QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        // Must be noted before the next line cuts the name at the equals sign. "-platform
        // offscreen" drops two arguments, "--platform=offscreen" only one.
        const bool inlineValue = name.contains(QLatin1Char('='));
        name = name.section(QLatin1Char('='), 0, 0);
        if (withValue.contains(name)) {
            if (!inlineValue)
                ++i;
        } else if (!flags.contains(name)) {
            // Not one of Qt's: passed on whole, with its dashes and any inline value, for the
            // parser to accept or refuse.
            rest << argument;
        }
    }
    return rest;
}

// A bare --open, at the end or before another option, reads the archive; the parser would
// take the option after it for its file, so it is given the empty value that says so.
QStringList WithBareOpen(QStringList arguments)
{
    // Starts behind the program's name and stops at a bare double dash, after which the parser
    // takes everything as positional. "--open=FILE" is not equal to "--open", so it stays
    // untouched.
    for (int i = 1; i < arguments.size() && arguments[i] != QLatin1String("--"); ++i) {
        if (arguments[i] != QLatin1String("--open"))
            continue;
        // A single "-" counts as a value although it starts with a dash. In "--open --stats" the
        // next argument is an option, so the list becomes "--open= --stats".
        const bool valueFollows = i + 1 < arguments.size() &&
                                  (!arguments[i + 1].startsWith(QLatin1Char('-')) || arguments[i + 1] == QLatin1String("-"));
        if (valueFollows)
            ++i;
        else
            arguments[i] = QStringLiteral("--open=");
    }
    return arguments;
}

// Keeps an option that was not given (nothing) apart from one given an empty value ("");
// ReadOpenOptions relies on this to recognize a bare --open. Of an option given several times, the
// parser returns the last value.
std::optional<std::string> ValueOf(const QCommandLineParser& parser, const char* name)
{
    if (!parser.isSet(QLatin1String(name)))
        return std::nullopt;
    return parser.value(QLatin1String(name)).toStdString();
}

// The whole text must be a number that fits an int: "12x", "0", "-3" and "3000000000" all give
// nothing, and the caller words the error.
std::optional<int> PositiveNumber(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value > 0 ? std::optional<int>(value) : std::nullopt;
}

// The archive's options; an error text or "".
std::string ReadArchiveOptions(const QCommandLineParser& parser, ClientOptions& options)
{
    // The fields are stored before the first check because the checks below compare them with each
    // other. Those of --headless, --csv, --open, --address and --port must already be filled by
    // ParseCommandLine and the readers before this one.
    options.archive = ValueOf(parser, "archive");
    options.device = ValueOf(parser, "device");
    options.sinceArchive = parser.isSet(QStringLiteral("since-archive"));
    options.exportPath = ValueOf(parser, "export");
    options.devicesFile = ValueOf(parser, "devices");
    // --export is not in this list because it can also read a file given with --open; it has its
    // own test below. --collector, --retries and --retry-delay need --devices, which leads back to
    // --archive through this list.
    for (const char* name : {"device", "since-archive", "devices", "jobs", "archive-busy-timeout",
                             "archive-timeout", "archive-password-file", "status"})
        if (parser.isSet(QLatin1String(name)) && !options.archive)
            return std::string("--") + name + " needs --archive.";
    if (options.exportPath && !options.archive && !options.openPath)
        return "--export needs --archive or --open.";
    if (const auto text = ValueOf(parser, "jobs")) {
        const auto jobs = PositiveNumber(QString::fromStdString(*text));
        if (!jobs)
            return "--jobs '" + *text + "' is not a positive number.";
        if (!options.devicesFile)
            return "--jobs needs --devices.";
        options.jobs = *jobs;
    }
    if (const auto text = ValueOf(parser, "archive-busy-timeout")) {
        const auto ms = PositiveNumber(QString::fromStdString(*text));
        if (!ms)
            return "--archive-busy-timeout '" + *text + "' is not a positive number.";
        options.busyTimeoutMs = *ms;
    }
    // Typed in seconds but kept in milliseconds: 30 becomes 30000. The limit of 86400 gives
    // 86400000, which still fits an int.
    if (const auto text = ValueOf(parser, "archive-timeout")) {
        const auto seconds = PositiveNumber(QString::fromStdString(*text));
        if (!seconds || *seconds > 86400)
            return "--archive-timeout '" + *text + "' is not a number of seconds from 1 to 86400.";
        options.archiveTimeoutMs = *seconds * 1000;
    }
    if (options.exportPath && (options.headless || options.csvPath || options.sinceArchive || options.devicesFile))
        return "--export reads the archive without connecting: it cannot go with --headless, --csv, "
               "--since-archive or --devices.";
    // The device file supplies these values for each device, so a single one typed beside it would
    // be ambiguous.
    if (options.devicesFile && (options.address || options.port || options.device || options.csvPath))
        return "--devices takes each device's name, address and port from its file: it cannot go with --address, "
               "--port, --device or --csv.";
    if (options.sinceArchive && !options.headless && !options.devicesFile)
        return "--since-archive needs --headless.";
    return {};
}

// A number of seconds or hours such as 30, 0.5 or 1e2 within 0..`most`; nothing otherwise.
std::optional<double> Amount(const std::string& text, double most)
{
    bool ok = false;
    // The conversion may accept "nan" or "inf" as numbers; a NaN fails both comparisons and
    // infinity exceeds `most`, so neither gets through.
    const double value = QString::fromStdString(text).toDouble(&ok);
    return ok && value >= 0 && value <= most ? std::optional<double>(value) : std::nullopt;
}

// What collecting on a schedule adds: retries and the collector's name for --devices, the
// password file of a PostgreSQL archive, and the archive's status; an error text when refused.
std::string ReadCollectOptions(const QCommandLineParser& parser, ClientOptions& options)
{
    options.collector = ValueOf(parser, "collector");
    options.archivePasswordFile = ValueOf(parser, "archive-password-file");
    options.status = parser.isSet(QStringLiteral("status"));
    options.json = parser.isSet(QStringLiteral("json"));
    // Tests devicesFile, which ReadArchiveOptions stores, so this reader has to run after that
    // one.
    for (const char* name : {"retries", "retry-delay", "collector"})
        if (parser.isSet(QLatin1String(name)) && !options.devicesFile)
            return std::string("--") + name + " needs --devices.";
    if (parser.isSet(QStringLiteral("json")) && !options.status && !options.ReadsSavedData())
        return "--json needs --status, --stats or --find.";
    if (parser.isSet(QStringLiteral("stale")) && !options.status)
        return "--stale needs --status.";
    // PositiveNumber does not fit here, since 0 is a valid count: it asks for no retry.
    if (const auto text = ValueOf(parser, "retries")) {
        bool ok = false;
        const int retries = QString::fromStdString(*text).toInt(&ok);
        if (!ok || retries < 0 || retries > 100)
            return "--retries '" + *text + "' is not a number from 0 to 100.";
        options.retries = retries;
    }
    if (const auto text = ValueOf(parser, "retry-delay")) {
        const auto seconds = Amount(*text, 86400);
        if (!seconds)
            return "--retry-delay '" + *text + "' is not a number of seconds from 0 to 86400.";
        // Adding a half before the cast rounds to the nearest millisecond instead of cutting off:
        // 2.0007 seconds gives 2001.2 and so 2001. The limit of 86400 seconds keeps the result
        // within an int.
        options.retryDelayMs = static_cast<int>(*seconds * 1000 + 0.5);
    }
    // An empty name is tested on its own and DeviceNameProblem judges any other; both end in the
    // same message.
    if (options.collector && (options.collector->empty() || !DeviceNameProblem(*options.collector).empty()))
        return "--collector needs a name of 1 to 256 characters.";
    if (const auto text = ValueOf(parser, "stale")) {
        const auto hours = Amount(*text, 100000);
        // Amount lets 0 through, which --retry-delay needs but an age limit does not, so it is
        // refused here. Fractions such as 0.5 are accepted.
        if (!hours || *hours <= 0)
            return "--stale '" + *text + "' is not a positive number of hours.";
        options.staleHours = hours;
    }
    if (options.status && (options.headless || options.devicesFile || options.exportPath || options.device))
        return "--status reads every device's downloads from the archive: it cannot go with --headless, --devices, "
               "--export or --device.";
    return {};
}

// --chart FILE, --chart-size WxH, --chart-all-bits and --time-zone; an error text when refused.
std::string ReadChartOptions(const QCommandLineParser& parser, ClientOptions& options)
{
    // The test that follows needs to know what supplies the chart's data, so the readers of
    // --view, --open and --export must have run before.
    options.chartPath = ValueOf(parser, "chart");
    if (options.chartPath && !options.headless && !options.exportPath && !options.openPath && !options.openArchive &&
        !options.viewPath)
        return "--chart needs --headless, --export, --open or --view (the window opens the chart from the log's menu).";
    if (options.chartPath && !IsChartFileName(QString::fromStdString(*options.chartPath)))
        return "--chart '" + *options.chartPath + "' must end in .png, .svg or .pdf.";
    // A malformed size is reported before a missing --chart. Without this option the width and
    // height keep the defaults of ClientOptions.
    if (const auto text = ValueOf(parser, "chart-size")) {
        const auto size = ReadChartSize(*text);
        if (!size)
            return "--chart-size '" + *text + "' is not of the form WxH (16 to 10000 pixels each).";
        if (!options.chartPath)
            return "--chart-size needs --chart.";
        options.chartWidth = size->width();
        options.chartHeight = size->height();
    }
    options.chartAllBits = parser.isSet(QStringLiteral("chart-all-bits"));
    if (options.chartAllBits && !options.chartPath)
        return "--chart-all-bits needs --chart.";
    if (const auto text = ValueOf(parser, "time-zone")) {
        // Only the exact word "local" means the machine's zone; other texts are looked up by name.
        // Either way an empty result is refused by the next test.
        options.timeZone = *text == "local" ? DisplayZone::Machine() : DisplayZone::Named(QString::fromStdString(*text));
        if (!options.timeZone)
            return "--time-zone '" + *text + "' is not a time zone: write UTC, local or an IANA name such as "
                   "Europe/Berlin.";
        if (!options.chartPath && !options.ReadsSavedData())
            return "--time-zone needs --chart, --stats or --find.";
    }
    return {};
}

// --open FILE (or without a file, the archive's data sets) and --channels FILE; an error text
// when refused. A saved file is shown as it was saved: nothing connects, and its rows keep
// their own UTC offsets.
std::string ReadOpenOptions(const QCommandLineParser& parser, ClientOptions& options)
{
    options.openPath = ValueOf(parser, "open");
    options.channelsPath = ValueOf(parser, "channels");
    if (options.openPath && options.openPath->empty()) {
        // From here on openPath stands for a real file only. Leaving the empty text in it would
        // make later tests, such as those of ReadRangeOptions, take the archive's data sets for a
        // saved file.
        options.openPath.reset();
        options.openArchive = true;
        // The parser is asked instead of `options`, because the address, port, device file and
        // status are stored by readers that run later. The same holds for --archive and --device
        // below.
        for (const char* name : {"headless", "address", "port", "csv", "devices", "since-archive", "status"})
            if (parser.isSet(QLatin1String(name)))
                return std::string("--open without a file shows archived data sets without connecting: it cannot go "
                                   "with --") + name + ".";
        if (!parser.isSet(QStringLiteral("archive")) || !parser.isSet(QStringLiteral("device")))
            return "--open without a file reads a device's data sets from the archive: it needs --archive and --device.";
        return {};
    }
    // --stats and --find take a file's range by the local times its rows show.
    for (const char* name : {"headless", "address", "port", "csv", "archive", "devices", "start", "stop",
                             "utc-offset", "since-archive"})
        if (options.openPath && parser.isSet(QLatin1String(name)) &&
            !(options.ReadsSavedData() && (name == std::string_view("start") || name == std::string_view("stop"))))
            return std::string("--open shows a saved CSV file without connecting: it cannot go with --") + name + ".";
    return {};
}

// --view FILE: alone (or with --archive and its password's options, --channels, --chart).
std::string ReadViewOptions(const QCommandLineParser& parser, ClientOptions& options)
{
    // This reader runs first, so a conflict with --view is named as such: "--view FILE --export
    // FILE" is refused here, not with the later message that --export needs --archive or --open.
    options.viewPath = ValueOf(parser, "view");
    for (const char* name : {"headless", "address", "port", "csv", "devices", "open", "export", "device", "start",
                             "stop", "utc-offset", "since-archive", "status", "stats", "find", "time-zone",
                             "chart-all-bits"})
        if (options.viewPath && parser.isSet(QLatin1String(name)))
            return std::string("--view opens a saved view as it was saved: it cannot go with --") + name + ".";
    return {};
}

// --address and --port: only what names one host and one port; an error text when refused.
std::string ReadConnectionOptions(const QCommandLineParser& parser, ClientOptions& options)
{
    options.address = ValueOf(parser, "address");
    options.port = ValueOf(parser, "port");
    if (options.address) {
        const std::string problem = DottedDecimalProblem(*options.address);
        if (!problem.empty())
            return "--address " + *options.address + ": " + problem + ".";
    }
    // The port is only checked here; the text is kept as typed, and PrefillForm puts it into the
    // window's field.
    if (options.port && !ReadTcpPort(*options.port))
        return "--port " + *options.port + ": not a TCP port (1-65535)";
    return {};
}

// The window's default range: day 1 of this month 0:0:0 to now.
DateTimeFields DefaultRangeEnd(RangeEnd end)
{
    // The clock is read once per call, so the parts of one end belong to the same moment. On day
    // 17 of month 5 at 14:03:09 the start is day 1 of month 5 at 0:0:0 and the stop is that very
    // second.
    const TSystemTime now = Now();
    const auto text = [](int value) { return std::to_string(value); };
    if (end == RangeEnd::Start)
        return {"1", text(now.Month), text(now.Year), "0", "0", "0"};
    return {text(now.Day), text(now.Month), text(now.Year), text(now.Hour), text(now.Minute), text(now.Second)};
}

// One text from the six fields, in the form StrToDateTime reads; the error about a reversed range
// quotes the same text.
std::string Joined(const DateTimeFields& f)
{
    return JoinDateTimeText(f.day, f.month, f.year, f.hour, f.minute, f.second);
}

// --start, --stop and --utc-offset; an error text when refused. Runs without a window take
// the machine's offset when none is given.
std::string ReadRangeOptions(const QCommandLineParser& parser, ClientOptions& options)
{
    // Handles both ends with the same code; the tuple carries a pointer to the option's field, so
    // the result lands in `options` although the tuple itself is constant.
    for (const auto& [name, end, fields] : {std::tuple{"start", RangeEnd::Start, &options.start},
                                            std::tuple{"stop", RangeEnd::Stop, &options.stop}}) {
        const auto text = ValueOf(parser, name);
        if (!text)
            continue;
        std::string problem;
        *fields = ReadRangeTime(*text, end, problem);
        if (!*fields)
            return std::string("--") + name + " '" + *text + "' " + problem + ".";
    }
    // The defaults serve the comparison and the local offset below and are not stored in
    // `options`, so PrefillForm leaves the fields of an end that was not typed alone.
    const DateTimeFields start = options.start.value_or(DefaultRangeEnd(RangeEnd::Start));
    const DateTimeFields stop = options.stop.value_or(DefaultRangeEnd(RangeEnd::Stop));
    // A typed range whose start lies after its stop holds nothing to download. Fields the
    // reader cannot take are the window's conversion's to report.
    if ((options.start || options.stop) && !options.sinceArchive) {
        try {
            const TTimeStamp from = StrToDateTime(Joined(start));
            const TTimeStamp to = StrToDateTime(Joined(stop));
            // Compares the date first and the time only within the same date; equal ends pass.
            // With only a --stop in the month before, the start defaults to day 1 of this month,
            // so the range is refused and the message marks that start as the default.
            if (from.Date > to.Date || (from.Date == to.Date && from.Time > to.Time))
                return std::string("the start (") + Joined(start) + (options.start ? "" : ", the default") +
                       ") is after the stop (" + Joined(stop) + (options.stop ? "" : ", now") +
                       "): the range holds nothing to download.";
        } catch (const std::exception&) {
            // Refused with the window's own message before anything connects.
        }
    }

    // Stays empty when no offset was typed and the run is not one of those listed below; utcOffset
    // is then left unset and the window's field keeps what it holds.
    std::optional<UtcOffsetChoice> offset;
    if (const auto text = ValueOf(parser, "utc-offset")) {
        std::string problem;
        offset = ReadUtcOffset(*text, problem);
        if (!offset)
            return "--utc-offset " + *text + ": " + problem + ".";
    } else if (options.headless || options.devicesFile || options.openArchive ||
               ((options.exportPath || options.ReadsSavedData()) && !options.openPath)) {
        // Takes the same path as a typed "local": the 0 is replaced by the machine's offset
        // further down.
        offset = UtcOffsetChoice{true, 0};
    }
    if (!offset)
        return {};
    if (offset->local) {
        std::string problem;
        // Only the start is passed on, so one offset holds for the whole range. On a machine with
        // summer time, a range from January to July takes the winter offset throughout.
        const auto hours = LocalUtcOffsetAt(start, problem);
        if (!hours)
            return "--utc-offset local: " + problem + ".";
        offset->hours = *hours;
        options.utcOffsetLocal = true;
    }
    // Kept as text because it goes into the window's offset field, from which OptionsArchiveRange
    // reads it back as a number.
    options.utcOffset = std::to_string(offset->hours);
    return {};
}

}  // namespace

// Outcomes are settled in a fixed order: a parse error, help, version, a stray argument, then the
// checks of the options. The caller gets the first that applies; an empty error with neither help
// nor version requested means the options can be used.
CommandLine ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    // The names asked for throughout the readers must stand in this table: for a name it was never
    // given, the parser prints a warning and reports the option as not set. An empty value name
    // makes the option a plain flag.
    for (const HelpOption& option : ClientOptionTable()) {
        QStringList names;
        for (const std::string& name : option.names)
            names << QString::fromStdString(name);
        parser.addOption(QCommandLineOption(names, QString::fromStdString(option.description),
                                            QString::fromStdString(option.valueName)));
    }

    CommandLine result;
    // Qt's options go first, since they may stand between --open and its file: "--open -platform
    // offscreen plant.csv" becomes "--open plant.csv". The other way round, --open would be taken
    // as bare and the file as a stray argument. parse() reports a failure by its result, where
    // process() would end the program itself.
    const bool parsed = parser.parse(WithBareOpen(WithoutQtOptions(arguments)));
    result.helpText = ClientHelpText();
    result.versionText = ProgramName(arguments) + " " KALVEX_VERSION "\n";
    if (!parsed) {
        result.error = parser.errorText().toStdString();
        // Only the first unknown name gets a suggestion, and none is added when no known option is
        // near enough.
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            if (const std::string nearest = NearestOptionName(unknown.first().toStdString()); !nearest.empty())
                result.error += " Did you mean --" + nearest + "?";
        return result;
    }
    // Answered before the options are checked against each other, so --help works beside options
    // that would be refused together. An unknown option has already ended the parsing above.
    if (parser.isSet(QStringLiteral("help"))) {
        result.helpRequested = true;
        return result;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        result.versionRequested = true;
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.error = "Unexpected argument '" + parser.positionalArguments().first().toStdString() + "'.";
        return result;
    }

    // A reference into the result: what the readers store is returned even when one of them
    // refuses, so the error has to be looked at first.
    ClientOptions& options = result.options;
    // These are stored ahead of the readers because their checks use them; ReadArchiveOptions, for
    // one, tests headless and csvPath.
    options.headless = parser.isSet(QStringLiteral("headless"));
    options.csvPath = ValueOf(parser, "csv");
    options.quiet = parser.isSet(QStringLiteral("quiet"));
    options.stats = parser.isSet(QStringLiteral("stats"));
    options.find = ValueOf(parser, "find");
    for (const auto read :
         {ReadViewOptions, ReadOpenOptions, ReadConnectionOptions, ReadArchiveOptions, ReadCollectOptions, ReadChartOptions}) {
        result.error = read(parser, options);
        if (!result.error.empty())
            return result;
    }
    const auto isSet = [&parser](const char* name) { return parser.isSet(QLatin1String(name)); };
    // Runs after the readers, since it needs the opened file, archive and device they stored.
    // --stats and --find may both be given, and each is then checked under its own name.
    for (const auto& [on, option, doing] : {std::tuple{options.stats, "stats", "writes the figures of"},
                                            std::tuple{options.find.has_value(), "find", "searches"}}) {
        if (!on)
            continue;
        result.error = SavedDataOptionsProblem(option, doing, options.openPath.has_value(),
                                               options.archive && options.device, isSet);
        if (!result.error.empty())
            return result;
    }
    // The window's default address is a private one of its own; a command line names its logger.
    if (options.headless && !options.address && !options.devicesFile && !options.exportPath) {
        result.error = "--headless needs --address: the logger to download from.";
        return result;
    }
    // Comes last because the default offset depends on nearly every mode read above: headless,
    // device file, archive, export and saved data. Its text, empty when all is well, is the final
    // verdict.
    result.error = ReadRangeOptions(parser, options);
    return result;
}

// Writes only the values that were given, so the other fields keep what the form already holds.
// The download, the archive range and the device's name are then taken from the same fields a user
// would type into.
void PrefillForm(const ClientOptions& options, TForm1& form)
{
    if (options.address)
        form.ed_ip->SetText(*options.address);
    if (options.port)
        form.ed_port->SetText(*options.port);
    if (options.utcOffset)
        form.ed_utcoffset->SetText(*options.utcOffset);
    const auto fill = [](const DateTimeFields& fields, TEdit& day, TEdit& month, TEdit& year, TEdit& hour,
                         TEdit& minute, TEdit& second) {
        day.SetText(fields.day);
        month.SetText(fields.month);
        year.SetText(fields.year);
        hour.SetText(fields.hour);
        minute.SetText(fields.minute);
        second.SetText(fields.second);
    };
    // The fields whose names end in 0 hold the start of the range, those ending in 1 its stop; the
    // order of the arguments must match the parameters of `fill`, as they all have the same type.
    if (options.start)
        fill(*options.start, *form.ed_day0, *form.ed_month0, *form.ed_year0, *form.ed_hour0, *form.ed_minute0,
             *form.ed_second0);
    if (options.stop)
        fill(*options.stop, *form.ed_day1, *form.ed_month1, *form.ed_year1, *form.ed_hour1, *form.ed_minute1,
             *form.ed_second1);
}

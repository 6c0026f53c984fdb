/*
 * Turns the program's arguments into SimulatorOptions, or into a help request, a version request
 * or an error. One table of options feeds both the help page and the Qt parser, so an option added
 * there shows up in both; its value still has to be read further down. Number options carry their
 * own range and go through one checking template, the others are read one by one. Reading stops at
 * the first refusal, which can leave the options partly filled, so a caller has to look at the
 * error before using them.
 */
#include "simulator/lib/SimulatorCommandLine.h"

#include <QCommandLineParser>

#include <limits>
#include <vector>

#include "cli/HelpText.h"

namespace {

// Bounds are inclusive and held in 64 bits, wide enough for the largest quint32 and qint64, so a
// value is compared before it is narrowed to its field's type.
struct NumberOption {
    const char* group;
    const char* name;
    const char* description;
    qint64 minimum;
    qint64 maximum;
};

// Reads the option's value into `target` when it is given; false (and `error`) when it is no
// whole number within the option's range.
template <typename T>
bool readNumber(const QCommandLineParser& parser, const NumberOption& option, T& target, QString& error)
{
    const QString name = QLatin1String(option.name);
    // An option that was not given leaves `target` as it was, which is how the defaults survive.
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const qint64 value = parser.value(name).toLongLong(&ok, 10);
    // `ok` is false for empty text, for letters and for numbers beyond 64 bits; the bounds catch
    // the rest. With a maximum of 65535, 65536 is refused here, where a bare cast to quint16 would
    // have made it 0.
    if (!ok || value < option.minimum || value > option.maximum) {
        // The user's text goes in last: each arg() fills the lowest marker left, so a %2 typed by
        // the user would otherwise be replaced by a later call.
        error = QStringLiteral("--%1 needs a whole number from %2 to %3, not '%4'")
                    .arg(name)
                    .arg(option.minimum)
                    .arg(option.maximum)
                    .arg(parser.value(name));
        return false;
    }
    // The cast loses nothing as long as the option's range fits T, so a range and the type of its
    // field have to change together.
    target = T(value);
    return true;
}

// The comparison minds upper and lower case, so "Random" is refused. On false `chunking` keeps its
// value and the caller words the error.
bool readChunking(const QString& text, SimulatorOptions::Chunking& chunking)
{
    using Chunking = SimulatorOptions::Chunking;
    const struct {
        const char* name;
        Chunking chunking;
    } names[] = {{"whole", Chunking::Whole},
                 {"byte-by-byte", Chunking::ByteByByte},
                 {"random", Chunking::Random},
                 {"all-in-one", Chunking::AllInOne}};
    for (const auto& entry : names)
        if (text == QLatin1String(entry.name)) {
            chunking = entry.chunking;
            return true;
        }
    return false;
}

}  // namespace

SimulatorCommandLine parseSimulatorCommandLine(const QStringList& arguments)
{
    constexpr qint64 u32Max = std::numeric_limits<quint32>::max();
    constexpr qint64 intMax = std::numeric_limits<int>::max();
    constexpr qint64 i64Max = std::numeric_limits<qint64>::max();

    const NumberOption port{"Listening", "port", "TCP port to listen on, 0 for any free one (default 49153).", 0,
                            65535};
    const NumberOption rounds{"Memory check", "rounds", "Memory-check rounds before the ready check (default 2).",
                              0, 100000};
    const NumberOption memorySize{"Memory check", "memory-size", "MemorySize of the checks (default 1000).", 0,
                                  u32Max};
    // Lengths below 20 are allowed: makeCheck leaves out the fields that do not fit and still
    // sends the 8 header bytes.
    const NumberOption checkLength{"Memory check", "check-length",
                                   "PacketLength of the checks, payload after byte 20 (default 20).", 0, 65535};
    const NumberOption records{"Records", "records", "Records in the logger's memory (default 10).", 0, u32Max};
    const NumberOption firstRecord{"Records", "first-record",
                                   "Time of the first record in logger seconds (default 1262304000).", 0, u32Max};
    // 0 gives every record the same time, a case recordsInRange handles apart.
    const NumberOption interval{"Records", "interval", "Seconds between records (default 60).", 0, u32Max};
    const NumberOption noAccessState{"Answers", "no-access-state",
                                     "LoggerState of the no-access answer (default 1).", 0, u32Max};
    const NumberOption pace{"Writing", "pace", "Pause in milliseconds between packets (default 0).", 0, intMax};
    const NumberOption seed{"Writing", "seed", "Seed of the random chunking (default 1).", 0, u32Max};
    const NumberOption pieceGap{"Writing", "piece-gap",
                                "Pause in milliseconds between the pieces of byte-by-byte and random writes "
                                "(default 1).",
                                0, intMax};
    const NumberOption unknown{"Faults", "unknown-packets", "Packets of unknown type 999 sent before the data sets.",
                               0, intMax};
    // Here and for the two byte limits below, 0 is a real limit. No limit is the field's default
    // of -1, which lies outside the range and so holds only while the option is left out.
    const NumberOption stopAfter{"Faults", "stop-after-echoes", "Answer only this many echoes, then fall silent.", 0,
                                 intMax};
    const NumberOption resetAfter{"Faults", "reset-after-bytes", "Reset the connection after writing this many bytes.",
                                  0, i64Max};
    const NumberOption closeAfter{"Faults", "close-after-bytes", "Close the connection after writing this many bytes.",
                                  0, i64Max};
    // Counts from 1; 0 is the field's default and means that no data set is cut.
    const NumberOption shortDataSet{"Faults", "short-data-set",
                                    "Send the n-th data set of the request short, the next packet right behind it.",
                                    0, u32Max};
    // From 1 to 71 the data set is neither missing nor whole.
    const NumberOption shortBytes{"Faults", "short-data-set-bytes",
                                  "How many of its 72 bytes the data set sent short brings (default 60).", 1, 71};
    // The order here is the order of the numbers in the table. An option missing here would be
    // unknown to the parser, and one missing in the readNumber chain below would be accepted
    // without effect.
    const NumberOption* numbers[] = {&port,   &rounds,   &memorySize, &checkLength, &records, &firstRecord,
                                     &interval, &noAccessState, &pace, &seed, &pieceGap, &unknown,
                                     &stopAfter, &resetAfter, &closeAfter, &shortDataSet, &shortBytes};

    // Listed in this order under their headings; the parser takes the same table.
    std::vector<HelpOption> table{
        {"Listening", {"address"}, "ip", "Loopback address to listen on (default 127.0.0.1)."},
        {"Listening", {"once"}, "", "Exit after the first connection has ended."},
    };
    // The value name "n" makes the parser expect a value; table entries with an empty value name
    // become plain switches.
    for (const NumberOption* option : numbers)
        table.push_back({option->group, {option->name}, "n", option->description});
    table.insert(table.end(), {
        {"Answers", {"access-denied"}, "", "Answer the request with LoggerNoAccess."},
        {"Answers", {"keep-open"}, "", "Keep the connection open after the last data set or the no-access answer."},
        {"Answers", {"data-before-request"}, "", "Send the data sets right after the ready check, before the data "
                                                 "request."},
        {"Writing", {"chunking"}, "mode", "How packets are written: whole, byte-by-byte, random or all-in-one."},
        {"Faults", {"extra-packet"}, "hex", "Raw packet (hex) sent after the first echo; may be repeated."},
        {"Other", {"h", "help"}, "", "Show these options."},
        {"Other", {"version"}, "", "Show the program's name and version."},
    });
    HelpPage page;
    page.usage = "Usage: kalvex_logger_sim [options]";
    page.description = "Kalvex logger simulator: plays the logger's side of the download on a loopback address.";
    page.options = table;
    page.notes = "Times are logger seconds: seconds since 1970-01-01 0:00 UTC.\n";
    page.examples = {
        "  kalvex_logger_sim --port 49153 --records 1000",
        "  kalvex_logger_sim --port 0 --chunking byte-by-byte --once",
        "  kalvex_logger_sim --access-denied --keep-open",
    };

    QCommandLineParser parser;
    // No default values are handed to the parser, so isSet() and value() speak only of what was
    // typed.
    for (const HelpOption& option : table) {
        QStringList names;
        for (const std::string& name : option.names)
            names << QString::fromStdString(name);
        parser.addOption(QCommandLineOption(names, QString::fromStdString(option.description),
                                            QString::fromStdString(option.valueName)));
    }
    const QString help = QStringLiteral("help");
    const QString version = QStringLiteral("version");

    SimulatorCommandLine result;
    // Built before parsing, so every return below carries the help text.
    result.helpText = QString::fromStdString(FormatHelp(page));
    // parse() only reports a failure, where process() would print it and end the program itself.
    // An unknown option or a missing value ends here, even next to --help.
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    // Help and version come before the values are checked, so --help with --port 70000 shows the
    // help and no error.
    if (parser.isSet(help)) {
        result.helpRequested = true;
        return result;
    }
    if (parser.isSet(version)) {
        result.versionRequested = true;
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.error = QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first());
        return result;
    }

    SimulatorOptions& options = result.options;
    // Set before the numbers are read, so that --piece-gap can still replace it.
    options.pieceGapMs = 1;  // the client is another process: give each piece its own segment
    if (parser.isSet(QStringLiteral("address"))) {
        const QString text = parser.value(QStringLiteral("address"));
        const QHostAddress address(text);
        if (address.isNull() || !address.isLoopback()) {
            result.error = QStringLiteral("--address must be a loopback address such as 127.0.0.1, not '%1'").arg(text);
            return result;
        }
        options.address = address;
    }
    QString& error = result.error;
    // The chain stops at the first bad number, so `error` names that one alone; the numbers before
    // it are already stored.
    if (!readNumber(parser, port, options.port, error) || !readNumber(parser, rounds, options.checkRounds, error) ||
        !readNumber(parser, memorySize, options.memorySize, error) ||
        !readNumber(parser, checkLength, options.checkPacketLength, error) ||
        !readNumber(parser, records, options.recordCount, error) ||
        !readNumber(parser, firstRecord, options.firstRecordSecs, error) ||
        !readNumber(parser, interval, options.recordIntervalSecs, error) ||
        !readNumber(parser, noAccessState, options.noAccessState, error) ||
        !readNumber(parser, pace, options.paceMs, error) || !readNumber(parser, seed, options.seed, error) ||
        !readNumber(parser, pieceGap, options.pieceGapMs, error) ||
        !readNumber(parser, unknown, options.unknownPacketsBeforeData, error) ||
        !readNumber(parser, stopAfter, options.stopAnsweringAfterChecks, error) ||
        !readNumber(parser, resetAfter, options.resetAfterBytes, error) ||
        !readNumber(parser, closeAfter, options.closeAfterBytes, error) ||
        !readNumber(parser, shortDataSet, options.shortDataSet, error) ||
        !readNumber(parser, shortBytes, options.shortDataSetBytes, error))
        return result;

    // isSet() has to come first: without the option value() is empty, which readChunking would
    // refuse.
    if (parser.isSet(QStringLiteral("chunking")) &&
        !readChunking(parser.value(QStringLiteral("chunking")), options.chunking)) {
        error = QStringLiteral("--chunking must be whole, byte-by-byte, random or all-in-one, not '%1'")
                    .arg(parser.value(QStringLiteral("chunking")));
        return result;
    }
    for (const QString& hex : parser.values(QStringLiteral("extra-packet"))) {
        const QByteArray text = hex.toLatin1();
        // "12 34" decodes to 2 bytes but has 5 characters, so the sizes disagree. "abcz" gets past
        // the size test, as it decodes to the 2 bytes 0a bc, and is caught by the text: "0abc" is
        // not "abcz". The input is lowered because toHex() writes lower case.
        const auto decoded = QByteArray::fromHex(text);
        // fromHex skips what is not a hex digit; insist on whole bytes of hex digits only.
        if (decoded.size() * 2 != text.size() || decoded.toHex() != text.toLower()) {
            error = QStringLiteral("--extra-packet needs an even number of hex digits, not '%1'").arg(hex);
            return result;
        }
        options.extraPackets << decoded;
    }
    options.accessDenied = parser.isSet(QStringLiteral("access-denied"));
    // The switch is the opposite of the field: giving --keep-open turns closeAfterData off.
    options.closeAfterData = !parser.isSet(QStringLiteral("keep-open"));
    options.dataSetsBeforeRequest = parser.isSet(QStringLiteral("data-before-request"));
    result.once = parser.isSet(QStringLiteral("once"));
    return result;
}

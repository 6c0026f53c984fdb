#include "simulator/lib/SimulatorCommandLine.h"

#include <QCommandLineParser>
#include <limits>

namespace {

struct NumberOption {
    const char* name;
    QString description;
    qint64 minimum;
    qint64 maximum;
};

// Reads the option's value into `target` when it is given; false (and `error`) when it is no
// whole number within the option's range.
template <typename T>
bool readNumber(const QCommandLineParser& parser, const NumberOption& option, T& target, QString& error)
{
    const QString name = QLatin1String(option.name);
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const qint64 value = parser.value(name).toLongLong(&ok, 10);
    if (!ok || value < option.minimum || value > option.maximum) {
        error = QStringLiteral("--%1 needs a whole number from %2 to %3, not '%4'")
                    .arg(name)
                    .arg(option.minimum)
                    .arg(option.maximum)
                    .arg(parser.value(name));
        return false;
    }
    target = T(value);
    return true;
}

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

    const NumberOption port{"port", QStringLiteral("TCP port to listen on, 0 for any free one (default 49153)."), 0,
                            65535};
    const NumberOption rounds{"rounds", QStringLiteral("Memory-check rounds before the ready check (default 2)."),
                              0, 100000};
    const NumberOption memorySize{"memory-size", QStringLiteral("MemorySize of the checks (default 1000)."), 0,
                                  u32Max};
    const NumberOption checkLength{"check-length",
                                   QStringLiteral("PacketLength of the checks, payload after byte 20 (default 20)."),
                                   0, 65535};
    const NumberOption records{"records", QStringLiteral("Records in the logger's memory (default 10)."), 0, u32Max};
    const NumberOption firstRecord{"first-record",
                                   QStringLiteral("Time of the first record in logger seconds (default 1262304000)."),
                                   0, u32Max};
    const NumberOption interval{"interval", QStringLiteral("Seconds between records (default 60)."), 0, u32Max};
    const NumberOption noAccessState{"no-access-state",
                                     QStringLiteral("LoggerState of the no-access answer (default 1)."), 0, u32Max};
    const NumberOption pace{"pace", QStringLiteral("Pause in milliseconds between packets (default 0)."), 0, intMax};
    const NumberOption seed{"seed", QStringLiteral("Seed of the random chunking (default 1)."), 0, u32Max};
    const NumberOption pieceGap{"piece-gap",
                                QStringLiteral("Pause in milliseconds between the pieces of byte-by-byte and "
                                               "random writes (default 1)."),
                                0, intMax};
    const NumberOption unknown{"unknown-packets",
                               QStringLiteral("Packets of unknown type 999 sent before the data sets."), 0, intMax};
    const NumberOption stopAfter{"stop-after-echoes",
                                 QStringLiteral("Answer only this many echoes, then fall silent."), 0, intMax};
    const NumberOption resetAfter{"reset-after-bytes",
                                  QStringLiteral("Reset the connection after writing this many bytes."), 0, i64Max};
    const NumberOption closeAfter{"close-after-bytes",
                                  QStringLiteral("Close the connection after writing this many bytes."), 0, i64Max};
    const NumberOption* numbers[] = {&port,   &rounds,   &memorySize, &checkLength, &records, &firstRecord,
                                     &interval, &noAccessState, &pace, &seed, &pieceGap, &unknown,
                                     &stopAfter, &resetAfter, &closeAfter};

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Kalvex logger simulator: plays the logger's side of the download on a loopback address."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show these options."));
    parser.addOption(help);
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the program's name and version."));
    parser.addOption(version);
    parser.addOption({QStringLiteral("address"),
                      QStringLiteral("Loopback address to listen on (default 127.0.0.1)."), QStringLiteral("ip")});
    for (const NumberOption* option : numbers)
        parser.addOption({QLatin1String(option->name), option->description, QStringLiteral("n")});
    parser.addOption({QStringLiteral("chunking"),
                      QStringLiteral("How packets are written: whole, byte-by-byte, random or all-in-one."),
                      QStringLiteral("mode")});
    parser.addOption({QStringLiteral("access-denied"), QStringLiteral("Answer the request with LoggerNoAccess.")});
    parser.addOption({QStringLiteral("keep-open"),
                      QStringLiteral("Keep the connection open after the last data set or the no-access answer.")});
    parser.addOption({QStringLiteral("data-before-request"),
                      QStringLiteral("Send the data sets right after the ready check, before the data request.")});
    parser.addOption({QStringLiteral("extra-packet"),
                      QStringLiteral("Raw packet (hex) sent after the first echo; may be repeated."),
                      QStringLiteral("hex")});
    parser.addOption({QStringLiteral("once"), QStringLiteral("Exit after the first connection has ended.")});

    SimulatorCommandLine result;
    result.helpText = parser.helpText();
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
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
    if (!parser.positionalArguments().isEmpty()) {
        result.error = QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first());
        return result;
    }

    SimulatorOptions& options = result.options;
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
        !readNumber(parser, closeAfter, options.closeAfterBytes, error))
        return result;

    if (parser.isSet(QStringLiteral("chunking")) &&
        !readChunking(parser.value(QStringLiteral("chunking")), options.chunking)) {
        error = QStringLiteral("--chunking must be whole, byte-by-byte, random or all-in-one, not '%1'")
                    .arg(parser.value(QStringLiteral("chunking")));
        return result;
    }
    for (const QString& hex : parser.values(QStringLiteral("extra-packet"))) {
        const QByteArray text = hex.toLatin1();
        const auto decoded = QByteArray::fromHex(text);
        // fromHex skips what is not a hex digit; insist on whole bytes of hex digits only.
        if (decoded.size() * 2 != text.size() || decoded.toHex() != text.toLower()) {
            error = QStringLiteral("--extra-packet needs an even number of hex digits, not '%1'").arg(hex);
            return result;
        }
        options.extraPackets << decoded;
    }
    options.accessDenied = parser.isSet(QStringLiteral("access-denied"));
    options.closeAfterData = !parser.isSet(QStringLiteral("keep-open"));
    options.dataSetsBeforeRequest = parser.isSet(QStringLiteral("data-before-request"));
    result.once = parser.isSet(QStringLiteral("once"));
    return result;
}

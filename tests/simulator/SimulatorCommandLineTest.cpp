// The simulator program's options.
#include <gtest/gtest.h>

#include "simulator/lib/SimulatorCommandLine.h"

namespace {

// Feeds argument lists to parseSimulatorCommandLine inside the test process and checks the
// returned result: the options, the error text, the help text and the flags. Each case goes
// through this helper, which puts a program name first, where a real command line carries it, so
// the lists below hold only what a user would type. An empty error means success, and a refused
// argument shows up as error text in the result.
SimulatorCommandLine parse(QStringList arguments)
{
    arguments.prepend(QStringLiteral("kalvex_logger_sim"));
    return parseSimulatorCommandLine(arguments);
}

TEST(SimulatorCommandLine, NoArgumentsGiveTheDefaults)
{
    const SimulatorCommandLine result = parse({});
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    // A default-constructed struct supplies the expected port, rounds and record count, so
    // changing those defaults needs no edit here. The address, closeAfterData and pieceGapMs are
    // compared with literals instead and must keep exactly these values.
    const SimulatorOptions defaults;
    EXPECT_EQ(result.options.address, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(result.options.port, defaults.port);
    EXPECT_EQ(result.options.checkRounds, defaults.checkRounds);
    EXPECT_EQ(result.options.recordCount, defaults.recordCount);
    EXPECT_TRUE(result.options.closeAfterData);
    EXPECT_EQ(result.options.pieceGapMs, 1) << "pieces for another process need a pause";
    EXPECT_FALSE(result.once);
    EXPECT_FALSE(result.helpRequested);
}

TEST(SimulatorCommandLine, EveryOptionReachesTheSimulatorOptions)
{
    // The values differ from field to field where they can, so that two options wired to each
    // other's field would show. The memory size of 4000000000 lies above 2147483647, so it passes
    // only if it is read as unsigned. The zeros for port, first record and piece gap must be taken
    // as given values, not as "not set".
    const SimulatorCommandLine result = parse(
        {"--address", "127.0.0.2", "--port", "0", "--rounds", "5", "--memory-size", "4000000000", "--check-length",
         "100", "--records", "100000", "--first-record", "0", "--interval", "1", "--access-denied",
         "--no-access-state", "9", "--keep-open", "--pace", "3", "--chunking", "random", "--seed", "42",
         "--piece-gap", "0", "--unknown-packets", "2", "--data-before-request", "--stop-after-echoes", "1",
         "--reset-after-bytes", "300", "--close-after-bytes", "400", "--short-data-set", "3",
         "--short-data-set-bytes", "64", "--extra-packet", "00000000E7030900AB",
         "--extra-packet", "0102", "--once"});
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    const SimulatorOptions& o = result.options;
    EXPECT_EQ(o.address, QHostAddress(QStringLiteral("127.0.0.2")));
    EXPECT_EQ(o.port, 0);
    EXPECT_EQ(o.checkRounds, 5);
    EXPECT_EQ(o.memorySize, 4000000000u);
    EXPECT_EQ(o.checkPacketLength, 100);
    EXPECT_EQ(o.recordCount, 100000u);
    EXPECT_EQ(o.firstRecordSecs, 0u);
    EXPECT_EQ(o.recordIntervalSecs, 1u);
    EXPECT_TRUE(o.accessDenied);
    EXPECT_EQ(o.noAccessState, 9u);
    // The switch works in reverse: --keep-open clears a field that is true by default.
    EXPECT_FALSE(o.closeAfterData);
    EXPECT_EQ(o.paceMs, 3);
    EXPECT_EQ(o.chunking, SimulatorOptions::Chunking::Random);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.pieceGapMs, 0);
    EXPECT_EQ(o.unknownPacketsBeforeData, 2);
    EXPECT_TRUE(o.dataSetsBeforeRequest);
    EXPECT_EQ(o.stopAnsweringAfterChecks, 1);
    EXPECT_EQ(o.resetAfterBytes, 300);
    EXPECT_EQ(o.closeAfterBytes, 400);
    EXPECT_EQ(o.shortDataSet, 3u);
    EXPECT_EQ(o.shortDataSetBytes, 64);
    // The option may be repeated, and the packets keep their command line order. The assertion
    // also guards the two index accesses that follow.
    ASSERT_EQ(o.extraPackets.size(), 2);
    EXPECT_EQ(o.extraPackets[0], QByteArray::fromHex("00000000e7030900ab"));
    EXPECT_EQ(o.extraPackets[1], QByteArray::fromHex("0102"));
    EXPECT_TRUE(result.once);
}

TEST(SimulatorCommandLine, ChunkingNames)
{
    const struct {
        const char* name;
        SimulatorOptions::Chunking chunking;
    } cases[] = {{"whole", SimulatorOptions::Chunking::Whole},
                 {"byte-by-byte", SimulatorOptions::Chunking::ByteByByte},
                 {"random", SimulatorOptions::Chunking::Random},
                 {"all-in-one", SimulatorOptions::Chunking::AllInOne}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SimulatorCommandLine result = parse({"--chunking", c.name});
        // A failed assertion leaves the whole test, so the names after it in the table are not
        // tried.
        ASSERT_TRUE(result.error.isEmpty());
        EXPECT_EQ(result.options.chunking, c.chunking);
    }
}

TEST(SimulatorCommandLine, OnlyLoopbackAddressesAreAccepted)
{
    for (const char* address : {"127.0.0.1", "127.1.2.3", "::1"}) {
        SCOPED_TRACE(address);
        const SimulatorCommandLine result = parse({"--address", address});
        EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
        EXPECT_TRUE(result.options.address.isLoopback());
    }
    for (const char* address : {"0.0.0.0", "192.0.2.1", "203.0.113.5", "::", "localhost.example", ""}) {
        SCOPED_TRACE(address);
        EXPECT_TRUE(parse({"--address", address}).error.contains(QLatin1String("loopback")));
    }
}

TEST(SimulatorCommandLine, RefusesValuesOutOfRangeOrMalformed)
{
    // Several values sit just past a limit: 65536 is one more than 16 bits hold, and 4294967296 is
    // one more than 32 bits hold. The two bad packets differ in kind: "0g" has a character that is
    // not a hex digit, while "123" has an odd number of digits and so ends in half a byte.
    const QStringList refused[] = {
        {"--port", "65536"},      {"--port", "-1"},         {"--port", "abc"},
        {"--rounds", "-2"},       {"--check-length", "70000"}, {"--records", "4294967296"},
        {"--pace", "1.5"},        {"--chunking", "bytes"},  {"--extra-packet", "0g"},
        {"--extra-packet", "123"}, {"--no-such-option"},    {"stray"},
    };
    for (const QStringList& arguments : refused) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        EXPECT_FALSE(parse(arguments).error.isEmpty());
    }
}

TEST(SimulatorCommandLine, HelpListsTheOptions)
{
    // Help comes back as text in the result, which is what lets the test search it. An option is
    // checked only if it is named in the list below.
    const SimulatorCommandLine result = parse({"--help"});
    EXPECT_TRUE(result.helpRequested);
    for (const char* option : {"--port", "--address", "--rounds", "--records", "--first-record", "--interval",
                               "--access-denied", "--keep-open", "--pace", "--chunking", "--seed", "--check-length",
                               "--reset-after-bytes", "--close-after-bytes", "--extra-packet", "--once"})
        EXPECT_TRUE(result.helpText.contains(QLatin1String(option))) << option;
}

}  // namespace

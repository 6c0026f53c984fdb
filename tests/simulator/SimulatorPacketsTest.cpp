// The simulator's own packets and record selection, read back field by field.
#include <QtEndian>
#include <gtest/gtest.h>

#include "simulator/lib/LoggerSimulator.h"
#include "simulator/lib/SimulatorPackets.h"

namespace {

// Builds packets and record ranges with the simulator's own functions and compares them with fixed
// offsets, sizes and bytes. The packets share an 8-byte header with the type at offset 4 and the
// length at offset 6, and their fields follow from offset 8. The two readers decode little-endian
// numbers straight from the buffer without a bounds check, so the tests assert a packet's size
// before reading from it.
quint16 u16(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

// Needs four bytes from offset on. The offset need not be aligned, because qFromLittleEndian reads
// from a raw byte pointer.
quint32 u32(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

TEST(SimulatorPackets, DataSetCarriesTheGivenCountsAndTimeInTheLoggerLayout)
{
    const QByteArray set = LoggerSimulator::makeDataSet(19, 250, 17, 1262304000);
    ASSERT_EQ(set.size(), 72);
    EXPECT_EQ(u16(set, 0), 0);
    EXPECT_EQ(u16(set, 2), 0);
    EXPECT_EQ(u16(set, 4), 482);
    // The length field counts the header as well, so it equals the size of the whole packet.
    EXPECT_EQ(u16(set, 6), 72);
    EXPECT_EQ(u32(set, 8), 250u);
    EXPECT_EQ(u32(set, 12), 17u);
    EXPECT_EQ(u32(set, 16), 1262304000u);
    EXPECT_LT(u32(set, 20), 1000u) << "TimeMSecs stays below a second";
    EXPECT_EQ(u32(set, 28), 0u) << "Reserved4";
    EXPECT_GT(u32(set, 32), 0xFFFFu) << "index 19 carries an alarm value needing five hex digits";
    // Each counter depends on both the record index and its own position, so swapped counters
    // would show. For k = 2 the value at offset 44 is 19 * 3 + 2000 = 2057.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(u32(set, 36 + 4 * k), 19u * (k + 1) + 1000u * k) << "CounterValue" << k;

    EXPECT_EQ(LoggerSimulator::makeDataSet(19, 250, 17, 1262304000), set) << "deterministic";
    // The comparison starts at byte 20, behind the header, count, number and time, so the
    // difference has to come from the record's own values.
    EXPECT_NE(LoggerSimulator::makeDataSet(20, 250, 17, 1262304000).mid(20), set.mid(20))
        << "records differ from each other";
}

// One row of the range table. Record i has the time first + interval * i, and start and stop are
// both inclusive. expectFirst is a record index, not a time, and is ignored when expectCount is 0.
struct RangeCase {
    const char* name;
    quint32 records, first, interval, start, stop;
    quint32 expectFirst, expectCount;
};

// GoogleTest finds this overload by the argument's type and prints the row's name in failure
// messages instead of its raw bytes. It has to stay in the namespace of RangeCase to be found.
void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class RecordRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RecordRangeTest, SelectsTheRecordsWhoseTimeLiesWithinStartAndStop)
{
    const RangeCase& c = GetParam();
    const SimulatorPackets::RecordRange range =
        SimulatorPackets::recordsInRange(c.records, c.first, c.interval, c.start, c.stop);
    EXPECT_EQ(range.count, c.expectCount);
    // An empty range has no first record, so its first value is left open.
    if (c.expectCount > 0) {
        EXPECT_EQ(range.first, c.expectFirst);
    }

    // Cross-check against the plain definition, record by record.
    quint32 count = 0;
    // Times are computed in 64 bits so that they cannot wrap. They never decrease with i, so the
    // loop may stop at the first one beyond 32 bits. Starting at 0xFFFFFF00 in steps of 100, the
    // offsets 0, 100 and 200 still fit, while 300 exceeds the remaining 255, which leaves 3
    // records.
    for (quint64 i = 0; i < c.records; ++i) {
        const quint64 t = quint64(c.first) + quint64(c.interval) * i;
        if (t > 0xFFFFFFFFu)
            break;
        if (t >= c.start && t <= c.stop)
            ++count;
    }
    EXPECT_EQ(range.count, count);
}

// With ten records from 1000 in steps of 60, the last time is 1540. The bounds 1060 to 1180 hit
// indexes 1, 2 and 3, while 1061 to 1119 falls between two records. An interval of 0 puts all
// records at one time, so a range computed by dividing by the interval needs a separate path for
// it. The row names become test names and must be unique, with only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Ranges, RecordRangeTest,
    ::testing::Values(RangeCase{"everything", 10, 1000, 60, 0, 0xFFFFFFFFu, 0, 10},
                      RangeCase{"start_and_stop_on_one_record", 10, 1000, 60, 1000, 1000, 0, 1},
                      RangeCase{"bounds_are_inclusive", 10, 1000, 60, 1060, 1180, 1, 3},
                      RangeCase{"between_two_records", 10, 1000, 60, 1061, 1119, 0, 0},
                      RangeCase{"start_after_stop", 10, 1000, 60, 1180, 1060, 0, 0},
                      RangeCase{"before_the_first_record", 10, 1000, 60, 0, 999, 0, 0},
                      RangeCase{"after_the_last_record", 10, 1000, 60, 1541, 5000, 0, 0},
                      RangeCase{"last_record_only", 10, 1000, 60, 1540, 0xFFFFFFFFu, 9, 1},
                      RangeCase{"all_records_at_one_time", 5, 1000, 0, 1000, 1000, 0, 5},
                      RangeCase{"one_time_after_start", 5, 1000, 0, 1001, 2000, 0, 0},
                      RangeCase{"records_end_with_the_32_bit_time", 10, 0xFFFFFF00u, 100, 0, 0xFFFFFFFFu, 0, 3},
                      RangeCase{"empty_memory", 0, 1000, 60, 0, 0xFFFFFFFFu, 0, 0}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

TEST(SimulatorPackets, DataSetsForNumberTheRangeFromOne)
{
    SimulatorOptions options;
    options.recordCount = 10;
    options.firstRecordSecs = 5000;
    options.recordIntervalSecs = 10;
    const LoggerSimulator simulator(options);

    // The records run from 5000 to 5090, so the first one at or after 5015 is index 2 at 5020, and
    // index 5 at 5050 is still included.
    const QList<QByteArray> sets = simulator.dataSetsFor(5015, 5050);
    ASSERT_EQ(sets.size(), 4);  // records 2..5
    for (int n = 0; n < sets.size(); ++n) {
        SCOPED_TRACE(n);
        // The total is the 4 selected records, not the 10 in memory, and numbering restarts at 1
        // within the selection. The last packet is therefore record 5, number 4 of 4, time 5050.
        EXPECT_EQ(sets[n], LoggerSimulator::makeDataSet(quint32(2 + n), 4, quint32(n + 1), quint32(5020 + 10 * n)));
    }
    EXPECT_TRUE(simulator.dataSetsFor(5050, 5015).isEmpty());
}

TEST(SimulatorPackets, CheckCarriesItsFieldsAndAPayloadBeyondTheFields)
{
    // The first three arguments land in the fields at 8, 12 and 16. The 100 is the whole packet
    // length, and the 2 is the round that varies the content.
    const QByteArray check = SimulatorPackets::makeCheck(1, 1000, 500, 100, 2);
    ASSERT_EQ(check.size(), 100);
    EXPECT_EQ(u16(check, 4), 481);
    EXPECT_EQ(u16(check, 6), 100);
    EXPECT_EQ(u32(check, 8), 1u);
    EXPECT_EQ(u32(check, 12), 1000u);
    EXPECT_EQ(u32(check, 16), 500u);
    EXPECT_NE(u32(check, 0), 0u) << "non-zero reserved fields show an echo that rebuilt the header";
    // The fields end at byte 20, which leaves 80 bytes of payload that must not be all zero.
    EXPECT_NE(check.mid(20), QByteArray(80, '\0'));
    EXPECT_EQ(SimulatorPackets::expectedEcho(check), check);
    EXPECT_NE(SimulatorPackets::makeCheck(1, 1000, 500, 100, 3), check) << "each round differs";
}

TEST(SimulatorPackets, ShortChecksAreCutAndEchoedByTheirPacketLength)
{
    // Twelve bytes hold the header and the first field only; the other two fields are cut off.
    const QByteArray twelve = SimulatorPackets::makeCheck(1, 1000, 500, 12, 1);
    ASSERT_EQ(twelve.size(), 12);
    EXPECT_EQ(u32(twelve, 8), 1u);
    EXPECT_EQ(SimulatorPackets::expectedEcho(twelve), twelve);

    // The echo follows the length field rather than the bytes sent: with a length of 0, eight
    // bytes go out and nothing is expected back.
    const QByteArray empty = SimulatorPackets::makeCheck(1, 1000, 500, 0, 1);
    EXPECT_EQ(empty.size(), 8) << "the header always goes out";
    EXPECT_TRUE(SimulatorPackets::expectedEcho(empty).isEmpty());

    // The length field still says 20 after the cut to 16 bytes, so the echo is filled up to 20.
    // The lost field held 500, so the zeros show that its value is not restored.
    QByteArray cut = SimulatorPackets::makeCheck(1, 1000, 500, 20, 1).left(16);
    EXPECT_EQ(SimulatorPackets::expectedEcho(cut), cut + QByteArray(4, '\0'))
        << "bytes that never arrived echo as 0";
}

TEST(SimulatorPackets, NoAccessAndUnknownPackets)
{
    const QByteArray noAccess = SimulatorPackets::makeNoAccess(7);
    ASSERT_EQ(noAccess.size(), 12);
    // Read as little-endian, this is type 483, length 12 and the state 7.
    EXPECT_EQ(noAccess, QByteArray::fromHex("00000000e3010c0007000000"));
    const QByteArray unknown = SimulatorPackets::makeUnknown(3);
    EXPECT_EQ(unknown, QByteArray::fromHex("00000000e7030c0003000000"));
}

TEST(SimulatorPackets, RequestLayoutFaultsAreNamedByField)
{
    // A valid request of 20 bytes: type 480, length 20, start 10, stop 255 and four zero bytes at
    // the end.
    const QByteArray good = QByteArray::fromHex("00000000e0011400") + QByteArray::fromHex("0a000000ff000000") +
                            QByteArray(4, '\0');
    EXPECT_TRUE(SimulatorPackets::requestProblems(good).isEmpty());

    const struct {
        int offset;
        const char* field;
    } cases[] = {{0, "Reserved0"}, {3, "Reserved1"}, {4, "PacketType"}, {6, "PacketLength"},
                 {16, "Reserved2"}, {19, "Reserved3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        QByteArray bad = good;
        // Flipping the lowest bit changes the byte whatever it held, for example type 480 to 481
        // or length 20 to 21. Each round starts from a fresh copy, so exactly one problem may be
        // reported.
        bad[c.offset] = char(bad[c.offset] ^ 0x01);
        const QStringList problems = SimulatorPackets::requestProblems(bad);
        ASSERT_EQ(problems.size(), 1);
        EXPECT_TRUE(problems[0].contains(QLatin1String(c.field))) << problems[0].toStdString();
    }
    QByteArray times = good;
    times[9] = 0x55;  // StartSecs and StopSecs may hold anything
    times[15] = 0x7f;
    EXPECT_TRUE(SimulatorPackets::requestProblems(times).isEmpty());
}

}  // namespace

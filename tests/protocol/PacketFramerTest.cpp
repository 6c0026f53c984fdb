#include "protocol/PacketFramer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// A packet of the given type and length field, `size` bytes long, whose body bytes
// differ from packet to packet so that a cut in the wrong place shows.
Packet MakePacket(uint16_t type, uint16_t lengthField, size_t size, uint8_t seed)
{
    Packet packet(std::max(size, LoggerHeaderSize), 0);
    WriteU16(packet.data(), 0, static_cast<uint16_t>(0x0100 + seed));
    WriteU16(packet.data(), 2, static_cast<uint16_t>(0x0200 + seed));
    WriteU16(packet.data(), 4, type);
    WriteU16(packet.data(), 6, lengthField);
    for (size_t i = LoggerHeaderSize; i < packet.size(); ++i)
        packet[i] = static_cast<uint8_t>(seed * 31 + i);
    return packet;
}

Packet DataSet(uint32_t processCount, uint16_t lengthField = LoggerDataSetSize)
{
    Packet packet = MakePacket(LoggerDataSetType, lengthField, LoggerDataSetSize, static_cast<uint8_t>(processCount));
    WriteU32(packet.data(), 12, processCount);
    return packet;
}

// Every kind of packet the logger may send, in the size the framer must cut it to.
std::vector<Packet> MixedPackets()
{
    return {
        MakePacket(LoggerCheckType, 20, 20, 1),
        DataSet(1),
        DataSet(2, 0),    // a data set is 72 bytes whatever its length field says
        DataSet(3, 200),
        MakePacket(LoggerCheckType, 100, 100, 2),  // longer than the reply buffer: kept whole
        MakePacket(LoggerNoAccessType, 12, 12, 3),
        MakePacket(999, 10, 10, 4),                // unknown type, cut by its length field
        MakePacket(LoggerCheckType, 0, 20, 5),     // a check holds its fields whatever its length says
        MakePacket(LoggerNoAccessType, 5, 12, 6),  // so does a refusal
        MakePacket(0, 8, 8, 7),
        MakePacket(LoggerCheckType, 72, 72, 8),
        DataSet(4),
    };
}

Packet Join(const std::vector<Packet>& packets)
{
    Packet stream;
    for (const Packet& p : packets)
        stream.insert(stream.end(), p.begin(), p.end());
    return stream;
}

// Feeds the stream in chunks of the given sizes (the last chunk takes the rest),
// taking every packet that is complete after each chunk.
std::vector<Packet> Frame(PacketFramer& framer, const Packet& stream, const std::vector<size_t>& chunks)
{
    std::vector<Packet> packets;
    size_t pos = 0;
    auto drain = [&] {
        Packet packet;
        while (framer.Next(packet))
            packets.push_back(packet);
    };
    for (size_t chunk : chunks) {
        const size_t n = std::min(chunk, stream.size() - pos);
        framer.Feed(stream.data() + pos, n);
        pos += n;
        drain();
    }
    framer.Feed(stream.data() + pos, stream.size() - pos);
    drain();
    return packets;
}

std::vector<size_t> RandomChunks(size_t total, size_t maxChunk, std::mt19937& rng)
{
    std::uniform_int_distribution<size_t> size(1, maxChunk);
    std::vector<size_t> chunks;
    for (size_t sum = 0; sum < total;) {
        chunks.push_back(size(rng));
        sum += chunks.back();
    }
    return chunks;
}

class PacketFramerStreamTest : public testing::Test {
protected:
    void ExpectFramed(const std::vector<size_t>& chunks)
    {
        PacketFramer framer;
        EXPECT_EQ(Frame(framer, stream, chunks), expected);
        EXPECT_EQ(framer.Pending(), 0u);
    }

    const std::vector<Packet> expected = MixedPackets();
    const Packet stream = Join(expected);
};

}  // namespace

TEST_F(PacketFramerStreamTest, AllInOneChunk)
{
    ExpectFramed({});
}

TEST_F(PacketFramerStreamTest, SplitAtEveryPoint)
{
    for (size_t split = 0; split <= stream.size(); ++split) {
        SCOPED_TRACE(testing::Message() << "split at " << split);
        ExpectFramed({split});
    }
}

TEST_F(PacketFramerStreamTest, ByteByByte)
{
    ExpectFramed(std::vector<size_t>(stream.size(), 1));
}

TEST_F(PacketFramerStreamTest, RandomChunks)
{
    std::mt19937 rng(20240611);
    for (size_t maxChunk : {2u, 7u, 30u, 100u, 500u}) {
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(testing::Message() << "max chunk " << maxChunk << " round " << round);
            ExpectFramed(RandomChunks(stream.size(), maxChunk, rng));
        }
    }
}

TEST(PacketFramerTest, IncompleteHeaderWaits)
{
    PacketFramer framer;
    const Packet packet = MakePacket(LoggerNoAccessType, 12, 12, 9);
    Packet out;
    framer.Feed(packet.data(), 7);
    EXPECT_FALSE(framer.Next(out));
    EXPECT_EQ(framer.Pending(), 7u);
    framer.Feed(packet.data() + 7, 5);
    ASSERT_TRUE(framer.Next(out));
    EXPECT_EQ(out, packet);
    EXPECT_FALSE(framer.Next(out));
}

TEST(PacketFramerTest, PartialPacketStaysPendingAndClearDropsIt)
{
    PacketFramer framer;
    const Packet first = DataSet(10);
    const Packet second = DataSet(11);
    Packet stream = first;
    stream.insert(stream.end(), second.begin(), second.begin() + 30);
    framer.Feed(stream.data(), stream.size());

    Packet out;
    ASSERT_TRUE(framer.Next(out));
    EXPECT_EQ(out, first);
    EXPECT_FALSE(framer.Next(out));
    EXPECT_EQ(framer.Pending(), 30u);

    framer.Clear();
    EXPECT_EQ(framer.Pending(), 0u);
    EXPECT_FALSE(framer.Next(out));

    // The next connection starts clean: none of the dropped bytes leak into its first packet.
    const Packet fresh = MakePacket(LoggerCheckType, 20, 20, 12);
    framer.Feed(fresh.data(), fresh.size());
    ASSERT_TRUE(framer.Next(out));
    EXPECT_EQ(out, fresh);
    EXPECT_EQ(framer.Pending(), 0u);
}

TEST(PacketFramerTest, LongCheckWaitsForAllItsBytes)
{
    PacketFramer framer;
    const Packet check = MakePacket(LoggerCheckType, 300, 300, 13);
    Packet out;
    framer.Feed(check.data(), 299);
    EXPECT_FALSE(framer.Next(out));
    EXPECT_EQ(framer.Pending(), 299u);
    framer.Feed(check.data() + 299, 1);
    ASSERT_TRUE(framer.Next(out));
    EXPECT_EQ(out, check);
}

// A full download's worth of data sets: every one must come out in order and intact,
// whether the stream arrives at once or in uneven pieces.
TEST(PacketFramerTest, HundredThousandDataSets)
{
    constexpr uint32_t count = 100000;
    Packet stream;
    stream.reserve(count * LoggerDataSetSize);
    for (uint32_t i = 0; i < count; ++i) {
        const Packet set = DataSet(i);
        stream.insert(stream.end(), set.begin(), set.end());
    }
    std::mt19937 rng(7);
    const std::vector<std::vector<size_t>> chunkings = {{}, RandomChunks(stream.size(), 4096, rng),
                                                        RandomChunks(stream.size(), 200, rng)};
    for (const auto& chunks : chunkings) {
        SCOPED_TRACE(testing::Message() << chunks.size() << " chunks");
        PacketFramer framer;
        const std::vector<Packet> packets = Frame(framer, stream, chunks);
        ASSERT_EQ(packets.size(), count);
        for (uint32_t i = 0; i < count; ++i) {
            ASSERT_EQ(packets[i].size(), LoggerDataSetSize);
            ASSERT_EQ(ReadU32(packets[i].data(), packets[i].size(), 12), i);
            ASSERT_EQ(packets[i][LoggerDataSetSize - 1], static_cast<uint8_t>(static_cast<uint8_t>(i) * 31 + 71));
        }
        EXPECT_EQ(framer.Pending(), 0u);
    }
}

// A logger whose length field disagrees with what it sent. Whether the next packet follows
// at once (a header where the claim says none can be) or after a pause, the lie costs at
// most its own packet: a check or refusal is taken with the bytes that came, and every
// packet behind it comes out whole.
struct LyingPacket {
    const char* name;
    Packet sent;
    size_t takenBytes;  // what the framer hands out of it as a check or refusal; 0: nothing
};

class LyingLengthTest : public testing::TestWithParam<LyingPacket> {
protected:
    // The packets of a type the client reads, in order; unknown ones are skipped anyway.
    static std::vector<Packet> Known(const std::vector<Packet>& packets)
    {
        std::vector<Packet> known;
        for (const Packet& p : packets) {
            const uint16_t type = ReadU16(p.data(), p.size(), 4);
            if (type == LoggerCheckType || type == LoggerDataSetType || type == LoggerNoAccessType)
                known.push_back(p);
        }
        return known;
    }

    std::vector<Packet> Expected() const
    {
        std::vector<Packet> expected;
        if (GetParam().takenBytes > 0)
            expected.emplace_back(GetParam().sent.begin(),
                                  GetParam().sent.begin() + static_cast<std::ptrdiff_t>(GetParam().takenBytes));
        expected.insert(expected.end(), honest.begin(), honest.end());
        return expected;
    }

    const std::vector<Packet> honest{MakePacket(LoggerCheckType, 20, 20, 40), DataSet(41)};
};

TEST_P(LyingLengthTest, NextPacketRightBehind)
{
    Packet stream = GetParam().sent;
    const Packet rest = Join(honest);
    stream.insert(stream.end(), rest.begin(), rest.end());
    for (size_t chunk : {stream.size(), size_t{1}, size_t{7}}) {
        SCOPED_TRACE(testing::Message() << "chunks of " << chunk);
        PacketFramer framer;
        EXPECT_EQ(Known(Frame(framer, stream, std::vector<size_t>(stream.size() / chunk + 1, chunk))), Expected());
        EXPECT_EQ(framer.Pending(), 0u);
    }
}

TEST_P(LyingLengthTest, NextPacketAfterAPause)
{
    PacketFramer framer;
    std::vector<Packet> packets = Frame(framer, GetParam().sent, {});
    Packet stalled;
    if (framer.TakeStalled(stalled))
        packets.push_back(stalled);
    EXPECT_EQ(framer.Pending(), 0u);
    const std::vector<Packet> rest = Frame(framer, Join(honest), {});
    packets.insert(packets.end(), rest.begin(), rest.end());
    EXPECT_EQ(Known(packets), Expected());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LyingLengthTest,
    testing::Values(LyingPacket{"CheckOf20Claiming30", MakePacket(LoggerCheckType, 30, 20, 1), 20},
                    LyingPacket{"CheckOf20Claiming100", MakePacket(LoggerCheckType, 100, 20, 2), 20},
                    LyingPacket{"CheckOf20Claiming0", MakePacket(LoggerCheckType, 0, 20, 3), 20},
                    LyingPacket{"CheckOf20Claiming12", MakePacket(LoggerCheckType, 12, 20, 4), 20},
                    LyingPacket{"NoAccessOf12Claiming8", MakePacket(LoggerNoAccessType, 8, 12, 5), 12},
                    LyingPacket{"UnknownOf8Claiming65535", MakePacket(999, 65535, 8, 6), 0},
                    LyingPacket{"FiveStrayBytes", Packet{0x11, 0x22, 0x33, 0x44, 0x55}, 0}),
    [](const testing::TestParamInfo<LyingPacket>& info) { return std::string(info.param.name); });

TEST(PacketFramerTest, StalledPartsAreTakenOnlyForChecksAndRefusals)
{
    PacketFramer framer;
    Packet out;
    const Packet dataSet = DataSet(50);
    framer.Feed(dataSet.data(), 44);
    EXPECT_TRUE(framer.PendingDataSet());
    EXPECT_EQ(framer.PartialPacketText(), "a data set: 44 of 72 bytes");
    EXPECT_FALSE(framer.TakeStalled(out));  // a part of a data set is no data set
    EXPECT_EQ(framer.Pending(), 0u);

    const Packet check = MakePacket(LoggerCheckType, 30, 30, 51);
    framer.Feed(check.data(), 10);
    EXPECT_EQ(framer.PartialPacketText(), "a LoggerCheck: 10 of 30 bytes");
    ASSERT_TRUE(framer.TakeStalled(out));
    EXPECT_EQ(out, Packet(check.begin(), check.begin() + 10));

    framer.Feed(check.data(), 5);
    EXPECT_EQ(framer.PartialPacketText(), "a packet header: 5 of 8 bytes");
    EXPECT_FALSE(framer.TakeStalled(out));
    EXPECT_EQ(framer.PartialPacketText(), "");
}

namespace {

Packet Part(const Packet& packet, size_t bytes)
{
    return Packet(packet.begin(), packet.begin() + static_cast<std::ptrdiff_t>(bytes));
}

// A data set whose values hold an honest header's 8 bytes at `at`: the `type`/`length`
// pair written as one 32-bit value behind four bytes of 0 (two counters, say).
Packet DataSetHoldingHeader(uint32_t processCount, size_t at, uint16_t type, uint16_t length)
{
    Packet packet = DataSet(processCount);
    WriteU32(packet.data(), at, 0);
    WriteU16(packet.data(), at + 4, type);
    WriteU16(packet.data(), at + 6, length);
    return packet;
}

// Feeds the stream whole, takes what Next gives, then what is left when the stream ends.
std::vector<Packet> FrameToTheEnd(PacketFramer& framer, const Packet& stream)
{
    std::vector<Packet> packets = Frame(framer, stream, {});
    Packet packet;
    while (framer.Settle(packet))
        packets.push_back(packet);
    return packets;
}

// A logger that sends a data set short with the next packet right behind it: the data set
// ends where the next header begins, shorter than 72 bytes (no data set), and the next
// packet and every one behind it come out whole, however the stream is split.
struct ShortDataSet {
    const char* name;
    size_t sentBytes;  // of the data set's 72
    Packet next;
};

class ShortDataSetTest : public testing::TestWithParam<ShortDataSet> {
protected:
    const Packet shortened = Part(DataSet(3), GetParam().sentBytes);
    const Packet after = DataSet(5);
};

}  // namespace

TEST_P(ShortDataSetTest, EndsWhereTheNextPacketBegins)
{
    const std::vector<Packet> expected{shortened, GetParam().next, after};
    const Packet stream = Join(expected);
    for (size_t chunk : {stream.size(), size_t{1}, size_t{7}, size_t{71}}) {
        SCOPED_TRACE(testing::Message() << "chunks of " << chunk);
        PacketFramer framer;
        EXPECT_EQ(Frame(framer, stream, std::vector<size_t>(stream.size() / chunk + 1, chunk)), expected);
        EXPECT_EQ(framer.Pending(), 0u);
    }
}

TEST_P(ShortDataSetTest, EndsThereAlsoWhenTheStreamPausesBeforeTheBytesThatWouldTell)
{
    // 75 bytes: past the 72 a data set would have, not a header's 8 past them.
    const Packet stream = Part(Join({shortened, GetParam().next, after}), 75);
    PacketFramer framer;
    std::vector<Packet> packets = Frame(framer, stream, {});
    EXPECT_TRUE(packets.empty()) << "taken before the pause";
    Packet packet;
    while (framer.TakeStalled(packet))
        packets.push_back(packet);
    std::vector<Packet> expected{shortened};
    if (shortened.size() + GetParam().next.size() <= stream.size())
        expected.push_back(GetParam().next);
    EXPECT_EQ(packets, expected);
    EXPECT_EQ(framer.Pending(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ShortDataSetTest,
    testing::Values(ShortDataSet{"SixtyBytesThenADataSet", 60, DataSet(4)},
                    ShortDataSet{"SixtyFourBytesThenADataSet", 64, DataSet(4)},
                    ShortDataSet{"OnlyItsHeaderThenADataSet", 8, DataSet(4)},
                    ShortDataSet{"ThirtyBytesThenACheck", 30, MakePacket(LoggerCheckType, 20, 20, 4)},
                    ShortDataSet{"FortyBytesThenARefusal", 40, MakePacket(LoggerNoAccessType, 12, 12, 4)}),
    [](const testing::TestParamInfo<ShortDataSet>& info) { return std::string(info.param.name); });

// Values that happen to hold an honest header's bytes do not cut an honest data set: the
// next packet begins right behind its 72 bytes, or nothing follows them at all.
TEST(PacketFramerTest, ADataSetWhoseValuesLookLikeAHeaderIsWhole)
{
    const struct {
        const char* name;
        Packet dataSet;
    } cases[] = {
        {"a data set header at byte 36", DataSetHoldingHeader(7, 36, LoggerDataSetType, 72)},
        {"a check header at byte 52", DataSetHoldingHeader(7, 52, LoggerCheckType, 20)},
        {"a refusal header at byte 64", DataSetHoldingHeader(7, 64, LoggerNoAccessType, 12)},
        {"a refusal header at byte 8", DataSetHoldingHeader(7, 8, LoggerNoAccessType, 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Packet> expected{c.dataSet, DataSet(8), MakePacket(LoggerNoAccessType, 12, 12, 9)};
        const Packet stream = Join(expected);
        for (size_t chunk : {stream.size(), size_t{1}, size_t{13}}) {
            PacketFramer framer;
            EXPECT_EQ(Frame(framer, stream, std::vector<size_t>(stream.size() / chunk + 1, chunk)), expected);
            EXPECT_EQ(framer.Pending(), 0u);
        }

        // The last data set: it waits for what follows, and the end of the stream settles it.
        PacketFramer framer;
        Packet out;
        framer.Feed(c.dataSet.data(), c.dataSet.size());
        EXPECT_FALSE(framer.Next(out));
        EXPECT_FALSE(framer.PendingDataSet()) << "all its bytes are there";
        EXPECT_EQ(FrameToTheEnd(framer, {}), std::vector<Packet>{c.dataSet});
        EXPECT_EQ(framer.Pending(), 0u);
        // So does a pause.
        framer.Feed(c.dataSet.data(), c.dataSet.size());
        ASSERT_TRUE(framer.TakeStalled(out));
        EXPECT_EQ(out, c.dataSet);
        EXPECT_FALSE(framer.TakeStalled(out));
    }
}

// The one honest stream the rule misreads, as the framer's description says: a data set
// whose values hold a header, with only a few bytes of the next packet when the stream
// pauses, is taken as cut short where that header lies.
TEST(PacketFramerTest, TheResidualCaseIsCutAtTheHeaderInsideTheValues)
{
    const Packet lookalike = DataSetHoldingHeader(7, 36, LoggerDataSetType, 72);
    Packet stream = lookalike;
    const Packet next = DataSet(8);
    stream.insert(stream.end(), next.begin(), next.begin() + 3);
    PacketFramer framer;
    Packet out;
    framer.Feed(stream.data(), stream.size());
    EXPECT_FALSE(framer.Next(out));
    ASSERT_TRUE(framer.TakeStalled(out));
    EXPECT_EQ(out, Part(lookalike, 36));
    EXPECT_TRUE(framer.PendingDataSet());
    EXPECT_EQ(framer.PartialPacketText(), "a data set: 39 of 72 bytes");
    EXPECT_FALSE(framer.TakeStalled(out));
    EXPECT_EQ(framer.Pending(), 0u);
}

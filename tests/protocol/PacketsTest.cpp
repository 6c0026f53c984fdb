/*
 * Checks the byte layout of the logger's packets: what the request builders write, what the
 * readers take from received bytes, and how a check packet is echoed. Numbers are stored low byte
 * first, with the packet type at offset 4 and the length at offset 6 of an 8-byte header. Expected
 * requests are spelled out byte by byte, while the reader tests use bytes that count upwards, so a
 * value shows where it was read. Input may be shorter than its packet, and the missing bytes then
 * count as 0 in the readers and in the echo.
 */
#include "protocol/Packets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

// Takes int so that callers can list plain literals; the cast keeps the low 8 bits of each.
Packet Bytes(std::initializer_list<int> values)
{
    Packet packet;
    for (int v : values)
        packet.push_back(static_cast<uint8_t>(v));
    return packet;
}

// Turns a builder's fixed-size array into a Packet, so that one EXPECT_EQ compares both length and
// content.
template <size_t N>
Packet ToPacket(const std::array<uint8_t, N>& bytes)
{
    return Packet(bytes.begin(), bytes.end());
}

// Bytes 0, 1, 2, ...: every field reads a value that names its own offset.
Packet Counting(size_t size)
{
    // A 32-bit field at offset 8 covers the bytes 08 09 0A 0B and reads as 0x0B0A0908. The values
    // stay unique up to 256 bytes; beyond that they would start again at 0.
    Packet packet(size);
    std::iota(packet.begin(), packet.end(), uint8_t{0});
    return packet;
}

// Builds a check whose length field and real size are set independently, so a test can make them
// disagree.
Packet Check(uint16_t reserved0, uint16_t reserved1, uint16_t length, size_t arrived)
{
    // The buffer holds at least a whole header, because the writes below go up to byte 7 even when
    // fewer bytes are to arrive; the resize at the end cuts it to the wanted size.
    Packet packet(std::max<size_t>(arrived, LoggerHeaderSize), 0);
    WriteU16(packet.data(), 0, reserved0);
    WriteU16(packet.data(), 2, reserved1);
    WriteU16(packet.data(), 4, LoggerCheckType);
    WriteU16(packet.data(), 6, length);
    // For the sizes used here the body bytes are not 0 (byte 8 is 0x48), so zeros that the echo
    // fills in can be told from copied ones.
    for (size_t i = LoggerHeaderSize; i < packet.size(); ++i)
        packet[i] = static_cast<uint8_t>(0x40 + i);
    packet.resize(arrived);
    return packet;
}

}  // namespace

TEST(LoggerRequestTest, EpochStartAndStopIsHeaderThenZeros)
{
    // E0 01 is the type 0x01E0 and 14 00 the length 20: the header, two 32-bit times and four more
    // bytes that stay 0.
    Packet expected = Bytes({0x00, 0x00, 0x00, 0x00, 0xE0, 0x01, 0x14, 0x00});
    expected.resize(20, 0x00);
    EXPECT_EQ(ToPacket(BuildLoggerRequest(0, 0)), expected);
}

TEST(LoggerRequestTest, OneHourBeforeEpochIsTwosComplementInBothFields)
{
    // 0xFFFFF1F0 is -3600 modulo 2^32 and goes out as F0 F1 FF FF.
    const Packet expected = Bytes({0x00, 0x00, 0x00, 0x00, 0xE0, 0x01, 0x14, 0x00,  //
                                   0xF0, 0xF1, 0xFF, 0xFF, 0xF0, 0xF1, 0xFF, 0xFF,  //
                                   0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(ToPacket(BuildLoggerRequest(0xFFFFF1F0u, 0xFFFFF1F0u)), expected);
}

TEST(LoggerRequestTest, StartAndStopKeepTheirPlaceAndByteOrder)
{
    // The eight bytes of the two times all differ, so swapped fields or a wrong byte order would
    // show.
    const Packet expected = Bytes({0x00, 0x00, 0x00, 0x00, 0xE0, 0x01, 0x14, 0x00,  //
                                   0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A,  //
                                   0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(ToPacket(BuildLoggerRequest(0x12345678u, 0x9ABCDEF0u)), expected);
}

TEST(LoggerDataRequestTest, IsHeaderOnly)
{
    EXPECT_EQ(ToPacket(BuildLoggerDataRequest()), Bytes({0x00, 0x00, 0x00, 0x00, 0xE2, 0x01, 0x08, 0x00}));
}

TEST(PacketReaderTest, DataSetFieldsSitAtTheirOffsets)
{
    const Packet bytes = Counting(LoggerDataSetSize);
    // The type in these bytes is merely 0x0504, and the same pattern is also read as a check and a
    // refusal below: the readers do not test the type, so the caller must choose the right one.
    const LoggerDataSet set = ReadLoggerDataSet(bytes.data(), bytes.size());
    EXPECT_EQ(set.Header.Reserved0, 0x0100u);
    EXPECT_EQ(set.Header.Reserved1, 0x0302u);
    EXPECT_EQ(set.Header.PacketType, 0x0504u);
    EXPECT_EQ(set.Header.PacketLength, 0x0706u);
    EXPECT_EQ(set.MaxCount, 0x0B0A0908u);
    EXPECT_EQ(set.ProcessCount, 0x0F0E0D0Cu);
    EXPECT_EQ(set.TimeSecs, 0x13121110u);
    EXPECT_EQ(set.TimeMSecs, 0x17161514u);
    EXPECT_EQ(set.Outputs, 0x1918u);
    EXPECT_EQ(set.Inputs, 0x1B1Au);
    EXPECT_EQ(set.Alarms, 0x23222120u);  // 28..31 are reserved
    // The six counters fill bytes 36 to 59 and the three error counters bytes 60 to 71, which ends
    // the 72-byte data set.
    const uint32_t counters[6] = {0x27262524u, 0x2B2A2928u, 0x2F2E2D2Cu,
                                  0x33323130u, 0x37363534u, 0x3B3A3938u};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(set.CounterValue[i], counters[i]) << "CounterValue" << i;
    const uint32_t errors[3] = {0x3F3E3D3Cu, 0x43424140u, 0x47464544u};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(set.ErrorCounter[i], errors[i]) << "ErrorCounter" << i;
}

TEST(PacketReaderTest, CheckAndNoAccessFieldsSitAtTheirOffsets)
{
    const Packet bytes = Counting(ReplyBufferSize);
    const LoggerCheck check = ReadLoggerCheck(bytes.data(), bytes.size());
    EXPECT_EQ(check.Header.PacketType, 0x0504u);
    EXPECT_EQ(check.Header.PacketLength, 0x0706u);
    EXPECT_EQ(check.LoggerState, 0x0B0A0908u);
    EXPECT_EQ(check.MemorySize, 0x0F0E0D0Cu);
    EXPECT_EQ(check.MemoryProgress, 0x13121110u);

    const LoggerNoAccess noAccess = ReadLoggerNoAccess(bytes.data(), bytes.size());
    EXPECT_EQ(noAccess.Header.PacketType, 0x0504u);
    EXPECT_EQ(noAccess.LoggerState, 0x0B0A0908u);
}

TEST(PacketReaderTest, BytesThatDidNotArriveReadAsZero)
{
    // The buffer is full in every case and only the size passed in shrinks, so a reader that went
    // past that size would return nonzero bytes instead of 0.
    const Packet bytes = Counting(ReplyBufferSize);
    struct Case {
        size_t size;
        uint16_t type;
        uint16_t length;
        uint32_t maxCount;
        uint16_t outputs;
        uint32_t lastError;
    };
    // A field cut in the middle keeps its low bytes: with 10 bytes MaxCount has only 08 09 and
    // reads 0x0908, and with 71 the last error counter lacks its top byte 0x47.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0},
        {4, 0, 0, 0, 0, 0},
        {5, 0x0004, 0, 0, 0, 0},  // only the low byte of the type
        {7, 0x0504, 0x0006, 0, 0, 0},
        {10, 0x0504, 0x0706, 0x00000908u, 0, 0},
        {25, 0x0504, 0x0706, 0x0B0A0908u, 0x0018, 0},
        {71, 0x0504, 0x0706, 0x0B0A0908u, 0x1918, 0x00464544u},
        {72, 0x0504, 0x0706, 0x0B0A0908u, 0x1918, 0x47464544u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size);
        const LoggerDataSet set = ReadLoggerDataSet(bytes.data(), c.size);
        EXPECT_EQ(set.Header.PacketType, c.type);
        EXPECT_EQ(set.Header.PacketLength, c.length);
        EXPECT_EQ(set.MaxCount, c.maxCount);
        EXPECT_EQ(set.Outputs, c.outputs);
        EXPECT_EQ(set.ErrorCounter[2], c.lastError);
    }
}

TEST(LittleEndianTest, WritersPutTheLowByteFirst)
{
    // The 0xAA bytes around the target reveal a write that goes too far on either side; offset 1
    // also covers an unaligned address.
    uint8_t bytes[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    WriteU32(bytes, 1, 0x01020304u);
    EXPECT_EQ(Packet(bytes, bytes + 6), Bytes({0xAA, 0x04, 0x03, 0x02, 0x01, 0xAA}));
    // This overwrites the 0x01 at byte 4, the top byte of the value written before, which is why
    // ReadU32 then gives 0xEF020304.
    WriteU16(bytes, 4, 0xBEEF);
    EXPECT_EQ(Packet(bytes, bytes + 6), Bytes({0xAA, 0x04, 0x03, 0x02, 0xEF, 0xBE}));
    EXPECT_EQ(ReadU32(bytes, 6, 1), 0xEF020304u);
    EXPECT_EQ(ReadU16(bytes, 6, 4), 0xBEEFu);
}

TEST(EchoLoggerCheckTest, TwentyByteCheckComesBackUnchangedWhateverItsReservedFields)
{
    const uint16_t reserved[][2] = {{0, 0}, {0x1234, 0xABCD}, {0xFFFF, 0xFFFF}, {0, 1}};
    for (const auto& r : reserved) {
        SCOPED_TRACE(testing::Message() << "Reserved0 " << r[0] << " Reserved1 " << r[1]);
        const Packet check = Check(r[0], r[1], 20, 20);
        EXPECT_EQ(EchoLoggerCheck(check), check);
    }
}

TEST(EchoLoggerCheckTest, IsSizedByPacketLength)
{
    struct Case {
        const char* name;
        uint16_t length;
        size_t arrived;
    };
    // The length field alone decides the size of the echo. With length 40 and 24 bytes arrived, 24
    // are copied and 16 zeros follow; with length 5 the echo ends inside the header.
    const Case cases[] = {
        {"check within a full reply buffer", 20, 72},
        {"short check: missing bytes go out as 0", 40, 24},
        {"only the header arrived", 72, 8},
        {"longer than the reply buffer: whole", 100, 100},
        {"PacketLength 0: empty", 0, 20},
        {"PacketLength below the header", 5, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Packet check = Check(0x1111, 0x2222, c.length, c.arrived);
        // The minimum keeps the end iterator inside the packet when fewer bytes arrived than the
        // length claims; the resize then adds the zeros.
        Packet expected(check.begin(), check.begin() + std::min<size_t>(c.length, c.arrived));
        expected.resize(c.length, 0x00);
        EXPECT_EQ(EchoLoggerCheck(check), expected);
    }
}

TEST(EchoLoggerCheckTest, CheckCutInsideItsLengthFieldUsesTheBytesThatArrived)
{
    // Only the low byte of PacketLength (0x0A) arrived: 10 bytes go out, the last three 0.
    const Packet check = Bytes({0x01, 0x02, 0x03, 0x04, 0xE1, 0x01, 0x0A});
    EXPECT_EQ(EchoLoggerCheck(check), Bytes({0x01, 0x02, 0x03, 0x04, 0xE1, 0x01, 0x0A, 0x00, 0x00, 0x00}));
    // With no bytes at all the length reads as 0, so the echo is empty too.
    EXPECT_TRUE(EchoLoggerCheck(Packet{}).empty());
}

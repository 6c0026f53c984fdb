/*
 * Builds the client's two requests and decodes the logger's replies at fixed offsets, lowest byte
 * first. Reading is bounded and writing is not: the readers go through ReadU16 and ReadU32, which
 * check each byte against the given size, so a short packet still yields a full struct, while
 * WriteU16 and WriteU32 rely on the caller for room. Builders and readers share the 8-byte header
 * code, so a packet's own fields begin at offset 8.
 */
#include "protocol/Packets.h"

#include <algorithm>

uint16_t ReadU16(const uint8_t* data, size_t size, size_t offset)
{
    uint16_t value = 0;
    for (size_t i = 0; i < 2; ++i) {
        // Checked byte by byte, so a value cut in the middle keeps what arrived: 0x34 with its
        // high byte missing reads as 0x0034.
        if (offset + i < size)
            value = static_cast<uint16_t>(value | (data[offset + i] << (8 * i)));
    }
    return value;
}

uint32_t ReadU32(const uint8_t* data, size_t size, size_t offset)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        // The cast precedes the shift because a byte promotes to signed int, where 0x80 or more
        // shifted by 24 would not fit.
        if (offset + i < size)
            value |= static_cast<uint32_t>(data[offset + i]) << (8 * i);
    }
    return value;
}

void WriteU16(uint8_t* data, size_t offset, uint16_t value)
{
    data[offset] = static_cast<uint8_t>(value & 0xFF);
    data[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void WriteU32(uint8_t* data, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        data[offset + i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
}

namespace {

void WriteHeader(uint8_t* data, uint16_t type, uint16_t length)
{
    WriteU16(data, 0, 0);
    WriteU16(data, 2, 0);
    WriteU16(data, 4, type);
    WriteU16(data, 6, length);
}

}  // namespace

std::array<uint8_t, LoggerRequestSize> BuildLoggerRequest(uint32_t startSecs, uint32_t stopSecs)
{
    std::array<uint8_t, LoggerRequestSize> packet{};
    WriteHeader(packet.data(), LoggerRequestType, static_cast<uint16_t>(LoggerRequestSize));
    WriteU32(packet.data(), 8, startSecs);
    WriteU32(packet.data(), 12, stopSecs);
    // Reserved2 and Reserved3 (offsets 16 and 18) stay 0.
    return packet;
}

std::array<uint8_t, LoggerDataRequestSize> BuildLoggerDataRequest()
{
    std::array<uint8_t, LoggerDataRequestSize> packet{};
    WriteHeader(packet.data(), LoggerDataRequestType, static_cast<uint16_t>(LoggerDataRequestSize));
    return packet;
}

LoggerHeader ReadLoggerHeader(const uint8_t* data, size_t size)
{
    LoggerHeader header;
    header.Reserved0 = ReadU16(data, size, 0);
    header.Reserved1 = ReadU16(data, size, 2);
    header.PacketType = ReadU16(data, size, 4);
    header.PacketLength = ReadU16(data, size, 6);
    return header;
}

LoggerCheck ReadLoggerCheck(const uint8_t* data, size_t size)
{
    LoggerCheck check;
    check.Header = ReadLoggerHeader(data, size);
    check.LoggerState = ReadU32(data, size, 8);
    check.MemorySize = ReadU32(data, size, 12);
    check.MemoryProgress = ReadU32(data, size, 16);
    return check;
}

LoggerDataSet ReadLoggerDataSet(const uint8_t* data, size_t size)
{
    LoggerDataSet set;
    set.Header = ReadLoggerHeader(data, size);
    set.MaxCount = ReadU32(data, size, 8);
    set.ProcessCount = ReadU32(data, size, 12);
    set.TimeSecs = ReadU32(data, size, 16);
    set.TimeMSecs = ReadU32(data, size, 20);
    set.Outputs = ReadU16(data, size, 24);
    set.Inputs = ReadU16(data, size, 26);
    // Offsets 28..31 (Reserved4) carry nothing the client shows.
    set.Alarms = ReadU32(data, size, 32);
    // Six counters fill offsets 36 to 59 and three error counters 60 to 71, the end of a 72-byte
    // data set.
    for (size_t i = 0; i < 6; ++i)
        set.CounterValue[i] = ReadU32(data, size, 36 + 4 * i);
    for (size_t i = 0; i < 3; ++i)
        set.ErrorCounter[i] = ReadU32(data, size, 60 + 4 * i);
    return set;
}

LoggerNoAccess ReadLoggerNoAccess(const uint8_t* data, size_t size)
{
    LoggerNoAccess noAccess;
    noAccess.Header = ReadLoggerHeader(data, size);
    noAccess.LoggerState = ReadU32(data, size, 8);
    return noAccess;
}

Packet EchoLoggerCheck(const Packet& check)
{
    // The logger expects its check back byte for byte, sized by its own PacketLength.
    const size_t length = ReadU16(check.data(), check.size(), 6);
    // Zero-filled to the claimed length, so the copy may stop early: a claim of 30 with 20 bytes
    // received sends those 20 and 10 zeros. A claim below the received size drops the tail.
    Packet echo(length, 0);
    std::copy_n(check.begin(), std::min(length, check.size()), echo.begin());
    return echo;
}

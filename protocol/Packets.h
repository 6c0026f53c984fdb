#pragma once
// The logger's binary packets: fixed little-endian layouts, built and read byte by byte
// so that the host's byte order and struct padding never matter.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

using Packet = std::vector<uint8_t>;

constexpr uint16_t LoggerRequestType = 480;
constexpr uint16_t LoggerCheckType = 481;
constexpr uint16_t LoggerDataRequestType = 482;  // client to logger
constexpr uint16_t LoggerDataSetType = 482;      // logger to client
constexpr uint16_t LoggerNoAccessType = 483;

constexpr size_t LoggerHeaderSize = 8;
constexpr size_t LoggerRequestSize = 20;
constexpr size_t LoggerDataRequestSize = 8;
constexpr size_t LoggerDataSetSize = 72;
constexpr size_t ReplyBufferSize = 72;  // the largest packet the client reads

constexpr uint32_t LoggerReadyState = 4;

struct LoggerHeader {
    uint16_t Reserved0 = 0;
    uint16_t Reserved1 = 0;
    uint16_t PacketType = 0;
    uint16_t PacketLength = 0;
};

struct LoggerCheck {
    LoggerHeader Header;
    uint32_t LoggerState = 0;
    uint32_t MemorySize = 0;
    uint32_t MemoryProgress = 0;
};

// A data set's 16 values, as the packet and the table of data sets both hold them (60 bytes,
// no padding). records/DataSetLayout names, orders and sizes each of them for the CSV and the
// archive.
struct DataSetValues {
    uint32_t MaxCount = 0;
    uint32_t ProcessCount = 0;
    uint32_t TimeSecs = 0;
    uint32_t TimeMSecs = 0;
    uint16_t Outputs = 0;
    uint16_t Inputs = 0;
    uint32_t Alarms = 0;
    uint32_t CounterValue[6] = {};
    uint32_t ErrorCounter[3] = {};
};

struct LoggerDataSet : DataSetValues {
    LoggerHeader Header;
};

struct LoggerNoAccess {
    LoggerHeader Header;
    uint32_t LoggerState = 0;
};

std::array<uint8_t, LoggerRequestSize> BuildLoggerRequest(uint32_t startSecs, uint32_t stopSecs);
std::array<uint8_t, LoggerDataRequestSize> BuildLoggerDataRequest();

// Readers take whatever bytes arrived; a field beyond the end reads as 0.
LoggerHeader ReadLoggerHeader(const uint8_t* data, size_t size);
LoggerCheck ReadLoggerCheck(const uint8_t* data, size_t size);
LoggerDataSet ReadLoggerDataSet(const uint8_t* data, size_t size);
LoggerNoAccess ReadLoggerNoAccess(const uint8_t* data, size_t size);

// The answer to a check that is not ready: its first PacketLength bytes, unchanged
// (bytes that did not arrive go out as 0; a check longer than the reply buffer goes out whole).
Packet EchoLoggerCheck(const Packet& check);

// Little-endian helpers shared by the builders, readers and the simulator.
uint16_t ReadU16(const uint8_t* data, size_t size, size_t offset);
uint32_t ReadU32(const uint8_t* data, size_t size, size_t offset);
void WriteU16(uint8_t* data, size_t offset, uint16_t value);
void WriteU32(uint8_t* data, size_t offset, uint32_t value);

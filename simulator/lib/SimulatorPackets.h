#pragma once
// The logger's side of the packets, built here on their own (not with the client's
// builders) so that the simulator checks the client independently.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace SimulatorPackets {

constexpr quint16 RequestType = 480;
constexpr quint16 CheckType = 481;
constexpr quint16 DataType = 482;  // the client's data request and the logger's data sets
constexpr quint16 NoAccessType = 483;
constexpr quint16 UnknownType = 999;

constexpr int HeaderSize = 8;
constexpr int RequestSize = 20;
constexpr int CheckFieldsSize = 20;  // header, LoggerState, MemorySize, MemoryProgress
constexpr int DataSetSize = 72;
constexpr int NoAccessSize = 12;
constexpr int UnknownSize = 12;
constexpr quint32 ReadyState = 4;
constexpr quint32 CheckingState = 1;

// Little-endian field access on byte arrays; a field beyond the end reads as 0.
quint16 u16At(const QByteArray& bytes, int offset);
quint32 u32At(const QByteArray& bytes, int offset);
void putU16(char* data, int offset, quint16 value);
void putU32(char* data, int offset, quint32 value);

// A LoggerCheck of `packetLength` bytes (never fewer than the 8-byte header go out; fields
// that do not fit are cut). The header's reserved fields and the bytes after offset 20
// carry a pattern that depends on `round`, so that an echo rebuilt instead of copied shows.
QByteArray makeCheck(quint32 state, quint32 memorySize, quint32 memoryProgress, quint16 packetLength,
                     int round);
// What the client must send back for a check that is not ready: its first PacketLength bytes.
QByteArray expectedEcho(const QByteArray& check);

QByteArray makeNoAccess(quint32 state);
QByteArray makeUnknown(quint32 sequence);

// Writes one plausible, deterministic data set of 72 bytes at `out`.
void writeDataSet(char* out, quint32 index, quint32 maxCount, quint32 processCount, quint32 timeSecs);
QByteArray makeDataSet(quint32 index, quint32 maxCount, quint32 processCount, quint32 timeSecs);

// Which records of the memory lie within [startSecs, stopSecs]: records i = 0..count-1 at
// firstSecs + i * intervalSecs (records beyond the 32-bit time range do not exist).
struct RecordRange {
    quint32 first = 0;  // index of the first record in range
    quint32 count = 0;  // number of records in range
};
RecordRange recordsInRange(quint32 recordCount, quint32 firstSecs, quint32 intervalSecs, quint32 startSecs,
                           quint32 stopSecs);
quint32 recordTime(quint32 firstSecs, quint32 intervalSecs, quint32 index);

// All data sets of the range, back to back, as they go out.
QByteArray dataSetStream(quint32 recordCount, quint32 firstSecs, quint32 intervalSecs, quint32 startSecs,
                         quint32 stopSecs);

// The client's packets: every difference from the required layout, one text each.
QStringList requestProblems(const QByteArray& request);
const QByteArray& dataRequestBytes();  // 00 00 00 00 E2 01 08 00

// Hex text of at most `maxBytes` bytes, for problem reports.
QString hexText(const QByteArray& bytes, int maxBytes = 32);

}  // namespace SimulatorPackets

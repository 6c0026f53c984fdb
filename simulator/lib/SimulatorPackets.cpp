/*
 * Builds the simulator's packets as raw little-endian bytes, works out which records a requested
 * time span covers, and checks the client's request. A shared helper lays down the 8-byte header
 * and the makers fill in what follows it. For a whole answer, recordsInRange picks the indexes,
 * recordTime gives each its time and writeDataSet fills 72 bytes per record. Contents follow from
 * the arguments alone, so equal calls give equal bytes.
 */
#include "simulator/lib/SimulatorPackets.h"

#include <QtEndian>
#include <algorithm>

namespace SimulatorPackets {

// A missing field and a field holding 0 look alike to the caller, so a size that matters has to be
// checked apart, as requestProblems does.
quint16 u16At(const QByteArray& bytes, int offset)
{
    if (offset < 0 || offset + 2 > bytes.size())
        return 0;
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

quint32 u32At(const QByteArray& bytes, int offset)
{
    if (offset < 0 || offset + 4 > bytes.size())
        return 0;
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

void putU16(char* data, int offset, quint16 value)
{
    qToLittleEndian<quint16>(value, data + offset);
}

void putU32(char* data, int offset, quint32 value)
{
    qToLittleEndian<quint32>(value, data + offset);
}

namespace {

// `length` is only what the packet claims, `size` what it gets, though never below 8 bytes.
QByteArray header(quint16 type, quint16 length, int size, quint16 reserved0 = 0, quint16 reserved1 = 0)
{
    QByteArray bytes(std::max(size, HeaderSize), '\0');
    putU16(bytes.data(), 0, reserved0);
    putU16(bytes.data(), 2, reserved1);
    putU16(bytes.data(), 4, type);
    putU16(bytes.data(), 6, length);
    return bytes;
}

// Writes the whole field or nothing: in a 14-byte check the field at offset 12 would need 16
// bytes, so bytes 12 and 13 stay 0.
void putU32IfFits(QByteArray& bytes, int offset, quint32 value)
{
    if (offset + 4 <= bytes.size())
        putU32(bytes.data(), offset, value);
}

}  // namespace

// Only the low byte of `round` counts. Round 1 gives 0x5A01 in the first field and 20 * 7 + 1 =
// 141 in byte 20, and so does round 257.
QByteArray makeCheck(quint32 state, quint32 memorySize, quint32 memoryProgress, quint16 packetLength, int round)
{
    QByteArray bytes = header(CheckType, packetLength, packetLength, quint16(0x5A00 | (round & 0xFF)), 0x00C3);
    putU32IfFits(bytes, 8, state);
    putU32IfFits(bytes, 12, memorySize);
    putU32IfFits(bytes, 16, memoryProgress);
    for (int i = CheckFieldsSize; i < bytes.size(); ++i)
        bytes[i] = char((i * 7 + round) & 0xFF);
    return bytes;
}

// The length comes from the packet itself: 20 bytes claiming 30 are expected back with 10 zeros
// added, 8 bytes claiming 4 as the first 4.
QByteArray expectedEcho(const QByteArray& check)
{
    QByteArray echo = check.left(u16At(check, 6));
    echo.append(int(u16At(check, 6)) - echo.size(), '\0');  // bytes that were never sent echo as 0
    return echo;
}

QByteArray makeNoAccess(quint32 state)
{
    QByteArray bytes = header(NoAccessType, NoAccessSize, NoAccessSize);
    putU32(bytes.data(), 8, state);
    return bytes;
}

QByteArray makeUnknown(quint32 sequence)
{
    QByteArray bytes = header(UnknownType, UnknownSize, UnknownSize);
    putU32(bytes.data(), 8, sequence);
    return bytes;
}

void writeDataSet(char* out, quint32 index, quint32 maxCount, quint32 processCount, quint32 timeSecs)
{
    // Callers here pass uninitialized memory, so this is what makes the fields not written below
    // 0.
    std::fill(out, out + DataSetSize, '\0');
    putU16(out, 4, DataType);
    putU16(out, 6, DataSetSize);
    putU32(out, 8, maxCount);
    putU32(out, 12, processCount);
    putU32(out, 16, timeSecs);
    putU32(out, 20, (index * 250u) % 1000u);                     // TimeMSecs
    putU16(out, 24, quint16(0x00A5 ^ (index & 0xFF)));           // Outputs
    putU16(out, 26, quint16(index * 37u));                       // Inputs
    // Reserved4 (28..31) stays 0; some alarms need more than four hex digits.
    const quint32 alarms = index % 10 == 9 ? 0x10000u + index % 4 : (index % 3 == 0 ? 0u : 1u << (index % 16));
    // Index 9 gives 0x10001, although it also divides by 3; index 3 gives 0 and index 4 gives 1 <<
    // 4 = 16.
    putU32(out, 32, alarms);
    // Index 7 gives 7, 1014, 2021 and so on up to 5042, so swapped counters show.
    for (int k = 0; k < 6; ++k)
        putU32(out, 36 + 4 * k, index * quint32(k + 1) + 1000u * quint32(k));  // CounterValue0..5
    putU32(out, 60, index / 100);                                 // ErrorCounter0
    putU32(out, 64, index / 1000);                                // ErrorCounter1
    putU32(out, 68, index / 10000);                               // ErrorCounter2
}

quint32 recordTime(quint32 firstSecs, quint32 intervalSecs, quint32 index)
{
    return quint32(quint64(firstSecs) + quint64(intervalSecs) * index);
}

// With 10 records from 1000 every 60 seconds, the span 1061 to 1180 gives lo = 120 / 60 = 2 and hi
// = 180 / 60 = 3: two records, at 1120 and 1180.
RecordRange recordsInRange(quint32 recordCount, quint32 firstSecs, quint32 intervalSecs, quint32 startSecs,
                           quint32 stopSecs)
{
    // Records whose time would pass the end of the 32-bit range do not exist.
    quint64 existing = recordCount;
    if (intervalSecs > 0)
        existing = std::min<quint64>(existing, (quint64(0xFFFFFFFFu) - firstSecs) / intervalSecs + 1);
    // Must come before the unsigned subtractions below, which would wrap for no records or a stop
    // before the first one.
    if (existing == 0 || startSecs > stopSecs || stopSecs < firstSecs)
        return {};
    quint64 lo = 0;
    if (startSecs > firstSecs) {
        if (intervalSecs == 0)
            return {};
        // Rounds up, so a record just before the start is left out.
        lo = (quint64(startSecs) - firstSecs + intervalSecs - 1) / intervalSecs;
    }
    quint64 hi = existing - 1;
    if (intervalSecs > 0)
        hi = std::min<quint64>(hi, (quint64(stopSecs) - firstSecs) / intervalSecs);
    // The span can fall between two records: 1001 to 1059 in the example gives lo = 1 and hi = 0.
    if (lo > hi)
        return {};
    return {quint32(lo), quint32(hi - lo + 1)};
}

QByteArray dataSetStream(quint32 recordCount, quint32 firstSecs, quint32 intervalSecs, quint32 startSecs,
                         quint32 stopSecs)
{
    const RecordRange range = recordsInRange(recordCount, firstSecs, intervalSecs, startSecs, stopSecs);
    QByteArray stream(qsizetype(range.count) * DataSetSize, Qt::Uninitialized);
    char* out = stream.data();
    for (quint32 n = 0; n < range.count; ++n, out += DataSetSize) {
        // The contents follow the place in memory, while the count sent with them restarts at 1
        // for each range.
        const quint32 index = range.first + n;
        writeDataSet(out, index, range.count, n + 1, recordTime(firstSecs, intervalSecs, index));
    }
    return stream;
}

QStringList requestProblems(const QByteArray& request)
{
    QStringList problems;
    if (request.size() != RequestSize)
        problems << QStringLiteral("request has %1 bytes instead of 20").arg(request.size());
    const struct {
        int offset;
        int width;
        quint32 expected;
        const char* name;
    } fields[] = {
        {0, 2, 0, "Reserved0"},     {2, 2, 0, "Reserved1"},  {4, 2, RequestType, "PacketType"},
        {6, 2, RequestSize, "PacketLength"}, {16, 2, 0, "Reserved2"}, {18, 2, 0, "Reserved3"},
    };
    for (const auto& field : fields) {
        // A short request reads as 0 past its end, so it can be reported for its size and for the
        // missing fields too.
        const quint32 value = u16At(request, field.offset);
        if (value != field.expected)
            problems << QStringLiteral("request %1 is %2 instead of %3")
                            .arg(QLatin1String(field.name))
                            .arg(value)
                            .arg(field.expected);
    }
    return problems;
}

const QByteArray& dataRequestBytes()
{
    static const QByteArray bytes = QByteArray::fromHex("00000000e2010800");
    return bytes;
}

QString hexText(const QByteArray& bytes, int maxBytes)
{
    QString text = QString::fromLatin1(bytes.left(maxBytes).toHex(' '));
    if (bytes.size() > maxBytes)
        text += QStringLiteral(" ... (%1 bytes)").arg(bytes.size());
    return text;
}

QByteArray makeDataSet(quint32 index, quint32 maxCount, quint32 processCount, quint32 timeSecs)
{
    QByteArray bytes(DataSetSize, Qt::Uninitialized);
    writeDataSet(bytes.data(), index, maxCount, processCount, timeSecs);
    return bytes;
}

}  // namespace SimulatorPackets

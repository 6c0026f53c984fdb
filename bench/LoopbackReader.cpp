// Plain loopback readers without any window: the floor, which only receives the bytes of
// the conversation, and the formatting baseline, which also formats every line into memory.
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>

#include <functional>
#include <vector>

#include "BenchDownload.h"
#include "download/LogLines.h"
#include "protocol/LoggerTime.h"
#include "protocol/PacketFramer.h"
#include "protocol/Packets.h"

namespace {

// The client's side of the conversation: the request, each check answered, then `sets`
// data sets handed to `dataSet`. Empty on success, else what went wrong.
QString Converse(quint16 port, quint32 sets, const RequestRange& range,
                 const std::function<void(const Packet& packet)>& dataSet)
{
    QTcpSocket socket;
    // Keeps a proxy set for the application out of the loopback connection.
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    if (!socket.waitForConnected(10000))
        return QStringLiteral("no connection: ") + socket.errorString();
    // Both ends of the range go through the same text-to-seconds conversion with the same UTC
    // offset, so they stay comparable.
    const uint32_t startSecs = RequestSecs(
        JoinDateTimeText(range.day0, range.month0, range.year0, range.hour0, range.minute0, range.second0),
        range.utcOffset);
    const uint32_t stopSecs = RequestSecs(
        JoinDateTimeText(range.day1, range.month1, range.year1, range.hour1, range.minute1, range.second1),
        range.utcOffset);
    const auto request = BuildLoggerRequest(startSecs, stopSecs);
    socket.write(reinterpret_cast<const char*>(request.data()), static_cast<qint64>(request.size()));

    quint32 dataSets = 0;
    PacketFramer framer;
    Packet packet;
    // The count of data sets ends the conversation, not the logger's close; with 0 sets the
    // request is sent and nothing is read.
    while (dataSets < sets) {
        // Bytes already buffered are taken without waiting, because the wait is for new data and
        // could time out beside them. The 10 seconds apply to one silence, not to the whole
        // download.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(10000))
            return QStringLiteral("%1 of %2 data sets, then: %3").arg(dataSets).arg(sets).arg(socket.errorString());
        const QByteArray bytes = socket.readAll();
        framer.Feed(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
        // TCP keeps no packet borders: one read may bring several packets or part of one. The
        // inner loop takes out what is complete before more is read. Packets of other types are
        // passed over.
        while (framer.Next(packet)) {
            const uint16_t type = ReadLoggerHeader(packet.data(), packet.size()).PacketType;
            if (type == LoggerCheckType) {
                const LoggerCheck check = ReadLoggerCheck(packet.data(), packet.size());
                // A logger that reports itself ready is asked for its data; in another state its
                // check is echoed back, and the loop goes on to the next packet.
                if (check.LoggerState == LoggerReadyState) {
                    const auto dataRequest = BuildLoggerDataRequest();
                    socket.write(reinterpret_cast<const char*>(dataRequest.data()),
                                 static_cast<qint64>(dataRequest.size()));
                } else {
                    const Packet echo = EchoLoggerCheck(packet);
                    socket.write(reinterpret_cast<const char*>(echo.data()), static_cast<qint64>(echo.size()));
                }
                // No event loop runs here, and the next pass skips the wait when bytes are already
                // there, so without the flush the answer could stay in the socket's buffer.
                socket.flush();
            } else if (type == LoggerDataSetType) {
                dataSet(packet);
                ++dataSets;
            }
        }
    }
    // Closes at once, without waiting for the logger to close its side.
    socket.abort();
    return {};
}

// Shared by both readers, so the same packets and UTC offset give the same lines, and with them
// the same digest.
std::vector<std::string> DataSetLines(const Packet& packet, int32_t utcOffset)
{
    const LoggerDataSet dataSet = ReadLoggerDataSet(packet.data(), packet.size());
    std::vector<std::string> lines;
    AppendDataSetLogLines(dataSet, utcOffset, lines);
    return lines;
}

}  // namespace

// Inside the clock the data sets are merely copied into one buffer; formatting and hashing come
// afterwards. The time does include connecting, the request and the check rounds.
RunResult RunFloorDownload(quint16 port, quint32 sets, const RequestRange& range)
{
    RunResult result;
    // The data sets' bytes, one after the other.
    std::vector<uint8_t> received;
    // Reserved before the clock starts, so that growing the buffer does not count. The cast comes
    // before the multiplication, so that a large number of sets is not multiplied in 32 bits.
    received.reserve(static_cast<size_t>(sets) * LoggerDataSetSize);
    QElapsedTimer clock;
    clock.start();
    const QString error = Converse(port, sets, range, [&](const Packet& packet) {
        received.insert(received.end(), packet.begin(), packet.end());
    });
    result.wallSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    if (!error.isEmpty()) {
        result.error = QStringLiteral("floor: ") + error;
        return result;
    }
    // The lines the log must show, written once the clock has stopped.
    LineDigest digest;
    // Cuts the buffer back into packets at a fixed stride, which relies on data-set packets being
    // LoggerDataSetSize bytes long. Two of them give the starts 0 and LoggerDataSetSize, then the
    // condition fails.
    for (size_t at = 0; at + LoggerDataSetSize <= received.size(); at += LoggerDataSetSize) {
        const Packet packet(received.begin() + static_cast<std::ptrdiff_t>(at),
                            received.begin() + static_cast<std::ptrdiff_t>(at + LoggerDataSetSize));
        for (const std::string& line : DataSetLines(packet, range.utcOffset))
            digest.Add(line);
    }
    result.lines = digest.Lines();
    result.digest = digest.Value();
    result.ok = true;
    return result;
}

// Differs from the floor in formatting each data set as it arrives and keeping the lines, so the
// gap between the two wall times is roughly the cost of formatting and storing.
RunResult RunFormattingDownload(quint16 port, quint32 sets, const RequestRange& range)
{
    RunResult result;
    std::vector<std::string> lines;
    QElapsedTimer clock;
    clock.start();
    const QString error = Converse(port, sets, range, [&](const Packet& packet) {
        // The lines are moved out of the temporary vector, so long strings are not copied within
        // the measured time.
        for (std::string& line : DataSetLines(packet, range.utcOffset))
            lines.push_back(std::move(line));
    });
    result.wallSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    if (!error.isEmpty()) {
        result.error = QStringLiteral("formatting: ") + error;
        return result;
    }
    // Hashed after the clock has been read, so the digest adds nothing to the wall time.
    LineDigest digest;
    for (const std::string& line : lines)
        digest.Add(line);
    result.lines = digest.Lines();
    result.digest = digest.Value();
    result.ok = true;
    return result;
}

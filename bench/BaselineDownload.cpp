// The baseline: what receiving and formatting the data sets costs without any window.
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>

#include <vector>

#include "BenchDownload.h"
#include "download/LogLines.h"
#include "protocol/LoggerTime.h"
#include "protocol/PacketFramer.h"
#include "protocol/Packets.h"

// Holds the conversation with blocking waits and no event loop: connect, send the request, answer
// the checks, then format data sets until `sets` of them have arrived. An early return leaves `ok`
// false and puts the reason in `error`.
RunResult RunBaselineDownload(quint16 port, quint32 sets, const RequestRange& range)
{
    RunResult result;
    QElapsedTimer clock;
    clock.start();

    QTcpSocket socket;
    // An application-wide or system proxy would otherwise apply to this loopback connection too.
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    if (!socket.waitForConnected(10000)) {
        result.error = QStringLiteral("baseline: no connection: ") + socket.errorString();
        return result;
    }
    const uint32_t startSecs = RequestSecs(
        JoinDateTimeText(range.day0, range.month0, range.year0, range.hour0, range.minute0, range.second0),
        range.utcOffset);
    const uint32_t stopSecs = RequestSecs(
        JoinDateTimeText(range.day1, range.month1, range.year1, range.hour1, range.minute1, range.second1),
        range.utcOffset);
    const auto request = BuildLoggerRequest(startSecs, stopSecs);
    socket.write(reinterpret_cast<const char*>(request.data()), static_cast<qint64>(request.size()));

    std::vector<std::string> lines{"-> send LoggerRequest", ""};
    // Index of the first data set's heading; the lines of the opening handshake before it stay out
    // of the digest.
    size_t firstDataSetLine = 0;
    quint32 dataSets = 0;
    PacketFramer framer;
    Packet packet;
    while (dataSets < sets) {
        // Waits only when nothing is buffered, since waitForReadyRead reports new data, not bytes
        // that are already there.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(10000)) {
            result.error = QStringLiteral("baseline: %1 of %2 data sets, then: %3")
                               .arg(dataSets)
                               .arg(sets)
                               .arg(socket.errorString());
            return result;
        }
        const QByteArray bytes = socket.readAll();
        framer.Feed(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
        // One read can hold several packets or only part of one, so the framer is drained before
        // more is read. The outer count is tested only after that, so data sets beyond `sets` in
        // the same read are formatted too.
        while (framer.Next(packet)) {
            const uint16_t type = ReadLoggerHeader(packet.data(), packet.size()).PacketType;
            if (type == LoggerCheckType) {
                const LoggerCheck check = ReadLoggerCheck(packet.data(), packet.size());
                lines.emplace_back("-> receive LoggerCheck");
                AppendLoggerCheckValueLines(check, lines);
                // A ready logger is asked for its data; in any other state its check is sent back,
                // and the loop waits for the next packet.
                if (check.LoggerState == LoggerReadyState) {
                    const auto dataRequest = BuildLoggerDataRequest();
                    lines.emplace_back("-> send LoggerDataRequest");
                    socket.write(reinterpret_cast<const char*>(dataRequest.data()),
                                 static_cast<qint64>(dataRequest.size()));
                } else {
                    const Packet echo = EchoLoggerCheck(packet);
                    lines.emplace_back("-> send LoggerCheck");
                    socket.write(reinterpret_cast<const char*>(echo.data()), static_cast<qint64>(echo.size()));
                }
                lines.emplace_back();
                socket.flush();
            } else if (type == LoggerDataSetType) {
                const LoggerDataSet dataSet = ReadLoggerDataSet(packet.data(), packet.size());
                if (dataSets == 0)
                    firstDataSetLine = lines.size();
                lines.emplace_back("-> receive LoggerDataSet");
                AppendDataSetValueLines(dataSet, DisplayTime(dataSet.TimeSecs, range.utcOffset), lines);
                lines.emplace_back();
                ++dataSets;
            }
        }
    }
    // Taken before the digest is computed, so the time covers connecting, receiving and formatting
    // but not hashing.
    result.wallSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    socket.abort();

    LineDigest digest;
    for (size_t i = firstDataSetLine; i < lines.size(); ++i)
        digest.Add(lines[i]);
    result.lines = digest.Lines();
    result.digest = digest.Value();
    result.ok = true;
    return result;
}

/*
 * Plays a logger that answers one client's request with a flood. Listen() starts the thread and
 * blocks on a semaphore until run() has stored the port. run() then accepts one connection, takes
 * the request and writes the same prebuilt packet until the byte budget is spent or the client is
 * gone. The sockets live in run(), so they belong to the peer's own thread; the port and the byte
 * count cross threads as atomics.
 */
#include "FloodPeer.h"

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include "protocol/Packets.h"

namespace {

// The largest value that the 16-bit length field written at offset 6 can hold.
constexpr int PacketSize = 65535;
constexpr qint64 OwnSendBuffer = 1024 * 1024;
constexpr int WaitMs = 30000;

QByteArray FloodPacket(FloodPeer::Kind kind)
{
    QByteArray packet(PacketSize, '\0');
    auto* data = reinterpret_cast<uint8_t*>(packet.data());
    const bool check = kind == FloodPeer::Kind::ChecksNeverRead;
    WriteU16(data, 4, check ? LoggerCheckType : 999);
    WriteU16(data, 6, PacketSize);
    if (check) {
        WriteU32(data, 8, 1);      // still checking: every one is echoed
        WriteU32(data, 12, 1000);
        WriteU32(data, 16, 500);
    }
    return packet;
}

QByteArray LastDataSet()
{
    QByteArray packet(static_cast<int>(LoggerDataSetSize), '\0');
    auto* data = reinterpret_cast<uint8_t*>(packet.data());
    WriteU16(data, 4, LoggerDataSetType);
    WriteU16(data, 6, LoggerDataSetSize);
    WriteU32(data, 8, 1);
    WriteU32(data, 12, 1);
    return packet;
}

}  // namespace

quint16 FloodPeer::Listen()
{
    start();
    // Passes once run() has tried to listen, whether or not that worked, so a failure gives 0 here
    // instead of a hang.
    listening_.acquire();
    return port_;
}

void FloodPeer::run()
{
    QTcpServer server;
    const bool listening = server.listen(QHostAddress::LocalHost, 0);
    port_ = listening ? server.serverPort() : 0;
    listening_.release();
    if (!listening || !server.waitForNewConnection(WaitMs))
        return;
    QTcpSocket* socket = server.nextPendingConnection();
    // The request may arrive in pieces; 30 seconds without new data, or a closed connection, ends
    // the wait.
    while (socket->bytesAvailable() < static_cast<qint64>(LoggerRequestSize) && socket->waitForReadyRead(WaitMs)) {
    }
    socket->read(LoggerRequestSize);
    if (kind_ == Kind::ChecksNeverRead)
        socket->setReadBufferSize(1);  // the echoes stay in the system's buffers

    const QByteArray packet = FloodPacket(kind_);
    // Whole packets are sent, so the count can pass the budget: 100000 bytes asked for become two
    // packets, 131070 bytes.
    while (sent_ < bytes_ && socket->state() == QAbstractSocket::ConnectedState) {
        socket->write(packet);
        sent_ += packet.size();
        // Sixteen queued packets (1048560 bytes) still fit below the limit of 1048576; with a
        // seventeenth unsent the loop waits, which bounds this process's memory.
        while (socket->bytesToWrite() > OwnSendBuffer)
            if (!socket->waitForBytesWritten(WaitMs))
                return;  // the client has closed: the flood is over
    }
    if (kind_ == Kind::UnknownPackets) {
        socket->write(LastDataSet());
        while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(WaitMs)) {
        }
        socket->disconnectFromHost();
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->waitForDisconnected(WaitMs);
    }
}

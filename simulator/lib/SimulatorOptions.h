#pragma once
// What a simulated logger is told to do, and what one connection to it saw: shared by the
// simulator and each of its connections.
#include <QByteArray>
#include <QHostAddress>
#include <QList>

struct SimulatorOptions {
    QHostAddress address = QHostAddress::LocalHost;  // never anything but loopback in tests
    quint16 port = 49153;                             // 0 = any free port
    // Checks before the ready one: LoggerState 1 with MemoryProgress rising to memorySize,
    // then one with LoggerState 4. Each goes out only after the previous one's echo matched.
    int checkRounds = 2;
    quint32 memorySize = 1000;
    // PacketLength of every check sent (e.g. 100 sends 100-byte checks with extra payload).
    quint16 checkPacketLength = 20;
    quint32 recordCount = 10;              // records in the logger's memory
    quint32 firstRecordSecs = 1262304000;  // time of the first record (logger seconds)
    quint32 recordIntervalSecs = 60;
    bool accessDenied = false;  // answer the request with LoggerNoAccess
    quint32 noAccessState = 1;
    bool closeAfterData = true;  // false: keep the connection open after the last record (and after no-access)
    int paceMs = 0;              // pause between packets (not within an AllInOne write)
    // AllInOne: every packet of a phase in one write.
    enum class Chunking { Whole, ByteByByte, Random, AllInOne } chunking = Chunking::Whole;
    quint32 seed = 1;     // for Random chunking
    // Pause between the pieces of ByteByByte / Random writes. 0 writes the next piece on the next
    // event-loop turn, which keeps pieces apart for a client in the same process; a client in
    // another process may need 1.
    int pieceGapMs = 0;
    // faults and odd packets
    int unknownPacketsBeforeData = 0;  // packets of type 999 (12 bytes) sent before the data sets
    // The data sets follow the ready check at once, without waiting for the data request
    // (which is still expected; with closeAfterData the connection closes once both happened).
    bool dataSetsBeforeRequest = false;
    // Data sets sent as soon as the connection is accepted, before the client's request
    // arrives: the first that many records of the memory (see dataSetsOnConnect()).
    quint32 dataSetsOnConnect = 0;
    // >= 0: answer only that many echoes, then fall silent with the connection open
    // (0: only the first check goes out).
    int stopAnsweringAfterChecks = -1;
    qint64 resetAfterBytes = -1;  // abort (RST) the connection after writing that many bytes
    qint64 closeAfterBytes = -1;  // close gracefully after writing that many bytes
    // > 0: the data set of that number among those of the request (from 1) goes out with
    // only its first shortDataSetBytes bytes, the next packet right behind them.
    quint32 shortDataSet = 0;
    int shortDataSetBytes = 60;
    // Raw packets sent right after the first check's echo (with no check rounds: before the
    // ready check). A check among them (type 481, state not 4, PacketLength not 0) is
    // expected back as an echo like the rounds' checks, bytes it claims but lacks as 0.
    QList<QByteArray> extraPackets;
};

// One connection as the simulator saw it.
struct SimulatorSession {
    QByteArray request;  // the 20 bytes received
    quint32 startSecs = 0, stopSecs = 0;
    int echoesReceived = 0;  // echoes that matched byte for byte
    bool dataRequested = false;
    int dataSetsSent = 0;
    qint64 bytesReceived = 0;
    bool finished = false;  // client or simulator ended the connection
    // what the simulator itself did
    int checksSent = 0;           // checks of the rounds, the ready one included
    qint64 bytesSent = 0;         // bytes handed to the socket
    int writeCalls = 0;           // socket writes (ByteByByte: one per byte)
    bool closedBySimulator = false;  // the simulator ended the connection (close, reset)
};

// The data sets sent on every connection before the request (SimulatorOptions::dataSetsOnConnect).
QList<QByteArray> DataSetsOnConnect(const SimulatorOptions& options);

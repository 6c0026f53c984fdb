#pragma once
// Writes the logger's packets to one connection the way the options ask: whole, in one
// write per phase, byte by byte or in random pieces, with optional pauses, and ends the
// connection (reset or graceful close) once a byte budget is used up.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>
#include <random>

class QTcpSocket;

enum class WriteChunking { Whole, ByteByByte, Random, AllInOne };

struct WriterSettings {
    WriteChunking chunking = WriteChunking::Whole;
    int paceMs = 0;         // pause between packets
    int pieceGapMs = 0;     // pause between the pieces of ByteByByte / Random writes
    int maxRandomPiece = 150;
    quint32 seed = 1;
    qint64 resetAfterBytes = -1;
    qint64 closeAfterBytes = -1;
};

class ChunkedWriter : public QObject {
    Q_OBJECT
public:
    ChunkedWriter(QTcpSocket* socket, WriterSettings settings, QObject* parent = nullptr);

    // Queues the packets of one phase; `done` runs once all of them are written to the socket
    // (not if the connection ends first, by a byte budget or the peer).
    void send(const QList<QByteArray>& packets, std::function<void()> done = {});
    // The same for packets already laid back to back, each `packetSize` bytes (data sets).
    void sendStream(QByteArray bytes, int packetSize, std::function<void()> done = {});

    qint64 bytesWritten() const { return m_written; }
    int writeCalls() const { return m_writeCalls; }
    bool faulted() const { return m_faulted; }
    bool idle() const { return m_phases.isEmpty(); }

signals:
    // The byte budget ended the connection; `reset` tells a reset from a graceful close.
    void budgetExhausted(bool reset);

private:
    struct Phase {
        QByteArray bytes;
        QList<qint64> packetEnds;  // offset after each packet
        int packetSize = 0;        // when > 0, packets are of this fixed size and packetEnds is empty
        std::function<void()> done;
        qint64 pos = 0;
        int packet = 0;
    };

    void pump();
    qint64 nextPacketEnd(const Phase& phase) const;
    qint64 pieceEnd(const Phase& phase);
    bool chunked() const;
    void endByBudget();
    void resetNow();

    QTcpSocket* m_socket;
    WriterSettings m_settings;
    QList<Phase> m_phases;
    QTimer m_timer;
    std::mt19937 m_random;
    qint64 m_written = 0;
    int m_writeCalls = 0;
    bool m_faulted = false;
    bool m_pumping = false;
};

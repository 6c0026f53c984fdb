#pragma once
// A hostile logger on 127.0.0.1 in a thread of its own: after the request it floods the
// client, either with unknown packets of 65535 bytes (then one data set and a close) or
// with checks of 65535 bytes while never reading the echoes. Its own memory stays small:
// it writes one packet again and again and waits while its send buffer is full.
#include <QSemaphore>
#include <QThread>

#include <atomic>

class FloodPeer : public QThread {
public:
    enum class Kind { UnknownPackets, ChecksNeverRead };

    FloodPeer(Kind kind, qint64 bytes) : kind_(kind), bytes_(bytes) {}

    // Starts the thread and waits until it listens; 0 on failure.
    quint16 Listen();
    qint64 BytesSent() const { return sent_; }

protected:
    void run() override;

private:
    const Kind kind_;
    const qint64 bytes_;
    std::atomic<quint16> port_{0};
    std::atomic<qint64> sent_{0};
    QSemaphore listening_;
};

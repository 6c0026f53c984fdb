/*
 * Queued phases go out through one loop, pump(), which send(), sendStream() and the timer all
 * enter. A turn of the loop picks the end of the next piece, cuts it to the byte budget, writes
 * it, and then either goes on or starts the timer and leaves, so a pause does not block the event
 * loop. The byte count behind the budget runs over the whole connection, not over one phase. Once
 * endByBudget() has set m_faulted, phases may still be queued but are not written, and their
 * callbacks do not run.
 */
#include "simulator/lib/ChunkedWriter.h"

#include <QTcpSocket>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

ChunkedWriter::ChunkedWriter(QTcpSocket* socket, WriterSettings settings, QObject* parent)
    : QObject(parent), m_socket(socket), m_settings(settings), m_random(settings.seed)
{
    m_settings.pieceGapMs = std::max(0, m_settings.pieceGapMs);
    // At least 1, because pieceEnd() takes a remainder by this value.
    m_settings.maxRandomPiece = std::max(1, m_settings.maxRandomPiece);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ChunkedWriter::pump);
    // Small pieces must not wait for Nagle's algorithm to join them again.
    if (chunked() || m_settings.paceMs > 0)
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void ChunkedWriter::send(const QList<QByteArray>& packets, std::function<void()> done)
{
    Phase phase;
    for (const QByteArray& packet : packets) {
        phase.bytes += packet;
        // Running offsets: packets of 10, 0 and 15 bytes give the ends 10, 10 and 25.
        phase.packetEnds << phase.bytes.size();
    }
    phase.done = std::move(done);
    m_phases << std::move(phase);
    pump();
}

void ChunkedWriter::sendStream(QByteArray bytes, int packetSize, std::function<void()> done)
{
    Phase phase;
    phase.bytes = std::move(bytes);
    // Must be above 0: a packetSize of 0 marks a phase that uses packetEnds, and it is also a
    // divisor.
    phase.packetSize = std::max(1, packetSize);
    phase.done = std::move(done);
    m_phases << std::move(phase);
    pump();
}

bool ChunkedWriter::chunked() const
{
    return m_settings.chunking == WriteChunking::ByteByByte || m_settings.chunking == WriteChunking::Random;
}

// The end strictly after pos, so a write from a boundary covers the next packet: with packetSize
// 32, pos 32 and pos 40 both give 64. A shorter tail ends at the end of the bytes.
qint64 ChunkedWriter::nextPacketEnd(const Phase& phase) const
{
    if (phase.packetSize > 0)
        return std::min<qint64>(phase.bytes.size(), (phase.pos / phase.packetSize + 1) * phase.packetSize);
    for (int i = phase.packet; i < phase.packetEnds.size(); ++i)
        if (phase.packetEnds[i] > phase.pos)
            return phase.packetEnds[i];
    return phase.bytes.size();
}

// Not const, since Random draws from the generator once per piece, and the draws must stay in step
// with the pieces for a seed to repeat them. A result past the phase's start position is needed
// for pump() to make progress.
qint64 ChunkedWriter::pieceEnd(const Phase& phase)
{
    const qint64 size = phase.bytes.size();
    const bool paced = m_settings.paceMs > 0;
    switch (m_settings.chunking) {
    case WriteChunking::AllInOne:
        return size;
    // Differs from AllInOne only when paced, where the write has to stop at each packet's end for
    // the pause to fall there.
    case WriteChunking::Whole:
        return paced ? nextPacketEnd(phase) : size;
    case WriteChunking::ByteByByte:
        return phase.pos + 1;
    case WriteChunking::Random: {
        // Plain modulo keeps a seed's pieces the same with every standard library.
        const qint64 piece = qint64(m_random() % quint32(m_settings.maxRandomPiece)) + 1;
        // With maxRandomPiece 150, a draw of 301 gives 301 % 150 + 1 = 2 bytes. When paced, a
        // piece is also cut at the packet's end.
        const qint64 end = std::min(size, phase.pos + piece);
        return paced ? std::min(end, nextPacketEnd(phase)) : end;
    }
    }
    return size;
}

void ChunkedWriter::pump()
{
    // A done callback may call send() from inside the loop. That call only queues its phase and
    // returns here; the outer loop picks it up.
    if (m_pumping || m_faulted)
        return;
    m_pumping = true;
    while (!m_phases.isEmpty() && !m_faulted) {
        Phase& phase = m_phases.first();
        // Comes before the timer and connection checks, so a finished or empty phase completes
        // without waiting for either. The callback is moved out and the phase removed first,
        // because the callback may append to m_phases and invalidate the reference.
        if (phase.pos >= phase.bytes.size()) {
            const std::function<void()> done = std::move(phase.done);
            m_phases.removeFirst();
            if (done)
                done();
            continue;
        }
        if (m_timer.isActive())
            break;
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            m_phases.clear();  // the connection is gone or closing: nothing more goes out
            break;
        }

        qint64 end = pieceEnd(phase);
        // The smaller of the limits that are set; a negative limit is off, and -1 means no budget
        // at all.
        qint64 budget = -1;
        for (qint64 limit : {m_settings.resetAfterBytes, m_settings.closeAfterBytes})
            if (limit >= 0 && (budget < 0 || limit < budget))
                budget = limit;
        // Reaching the budget exactly counts as using it up. With a limit of 100, 90 bytes written
        // and a piece of 20, only 10 go out; a limit of 0 ends the connection before the first
        // byte.
        const bool exhausted = budget >= 0 && m_written + (end - phase.pos) >= budget;
        if (exhausted)
            end = phase.pos + std::max<qint64>(0, budget - m_written);
        if (end > phase.pos) {
            m_socket->write(phase.bytes.constData() + phase.pos, end - phase.pos);
            ++m_writeCalls;
            m_written += end - phase.pos;
        }
        phase.pos = end;
        // endByBudget() clears m_phases, so phase must not be used after it.
        if (exhausted) {
            endByBudget();
            break;
        }

        bool packetBoundary = false;
        if (phase.packetSize > 0) {
            packetBoundary = phase.pos % phase.packetSize == 0;
        } else {
            // Passes every end up to pos, including the repeated ends of empty packets, so
            // nextPacketEnd() need not search from the start.
            while (phase.packet < phase.packetEnds.size() && phase.packetEnds[phase.packet] <= phase.pos) {
                packetBoundary = packetBoundary || phase.packetEnds[phase.packet] == phase.pos;
                ++phase.packet;
            }
        }
        const bool moreToWrite = phase.pos < phase.bytes.size() || m_phases.size() > 1;
        if (chunked())
            m_socket->flush();  // each piece goes out on its own
        // With nothing left to write no pause is started; the next turn completes the phase and
        // runs its callback at once.
        if (!moreToWrite)
            continue;
        // At a packet's end the pace replaces the piece gap, it is not added to it. A piece gap of
        // 0 still starts the timer, so the next piece waits for another turn of the event loop.
        if (packetBoundary && m_settings.paceMs > 0 && m_settings.chunking != WriteChunking::AllInOne)
            m_timer.start(m_settings.paceMs);
        else if (chunked())
            m_timer.start(m_settings.pieceGapMs);
        if (m_timer.isActive())
            break;
    }
    m_pumping = false;
}

void ChunkedWriter::endByBudget()
{
    m_faulted = true;
    m_phases.clear();
    m_timer.stop();
    // With both limits set the smaller one decides, and a tie is a reset.
    const bool reset = m_settings.resetAfterBytes >= 0 &&
                       (m_settings.closeAfterBytes < 0 || m_settings.resetAfterBytes <= m_settings.closeAfterBytes);
    // Emitted before the socket is closed, so a listener can note who ended the connection before
    // the disconnect is reported.
    emit budgetExhausted(reset);
    if (!reset) {
        m_socket->disconnectFromHost();  // sends what is buffered, then FIN
        return;
    }
    // A reset throws away whatever is still buffered, so let the budget's bytes out first.
    m_socket->flush();
    if (m_socket->bytesToWrite() == 0) {
        resetNow();
        return;
    }
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_socket->bytesToWrite() == 0)
            resetNow();
    });
}

void ChunkedWriter::resetNow()
{
    // bytesWritten stays connected and may bring a second call after the socket is already closed.
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        return;
#ifdef Q_OS_UNIX
    // Linger with a zero timeout makes the close an RST instead of a FIN.
    const qintptr fd = m_socket->socketDescriptor();
    if (fd >= 0) {
        linger option{};
        option.l_onoff = 1;
        option.l_linger = 0;
        ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &option, sizeof option);
    }
#endif
    // The linger option has to be set before this, as abort() closes the descriptor.
    m_socket->abort();
}

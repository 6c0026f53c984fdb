/*
 * Runs the conversation as a chain of callbacks: readIncoming() collects bytes, takePacket() cuts
 * off one packet, and its handler queues the answer on the ChunkedWriter. The request leads to the
 * first check, each correct echo of a round to the next one, and the ready check opens the way for
 * the data request and the data sets. Everything queued is added to m_queuedBytes, which lets
 * session() work out from the bytes written how many data sets have gone. The end may come from
 * the client, the byte budget, abort() or the completed data, and finish() records it once.
 */
#include "simulator/lib/SimulatedConnection.h"

#include <QTcpSocket>
#include <algorithm>

#include "simulator/lib/ChunkedWriter.h"
#include "simulator/lib/SimulatorPackets.h"

using namespace SimulatorPackets;

namespace {

// maxRandomPiece is not set here and keeps its default, so Random pieces are 1 to 150 bytes long.
WriterSettings writerSettings(const SimulatorOptions& options)
{
    WriterSettings settings;
    switch (options.chunking) {
    case SimulatorOptions::Chunking::Whole: settings.chunking = WriteChunking::Whole; break;
    case SimulatorOptions::Chunking::ByteByByte: settings.chunking = WriteChunking::ByteByByte; break;
    case SimulatorOptions::Chunking::Random: settings.chunking = WriteChunking::Random; break;
    case SimulatorOptions::Chunking::AllInOne: settings.chunking = WriteChunking::AllInOne; break;
    }
    settings.paceMs = options.paceMs;
    settings.pieceGapMs = options.pieceGapMs;
    settings.seed = options.seed;
    settings.resetAfterBytes = options.resetAfterBytes;
    settings.closeAfterBytes = options.closeAfterBytes;
    return settings;
}

// A result equal to the length of one argument means that this one is a prefix of the other;
// takePacket() uses this to tell a complete echo from one still arriving.
int commonPrefix(const QByteArray& a, const QByteArray& b)
{
    const int n = int(std::min(a.size(), b.size()));
    int i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

}  // namespace

SimulatedConnection::SimulatedConnection(QTcpSocket* socket, const SimulatorOptions& options,
                                         std::function<void(const QString&)> report, QObject* parent)
    : QObject(parent), m_socket(socket), m_options(options), m_report(std::move(report))
{
    m_socket->setParent(this);
    m_writer = new ChunkedWriter(m_socket, writerSettings(options), this);
    // Connected before anything is sent, because the first send() may already use up the budget
    // and emit this.
    connect(m_writer, &ChunkedWriter::budgetExhausted, this, [this] { m_session.closedBySimulator = true; });
    connect(m_socket, &QTcpSocket::readyRead, this, &SimulatedConnection::readIncoming);
    connect(m_socket, &QTcpSocket::disconnected, this, &SimulatedConnection::finish);
    // Errors that leave the socket open are ignored. If disconnected arrives as well, the second
    // finish() does nothing.
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            finish();
    });
    // These come before m_dataOffset, so session() does not count them in dataSetsSent.
    const QList<QByteArray> early = DataSetsOnConnect(m_options);
    if (!early.isEmpty()) {
        for (const QByteArray& packet : early)
            m_queuedBytes += packet.size();
        m_writer->send(early);
    }
    // Bytes or a hang-up may have come before the signals were connected.
    if (m_socket->bytesAvailable() > 0)
        readIncoming();
    // Checked after the waiting bytes were read, since readIncoming() no longer parses once the
    // session is finished.
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        finish();
}

SimulatorSession SimulatedConnection::session() const
{
    SimulatorSession session = m_session;
    session.bytesSent = m_writer->bytesWritten();
    session.writeCalls = m_writer->writeCalls();
    if (m_dataOffset >= 0) {
        // Negative while earlier packets are still being written, which the clamp below turns into
        // 0. If DataSetSize were 100, an offset of 500 and 750 bytes written would give 250 / 100
        // = 2 whole data sets.
        qint64 sent = session.bytesSent - m_dataOffset;
        // The data set sent short counts as sent once its bytes have gone.
        if (m_shortEnd >= 0 && sent >= m_shortEnd)
            sent += DataSetSize - m_options.shortDataSetBytes;
        const qint64 whole = sent / DataSetSize;
        session.dataSetsSent = int(std::clamp<qint64>(whole, 0, m_dataCount));
    }
    return session;
}

void SimulatedConnection::abort()
{
    if (m_session.finished)
        return;
    m_session.closedBySimulator = true;
    m_socket->abort();
    // abort() on the socket may already have led here through disconnected; this call covers the
    // case where it did not.
    finish();
}

void SimulatedConnection::problem(const QString& text)
{
    if (m_report)
        m_report(text);
}

void SimulatedConnection::readIncoming()
{
    const QByteArray bytes = m_socket->readAll();
    // Late bytes still count as received but are not parsed.
    m_session.bytesReceived += bytes.size();
    if (m_session.finished)
        return;
    m_incoming += bytes;
    // One read may hold several packets or only part of one; a part stays in m_incoming for the
    // next read.
    while (!m_incoming.isEmpty() && takePacket()) {
    }
}

QByteArray SimulatedConnection::take(int size)
{
    const QByteArray packet = m_incoming.left(size);
    m_incoming.remove(0, size);
    return packet;
}

// Takes the next whole packet of the client off the received bytes; false while it waits
// for more. What comes next is known from the conversation: the request first, then the
// echo of the oldest check still unanswered; anything else is framed by its header.
bool SimulatedConnection::takePacket()
{
    if (!m_requestSeen) {
        if (m_incoming.size() < RequestSize)
            return false;
        handleRequest(take(RequestSize));
        return true;
    }

    if (!m_expected.isEmpty()) {
        // A copy, because the entry is removed before handleEcho() runs, and that may append to
        // m_expected.
        const ExpectedEcho echo = m_expected.first();
        const int matching = commonPrefix(m_incoming, echo.bytes);
        if (matching == echo.bytes.size()) {
            take(int(echo.bytes.size()));
            m_expected.removeFirst();
            handleEcho(echo);
            return true;
        }
        // All received bytes agree with the echo but do not complete it.
        if (matching == m_incoming.size())
            return false;  // so far the echo is right; the rest is still on its way
        // The bytes differ, so the header must be complete before the type can tell a wrong echo
        // from another packet.
        if (m_incoming.size() < HeaderSize)
            return false;
        // A check here is taken as the wrong echo, with the length of the expected one. Any other
        // type falls through to the framing below and leaves the echo expected.
        if (u16At(m_incoming, 4) == CheckType) {
            if (m_incoming.size() < echo.bytes.size())
                return false;
            const QByteArray received = take(int(echo.bytes.size()));
            m_expected.removeFirst();
            // Stops further checks, while later packets are still read and examined.
            m_stalled = true;
            problem(QStringLiteral("echo of check %1 differs from the check (first difference at byte %2): "
                                   "expected %3, received %4")
                        .arg(echo.number)
                        .arg(matching)
                        .arg(hexText(echo.bytes), hexText(received)));
            return true;
        }
    }

    if (m_incoming.size() < HeaderSize)
        return false;
    switch (u16At(m_incoming, 4)) {
    case DataType:
        handleDataRequest(take(HeaderSize));
        return true;
    case CheckType: {
        // At least a header is taken even if the length field says less. With a length of 0
        // nothing would be removed, and the loop in readIncoming() would not end.
        const int length = std::max<int>(HeaderSize, u16At(m_incoming, 6));
        if (m_incoming.size() < length)
            return false;
        problem(QStringLiteral("a check came back that was not sent or not waiting for an echo: %1")
                    .arg(hexText(take(length))));
        return true;
    }
    case RequestType:
        if (m_incoming.size() < RequestSize)
            return false;
        problem(QStringLiteral("a second request: %1").arg(hexText(take(RequestSize))));
        return true;
    default:
        // No packet of the client starts like this, so nothing after it can be framed either.
        problem(QStringLiteral("unexpected bytes: %1").arg(hexText(m_incoming)));
        m_incoming.clear();
        return false;
    }
}

void SimulatedConnection::handleRequest(const QByteArray& request)
{
    m_requestSeen = true;
    m_session.request = request;
    m_session.startSecs = u32At(request, 8);
    m_session.stopSecs = u32At(request, 12);
    // Problems in the request are only reported; the conversation goes on with the range as it was
    // read.
    for (const QString& text : requestProblems(request))
        problem(text + QStringLiteral(" (%1)").arg(hexText(request)));

    // No check follows a denial, so m_readySent stays false and a data request would be reported
    // as too early.
    if (m_options.accessDenied) {
        const QByteArray noAccess = makeNoAccess(m_options.noAccessState);
        m_queuedBytes += noAccess.size();
        m_writer->send({noAccess}, [this] {
            if (m_options.closeAfterData) {
                // Set before the disconnect, which may end the session at once.
                m_session.closedBySimulator = true;
                m_socket->disconnectFromHost();
            }
        });
        return;
    }
    sendNextCheck();
}

void SimulatedConnection::handleEcho(const ExpectedEcho& echo)
{
    ++m_session.echoesReceived;
    // Only an echo of a round moves on. If the echo of an extra check did so too, two checks would
    // follow one round.
    if (!echo.round || m_stalled)
        return;
    ++m_roundEchoes;
    // With a limit of 2, the first two round echoes are answered and the third is not; with 0 the
    // first already goes unanswered.
    if (m_options.stopAnsweringAfterChecks >= 0 && m_roundEchoes > m_options.stopAnsweringAfterChecks) {
        m_stalled = true;
        return;
    }
    sendNextCheck();
}

void SimulatedConnection::sendNextCheck()
{
    QList<QByteArray> packets;
    // Extra packets go out once, ahead of the check that follows the first round's echo, or ahead
    // of the ready check when there are no rounds.
    const bool afterFirstEcho = m_roundEchoes == 1 || m_options.checkRounds <= 0;
    if (!m_extrasSent && afterFirstEcho) {
        m_extrasSent = true;
        for (const QByteArray& extra : m_options.extraPackets) {
            packets << extra;
            const quint16 length = u16At(extra, 6);
            // A check that claims more than it brings comes back with the missing bytes as 0.
            if (u16At(extra, 4) == CheckType && u32At(extra, 8) != ReadyState && length > 0)
                m_expected << ExpectedEcho{expectedEcho(extra), false, ++m_checksSent};
        }
    }

    // A negative number of rounds counts as none, so the ready check is sent right away.
    const int rounds = std::max(0, m_options.checkRounds);
    std::function<void()> done;
    if (m_roundsSent < rounds) {
        const int round = ++m_roundsSent;
        // Multiplied in 64 bits, as the product may not fit in 32. For a memory size of 1000 and 3
        // rounds the progress is 333, 666 and 1000; the last round always reaches the full size.
        const quint32 progress = quint32(quint64(m_options.memorySize) * quint64(round) / quint64(rounds));
        const QByteArray check =
            makeCheck(CheckingState, m_options.memorySize, progress, m_options.checkPacketLength, round);
        packets << check;
        const QByteArray echo = expectedEcho(check);
        if (echo.isEmpty()) {
            // A check of length 0 comes back as nothing at all: nothing to wait for.
            ++m_checksSent;
            // Stands in for the echo: once the check is written, the round counts as answered.
            done = [this] {
                ++m_roundEchoes;
                sendNextCheck();
            };
        } else {
            // Appended after the extras, in the order of sending, because takePacket() compares
            // only with the oldest entry.
            m_expected << ExpectedEcho{echo, true, ++m_checksSent};
        }
    } else {
        m_readySent = true;
        ++m_checksSent;
        // Not added to m_expected, so an echo of the ready check would be reported as one nobody
        // waits for.
        packets << makeCheck(ReadyState, m_options.memorySize, m_options.memorySize, m_options.checkPacketLength,
                             rounds + 1);
    }
    // Counts the round checks and the ready check; unlike m_checksSent it leaves the extra packets
    // out.
    ++m_session.checksSent;
    // Added before send(), because the callback may run inside it and queue more packets.
    for (const QByteArray& packet : packets)
        m_queuedBytes += packet.size();
    m_writer->send(packets, done);
    if (m_readySent && m_options.dataSetsBeforeRequest)
        startData();
}

void SimulatedConnection::handleDataRequest(const QByteArray& bytes)
{
    // Wrong content is reported, but the packet still counts as a data request.
    if (bytes != dataRequestBytes())
        problem(QStringLiteral("data request is %1 instead of %2").arg(hexText(bytes), hexText(dataRequestBytes())));
    // Such a request is dropped, not remembered; the client has to ask again after the ready
    // check.
    if (!m_readySent) {
        problem(QStringLiteral("data request before the ready check"));
        return;
    }
    if (m_session.dataRequested) {
        problem(QStringLiteral("a second data request"));
        return;
    }
    m_session.dataRequested = true;
    // The data may have been sent ahead of the request. Then only the closing is left to do, if
    // everything has been written.
    if (m_dataStarted)
        closeIfDataDone();
    else
        startData();
}

void SimulatedConnection::startData()
{
    m_dataStarted = true;
    QList<QByteArray> unknown;
    for (int i = 0; i < m_options.unknownPacketsBeforeData; ++i)
        unknown << makeUnknown(quint32(i));
    if (!unknown.isEmpty()) {
        for (const QByteArray& packet : unknown)
            m_queuedBytes += packet.size();
        m_writer->send(unknown);
    }

    QByteArray stream = dataSetStream(m_options.recordCount, m_options.firstRecordSecs,
                                      m_options.recordIntervalSecs, m_session.startSecs, m_session.stopSecs);
    // Taken after the unknown packets and before the data, so it is the position of the first data
    // byte in everything written.
    m_dataOffset = m_queuedBytes;
    m_dataCount = quint32(stream.size() / DataSetSize);
    // Runs when the last data byte has been handed to the socket, or at once when the range holds
    // no records.
    const auto written = [this] {
        m_dataWritten = true;
        closeIfDataDone();
    };
    const quint32 shortOne = m_options.shortDataSet;
    // The option counts data sets from 1; 0 or a number beyond the last one leaves all of them
    // whole.
    if (shortOne == 0 || shortOne > m_dataCount) {
        m_queuedBytes += stream.size();
        m_writer->sendStream(std::move(stream), DataSetSize, written);
        return;
    }
    // One packet each, so that pacing still falls between packets.
    QList<QByteArray> packets;
    for (quint32 n = 1; n <= m_dataCount; ++n) {
        const int size = n == shortOne ? m_options.shortDataSetBytes : DataSetSize;
        // Taken from the full stream by position, so the data set after the short one still starts
        // at its own first byte.
        packets << stream.mid(qsizetype(n - 1) * DataSetSize, size);
        m_queuedBytes += size;
    }
    // If DataSetSize were 100 and the second data set were cut to 30 bytes, this would be 130;
    // session() then adds the missing 70 and counts two.
    m_shortEnd = qint64(shortOne - 1) * DataSetSize + m_options.shortDataSetBytes;
    m_writer->send(packets, written);
}

void SimulatedConnection::closeIfDataDone()
{
    // Called both when the data is written and when it is requested, so whichever comes last
    // closes the connection.
    if (!m_options.closeAfterData || !m_dataWritten || !m_session.dataRequested || m_session.finished)
        return;
    m_session.closedBySimulator = true;
    m_socket->disconnectFromHost();  // after what is still buffered has gone out
}

void SimulatedConnection::finish()
{
    if (m_session.finished)
        return;
    // Set before the report and the signal, so that anything they trigger finds the session
    // finished and cannot end it twice.
    m_session.finished = true;
    // Reported before finished() is emitted, so a listener to the end already finds this problem
    // in the list.
    if (!m_incoming.isEmpty())
        problem(QStringLiteral("connection ended in the middle of a packet: %1").arg(hexText(m_incoming)));
    m_incoming.clear();
    emit finished();
}

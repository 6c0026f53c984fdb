/*
 * Listens for clients and wraps each accepted socket in a SimulatedConnection, which runs the
 * conversation and reports back through a callback and its finished() signal. A connection's
 * position in m_connections identifies it in sessionEnded() and, plus one, in the problem texts.
 * Connections stay in that list after they end, so sessions() can still read their results. The
 * data set functions only compute bytes and touch no connection.
 */
#include "simulator/lib/LoggerSimulator.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

#include "simulator/lib/SimulatedConnection.h"
#include "simulator/lib/SimulatorPackets.h"

LoggerSimulator::LoggerSimulator(SimulatorOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &LoggerSimulator::acceptConnections);
}

LoggerSimulator::~LoggerSimulator()
{
    // Nobody listening may still be around while the connections are torn down.
    blockSignals(true);
    // Has to happen here: the connections are children, deleted only after m_problems is gone, and
    // their report callback appends to it. Once aborted they are finished and report no more.
    stop();
}

bool LoggerSimulator::start()
{
    // A repeated call keeps the current port and counts as success.
    if (m_server->isListening())
        return true;
    return m_server->listen(m_options.address, m_options.port);
}

quint16 LoggerSimulator::port() const
{
    return m_server->serverPort();
}

QString LoggerSimulator::errorString() const
{
    return m_server->errorString();
}

void LoggerSimulator::stop()
{
    // Closing the server first keeps new clients out while the open connections are aborted. The
    // aborted connections are not deleted.
    m_server->close();
    for (SimulatedConnection* connection : m_connections)
        connection->abort();
}

void LoggerSimulator::acceptConnections()
{
    // One newConnection signal may stand for several waiting clients, so the queue is emptied.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        const int index = int(m_connections.size());
        const QString prefix = QStringLiteral("connection %1: ").arg(index + 1);
        // The list is filled before the connection can report or finish (it may do so at once).
        m_connections << nullptr;
        auto* connection = new SimulatedConnection(
            socket, m_options,
            [this, prefix](const QString& text) {
                m_problems << prefix + text;
                emit problemFound(m_problems.last());
            },
            this);
        m_connections[index] = connection;
        // Captures the index, not the pointer, because listeners look the session up by its
        // position.
        connect(connection, &SimulatedConnection::finished, this, [this, index] {
            emit sessionEnded(index);
            emit sessionFinished();
        });
        emit sessionStarted();
        // A connection that finished inside its constructor emitted finished() before the connect
        // above, so its end is announced here, after sessionStarted().
        if (connection->session().finished) {
            emit sessionEnded(index);
            emit sessionFinished();
        }
    }
}

QList<LoggerSimulator::Session> LoggerSimulator::sessions() const
{
    QList<Session> list;
    // A null entry is a connection still under construction; a problem reported from its
    // constructor can bring a listener here.
    for (const SimulatedConnection* connection : m_connections)
        if (connection)
            list << connection->session();
    return list;
}

QStringList LoggerSimulator::problems() const
{
    return m_problems;
}

QByteArray LoggerSimulator::makeDataSet(quint32 index, quint32 maxCount, quint32 processCount, quint32 timeSecs)
{
    return SimulatorPackets::makeDataSet(index, maxCount, processCount, timeSecs);
}

// Cuts the stream that a connection would build for the same range into single packets. The
// options for a short data set and for unknown packets before the data play no part in it.
QList<QByteArray> LoggerSimulator::dataSetsFor(quint32 startSecs, quint32 stopSecs) const
{
    const QByteArray stream = SimulatorPackets::dataSetStream(m_options.recordCount, m_options.firstRecordSecs,
                                                              m_options.recordIntervalSecs, startSecs, stopSecs);
    QList<QByteArray> dataSets;
    dataSets.reserve(stream.size() / SimulatorPackets::DataSetSize);
    for (qsizetype at = 0; at < stream.size(); at += SimulatorPackets::DataSetSize)
        dataSets << stream.mid(at, SimulatorPackets::DataSetSize);
    return dataSets;
}

QList<QByteArray> LoggerSimulator::dataSetsOnConnect(const SimulatorOptions& options)
{
    return DataSetsOnConnect(options);
}

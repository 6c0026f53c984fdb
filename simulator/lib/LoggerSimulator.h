#pragma once
// A logger on a local TCP port: answers a client's request with memory-check rounds,
// streams the records of the requested range and reports every difference between
// what the client sent and what it must send.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>

#include "simulator/lib/SimulatorOptions.h"

class QTcpServer;
class SimulatedConnection;


class LoggerSimulator : public QObject {
    Q_OBJECT
public:
    explicit LoggerSimulator(SimulatorOptions options = {}, QObject* parent = nullptr);
    ~LoggerSimulator() override;

    bool start();  // listen; false on failure (see errorString())
    quint16 port() const;  // the actual port
    void stop();           // stops listening and aborts every open connection
    QString errorString() const;
    const SimulatorOptions& options() const { return m_options; }

    // Deterministic plausible records; MaxCount/ProcessCount are filled for a given range.
    static QByteArray makeDataSet(quint32 index, quint32 maxCount, quint32 processCount, quint32 timeSecs);
    // Exactly what it would send for that request.
    QList<QByteArray> dataSetsFor(quint32 startSecs, quint32 stopSecs) const;
    // Exactly what it sends on every connection before the request (options.dataSetsOnConnect).
    static QList<QByteArray> dataSetsOnConnect(const SimulatorOptions& options);

    using Session = SimulatorSession;
    QList<Session> sessions() const;
    // Every difference from what the client must send, prefixed "connection N: ".
    QStringList problems() const;

signals:
    void sessionStarted();
    void sessionFinished();
    void sessionEnded(int index);              // index into sessions(), with sessionFinished()
    void problemFound(const QString& problem);  // as problems() records it

private:
    void acceptConnections();

    SimulatorOptions m_options;
    QTcpServer* m_server;
    QList<SimulatedConnection*> m_connections;  // children, kept for their sessions
    QStringList m_problems;
};

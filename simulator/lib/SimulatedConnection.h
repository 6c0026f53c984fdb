#pragma once
// The logger's side of one connection: reads the client's packets (they may arrive in
// any pieces), answers them in the order of the conversation and records what it saw.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <functional>

#include "simulator/lib/SimulatorOptions.h"

class QTcpSocket;
class ChunkedWriter;

class SimulatedConnection : public QObject {
    Q_OBJECT
public:
    // Takes over `socket`; `report` receives every problem found on this connection.
    SimulatedConnection(QTcpSocket* socket, const SimulatorOptions& options,
                        std::function<void(const QString&)> report, QObject* parent = nullptr);

    SimulatorSession session() const;
    void abort();  // ends the connection at once

signals:
    void finished();

private:
    struct ExpectedEcho {
        QByteArray bytes;
        bool round = false;  // a check of the rounds (its echo moves the conversation on)
        int number = 0;      // which check, counted from 1, for the reports
    };

    void readIncoming();
    bool takePacket();
    QByteArray take(int size);
    void handleRequest(const QByteArray& request);
    void handleEcho(const ExpectedEcho& echo);
    void handleDataRequest(const QByteArray& bytes);
    void sendNextCheck();
    void startData();
    void closeIfDataDone();
    void finish();
    void problem(const QString& text);

    QTcpSocket* m_socket;
    SimulatorOptions m_options;
    std::function<void(const QString&)> m_report;
    ChunkedWriter* m_writer;
    SimulatorSession m_session;

    QByteArray m_incoming;
    QList<ExpectedEcho> m_expected;
    bool m_requestSeen = false;
    int m_checksSent = 0;  // every check sent, extra ones included
    int m_roundsSent = 0;  // checks of the rounds that are not ready
    int m_roundEchoes = 0;
    bool m_extrasSent = false;
    bool m_readySent = false;
    bool m_stalled = false;  // a wrong echo or the silence option stopped the conversation
    bool m_dataStarted = false;
    bool m_dataWritten = false;
    qint64 m_queuedBytes = 0;
    qint64 m_dataOffset = -1;  // where the data sets begin in the bytes written
    quint32 m_dataCount = 0;
    qint64 m_shortEnd = -1;  // where the data set sent short ends among the data bytes
};

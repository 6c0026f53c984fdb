/*
 * Runs the simulator as a child process and learns its port from what it prints. Start() returns
 * once that port is known, so a client can connect right after it. Stop() ends the child and is
 * also called by the destructor, which covers a Start() that failed halfway.
 */
#include "SimulatorProcess.h"

#include <QRegularExpression>
#include <QStringList>

SimulatorProcess::~SimulatorProcess()
{
    Stop();
}

bool SimulatorProcess::Start(const QString& program, quint32 records, quint32 intervalSecs)
{
    QStringList arguments{QStringLiteral("--address"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                          QStringLiteral("0"),         QStringLiteral("--rounds"),  QStringLiteral("1"),
                          QStringLiteral("--records"), QString::number(records)};
    // With 0 the option is left out, and the simulator uses its own default.
    if (intervalSecs != 0)
        arguments << QStringLiteral("--interval") << QString::number(intervalSecs);
    process_.start(program, arguments);
    if (!process_.waitForStarted(10000)) {
        error_ = QStringLiteral("cannot start %1: %2").arg(program, process_.errorString());
        return false;
    }
    // The simulator names its port on the first line: "...: listening on 127.0.0.1:PORT".
    const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QByteArray output;
    // Output can arrive in pieces. Waiting for the line's end keeps a port such as 50123 from
    // being read as 50.
    while (!output.contains('\n')) {
        if (!process_.waitForReadyRead(10000)) {
            error_ = QStringLiteral("the simulator did not report its port: %1")
                         .arg(QString::fromLocal8Bit(process_.readAllStandardError()));
            return false;
        }
        output += process_.readAllStandardOutput();
    }
    const QRegularExpressionMatch match = listening.match(QString::fromLocal8Bit(output));
    if (!match.hasMatch()) {
        error_ = QStringLiteral("unexpected simulator output: %1").arg(QString::fromLocal8Bit(output));
        return false;
    }
    port_ = static_cast<quint16>(match.captured(1).toUInt());
    return true;
}

QString SimulatorProcess::Report()
{
    // Takes what has arrived so far without waiting; a later call returns just what came after it.
    return QString::fromLocal8Bit(process_.readAllStandardError());
}

void SimulatorProcess::Stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // The child is first asked to end and gets 5 seconds; after that it is killed, and the second
    // wait lets the process finish before this returns.
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

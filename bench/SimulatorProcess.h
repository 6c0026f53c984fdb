#pragma once
// The logger simulator as a child process on 127.0.0.1, so that its work and memory stay
// out of the client's figures.
#include <QProcess>
#include <QString>

class SimulatorProcess {
public:
    ~SimulatorProcess();

    // Starts kalvex_logger_sim on a free loopback port with one check round and `records`
    // records `intervalSecs` apart (the simulator's default 60: 0), closing each connection after
    // the last one. False (and errorText()) on failure.
    bool Start(const QString& program, quint32 records, quint32 intervalSecs = 0);
    quint16 Port() const { return port_; }
    QString ErrorText() const { return error_; }
    // What the simulator reported on stderr (its problems and session summaries).
    QString Report();
    void Stop();

private:
    QProcess process_;
    quint16 port_ = 0;
    QString error_;
};

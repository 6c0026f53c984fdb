#pragma once
// The client run as its own process without a display, as a user's shell runs it: its exit
// status and what it wrote to standard output and standard error.
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace client_run {

struct Outcome {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

inline Outcome RunClient(const QStringList& arguments)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QDir::tempPath());
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KALVEX_CLIENT_PROGRAM), arguments);
    EXPECT_TRUE(program.waitForFinished(60000));
    Outcome outcome;
    outcome.exitStatus = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    outcome.out = program.readAllStandardOutput().toStdString();
    outcome.err = program.readAllStandardError().toStdString();
    return outcome;
}

}  // namespace client_run

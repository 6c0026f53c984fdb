#pragma once
// Runs a shell script or small program of the package in a test's folder and says how it
// ended: exit status and what it printed.
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

struct ShellOutcome {
    int exitStatus = -1;  // -1: did not start, crashed or did not end in time
    std::string out;
    std::string err;
};

inline ShellOutcome RunShell(const QString& program, const QStringList& arguments,
                             const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ShellOutcome outcome;
    if (!process.waitForStarted(10000))
        return outcome;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
        return outcome;
    }
    if (process.exitStatus() == QProcess::NormalExit)
        outcome.exitStatus = process.exitCode();
    outcome.out = process.readAllStandardOutput().toStdString();
    outcome.err = process.readAllStandardError().toStdString();
    return outcome;
}

// Writes `text` to `path` as an executable file; false when it could not.
inline bool WriteExecutable(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        return false;
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                               QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

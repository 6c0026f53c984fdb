// kalvex_logger_sim: a logger on a loopback port for trying the client by hand and for scripts.
// Runs until killed (or, with --once, until the first connection has ended).
#include <QCoreApplication>
#include <cstdio>

#include "simulator/lib/LoggerSimulator.h"
#include "simulator/lib/SimulatorCommandLine.h"

namespace {

// EX_USAGE of the BSD exit statuses: the command was used wrongly.
constexpr int UsageErrorStatus = 64;

// Flushed at once because output to a pipe is buffered: a script waiting for the listening line
// might otherwise not see it while the program runs.
void printLine(FILE* stream, const QString& text)
{
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stream);
}

// `index` counts from 0 and is shown from 1, so session 0 reads "connection 1".
QString describe(int index, const LoggerSimulator::Session& session)
{
    return QStringLiteral("connection %1: request %2..%3, checks sent %4, echoes matched %5, data requested %6, "
                          "data sets sent %7, bytes received %8, bytes sent %9, ended by %10")
        .arg(index + 1)
        .arg(session.startSecs)
        .arg(session.stopSecs)
        .arg(session.checksSent)
        .arg(session.echoesReceived)
        .arg(session.dataRequested ? QStringLiteral("yes") : QStringLiteral("no"))
        .arg(session.dataSetsSent)
        .arg(session.bytesReceived)
        .arg(session.bytesSent)
        .arg(session.closedBySimulator ? QStringLiteral("the simulator") : QStringLiteral("the client"));
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to exist before arguments() is called and before the event loop can run.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kalvex_logger_sim"));

    const SimulatorCommandLine commandLine = parseSimulatorCommandLine(QCoreApplication::arguments());
    if (commandLine.helpRequested) {
        std::fputs(commandLine.helpText.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (commandLine.versionRequested) {
        printLine(stdout, QStringLiteral("kalvex_logger_sim " KALVEX_VERSION));
        return 0;
    }
    if (!commandLine.error.isEmpty()) {
        printLine(stderr, QStringLiteral("kalvex_logger_sim: ") + commandLine.error);
        printLine(stderr, QStringLiteral("Try --help."));
        return UsageErrorStatus;
    }

    LoggerSimulator simulator(commandLine.options);
    // A failed start ends with status 1, which a script can tell from the 64 of wrong usage.
    if (!simulator.start()) {
        printLine(stderr, QStringLiteral("kalvex_logger_sim: cannot listen on %1:%2: %3")
                              .arg(commandLine.options.address.toString())
                              .arg(commandLine.options.port)
                              .arg(simulator.errorString()));
        return 1;
    }
    // Prints the simulator's own port, not the option's: with --port 0 the option is still 0, and
    // this line is where a script learns the real one.
    printLine(stdout, QStringLiteral("kalvex_logger_sim: listening on %1:%2")
                          .arg(commandLine.options.address.toString())
                          .arg(simulator.port()));

    // Problems and session reports go to stderr, which leaves stdout to the listening line.
    QObject::connect(&simulator, &LoggerSimulator::problemFound,
                     [](const QString& problem) { printLine(stderr, QStringLiteral("problem: ") + problem); });
    // Capturing by reference works because both objects live in main until exec() has returned.
    // With --once, quit() makes exec() return 0 after the first session's report; without it the
    // loop goes on to further connections.
    QObject::connect(&simulator, &LoggerSimulator::sessionEnded, [&](int index) {
        const QList<LoggerSimulator::Session> sessions = simulator.sessions();
        if (index < sessions.size())
            printLine(stderr, describe(index, sessions[index]));
        if (commandLine.once)
            QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}

#pragma once
// The options of the kalvex_logger_sim program, read into SimulatorOptions.
#include <QString>
#include <QStringList>

#include "simulator/lib/LoggerSimulator.h"

struct SimulatorCommandLine {
    SimulatorOptions options;
    bool once = false;           // exit after the first session ends
    bool helpRequested = false;  // --help: print helpText and exit
    bool versionRequested = false;  // --version: print the name and version and exit
    QString helpText;
    QString error;               // not empty: the arguments were refused
};

// `arguments` as QCoreApplication::arguments() gives them (program name first).
// Only a loopback address is accepted to listen on.
SimulatorCommandLine parseSimulatorCommandLine(const QStringList& arguments);

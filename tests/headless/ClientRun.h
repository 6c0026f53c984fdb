#pragma once
// The client run as its own process without a display, as a user's shell runs it: its exit
// status and what it wrote to standard output and standard error; and a folder for the files
// it reads, with a table saved as this program saves it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

#include "records/DataSetCsvExport.h"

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

// A temporary folder, where SaveCsv writes the table `fill` makes as "fixture.csv".
class SavedCsvTest : public ::testing::Test {
protected:
    void SaveCsv(void (*fill)(DataSetTable& table))
    {
        DataSetTable table;
        fill(table);
        QFile file(Path("fixture.csv"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(WriteDataSetsCsv(table, file));
    }
    QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    QTemporaryDir dir;
};

}  // namespace client_run
